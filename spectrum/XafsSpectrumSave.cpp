// The spectrum writer, which reports a file it cannot write and then leaves the old file as it
// was; the earlier builds' callers take no result.

#include "spectrum/XafsSpectrum.h"

#include "app/SafeWrite.h"

#include <QTextStream>

bool XafsSpectrum::save(const QString &file, bool subtractECorr) const
{
    return writeFileSafely(file, QIODevice::Text, [&](QIODevice &device, QString *) {
        QTextStream out(&device);
        writeText(out, subtractECorr);
        return true;
    });
}
