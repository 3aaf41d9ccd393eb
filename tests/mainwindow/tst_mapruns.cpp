// The 2D runs (LcfRun, ElementRun and the MapRunFrame they share) on their own, with the real
// analysis panel and run engine and in-memory stacks handed in through the frame's hooks: which
// ends of a run report the run's end, what a run reads of the window and when, that only one of
// the two runs at a time, and the row progress the runs show.

#include "analysis/AnalyzeCond.h"
#include "image/TiffData.h"
#include "mainwindow/ElementRun.h"
#include "mainwindow/LcfRun.h"
#include "mainwindow/MapRunFrame.h"
#include "panels/Analyzer.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "runs/RunEngine.h"
#include "spectrum/ElementTable.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// 6 × 3 single-pixel bins on the 7000, 7021, … eV grid: background 0.05 and an Fe K jump of
// 0.2 (x < 3) or 0.4 (x ≥ 3) between 7105 and 7126 eV, flat at both ends of a ±50 eV window.
constexpr int W = 6, H = 3;
double feJump(int x)
{
    return x < 3 ? 0.2 : 0.4;
}

TiffData *floatImage(double E)
{
    auto *d = new TiffData;
    if (!d->preparePixels(TiffData::Float32, W, H)) {
        delete d;
        return nullptr;
    }
    d->energy = E;
    auto *p = static_cast<float *>(d->pixelStart());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p[y * W + x] = float(std::exp(-(0.05 + (E > 7113.26 ? feJump(x) : 0.0))));
    d->finishPixels();
    return d;
}

// The window's part, as the hooks see it: the stack, the region (the whole image), counts of
// what the run asked for.
struct Window
{
    std::vector<std::unique_ptr<TiffData>> images;
    BinSpectrumSource source;
    int sourceCalls = 0;
    int recipeCalls = 0;
    int ended = 0;
    QStringList summaries; // the lines complete runs ended with

    Window()
    {
        for (int k = 0; k < 100; ++k) {
            images.emplace_back(floatImage(7000 + 21 * k));
            source.i1.append(images.back().get());
        }
        source.imgW = W;
        source.imgH = H;
    }

    MapRunFrame::Hooks hooks(Analyzer &panel)
    {
        MapRunFrame::Hooks h;
        h.region = [](AnalyzeCond &ac) {
            ac.init(W, H, 0, 0, QRectF(0, 0, W, H), -1, -1);
            return true;
        };
        h.source = [this] {
            ++sourceCalls;
            return source;
        };
        h.recipe = [this] {
            ++recipeCalls;
            return BinRecipe();
        };
        h.keepSuggestion = [&panel](const FitSuggestion &s) { panel.keepSuggestion(s); };
        h.panelBusy = [&panel](bool busy) { panel.setContAccess(busy); };
        h.showCurrentMap = [] {};
        h.updateView = [] {};
        h.runEnded = [this] { ++ended; };
        h.runSummary = [this](const QString &line) { summaries << line; };
        return h;
    }
};

// The run's hooks, counting the latest bins it shows on the panel.
template<class Hooks> Hooks counted(Hooks h, int &shown)
{
    h.showBin = [show = h.showBin, &shown](const auto &...answer) {
        ++shown;
        show(answer...);
    };
    return h;
}

// The two runs on one frame, as the window builds them, with counts of the latest bins each
// showed on the panel.
struct Runs
{
    int lcfShown = 0;
    int elementsShown = 0;
    MapRunFrame frame;
    LcfRun lcf;
    ElementRun elements;
    Runs(RunEngine &engine, Analyzer &panel, Window &w)
        : frame(engine, w.hooks(panel))
        , lcf(frame, counted(LcfRun::hooksOn(panel), lcfShown))
        , elements(frame, counted(ElementRun::hooksOn(panel), elementsShown))
    {
        LcfRun::follow(lcf, panel);
        ElementRun::follow(elements, panel);
    }
};

void elementMode(Analyzer &a)
{
    a.setTargetElements(QStringLiteral("Fe"));
    a.setElemsDE(50);
    a.selectAnalysisMode(2);
}

// The element rows of elementMode, in the LCF mode when lcf, with the mode's queued notices
// handled before any run.
void modeBeforeAnyRun(Analyzer &a, bool lcf)
{
    elementMode(a);
    if (lcf)
        a.selectAnalysisMode(0);
    QTest::qWait(10);
}

} // namespace

class TestMapRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        loadVictoreenTable(); // the edge energies of the element rows
    }
    void runEndedOnlyWhenTheRunsWorkEnds_data();
    void runEndedOnlyWhenTheRunsWorkEnds();
    void binsReadTheWindowOnceAtTheStart();
    void noRunStartsOutsideItsMode();
    void oneRunAtATimeAcrossTheTwo_data();
    void oneRunAtATimeAcrossTheTwo();
    void rowProgressOfARegion_data();
    void rowProgressOfARegion();
    void panelMapsReachTheRunsAsValues();
    void completeRunEndsWithItsSummary_data();
    void completeRunEndsWithItsSummary();
};

// A run that completes or is cut short by another mode reports its end (a batch line waiting
// for it is answered then); one stopped by Stop, by a data change or by a second start does not.
void TestMapRuns::runEndedOnlyWhenTheRunsWorkEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("ended");
    QTest::addColumn<bool>("complete");
    QTest::newRow("complete") << "complete" << 1 << true;
    QTest::newRow("Stop") << "stop" << 0 << false;
    QTest::newRow("data change") << "data change" << 0 << false;
    QTest::newRow("second start") << "second start" << 0 << false;
    QTest::newRow("other mode") << "other mode" << 1 << false;
}

void TestMapRuns::runEndedOnlyWhenTheRunsWorkEnds()
{
    QFETCH(QString, end);
    QFETCH(int, ended);
    QFETCH(bool, complete);
    Window w;
    Analyzer panel;
    elementMode(panel);
    RunEngine engine;
    Runs runs(engine, panel, w);
    // Held before its first block unless it is to complete.
    engine.setBlockGate(end == QLatin1String("complete") ? -1 : 0);

    runs.elements.start();
    QVERIFY(runs.frame.running());
    QCOMPARE(runs.frame.currentKind(), MapRunFrame::RunKind::Elems);
    if (end == QLatin1String("stop"))
        runs.elements.stop();
    else if (end == QLatin1String("data change"))
        engine.stop();
    else if (end == QLatin1String("second start"))
        runs.elements.start();
    else if (end == QLatin1String("other mode"))
        panel.selectAnalysisMode(0);
    QVERIFY(QTest::qWaitFor([&] { return !runs.frame.running() && !engine.isActive(); }, 20000));
    QTest::qWait(10); // what is queued after the end
    engine.setBlockGate(-1);
    QCOMPARE(w.ended, ended);
    QCOMPARE(runs.frame.currentKind(), MapRunFrame::RunKind::None);
    QVERIFY(!panel.contAccess);

    // The Fe row's jump map: every bin filed when complete, none when held before the first.
    const MapData &jump = *runs.elements.maps().at(0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double v = mapPixel(jump, qint64(y) * W + x);
            if (complete)
                QVERIFY2(std::abs(v - feJump(x)) < 1e-5,
                         qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(v)));
            else
                QCOMPARE(v, 0.0);
        }
    }
}

// The pass source and the recipe are taken once, as the run starts; its bins read nothing of
// the window afterwards, so a stack changed under a run changes none of its values.
void TestMapRuns::binsReadTheWindowOnceAtTheStart()
{
    Window w;
    Analyzer panel;
    elementMode(panel);
    RunEngine engine;
    Runs runs(engine, panel, w);
    engine.setBlockGate(0);
    runs.elements.start();
    QCOMPARE(w.sourceCalls, 1);
    QCOMPARE(w.recipeCalls, 1);
    w.source.i1.clear(); // what the hook would hand out now
    engine.setBlockGate(-1);
    QVERIFY(QTest::qWaitFor([&] { return !runs.frame.running(); }, 20000));
    QCOMPARE(w.sourceCalls, 1);
    QCOMPARE(w.recipeCalls, 1);
    QCOMPARE(w.ended, 1);
    const MapData &jump = *runs.elements.maps().at(0);
    QVERIFY(std::abs(mapPixel(jump, W - 1) - feJump(W - 1)) < 1e-5);
    QCOMPARE(runs.frame.serial(), quint64(1));
}

// In another mode a run would fill no map: neither kind starts, nothing is read or counted;
// the panel's answer filed before any element run finds no maps and is dropped.
void TestMapRuns::noRunStartsOutsideItsMode()
{
    Window w;
    Analyzer panel;
    panel.setTargetElements(QStringLiteral("Fe"));
    panel.selectAnalysisMode(1);
    RunEngine engine;
    Runs runs(engine, panel, w);
    runs.elements.start();
    runs.lcf.start();
    QVERIFY(!runs.frame.running());
    QVERIFY(!engine.isActive());
    QCOMPARE(runs.frame.serial(), quint64(0));
    QCOMPARE(w.sourceCalls, 0);
    QCOMPARE(w.ended, 0);
    runs.elements.recordElemsAtRegion(); // no element maps yet: nothing to file into
    QVERIFY(runs.elements.maps().isEmpty());
}

// While either run is under way, a start of the other is the clicked run's Stop: the run under
// way ends as a Stop ends it (its latest bin shown, nothing more recorded, no end reported, the
// panel let go), the clicked run reads, resets and shows nothing, and only the LCF run's Stop
// writes its timed line. The next start then begins the clicked run.
void TestMapRuns::oneRunAtATimeAcrossTheTwo_data()
{
    QTest::addColumn<bool>("lcfHeld");
    QTest::newRow("element start during an LCF run") << true;
    QTest::newRow("LCF start during an element run") << false;
}

void TestMapRuns::oneRunAtATimeAcrossTheTwo()
{
    QFETCH(bool, lcfHeld);
    Window w;
    Analyzer panel;
    modeBeforeAnyRun(panel, lcfHeld);
    RunEngine engine;
    Runs runs(engine, panel, w);
    using Kind = MapRunFrame::RunKind;
    const Kind held = lcfHeld ? Kind::LCF : Kind::Elems;
    const Kind clicked = lcfHeld ? Kind::Elems : Kind::LCF;
    const auto start = [&runs](Kind k) {
        if (k == Kind::LCF)
            runs.lcf.start();
        else
            runs.elements.start();
    };
    const auto mapsOf = [&runs](Kind k) { return k == Kind::LCF ? runs.lcf.maps() : runs.elements.maps(); };

    // The first bin is recorded, the rest held.
    engine.setBlockGate(1);
    start(held);
    QVERIFY(runs.frame.running());
    QCOMPARE(runs.frame.currentKind(), held);
    QVERIFY(panel.contAccess);
    QTRY_VERIFY(engine.recordedBins() > 0);
    const QVector<MapData *> heldMaps = mapsOf(held);
    QVERIFY(!heldMaps.isEmpty());
    const auto pixels = [&heldMaps] {
        QVector<double> v;
        for (const MapData *map : heldMaps)
            for (qint64 i = 0; i < qint64(W) * H; ++i)
                v << mapPixel(*map, i);
        return v;
    };
    const QVector<double> recorded = pixels();
    const int lcfShown = runs.lcfShown, elementsShown = runs.elementsShown;

    CapturedMessages log;
    start(clicked);
    QVERIFY(!runs.frame.running());
    QVERIFY(!engine.isActive());
    QCOMPARE(runs.frame.currentKind(), Kind::None);
    QVERIFY(!runs.lcf.running() && !runs.elements.running());
    QVERIFY(!panel.contAccess);
    QCOMPARE(runs.frame.serial(), quint64(1));
    QCOMPARE(w.sourceCalls, 1);
    QVERIFY(mapsOf(clicked).isEmpty());
    QCOMPARE(log.startingWith(QStringLiteral("\"2da 4:")).size(), clicked == Kind::LCF ? 1 : 0);
    QCOMPARE(runs.lcfShown - lcfShown, lcfHeld ? 1 : 0);
    QCOMPARE(runs.elementsShown - elementsShown, lcfHeld ? 0 : 1);

    // The stopped pass records nothing once the gate opens, and reports no end.
    engine.setBlockGate(-1);
    QTest::qWait(50);
    QCOMPARE(w.ended, 0);
    QCOMPARE(pixels(), recorded);

    // Nothing runs now: the clicked run starts.
    if (clicked == Kind::Elems)
        panel.selectAnalysisMode(2);
    else
        panel.selectAnalysisMode(0);
    QTest::qWait(10); // the mode's queued notice, with no run to end
    engine.setBlockGate(0);
    start(clicked);
    QVERIFY(runs.frame.running());
    QCOMPARE(runs.frame.currentKind(), clicked);
    QCOMPARE(runs.frame.serial(), quint64(2));
    QVERIFY(!mapsOf(clicked).isEmpty());
    runs.frame.stop();
    engine.setBlockGate(-1);
    QVERIFY(!runs.frame.running());
}

// The percent of rows done once the row at cy starts, the same for every pass that shows it;
// a region of no height is one row, done once it starts.
void TestMapRuns::rowProgressOfARegion_data()
{
    QTest::addColumn<int>("y0");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("cy");
    QTest::addColumn<double>("percent");
    QTest::newRow("first row") << 0 << 10 << 0 << 0.0;
    QTest::newRow("half way") << 0 << 10 << 5 << 50.0;
    QTest::newRow("offset region") << 4 << 8 << 7 << 75.0;
    QTest::newRow("last row") << 2 << 6 << 6 << 100.0;
    QTest::newRow("no height") << 3 << 3 << 3 << 100.0;
}

void TestMapRuns::rowProgressOfARegion()
{
    QFETCH(int, y0);
    QFETCH(int, y1);
    QFETCH(int, cy);
    QFETCH(double, percent);
    AnalyzeCond region;
    region.y0 = y0;
    region.y1 = y1;
    QCOMPARE(rowProgress(region, cy), percent);
}

// The panel hands the runs its maps as their values; each is found back as the panel's own map,
// whose picture and colour-bar name the runs ask for through the panel. Values that are none of
// the panel's maps have no picture made and are named by their own name.
void TestMapRuns::panelMapsReachTheRunsAsValues()
{
    Analyzer panel;
    panel.setTargetElements(QStringLiteral("Fe"));
    const Analyzer::LCFRunMaps lcf = panel.lcfRunMaps();
    QVERIFY(!panel.refs.isEmpty());
    QCOMPARE(lcf.rows.size(), panel.refs.size());
    QCOMPARE(lcf.kinds, panel.lcfKinds);
    for (int j = 0; j < lcf.rows.size(); ++j) {
        QCOMPARE(lcf.rows[j].size(), panel.refs[j]->maps.size());
        for (int k = 0; k < lcf.rows[j].size(); ++k)
            QCOMPARE(panel.resultMap(lcf.rows[j][k]), panel.refs[j]->maps[k]);
    }
    QCOMPARE(panel.resultMap(lcf.residual), &panel.zansaMap);
    QCOMPARE(panel.resultMap(lcf.rFactor), &panel.rFactorMap);
    QCOMPARE(panel.resultMap(lcf.chi2), &panel.chi2Map);
    QCOMPARE(panel.resultMap(lcf.subset), &panel.subsetMap);

    const Analyzer::ElemsRunMaps elems = panel.elemsRunMaps();
    QVERIFY(!panel.elems.isEmpty());
    QCOMPARE(elems.rows.size(), panel.elems.size());
    for (int j = 0; j < elems.rows.size(); ++j) {
        QCOMPARE(elems.rows[j].size(), ElemCtrl::mapKinds);
        for (int k = 0; k < ElemCtrl::mapKinds; ++k)
            QCOMPARE(panel.resultMap(elems.rows[j][k]), panel.elems[j]->map(k));
    }
    QCOMPARE(panel.resultMap(elems.correlation), &panel.elemsCorMap);
    QCOMPARE(panel.resultMap(elems.correlationThreshold), &panel.elemsCorThMap);

    MapData foreign(QStringLiteral("foreign"));
    QCOMPARE(panel.resultMap(&foreign), static_cast<Analyzed2DRes *>(nullptr));
    QCOMPARE(panel.resultMap(nullptr), static_cast<Analyzed2DRes *>(nullptr));

    // The colour bar's name: the map's quantity, else its name.
    panel.refs[0]->maps[1]->quantity = QStringLiteral("fraction of refA");
    QCOMPARE(panel.quantityOf(*lcf.rows[0][1]), QStringLiteral("fraction of refA"));
    QCOMPARE(panel.quantityOf(*lcf.residual), QStringLiteral("LCF fit residual"));
    QCOMPARE(panel.quantityOf(foreign), QStringLiteral("foreign"));

    // Pictures of the maps given, and of no other: all four hold a value.
    const AnalyzeCond ac = region(W, H, 0, QRectF(0, 0, W, H));
    for (MapData *m : {lcf.residual, lcf.rows[0][0], elems.correlation, static_cast<MapData *>(&foreign)}) {
        m->resetToRegion(ac);
        m->setData(1, 1, 0, 0, 0.5);
    }
    panel.makePictures({lcf.residual, &foreign, elems.correlation});
    QVERIFY(panel.zansaMap.imgValid);
    QVERIFY(panel.elemsCorMap.imgValid);
    QVERIFY(!panel.refs[0]->maps[0]->imgValid);
}

// A complete run ends with its one summary line: its bins, and for the LCF run the used
// references and the colour bar's names of their maps and of the residual map, as the panel
// gives them (here no reference is used); for the element run its element rows.
void TestMapRuns::completeRunEndsWithItsSummary_data()
{
    QTest::addColumn<bool>("lcf");
    QTest::addColumn<QString>("line");
    QTest::newRow("LCF") << true << "^LCF run: 18 bins in [0-9.]+ s, 0 references, maps LCF fit residual$";
    QTest::newRow("elements") << false << "^Element run: 18 bins in [0-9.]+ s, 1 elements$";
}

void TestMapRuns::completeRunEndsWithItsSummary()
{
    QFETCH(bool, lcf);
    QFETCH(QString, line);
    Window w;
    Analyzer panel;
    modeBeforeAnyRun(panel, lcf);
    RunEngine engine;
    Runs runs(engine, panel, w);
    if (lcf)
        runs.lcf.start();
    else
        runs.elements.start();
    QVERIFY(runs.frame.running());
    QVERIFY(QTest::qWaitFor([&] { return !runs.frame.running(); }, 20000));
    QCOMPARE(w.ended, 1);
    QCOMPARE(w.summaries.size(), 1);
    QVERIFY2(QRegularExpression(line).match(w.summaries.first()).hasMatch(), qPrintable(w.summaries.first()));
}

QTEST_MAIN(TestMapRuns)
#include "tst_mapruns.moc"
