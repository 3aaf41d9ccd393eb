// The Fourier diagnostic: how strongly each Fourier component of the bins' raw I1 spectra
// follows the first image's intensity, one correlation line per component.
#include "mainwindow/Body.h"

#include "app/Log.h"

#include <QDebug>

#include <cmath>
#include <memory>
#include <vector>

// Every bin's spectrum and transform is computed once and feeds the sums of every component,
// so the pass costs one walk over the bins, not one per component. The transforms run on the
// pool threads, each with its own plan; the sums are taken on the main thread in region
// order, so they are the same for any number of threads.
void Body::execFourierA()
{
    if (i1Stack.isEmpty())
        return;
    logWithTime(QStringLiteral("2da FA 1:"));
    const int N = i1Stack.size();
    AnalyzeCond ac;
    if (!fillAnalyzeCond(ac))
        return;
    stopPassBeforeDataChange();
    struct Record
    {
        double g = 0;
        std::vector<double> h;
    };
    struct Sums
    {
        double Sgg = 0;
        std::vector<double> Sgh, Shh;
    };
    const auto sums = std::make_shared<Sums>();
    sums->Sgh.assign(size_t(N), 0.0);
    sums->Shh.assign(size_t(N), 0.0);
    const BinSpectrumSource source = binSpectrumSource();
    const int bx = ac.bx, by = ac.by;
    RunEngine::Pass<Record> pass;
    pass.region = ac;
    pass.makeKernel = [=] {
        const auto fft = std::make_shared<FFTHelper>();
        fft->setSize(N);
        return [=](const RunBin &b, Record &r) {
            r.g = source.i1.first()->boxSum(b.cx, b.cy, bx, by);
            fft->forwardFromSpectrum(source.rawAt(b.cx, b.cy, bx, by));
            const double *h = fft->magnitude();
            r.h.assign(h, h + N);
        };
    };
    pass.record = [sums, N](const RunBin &, Record &r) {
        const double g = r.g;
        sums->Sgg += g * g;
        for (int i = 0; i < N; ++i) {
            sums->Sgh[size_t(i)] += g * r.h[size_t(i)];
            sums->Shh[size_t(i)] += r.h[size_t(i)] * r.h[size_t(i)];
        }
    };
    pass.finished = [sums, N] {
        for (int i = 0; i < N; ++i) {
            const double sgh = sums->Sgh[size_t(i)], shh = sums->Shh[size_t(i)];
            qDebug() << "Res" << i << sums->Sgg << shh << sgh << sgh / std::sqrt(std::fabs(sums->Sgg * shh));
        }
    };
    startHoldingPass(std::move(pass));
}
