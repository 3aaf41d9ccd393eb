#ifndef SORBENTINE_ANALYZERFIXTURE_H
#define SORBENTINE_ANALYZERFIXTURE_H

// The synthetic stacks and spectra of the analysis and main-window tests and benchmarks:
// reference curves whose normalised values are exact on their grid, element spectra across the
// Fe and Cu K edges, and the files they are written to.
//
// Header-only, so that a benchmark can use it without the test library.

#include "analysis/AnalyzeCond.h"
#include "panels/Analyzer.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "spectrum/Spectrum.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"

#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTextStream>
#include <QTimer>
#include <QVector>

#include <cmath>
#include <functional>

// A stack of I1 images over one list of energies: I1[k][y·W + x] is pixel (x, y) of image k.
// Without an I0 stack, the beam intensity of a bin is its pixel count, so an image made as
// exp(−μ) gives back μ exactly for a bin of equal pixels.
struct SyntheticStack
{
    int W = 0;
    int H = 0;
    QVector<double> energies;
    QVector<QVector<double>> I1;

    bool isEmpty() const { return I1.isEmpty(); }

    static SyntheticStack fromAbsorption(int W, int H, const QVector<double> &energies,
                                         const std::function<double(int x, int y, double E)> &mu)
    {
        SyntheticStack s;
        s.W = W;
        s.H = H;
        s.energies = energies;
        s.I1.resize(energies.size());
        for (int k = 0; k < energies.size(); ++k) {
            QVector<double> &image = s.I1[k];
            image.resize(W * H);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x)
                    image[y * W + x] = std::exp(-mu(x, y, energies[k]));
            }
        }
        return s;
    }
};

// The synthetic spectra of the analysis tests and benchmarks, all exact on their grids.
namespace AnalyzerFixture {

// 100 energies 8900, 8902, …, 9098 eV.
inline QVector<double> lcfEnergies()
{
    QVector<double> E;
    for (int k = 0; k < 100; ++k)
        E.append(8900 + 2 * k);
    return E;
}

// Two step-edge references on that grid, 0 up to 8996 eV and 1 from 9004 eV, so that their
// base lines come out exactly 0 and 1 and their double-normalised curves are their own values:
// R1 rises in a ramp, R2 through a white line.
inline double referenceR1(double E)
{
    const int e = qRound(E);
    return e <= 8996 ? 0.0 : e == 8998 ? 0.25 : e == 9000 ? 0.5 : e == 9002 ? 0.75 : 1.0;
}

inline double referenceR2(double E)
{
    const int e = qRound(E);
    return e <= 8996 ? 0.0 : e == 8998 ? 0.1 : e == 9000 ? 1.6 : e == 9002 ? 1.3 : 1.0;
}

// Of the 98 inner points of the grid (the first and last never count in the residual), the 48
// at 8902 … 8996 eV lie before both edges; an exact fit leaves only their terms, 1 each.
constexpr int lcfZeroInnerPoints = 48;
constexpr int lcfInnerPoints = 98;

// 100 energies 7000, 7021, …, 9079 eV across the Fe K edge (7113.26 eV in the edge table's six
// digits) and the Cu K edge (8984.36 eV). Steps placed between 7105 and 7126 eV and between
// 8974 and 8995 eV are flat at both ends of each row's default ±20 eV window.
inline QVector<double> elementEnergies()
{
    QVector<double> E;
    for (int k = 0; k < 100; ++k)
        E.append(7000 + 21 * k);
    return E;
}

inline double elementAbsorption(double E, double fe, double cu, double background)
{
    return background + (E > 7113.26 ? fe : 0.0) + (E > 8984.36 ? cu : 0.0);
}

// Writes a two-column spectrum file; false when it cannot be written.
inline bool writeSpectrumFile(const QString &path, const QVector<double> &E, const std::function<double(double)> &f)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    for (double e : E)
        out << QString::number(e, 'g', 17) << ' ' << QString::number(f(e), 'g', 17) << '\n';
    return true;
}

inline XafsSpectrum spectrumOf(const QVector<double> &E, const std::function<double(double)> &mu)
{
    Spectrum s;
    for (double e : E)
        s.append(e, mu(e));
    return XafsSpectrum(s, QStringLiteral("Sample"), 1, 0, SuggestElm());
}

} // namespace AnalyzerFixture

#endif
