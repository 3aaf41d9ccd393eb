// Peak memory of a 2D LCF run of the main window against 2 references on a large stack: the
// stack's own bytes (rows, and the display image of the image shown), the peak resident size
// (VmHWM) before the load, after it and after the run, and their ratios to the stack. One
// configuration a process, since the peak only ever rises. Map images only at the end of the
// run, as a run without "Disp On Time" makes them. The machine may be shared: the figures say
// how many cores it has.
//
//   bench_runmemory [side=4096] [images=12] [half bin=0]
#include "panels/Analyzer.h"
#include "../tests/support/BodyForm.h"
#include "panels/LCFReference.h"
#include "app/Globals.h"
#include "bench/BenchKit.h"
#include "mainwindow/Body.h"
#include "spectrum/ElementTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Two references on any energy of 8900 .. 9098 eV that no few energies make alike: a broad
// ramp, and a sharp edge with a white line.
double referenceR1(int e)
{
    return qBound(0.0, (e - 8950) / 100.0, 1.0);
}
double referenceR2(int e)
{
    return 0.5 * (1 + std::tanh((e - 9000) / 5.0)) + 0.5 * std::exp(-std::pow((e - 9005) / 8.0, 2));
}

// The images' energies, spread over 8900 .. 9098 eV.
std::vector<int> stackEnergies(int images)
{
    std::vector<int> e;
    for (int k = 0; k < images; ++k)
        e.push_back(8900 + (198 * k) / qMax(images - 1, 1));
    return e;
}

double mb(qint64 bytes)
{
    return bytes / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 4096;
    const int images = argc > 2 ? std::atoi(argv[2]) : 12;
    const int half = argc > 3 ? std::atoi(argv[3]) : 0;
    BenchProgram program(argc, argv);
    QApplication &app = program.app;
    const QTemporaryDir &dir = program.dir;
    const QString r1 = dir.filePath(QStringLiteral("r1.dat")), r2 = dir.filePath(QStringLiteral("r2.dat"));
    const std::vector<int> energies = stackEnergies(images);
    const QStringList files = BenchKit::writeTwoReferenceStack(dir.path(), energies, side, referenceR1, referenceR2);
    if (files.isEmpty() || !BenchKit::writeReference(r1, referenceR1, energies)
        || !BenchKit::writeReference(r2, referenceR2, energies)) {
        std::fprintf(stderr, "bench_runmemory: cannot write the stack\n");
        return 1;
    }

    Body body;
    const qint64 before = BenchKit::statusBytes("VmHWM:");
    if (!loadI1Stack(app, body, files))
        return 1;
    const qint64 loaded = BenchKit::statusBytes("VmHWM:");
    // 16-bit rows per image, and the grey display image of one byte a pixel of the image shown.
    const qint64 stack = qint64(images) * side * side * 2 + qint64(side) * side;
    formWidget<QLineEdit>(body, "HWidth")->setText(QString::number(half));
    formWidget<QLineEdit>(body, "VWidth")->setText(QString::number(half));
    Analyzer *a = body.parts().analyzer;
    a->selectAnalysisMode(0);
    a->setLCFStd(0, true, 0, r1, QStringLiteral("0"));
    a->setLCFStd(1, true, 0, r2, QStringLiteral("0"));
    a->setLCFMode(0);
    a->DispOnTime->setChecked(false);

    QElapsedTimer timer;
    timer.start();
    body.startLCF2DAnalysis();
    if (!body.parts().runFrame.running()) {
        std::fprintf(stderr, "bench_runmemory: the run did not start\n");
        return 1;
    }
    while (body.parts().runFrame.running())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = timer.nsecsElapsed() * 1e-9;
    const qint64 ran = BenchKit::statusBytes("VmHWM:");

    std::printf("%d x %d, %d images, bins %d x %d, %d cores, run %.1f s\n", side, side, images, 2 * half + 1,
                2 * half + 1, QThread::idealThreadCount(), seconds);
    std::printf("stack bytes            %9.1f MB\n", mb(stack));
    std::printf("peak before the load   %9.1f MB\n", mb(before));
    std::printf("peak after the load    %9.1f MB  (%.2f x the stack)\n", mb(loaded), double(loaded) / stack);
    std::printf("peak after the run     %9.1f MB  (%.2f x the stack; %.1f MB above the load)\n", mb(ran),
                double(ran) / stack, mb(ran - loaded));
    return 0;
}
