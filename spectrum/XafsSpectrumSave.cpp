// The spectrum writer, which reports a file it cannot write.

#include "spectrum/XafsSpectrum.h"
#include "app/Log.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

bool XafsSpectrum::save(const QString &file, bool subtractECorr) const
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        logFailure() << "Can't open : " << file;
        return false;
    }
    QTextStream out(&f);
    writeText(out, subtractECorr);
    out.flush();
    const bool ok = out.status() == QTextStream::Ok && f.error() == QFileDevice::NoError;
    f.close();
    if (!ok || f.error() != QFileDevice::NoError) {
        logFailure() << "Error on writing file : " << file;
        return false;
    }
    return true;
}
