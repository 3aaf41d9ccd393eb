#ifndef TST_XAFSSPECTRUM_SUPPORT_H
#define TST_XAFSSPECTRUM_SUPPORT_H

// What the spectrum tests of SorbentineC and SorbentineD share: the generated spectra of the
// reference script tst_xafsspectrumC_reference.py, the rows of its tables, and small records.

#include "spectrum/XafsSpectrum.h"

#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace xafstest {

using Steps = QVector<QPair<int, double>>;
using Coef = QVector<double>; // a3, a2, a1, a0

inline bool close(double a, double b, double tol)
{
    return std::fabs(a - b) <= tol * std::max(1.0, std::fabs(b));
}

inline QByteArray diff(const char *what, double a, double b)
{
    return QStringLiteral("%1: actual %2, expected %3").arg(what).arg(a, 0, 'g', 17).arg(b, 0, 'g', 17).toUtf8();
}

// The test spectra, evaluated in the same float order as the reference script:
// y = a0 + a1·E + t·(jump + b1·(E − e0)) + noise·sin(1.7·i)·(1 − t·(1 − noisePost)) + jump2·t2,
// t = (1 + tanh((E − e0)/w))/2, t2 likewise at e2 with w2; or for Victoreen spectra
// y = c0 + (c4·λ + c3)·λ³ + jump·t.
struct Gen
{
    bool victoreen;
    double first;
    int count;
    double step;
    QVector<double> p;
};

inline Spectrum make(const Gen &g)
{
    Spectrum s;
    const auto p = [&g](int k, double d) { return k < g.p.size() ? g.p[k] : d; };
    for (int i = 0; i < g.count; ++i) {
        const double e = g.first + g.step * i;
        if (g.victoreen) {
            const double lam = 12398.424360387684 / e;
            const double t = 0.5 * (1.0 + std::tanh((e - p(4, 0)) / p(5, 1)));
            s.append(e, p(0, 0) + (p(2, 0) * lam + p(1, 0)) * (lam * lam * lam) + p(3, 0) * t);
        } else {
            const double t = 0.5 * (1.0 + std::tanh((e - p(3, 0)) / p(4, 1)));
            const double t2 = 0.5 * (1.0 + std::tanh((e - p(8, 0)) / p(9, 1)));
            s.append(e,
                     p(0, 0) + p(1, 0) * e + t * (p(2, 0) + p(5, 0) * (e - p(3, 0)))
                         + p(6, 0) * std::sin(1.7 * i) * (1.0 - t * (1.0 - p(10, 1))) + p(7, 0) * t2);
        }
    }
    return s;
}

struct Cond
{
    bool victoreen;
    double hint;
    double lo;
    double hi;
    double shift;
};

struct Result
{
    double guess;
    double edge;
    double dMut;
    double builtDMut; // the jump the curves were built with
    bool reset;
};

struct LineExp
{
    bool fitOk;
    double c0;
    double slope;
    double C;
    double D;
    double rms;
    int nPoints;
    bool junction;
};

struct Probe
{
    double e;
    double v;
};

struct CurvePoint
{
    int i;
    double norm;
    double dnorm;
};

// A straight line record with its fit range.
inline VictLine straight(double c0, double slope, double a, double b)
{
    VictLine l;
    l.isVictoreen = false;
    l.c0 = c0;
    l.slope = slope;
    l.rangeStart = a;
    l.rangeEnd = b;
    return l;
}

inline double cubicAt(const Coef &k, double E)
{
    return ((k[0] * E + k[1]) * E + k[2]) * E + k[3];
}

// Equally spaced steps on the 1 eV grid 8900 .. 9200 eV: y = sum of the heights of the steps at
// or below the point. Heights are multiples of 60, so every smoothed value (a mean of 3, 4 or 5
// values) is exact and equal rises are equal.
inline Spectrum steps(const QVector<QPair<int, double>> &at)
{
    Spectrum s;
    for (int i = 0; i <= 300; ++i) {
        double y = 0;
        for (const auto &st : at)
            if (i >= st.first)
                y += st.second;
        s.append(8900 + i, y);
    }
    return s;
}

} // namespace xafstest

Q_DECLARE_METATYPE(xafstest::Gen)
Q_DECLARE_METATYPE(xafstest::Cond)
Q_DECLARE_METATYPE(xafstest::Result)
Q_DECLARE_METATYPE(xafstest::LineExp)
Q_DECLARE_METATYPE(QVector<xafstest::Probe>)
Q_DECLARE_METATYPE(QVector<xafstest::CurvePoint>)
Q_DECLARE_METATYPE(VictLine)
Q_DECLARE_METATYPE(xafstest::Steps)

#endif
