// The Fourier diagnostic: how strongly each Fourier component of the bins' raw I1 spectra
// follows the first image's intensity, one correlation line per component.
#include "mainwindow/Body.h"

#include "app/Log.h"

#include <QDebug>

#include <cmath>
#include <vector>

// Every bin's spectrum and transform is computed once and feeds the sums of every component,
// so the pass costs one walk over the bins, not one per component.
void Body::execFourierA()
{
    if (i1Stack.isEmpty())
        return;
    logWithTime(QStringLiteral("2da FA 1:"));
    const int N = i1Stack.size();
    AnalyzeCond ac;
    if (!fillAnalyzeCond(ac))
        return;
    std::vector<double> Sgh(size_t(N), 0.0), Shh(size_t(N), 0.0);
    double Sgg = 0;
    fft.setSize(N);
    const TiffData *first = i1Stack.first();
    do {
        const double g = first->boxSum(ac.cx, ac.cy, ac.bx, ac.by);
        fft.forwardFromSpectrum(rawBinSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by));
        const double *h = fft.magnitude();
        Sgg += g * g;
        for (int i = 0; i < N; ++i) {
            Sgh[size_t(i)] += g * h[i];
            Shh[size_t(i)] += h[i] * h[i];
        }
    } while (ac.next());
    for (int i = 0; i < N; ++i) {
        const double sgh = Sgh[size_t(i)], shh = Shh[size_t(i)];
        qDebug() << "Res" << i << Sgg << shh << sgh << sgh / std::sqrt(std::fabs(Sgg * shh));
    }
}
