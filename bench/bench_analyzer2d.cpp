// A 2D LCF run of 256 × 256 single-pixel bins over a 100-image stack with 2 references,
// through the analysis panel, the stand-in main window and the real worker thread.
//
// Three figures, each the median of several runs:
//   run       the whole ping-pong: per bin the main window builds and normalises the bin
//             spectrum, the panel sends it to the worker thread, the worker fits and answers,
//             the panel relays the answer and the main window files it into the maps;
//   in place  the same work in one thread, the worker's slot called directly: the run less the
//             two thread hops (queued request, queued answers);
//   analysis  the per-bin analysis alone (normalise the sample, fit, build and normalise the
//             fitted curve, residual), as the engine's own benchmark counts it.
// The round trip is run − in place; the target is at most half the per-bin analysis.
//
// Run by hand: ./bench_analyzer2d [runs]

#include "analysis/AnalyzeProc.h"
#include "analysis/Analyzer.h"
#include "analysis/LCFReference.h"
#include "app/Globals.h"
#include "spectrum/ElementTable.h"
#include "tests/support/MainWindowHarness.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPoint>
#include <QQueue>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace AnalyzerFixture;

namespace {

constexpr int side = 256;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Mixtures that change from bin to bin, so that no two fits are alike.
double fractionAt(int x, int y) { return 0.05 + 0.9 * (x + side * y) / double(side * side); }

// Seconds for one run through the harness and the worker thread.
double timeRun(Analyzer &a, MainWindowHarness &body)
{
    QElapsedTimer t;
    t.start();
    a.AskAnalyze->click();
    if (!body.waitForRun(600000)) {
        std::fprintf(stderr, "run did not finish\n");
        std::exit(1);
    }
    return t.nsecsElapsed() * 1e-9;
}

// Seconds for the same work in this thread: bin spectrum, the panel's request values, the
// worker's fit called directly, the answer filed into the maps.
double timeInPlace(Analyzer &a, MainWindowHarness &body, AnalyzeProc &proc)
{
    LCFResult answer;
    XafsSpectrum curve;
    QObject context;
    QObject::connect(&proc, &AnalyzeProc::finished, &context, [&](const LCFResult &r) { answer = r; });
    QObject::connect(&proc, &AnalyzeProc::fittedCurve, &context,
                     [&](quint64, const XafsSpectrum &f) { curve = f; });
    proc.contAccess = true;
    LCFRefSnapshots refs;
    for (int i = 0; i < a.refs.size(); ++i)
        refs.append(a.refs[i]->snapshot(i));
    AnalyzeCond ac;
    body.fillAnalyzeCond(ac);
    for (LCFReference *row : qAsConst(a.refs)) {
        for (Analyzed2DRes *m : qAsConst(row->maps))
            m->resetToRegion(ac);
    }
    a.zansaMap.resetToRegion(ac);
    const double sE0 = a.LCFRange1->text().toDouble(), eE0 = a.LCFRange2->text().toDouble();
    quint64 request = 0;
    QElapsedTimer t;
    t.start();
    ac.begin();
    do {
        const XafsSpectrum s = body.binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by);
        proc.analyzeSpectrum0(s, refs, ++request, false, sE0, eE0, body.suggest);
        for (int c = 0; c < answer.rows.size(); ++c) {
            a.refs[answer.rows[c]]->maps[0]->setData(ac.cx, ac.cy, ac.bx, ac.by, answer.amount[c]);
            a.refs[answer.rows[c]]->maps[1]->setData(ac.cx, ac.cy, ac.bx, ac.by, answer.coef[c]);
        }
        a.zansaMap.setData(ac.cx, ac.cy, ac.bx, ac.by, answer.Z);
    } while (ac.next());
    for (LCFReference *row : qAsConst(a.refs)) {
        for (Analyzed2DRes *m : qAsConst(row->maps))
            m->genImg();
    }
    a.zansaMap.genImg();
    return t.nsecsElapsed() * 1e-9;
}

// Seconds for a run that keeps `depth` bins in flight (the panel answers every request of a
// run in order): the main window's protocol sends the next bin only after the last answer.
double timePipelined(Analyzer &a, MainWindowHarness &body, int depth)
{
    AnalyzeCond ac;
    body.fillAnalyzeCond(ac);
    for (LCFReference *row : qAsConst(a.refs)) {
        for (Analyzed2DRes *m : qAsConst(row->maps))
            m->resetToRegion(ac);
    }
    a.zansaMap.resetToRegion(ac);
    QQueue<QPoint> inFlight;
    bool more = true;
    QEventLoop loop;
    const auto send = [&] {
        XafsSpectrum s = body.binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by);
        inFlight.enqueue(QPoint(ac.cx, ac.cy));
        a.analyzeSpectrum(s, body.suggest);
        more = ac.next();
    };
    QObject context;
    QObject::connect(&a, &Analyzer::finished, &context, [&] {
        const QPoint p = inFlight.dequeue();
        const LCFResult &r = a.lcfResult;
        for (int c = 0; c < r.rows.size(); ++c) {
            a.refs[r.rows[c]]->maps[0]->setData(p.x(), p.y(), ac.bx, ac.by, r.amount[c]);
            a.refs[r.rows[c]]->maps[1]->setData(p.x(), p.y(), ac.bx, ac.by, r.coef[c]);
        }
        a.zansaMap.setData(p.x(), p.y(), ac.bx, ac.by, r.Z);
        if (more)
            send();
        else if (inFlight.isEmpty())
            loop.quit();
    });
    QElapsedTimer t;
    t.start();
    a.setContAccess(true);
    ac.begin();
    for (int i = 0; i < depth && more; ++i)
        send();
    loop.exec();
    a.setContAccess(false);
    return t.nsecsElapsed() * 1e-9;
}

// Seconds per bin of the analysis alone, over prepared point lists.
double timeAnalysis(Analyzer &a, MainWindowHarness &body, AnalyzeProc &proc, int bins)
{
    std::vector<Spectrum> points;
    points.reserve(bins);
    for (int i = 0; i < bins; ++i) {
        const XafsSpectrum s = body.binSpectrumAt(i % side, i / side, 0, 0);
        points.push_back(static_cast<const Spectrum &>(s));
    }
    LCFRefSnapshots refs;
    for (int i = 0; i < a.refs.size(); ++i)
        refs.append(a.refs[i]->snapshot(i));
    proc.contAccess = true;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < bins; ++i) {
        const XafsSpectrum s(points[i], QStringLiteral("Bin"), 1, 0, body.suggest);
        proc.analyzeSpectrum0(s, refs, i + 1, false, 0, 30000, body.suggest);
    }
    return t.nsecsElapsed() * 1e-9 / bins;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initGlobals();
    initSorbentineResources();
    loadVictoreenTable();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    ColorBar bar;
    currentColorBar = &bar;
    QTemporaryDir dir;
    const QString r1 = dir.filePath(QStringLiteral("r1.dat")), r2 = dir.filePath(QStringLiteral("r2.dat"));
    writeSpectrumFile(r1, lcfEnergies(), referenceR1);
    writeSpectrumFile(r2, lcfEnergies(), referenceR2);

    const SyntheticStack stack = SyntheticStack::fromAbsorption(side, side, lcfEnergies(), [](int x, int y, double E) {
        const double f = fractionAt(x, y);
        return f * referenceR1(E) + (1 - f) * referenceR2(E);
    });
    Analyzer a;
    a.setLCFStd(0, true, 0, r1, QStringLiteral("0"));
    a.setLCFStd(1, true, 0, r2, QStringLiteral("0"));
    MainWindowHarness body(&a, &stack);
    AnalyzeProc inPlace;

    const int bins = side * side;
    std::vector<double> run, local, analysis, ahead2, ahead4;
    double last = 0, last4 = 0;
    for (int i = 0; i < runs; ++i) {
        run.push_back(timeRun(a, body) / bins);
        // A check that the run computed what it should: the last bin's R1 fraction.
        last = a.refs[0]->maps[1]->data[bins - 1];
        local.push_back(timeInPlace(a, body, inPlace) / bins);
        analysis.push_back(timeAnalysis(a, body, inPlace, 16384));
        ahead2.push_back(timePipelined(a, body, 2) / bins);
        ahead4.push_back(timePipelined(a, body, 4) / bins);
        last4 = a.refs[0]->maps[1]->data[bins - 1];
    }

    const double tRun = median(run), tLocal = median(local), tAnalysis = median(analysis);
    const double trip = tRun - tLocal;
    std::printf("cores: %d, runs: %d, bins per run: %d (%d x %d, 100 images, 2 references)\n",
                QThread::idealThreadCount(), runs, bins, side, side);
    std::printf("run through the worker thread: %8.0f bins/s  (%6.2f us/bin)\n", 1 / tRun, tRun * 1e6);
    std::printf("same work in one thread:       %8.0f bins/s  (%6.2f us/bin)\n", 1 / tLocal, tLocal * 1e6);
    std::printf("per-bin analysis alone:        %8.0f bins/s  (%6.2f us/bin)\n", 1 / tAnalysis, tAnalysis * 1e6);
    std::printf("thread round trip:             %6.2f us/bin = %4.1f%% of the run, %4.2f x the analysis (target <= 0.5)\n",
                trip * 1e6, 100 * trip / tRun, trip / tAnalysis);
    const double t2 = median(ahead2), t4 = median(ahead4);
    std::printf("two bins in flight:            %8.0f bins/s  (%6.2f us/bin, round trip %4.2f x the analysis)\n",
                1 / t2, t2 * 1e6, (t2 - tLocal) / tAnalysis);
    std::printf("four bins in flight:           %8.0f bins/s  (%6.2f us/bin, round trip %4.2f x the analysis)\n",
                1 / t4, t4 * 1e6, (t4 - tLocal) / tAnalysis);
    std::printf("last bin R1 fraction %.9f, with four in flight %.9f (expected %.9f)\n", last, last4,
                fractionAt(side - 1, side - 1));
    currentColorBar = nullptr;
    return 0;
}
