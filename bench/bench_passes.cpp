// The element-free per-bin passes of the main window, each over the same generated stack and
// region, through Body as a user starts them: the residual-absorption run, the calibration
// pass (queued, timed until its statistics are shown), the per-pixel spectra export in its
// normalised and raw XAFS forms, the sum-up image and the Fourier diagnostic. Bins per second,
// median of several runs. Every pass is run with one worker thread and with the thread count
// given (default: all cores), in the same process on the same data, the two counts taking turns
// run after run, so the two columns differ only in the threads used and share whatever load the
// machine has. Beside the rates: the main thread's processor time of a pass (what does not
// scale with the threads: the recording, the pictures and files at the end, and whatever else
// the event loop does meanwhile) and that of the whole process, medians, in ms.
//
//   bench_passes [images=100] [side=256] [runs=3] [threads=ideal] [only] [apart]
//
// With `only`, just the passes whose name contains it are run (to profile one pass); "" runs
// them all. The files the passes write (the sum-up picture, the spectra) go into the stack's
// folder, which the window's file dialogs show; with `apart`, into a folder of their own
// beside it, to tell the passes' own cost from what the dialogs do when their folder changes.

#include "BenchKit.h"

#include "app/Globals.h"
#include "batch/CmdLine.h"
#include "image/LoadTiff.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "panels/SelectDataFiles.h"
#include "panels/SumUpCtrl.h"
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
#include <ctime>
#include <functional>
#include <vector>

namespace {
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

QByteArray loadAverage()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly) ? loadavg.readLine().trimmed() : QByteArray("?");
}
} // namespace

int main(int argc, char *argv[])
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 100;
    const int side = argc > 2 ? std::atoi(argv[2]) : 256;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const int threads = argc > 4 ? std::atoi(argv[4]) : QThread::idealThreadCount();
    const QByteArray only = argc > 5 ? QByteArray(argv[5]) : QByteArray();
    const bool apart = argc > 6 && QByteArray(argv[6]) == "apart";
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
    body.parts().analyzer->RAAtEV->setText(QStringLiteral("8990"));
    body.parts().analyzer->RAFactor->setText(QStringLiteral("0.5"));
    body.parts().analyzer->SumUpC->ranges = {SumUpRange {0, images, 0}};
    const QString out = apart ? dir.filePath(QStringLiteral("out")) : dir.path();
    QDir().mkpath(out);
    QDir::setCurrent(out);
    // What the load left for the event loop (the file dialogs taking in the new folder) is
    // done before anything is timed.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    const int bins = side * side;
    // The machine may be shared: its load average tells how many cores others took.
    std::printf("cores %d (load average %s); %d images of %d x %d, bin 0, %d bins, %d runs; files written %s\n",
                QThread::idealThreadCount(), loadAverage().constData(), images, side, side, bins, runs,
                apart ? "apart from the stack" : "beside the stack");

    struct Pass
    {
        const char *name;
        std::function<void()> run;
    };
    const QString exportFile = QDir(out).filePath(QStringLiteral("each.dat"));
    const std::vector<Pass> passes = {
        {"residual absorption", [&] { body.startRA2DAnalysis(); }},
        {"calibration", [&] {
             body.execCalibration();
             // The event loop waits for the pass's events rather than spinning: a spinning
             // main thread would take a core from the pool threads.
             while (body.parts().calibration.binCount() == 0)
                 app.processEvents(QEventLoop::WaitForMoreEvents);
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
        const int counts[2] = {1, threads};
        std::vector<double> wall[2], mainCpu[2], allCpu[2];
        for (int r = 0; r < runs; ++r) {
            for (int c = 0; c < 2; ++c) {
                body.parts().runEngine.setThreadCount(counts[c]);
                const double main0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
                const double all0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
                QElapsedTimer t;
                t.start();
                p.run();
                // The passes end through the event loop; a pass that held the GUI thread
                // had ended when it returned.
                while (body.parts().runEngine.isActive())
                    app.processEvents(QEventLoop::WaitForMoreEvents);
                wall[c].push_back(t.nsecsElapsed() / 1e9);
                mainCpu[c].push_back(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0);
                allCpu[c].push_back(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - all0);
            }
        }
        double rate[2];
        for (int c = 0; c < 2; ++c)
            rate[c] = bins / BenchKit::median(wall[c]);
        std::printf("%-28s 1 thread %9.0f bins/s   %d threads %9.0f bins/s   (x%.2f)\n", p.name, rate[0], threads,
                    rate[1], rate[1] / rate[0]);
        std::printf("%-28s   cpu ms, main thread / process: 1 thread %7.1f / %7.1f   %d threads %7.1f / %7.1f\n", "",
                    BenchKit::median(mainCpu[0]) * 1e3, BenchKit::median(allCpu[0]) * 1e3, threads,
                    BenchKit::median(mainCpu[1]) * 1e3, BenchKit::median(allCpu[1]) * 1e3);
    }
    std::printf("load average at the end %s\n", loadAverage().constData());
    return 0;
}
