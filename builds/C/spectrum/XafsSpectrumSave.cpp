// The spectrum writer, which gives no result; a file it cannot write is reported and the old
// file left as it was.

#include "spectrum/XafsSpectrum.h"

#include "app/SafeWrite.h"

#include <QTextStream>

void XafsSpectrum::save(const QString &file, bool subtractECorr) const
{
    writeFileSafely(file, QIODevice::Text, [&](QIODevice &device, QString *) {
        QTextStream out(&device);
        writeText(out, subtractECorr);
        return true;
    });
}
