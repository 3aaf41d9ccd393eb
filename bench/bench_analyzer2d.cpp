// The 2D element run of the main window (Fe and Cu rows, one-pixel bins, 100 images across both
// K edges, map images only at the end): bins per second on the run engine with one pool thread
// and with all of them, the maps compared bit for bit, against its anchor, the same bins done
// one at a time through the analysis panel's worker as every run went before (the main thread
// builds a bin, sends it, waits for the answer and files it, then builds the next), timed over
// the first rows of the same region. Same stack, same rows, same form in all three. The machine
// may be shared: the core count says how many there are, not how many were free.
//
//   bench_analyzer2d [side=192] [runs=3] [anchor rows=24]
#include "panels/Analyzer.h"
#include "panels/ElemCtrl.h"
#include "app/Globals.h"
#include "batch/CmdLine.h"
#include "bench/BenchKit.h"
#include "image/LoadTiff.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "spectrum/ElementTable.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Fe jump growing across the image, Cu jump down it, over a background of 0.05.
double elementMu(int x, int y, int side, double E)
{
    const double fe = 0.1 + 0.3 * x / side, cu = 0.1 + 0.4 * y / side;
    return 0.05 + (E > 7113.26 ? fe : 0.0) + (E > 8984.36 ? cu : 0.0);
}

QStringList writeStack(const QString &dir, int side)
{
    QStringList files;
    TiffWriter writer;
    std::vector<quint16> data(size_t(side) * side);
    for (int k = 0; k < 100; ++k) {
        const int e = 7000 + 21 * k;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                data[size_t(y) * side + x] = quint16(std::lround(60000 * std::exp(-elementMu(x, y, side, e))));
        }
        const QString name = QStringLiteral("%1/el_%2_0000.tif").arg(dir).arg(e);
        if (!writer.write(name, unsigned(side), side, data.data()))
            return {};
        files << name;
    }
    return files;
}

QByteArray mapBytes(const Body &body)
{
    QByteArray all;
    for (const MapData *m : body.parts().elementRun.maps())
        all.append(reinterpret_cast<const char *>(m->data), int(sizeof(double) * m->cellLayout().count()));
    return all;
}

} // namespace

int main(int argc, char *argv[])
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 192;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const int anchorRows = argc > 3 ? std::atoi(argv[3]) : 24;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    initGlobals();
    buildColorTables();
    initBatchWords();
    QApplication app(argc, argv);
    initSorbentineResources();
    loadVictoreenTable();
    QTemporaryDir dir;
    DataRoot = dir.path();
    const QStringList files = writeStack(dir.path(), side);
    if (files.isEmpty()) {
        std::fprintf(stderr, "bench_analyzer2d: cannot write the stack\n");
        return 1;
    }
    Body body;
    if (!loadI1Stack(app, body, files))
        return 1;
    Analyzer *a = body.parts().analyzer;
    a->setTargetElements(QStringLiteral("Fe Cu"));
    a->setElemsDE(50);
    a->selectAnalysisMode(2);
    a->ElemsDispOnTime->setChecked(false);
    AnalyzeCond region;
    if (!body.fillAnalyzeCond(region))
        return 1;
    const qint64 bins = RunRegion(region).count();
    const int cores = QThread::idealThreadCount();

    const int counts[2] = {1, cores};
    double seconds[2];
    QByteArray maps[2];
    for (int c = 0; c < 2; ++c) {
        body.parts().runEngine.setThreadCount(counts[c]);
        seconds[c] = medianRunSeconds(app, body, runs, [&body] { body.startElems2DAnalysis(); });
        maps[c] = mapBytes(body);
    }

    // The anchor: one bin at a time through the worker, filed as the runs filed it.
    int answers = 0;
    QObject::connect(a, &Analyzer::analyzeElemsFinished, &body, [&answers] { ++answers; });
    AnalyzeCond ac = region;
    ac.begin();
    qint64 anchorBins = 0;
    QElapsedTimer timer;
    timer.start();
    do {
        const int before = answers;
        body.analyzeAPoint(ac);
        while (answers == before)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        body.parts().elementRun.region() = ac;
        body.recordElemsResForAPoint();
        ++anchorBins;
    } while (ac.next() && ac.cy < region.y0 + anchorRows);
    const double anchor = timer.nsecsElapsed() * 1e-9 / anchorBins;

    std::printf("bench_analyzer2d: element run, Fe and Cu rows, %d x %d one-pixel bins of 100 images; %d cores "
                "(shared machine), median of %d runs\n",
                side, side, cores, runs);
    for (int c = 0; c < 2; ++c)
        std::printf("run through Body, %d thread(s): %8.0f bins/s  (%.3f s a run)\n", counts[c], bins / seconds[c],
                    seconds[c]);
    std::printf("  maps of 1 and %d threads bit-identical: %s;  speed-up %.2fx\n", cores,
                maps[0] == maps[1] ? "yes" : "NO", seconds[0] / seconds[1]);
    std::printf("one bin at a time through the worker (%lld bins): %8.0f bins/s;  the run on %d threads is %.1fx "
                "that\n",
                static_cast<long long>(anchorBins), 1 / anchor, cores, anchor * bins / seconds[1]);
    return 0;
}
