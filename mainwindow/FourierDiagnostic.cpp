// The Fourier diagnostic: one pass over the region, the correlation lines at its end.
#include "mainwindow/FourierDiagnostic.h"

#include "app/Log.h"
#include "spectrum/FFTHelper.h"

#include <QDebug>

#include <memory>

// Builds one engine pass from values copied at the start, so that start() can return while kernels
// fill a record per bin, the record callback adds it to shared sums and the finished callback
// prints them.
FourierDiagnostic::FourierDiagnostic(Hooks hooks)
    : hooks(std::move(hooks))
{
}

void FourierDiagnostic::start()
{
    if (!hooks.hasImages())
        return;
    logWithTime(QStringLiteral("2da FA 1:"));
    Input in;
    if (!hooks.region(in.region))
        return;
    // Reached only once a region is found, so a start that returns early leaves a pass under way
    // alone.
    hooks.stopPassBeforeDataChange();
    in.source = hooks.source();
    const int N = in.source.i1.size();
    // The record and finished callbacks each hold this pointer, which keeps the sums alive after
    // start() returns.
    const auto sums = std::make_shared<FourierSums>(N);
    const int bx = in.region.bx, by = in.region.by;
    RunEngine::Pass<Record> pass;
    pass.region = in.region;
    // Each kernel sets up its own transform for N points once and reuses it for all its bins.
    pass.makeKernel = [in, N, bx, by] {
        const auto fft = std::make_shared<FFTHelper>();
        fft->setSize(N);
        return [in, N, bx, by, fft](const RunBin &b, Record &r) {
            r.g = in.source.i1.first()->boxSum(b.cx, b.cy, bx, by);
            fourierMagnitudes(*fft, in.source.rawAt(b.cx, b.cy, bx, by), N, r);
        };
    };
    pass.record = [sums](const RunBin &, Record &r) { sums->add(r); };
    pass.finished = [sums] {
        for (int i = 0; i < sums->components(); ++i)
            qDebug() << "Res" << i << sums->sgg() << sums->shh(i) << sums->sgh(i) << sums->correlation(i);
    };
    hooks.startHoldingPass(std::move(pass));
}
