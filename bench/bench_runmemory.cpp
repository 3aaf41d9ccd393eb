// Peak memory of a 2D LCF run of the main window against 2 references on a large stack: the
// stack's own bytes (rows and display images), the peak resident size (VmHWM) before the load,
// after it and after the run, and their ratios to the stack. One configuration a process, since
// the peak only ever rises. Map images only at the end of the run, as a run without "Disp On
// Time" makes them. The machine may be shared: the figures say how many cores it has.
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

int energyOf(int k, int images)
{
    return 8900 + (198 * k) / qMax(images - 1, 1);
}

bool writeReference(const QString &file, double (*r)(int), int images)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    for (int k = 0; k < images; ++k)
        out << energyOf(k, images) << ' ' << r(energyOf(k, images)) << '\n';
    return true;
}

QStringList writeStack(const QString &dir, int images, int side)
{
    QStringList files;
    TiffWriter writer;
    std::vector<quint16> data(size_t(side) * side);
    for (int k = 0; k < images; ++k) {
        const int e = energyOf(k, images);
        twoReferenceImage(data, side, referenceR1(e), referenceR2(e));
        const QString name = QStringLiteral("%1/s_%2_0000.tif").arg(dir).arg(e);
        if (!writer.write(name, unsigned(side), side, data.data()))
            return {};
        files << name;
    }
    return files;
}

// VmHWM, the peak resident size of the process, in bytes.
qint64 peakResident()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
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
    const QStringList files = writeStack(dir.path(), images, side);
    if (files.isEmpty() || !writeReference(r1, referenceR1, images) || !writeReference(r2, referenceR2, images)) {
        std::fprintf(stderr, "bench_runmemory: cannot write the stack\n");
        return 1;
    }

    Body body;
    const qint64 before = peakResident();
    if (!loadI1Stack(app, body, files))
        return 1;
    const qint64 loaded = peakResident();
    // 16-bit rows and a grey display image of one byte a pixel, per image.
    const qint64 stack = qint64(images) * side * side * 3;
    formWidget<QLineEdit>(body, "HWidth")->setText(QString::number(half));
    formWidget<QLineEdit>(body, "VWidth")->setText(QString::number(half));
    Analyzer *a = body.analysisPanel();
    a->selectAnalysisMode(0);
    a->setLCFStd(0, true, 0, r1, QStringLiteral("0"));
    a->setLCFStd(1, true, 0, r2, QStringLiteral("0"));
    a->setLCFMode(0);
    a->DispOnTime->setChecked(false);

    QElapsedTimer timer;
    timer.start();
    body.startLCF2DAnalysis();
    if (!body.runInProgress()) {
        std::fprintf(stderr, "bench_runmemory: the run did not start\n");
        return 1;
    }
    while (body.runInProgress())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = timer.nsecsElapsed() * 1e-9;
    const qint64 ran = peakResident();

    std::printf("%d x %d, %d images, bins %d x %d, %d cores, run %.1f s\n", side, side, images, 2 * half + 1,
                2 * half + 1, QThread::idealThreadCount(), seconds);
    std::printf("stack bytes            %9.1f MB\n", mb(stack));
    std::printf("peak before the load   %9.1f MB\n", mb(before));
    std::printf("peak after the load    %9.1f MB  (%.2f x the stack)\n", mb(loaded), double(loaded) / stack);
    std::printf("peak after the run     %9.1f MB  (%.2f x the stack; %.1f MB above the load)\n", mb(ran),
                double(ran) / stack, mb(ran - loaded));
    return 0;
}
