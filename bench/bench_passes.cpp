// The element-free per-bin passes of the main window, each over the same generated stack and
// region, through Body as a user starts them: the residual-absorption run, the calibration
// pass (queued, timed until its statistics are shown), the per-pixel spectra export in its
// normalised and raw XAFS forms, the sum-up image and the Fourier diagnostic. Bins per second,
// median of several runs. Every pass is run once with one worker thread and once with the
// thread count given (default: all cores), in the same process on the same data, so the two
// columns differ only in the threads used.
//
//   bench_passes [images=100] [side=256] [runs=3] [threads=ideal] [only]
//
// With `only`, just the passes whose name contains it are run (to profile one pass).

#include "BenchKit.h"

#include "panels/Analyzer.h"
#include "panels/SumUpCtrl.h"
#include "app/Globals.h"
#include "panels/EOFSetup.h"
#include "image/LoadTiff.h"
#include "panels/SelectDataFiles.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "mainwindow/CalibCtrl.h"
#include "batch/CmdLine.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

int main(int argc, char *argv[])
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 100;
    const int side = argc > 2 ? std::atoi(argv[2]) : 256;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const int threads = argc > 4 ? std::atoi(argv[4]) : QThread::idealThreadCount();
    const QByteArray only = argc > 5 ? QByteArray(argv[5]) : QByteArray();
    initGlobals();
    buildColorTables();
    initBatchWords();
    QApplication app(argc, argv);
    initSorbentineResources();
    qInstallMessageHandler(BenchKit::quiet);
    QTemporaryDir dir;
    DataRoot = dir.path();

    const QStringList files = BenchKit::writeEdgeStack(dir.path(), images, side, 8950);

    Body body;
    BenchKit::loadEdgeStack(app, body, files, 8950, side);
    body.analysisPanel()->RAAtEV->setText(QStringLiteral("8990"));
    body.analysisPanel()->RAFactor->setText(QStringLiteral("0.5"));
    body.analysisPanel()->SumUpC->ranges = {SumUpRange{0, images, 0}};
    QDir::setCurrent(dir.path());
    const int bins = side * side;
    // The machine may be shared: its load average tells how many cores others took.
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readLine().trimmed() : QByteArray("?");
    std::printf("cores %d (load average %s); %d images of %d x %d, bin 0, %d bins, %d runs\n",
                QThread::idealThreadCount(), load.constData(), images, side, side, bins, runs);

    struct Pass
    {
        const char *name;
        std::function<void()> run;
    };
    const QString exportFile = dir.filePath(QStringLiteral("each.dat"));
    const std::vector<Pass> passes = {
        {"residual absorption", [&] { body.startRA2DAnalysis(); }},
        {"calibration", [&] {
             body.execCalibration();
             while (body.calibratedBins() == 0)
                 app.processEvents();
             // The pass is done once its last line is logged and its fields are set.
             app.processEvents();
         }},
        {"spectra export, normalised", [&] { body.saveEachNormalizedXafsSpectrum(exportFile); }},
        {"spectra export, raw XAFS", [&] { body.saveEachRawXafsSpectrum(exportFile); }},
        {"sum-up", [&] { body.doSumUp(); }},
        {"Fourier diagnostic", [&] { body.execFourierA(); }},
    };
    for (const Pass &p : passes) {
        if (!QByteArray(p.name).contains(only))
            continue;
        double rate[2] = {0, 0};
        const int counts[2] = {1, threads};
        for (int c = 0; c < 2; ++c) {
            body.passEngine().setThreadCount(counts[c]);
            std::vector<double> s;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer t;
                t.start();
                p.run();
                // The passes end through the event loop; a pass that held the GUI thread
                // had ended when it returned.
                while (body.passEngine().isActive())
                    app.processEvents(QEventLoop::WaitForMoreEvents);
                s.push_back(t.nsecsElapsed() / 1e9);
            }
            rate[c] = bins / BenchKit::median(s);
        }
        std::printf("%-28s 1 thread %9.0f bins/s   %d threads %9.0f bins/s   (x%.2f)\n", p.name, rate[0], threads,
                    rate[1], rate[1] / rate[0]);
    }
    return 0;
}
