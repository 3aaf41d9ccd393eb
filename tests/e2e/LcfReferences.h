#ifndef SORBENTINE_LCFREFERENCES_H
#define SORBENTINE_LCFREFERENCES_H

// The two step-edge references the end-to-end LCF scripts fit, on 8900, 8902, … eV: 0 up to
// 8996 eV, 1 from 9004 eV, R1 rising in a ramp, R2 through a white line; and their files.

#include <QFile>
#include <QString>
#include <QTextStream>

inline double lcfR1(int e)
{
    return e <= 8996 ? 0.0 : e == 8998 ? 0.25 : e == 9000 ? 0.5 : e == 9002 ? 0.75 : 1.0;
}

inline double lcfR2(int e)
{
    return e <= 8996 ? 0.0 : e == 8998 ? 0.1 : e == 9000 ? 1.6 : e == 9002 ? 1.3 : 1.0;
}

// "E value" lines at the count energies 8900, 8902, … of r.
inline bool writeLcfReference(const QString &file, double (*r)(int), int count)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    for (int k = 0; k < count; ++k)
        out << 8900 + 2 * k << ' ' << r(8900 + 2 * k) << '\n';
    return true;
}

#endif
