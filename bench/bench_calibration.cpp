// The calibration pass and the Fourier diagnostic through the main window.
//
// (1) Calibration over side x side pixel bins of an image stack (default 256 x 256 bins of a
//     200-image stack): bins per second, against the rate of normalising the very same bin
//     spectra alone, since the pass is one normalisation per bin.
// (2) The Fourier diagnostic over 100 images of side x side with bins of one pixel: seconds of
//     the one-pass diagnostic, and of the former order of work (the region walked once per
//     component, each bin's spectrum and transform made again every time) written out here.
//
//   bench_calibration [images=200] [side=256] [fourier images=100]
#include "BenchKit.h"

#include "app/Globals.h"
#include "batch/CmdLine.h"
#include "image/LoadTiff.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "panels/SelectDataFiles.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The diagnostic as it was: one walk of the region per component index.
double fourierPerComponent(Body &body)
{
    const int N = body.parts().stacks.images(ImageStacks::Stack::I1).size();
    FFTHelper fft; // the transform the window's diagnostic keeps, made the same way
    double checksum = 0;
    for (int i = 0; i < N; ++i) {
        AnalyzeCond ac;
        if (!body.fillAnalyzeCond(ac))
            continue;
        double Sgg = 0, Sgh = 0, Shh = 0;
        do {
            const double g
                = body.parts().stacks.images(ImageStacks::Stack::I1).first()->boxSum(ac.cx, ac.cy, ac.bx, ac.by);
            fft.setSize(N);
            fft.forwardFromSpectrum(body.rawBinSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by));
            const double h = fft.magnitude()[i];
            Sgg += g * g;
            Sgh += g * h;
            Shh += h * h;
        } while (ac.next());
        checksum += Sgh / std::sqrt(std::fabs(Sgg * Shh));
    }
    return checksum;
}

} // namespace

int main(int argc, char *argv[])
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 200;
    const int side = argc > 2 ? std::atoi(argv[2]) : 256;
    const int fourierImages = argc > 3 ? std::atoi(argv[3]) : 100;
    initGlobals();
    buildColorTables();
    initBatchWords();
    QApplication app(argc, argv);
    initSorbentineResources();
    qInstallMessageHandler(BenchKit::quiet);
    QTemporaryDir dir;
    DataRoot = dir.path();

    const QStringList files = BenchKit::writeEdgeStack(dir.path(), images, side, 8900);

    Body body;
    BenchKit::loadEdgeStack(app, body, files, 8900, side);
    std::printf("cores %d; %d images of %d x %d\n", QThread::idealThreadCount(),
                int(body.parts().stacks.images(ImageStacks::Stack::I1).size()), side, side);

    // (1) calibration against the normalisations of the same bins
    const int bins = side * side;
    std::vector<double> passes;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        body.execCalibration();
        // Waiting for the pass's events, not spinning: a spinning main thread takes a core
        // from the pool threads.
        while (body.parts().calibration.binCount() == 0)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        passes.push_back(t.nsecsElapsed() / 1e9);
    }
    const SuggestElm cond = body.readSuggestElm();
    std::vector<Spectrum> sample;
    for (int i = 0; i < 4096; ++i)
        sample.push_back(body.binSpectrumAt((i * 37) % side, (i * 101) % side, 0, 0));
    std::vector<double> norms;
    double checksum = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        for (const Spectrum &s : sample) {
            const XafsSpectrum x(s, QStringLiteral("bench"), 1, 0, cond);
            checksum += x.edge;
        }
        norms.push_back(t.nsecsElapsed() / 1e9);
    }
    const double passRate = bins / BenchKit::median(passes);
    const double normRate = sample.size() / BenchKit::median(norms);
    std::printf("calibration: %d bins of %d points in %.2f s: %.0f bins/s; normalising the same spectra alone "
                "%.0f /s; ratio %.2f (map average %s eV, checksum %.6g)\n",
                bins, images, BenchKit::median(passes), passRate, normRate, passRate / normRate,
                qPrintable(body.parts().calibCtrl->DEAvr->text()), checksum);

    // (2) the Fourier diagnostic
    loadI1Stack(app, body, files.mid(0, fourierImages));
    QElapsedTimer t;
    t.start();
    body.execFourierA();
    while (body.parts().runEngine.isActive())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    const double onePass = t.nsecsElapsed() / 1e9;
    t.start();
    const double old = fourierPerComponent(body);
    const double perComponent = t.nsecsElapsed() / 1e9;
    std::printf("Fourier diagnostic, %d images of %d x %d, bin 0: one pass %.3f s; one walk per component %.2f s "
                "(%.0f times; checksum %.6g)\n",
                int(body.parts().stacks.images(ImageStacks::Stack::I1).size()), side, side, onePass, perComponent,
                perComponent / onePass, old);
    return 0;
}
