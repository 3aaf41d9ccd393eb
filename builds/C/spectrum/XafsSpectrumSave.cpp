// The spectrum writer, silent when the file cannot be opened.

#include "spectrum/XafsSpectrum.h"

#include <QFile>
#include <QTextStream>

void XafsSpectrum::save(const QString &file, bool subtractECorr) const
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&f);
    writeText(out, subtractECorr);
    out.flush();
    f.close();
}
