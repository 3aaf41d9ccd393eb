// The constrained LCF through the main window: the 2D run under each constraint on a stack
// built from three known spectra, the maps a constrained run adds, the plain run left as it
// was, thread counts, the best-subset run, the fit at the cursor with its combinatorial list,
// the weights table and the two batch words before their data exists.
//
// As in tst_analyzerruns every pixel is 2^(15 − n) with an integer n and no I0 is used, so a
// bin's μ is (n − 15)·ln 2 and its double-normalised spectrum is n / T exactly (T the exponent
// after the last edge, 10 here).
#include "analysis/ResultsH5.h"
#include "app/Globals.h"
#include "app/Log.h"
#include "mainwindow/Body.h"
#include "mainwindow/BodyTestKit.h"
#include "mainwindow/WindowCare.h"
#include "panels/Analyzer.h"
#include "panels/BatchCtrl.h"
#include "panels/LCFReference.h"
#include "spectrum/ElementTable.h"
#include "support/AnalyzerFixture.h"
#include "support/CoreTestSupport.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"
#include "widgets/ImgDispA.h"
#include "widgets/RunProgress.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

using namespace AnalyzerFixture;
using namespace BodyTestKit;

namespace {

// Three step references on the LCF grid 8900, 8902, …, 9098 eV: A is 1 from 8998 eV, C from
// 9000 eV, B from 9002 eV.
double stepA(double E)
{
    return qRound(E) >= 8998 ? 1.0 : 0.0;
}
double stepB(double E)
{
    return qRound(E) >= 9002 ? 1.0 : 0.0;
}
double stepC(double E)
{
    return qRound(E) >= 9000 ? 1.0 : 0.0;
}

// 4 × 3 one-pixel bins; bin (x, y) holds kA/10 of A, kB/10 of B and kC/10 of C, except the last,
// 1.2·A − 0.2·B: its plain fit gives B the weight −0.2.
constexpr int W = 4, H = 3;
struct Mix
{
    int a, b, c;
};
const Mix mixes[H][W] = {{{2, 3, 5}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}},
                         {{5, 5, 0}, {1, 1, 8}, {3, 3, 4}, {7, 0, 3}},
                         {{4, 4, 2}, {6, 1, 3}, {0, 5, 5}, {0, 0, 0}}};
bool negativeBin(int x, int y)
{
    return x == W - 1 && y == H - 1;
}
int exponent(int x, int y, double E)
{
    if (negativeBin(x, y))
        return qRound(12 * stepA(E) - 2 * stepB(E));
    const Mix &m = mixes[y][x];
    return qRound(m.a * stepA(E) + m.b * stepB(E) + m.c * stepC(E));
}

// The negative bin's fit (weights of A, B, C), worked out with scipy.optimize.nnls and, on the
// simplex, by an enumeration of the supports with numpy, over the 100 points of the window:
// rss the least squares, Σd² = 51.88, N − p = 100 − 3 or 100 − 2.
struct Expected
{
    double a, b, c, rss;
    int dof;
};
const Expected plainNegative = {1.2, -0.2, 0.0, 0.0, 97};
const Expected nnlsNegative = {1.00784313725490196, 0.0, 0.0, 0.07686274509803931, 97}; // 51.4 / 51
const Expected simplexNegative = {1.0, 0.0, 0.0, 0.08, 98};
constexpr double negativeYY = 51.88;

double pixel(const MapData &m, int x, int y)
{
    return mapPixel(m, qint64(y) * m.cond.W + x);
}

QByteArray bytesOf(const MapData &m)
{
    const QVector<double> pixels = mapPixels(m);
    return QByteArray(reinterpret_cast<const char *>(pixels.constData()), int(sizeof(double) * pixels.size()));
}

} // namespace

class TestConstrainedRuns : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString refFiles[3];
    QStringList stack;
    ColorBar *bar = nullptr;
    QScopedPointer<Body> body;

    Body *newBody()
    {
        body.reset(new Body(nullptr));
        if (!loadI1Stack(*body, stack))
            return nullptr;
        formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
        formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
        formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
        Analyzer &a = *body->parts().analyzer;
        a.selectAnalysisMode(0);
        for (int j = 0; j < 3; ++j)
            a.setLCFStd(j, true, 0, refFiles[j], QStringLiteral("0"));
        return body.data();
    }
    // Runs the 2D LCF through its batch word; false when it did not end.
    // Bin (x, y) of one pixel as the 2D run makes it.
    static XafsSpectrum binSpectrumAt(Body &b, int x, int y)
    {
        return b.binRecipe().spectrum(b.passSource().at(x, y, 0, 0), 0);
    }
    static bool run(Body &b)
    {
        QSignalSpy answered(&b, &Body::finishBatchExec);
        b.execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_LCF")), false);
        return answered.wait(30000) && workerIdle(b) && !b.parts().runFrame.running();
    }
    static void line(Body &b, const QString &text) { b.execCmdSlot(cmdLine(text), false); }
    // Every map of an LCF run: the rows' amount and fraction maps, the residual, the new ones.
    static QVector<const Analyzed2DRes *> lcfMaps(const Analyzer &a)
    {
        QVector<const Analyzed2DRes *> maps;
        for (const LCFReference *r : a.refs)
            maps << r->maps[0] << r->maps[1];
        maps << &a.zansaMap << &a.rFactorMap << &a.chi2Map << &a.subsetMap;
        return maps;
    }
    static QByteArray allBytes(const Analyzer &a)
    {
        QByteArray all;
        for (const Analyzed2DRes *m : lcfMaps(a))
            all += bytesOf(*m) + '|';
        return all;
    }

private slots:
    void initTestCase();
    void init() { currentColorBar = bar; }
    void cleanup() { body.reset(); }
    void cleanupTestCase();
    void threeSpectraUnderEachConstraint_data();
    void threeSpectraUnderEachConstraint();
    void plainRunLeavesEveryMapAsItWas();
    void sameBitsAtAnyThreadCount();
    void bestSubsetRun();
    void everyMapOfARunIsShown_data();
    void everyMapOfARunIsShown();
    void panelRunEndsOnItsFirstMap_data();
    void panelRunEndsOnItsFirstMap();
    void stoppedRunSaysWhatItKept();
    void fitAtTheCursorAndCombinatorialList();
    void weightsTable();
    void goodnessOfFitMapsSaveAsMaps();
    void wordsBeforeTheirData();
    void summingToOneRefusedInMLCF_data();
    void summingToOneRefusedInMLCF();
};

void TestConstrainedRuns::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    loadVictoreenTable();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    const std::function<double(double)> steps[3] = {stepA, stepB, stepC};
    for (int j = 0; j < 3; ++j) {
        refFiles[j] = dir.filePath(QStringLiteral("ref%1.dat").arg(j));
        QVERIFY(writeSpectrumFile(refFiles[j], lcfEnergies(), steps[j]));
    }
    for (double E : lcfEnergies()) {
        const QString name = energyFileName(dir.path(), QStringLiteral("mix"), int(E));
        QVERIFY(writeImage(name, W, H, [E](int x, int y) { return 1 << (15 - exponent(x, y, E)); }));
        stack << name;
    }
    bar = new ColorBar();
}

void TestConstrainedRuns::cleanupTestCase()
{
    currentColorBar = nullptr;
    delete bar;
}

void TestConstrainedRuns::threeSpectraUnderEachConstraint_data()
{
    QTest::addColumn<int>("constraint");
    QTest::newRow("none") << 0;
    QTest::newRow("non-negative") << 1;
    QTest::newRow("non-negative, summing to one") << 2;
}

// Every mixed bin's fractions come back under every constraint (weights ≥ 0 summing to 1 under
// the constraints); the bin the plain fit gives a negative weight is fitted with weights ≥ 0.
void TestConstrainedRuns::threeSpectraUnderEachConstraint()
{
    QFETCH(int, constraint);
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    line(*b, QStringLiteral("analyzer_set_LCF_constraint %1").arg(constraint));
    QCOMPARE(int(a.lcfConstraint()), constraint);
    QVERIFY(run(*b));

    const Expected &neg = constraint == 0 ? plainNegative : constraint == 1 ? nnlsNegative : simplexNegative;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const QString at = QStringLiteral("(%1, %2)").arg(x).arg(y);
            const double w[3] = {pixel(*a.refs[0]->maps[1], x, y), pixel(*a.refs[1]->maps[1], x, y),
                                 pixel(*a.refs[2]->maps[1], x, y)};
            if (negativeBin(x, y)) {
                const double e[3] = {neg.a, neg.b, neg.c};
                for (int j = 0; j < 3; ++j)
                    QVERIFY2(std::abs(w[j] - e[j]) <= 1e-10, qPrintable(at + QString::number(w[j], 'g', 17)));
            } else {
                const Mix &m = mixes[y][x];
                const double e[3] = {m.a / 10.0, m.b / 10.0, m.c / 10.0};
                for (int j = 0; j < 3; ++j)
                    QVERIFY2(std::abs(w[j] - e[j]) <= 1e-10, qPrintable(at + QString::number(w[j], 'g', 17)));
            }
            if (constraint == 0)
                continue;
            QVERIFY2(w[0] >= 0 && w[1] >= 0 && w[2] >= 0, qPrintable(at));
            if (constraint == 2)
                QVERIFY2(std::abs(w[0] + w[1] + w[2] - 1) <= 1e-12, qPrintable(at));
            const double r = pixel(a.rFactorMap, x, y), chi = pixel(a.chi2Map, x, y);
            if (negativeBin(x, y)) {
                QVERIFY2(nearlyEqual(r, neg.rss / negativeYY, 1e-9), qPrintable(QString::number(r, 'g', 17)));
                QVERIFY2(nearlyEqual(chi, neg.rss / neg.dof, 1e-9), qPrintable(QString::number(chi, 'g', 17)));
            } else {
                QVERIFY2(r >= 0 && r <= 1e-24 && chi >= 0 && chi <= 1e-24, qPrintable(at));
            }
        }
    }
    // Only a constrained run has the goodness-of-fit maps, and the results file names them
    // with the constraint.
    QCOMPARE(bool(a.rFactorMap.data), constraint != 0);
    QCOMPARE(bool(a.chi2Map.data), constraint != 0);
    ResultsEntry e;
    QVERIFY(b->parts().lcfRun.addLCFEntry(e));
    QStringList names;
    for (const ResultsMap &m : e.maps)
        names << m.name;
    QCOMPARE(names.contains(QStringLiteral("rfactor")), constraint != 0);
    QCOMPARE(names.contains(QStringLiteral("reduced_chi2")), constraint != 0);
    QString stated;
    for (const auto &attribute : e.attributes) {
        if (attribute.first == QLatin1String("constraint"))
            stated = attribute.second.toString();
    }
    const QString expected[3]
        = {QString(), QStringLiteral("non-negative"), QStringLiteral("non-negative, summing to one")};
    QCOMPARE(stated, expected[constraint]);
}

// A run without constraint fills the maps the earlier builds' fit fills, to the bit, whatever
// ran before it; the maps of a constrained run before it are emptied.
void TestConstrainedRuns::plainRunLeavesEveryMapAsItWas()
{
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    QVERIFY(run(*b));
    const QByteArray plain = allBytes(a);
    // The plain fit's values of the negative bin, as the earlier builds' fit gives them.
    QCOMPARE(pixel(*a.refs[1]->maps[1], W - 1, H - 1) < 0, true);
    line(*b, QStringLiteral("analyzer_set_LCF_constraint 2"));
    QVERIFY(run(*b));
    QVERIFY(allBytes(a) != plain);
    line(*b, QStringLiteral("analyzer_set_LCF_constraint 0"));
    QVERIFY(run(*b));
    QCOMPARE(allBytes(a), plain);
    QVERIFY(!a.rFactorMap.data && !a.chi2Map.data && !a.subsetMap.data);
    // And the same as the fit of each bin by the plain LCFFit on its own.
    LCFFit fit(false, a.referenceSet(), 0, 30000);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            XafsSpectrum s = binSpectrumAt(*b, x, y);
            LCFFit::Scratch w;
            LCFResult r;
            Spectrum curve;
            const char *failure = nullptr;
            fit.fit(s, w, r, curve, failure);
            for (int j = 0; j < 3; ++j) {
                const double v = pixel(*a.refs[j]->maps[1], x, y);
                QVERIFY(std::memcmp(&v, &r.coef[j], sizeof v) == 0);
            }
        }
    }
}

// The constrained run and the best-subset run give the same bits on 1, 3 and 8 pool threads.
void TestConstrainedRuns::sameBitsAtAnyThreadCount()
{
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    line(*b, QStringLiteral("analyzer_set_LCF_constraint 1"));
    for (bool best : {false, true}) {
        a.BestSubset->setChecked(best);
        QByteArray first;
        for (int threads : {1, 3, 8}) {
            b->parts().runEngine.setThreadCount(threads);
            QVERIFY(run(*b));
            const QByteArray bytes = allBytes(a);
            if (first.isEmpty())
                first = bytes;
            QVERIFY2(bytes == first, qPrintable(QStringLiteral("%1 threads, best subset %2").arg(threads).arg(best)));
        }
    }
    b->parts().runEngine.setThreadCount(0);
}

// Every subset of the three references at each bin, the best kept: a bin of two references has
// the subset of those two (bits: A 1, B 2, C 4) and their weights, the third 0.
void TestConstrainedRuns::bestSubsetRun()
{
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    line(*b, QStringLiteral("analyzer_set_LCF_constraint 2"));
    a.BestSubset->setChecked(true);
    QVERIFY(run(*b));
    QVERIFY(a.subsetMap.data);
    struct Case
    {
        int x, y, subset;
    };
    for (const Case &c : {Case {0, 0, 7}, Case {0, 1, 3}, Case {3, 1, 5}, Case {2, 2, 6}, Case {1, 1, 7}}) {
        QCOMPARE(int(pixel(a.subsetMap, c.x, c.y)), c.subset);
        const Mix &m = mixes[c.y][c.x];
        QVERIFY(std::abs(pixel(*a.refs[0]->maps[1], c.x, c.y) - m.a / 10.0) <= 1e-10);
        QVERIFY(std::abs(pixel(*a.refs[1]->maps[1], c.x, c.y) - m.b / 10.0) <= 1e-10);
        QVERIFY(std::abs(pixel(*a.refs[2]->maps[1], c.x, c.y) - m.c / 10.0) <= 1e-10);
    }
    ResultsEntry e;
    QVERIFY(b->parts().lcfRun.addLCFEntry(e));
    bool named = false;
    for (const ResultsMap &m : e.maps)
        named = named || m.name == QLatin1String("best_subset");
    QVERIFY(named);

    // More than six used references: no run starts, a failure line says why.
    while (a.refs.size() < 7)
        a.AddRef->click();
    for (int j = 3; j < 7; ++j)
        a.setLCFStd(j, true, 0, refFiles[j % 3], QStringLiteral("0"));
    const quint64 before = failureLinesWritten();
    b->execCmdSlot(cmdLine(QStringLiteral("analyzer_exec_LCF")), false);
    QVERIFY(!b->parts().runFrame.running());
    QCOMPARE(failureLinesWritten(), before + 1);
}

// Every map a run fills has its picture: chosen on the panel, the view draws it and the colour
// bar takes its name and range, and the run's summary line names it. The best subsets' map is
// painted in the discrete table, entry s for subset s, named by the subset's references.
void TestConstrainedRuns::everyMapOfARunIsShown_data()
{
    QTest::addColumn<bool>("bestSubset");
    QTest::newRow("constrained") << false;
    QTest::newRow("best subset") << true;
}

void TestConstrainedRuns::everyMapOfARunIsShown()
{
    QFETCH(bool, bestSubset);
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    line(*b, QStringLiteral("analyzer_set_LCF_constraint 1"));
    a.BestSubset->setChecked(bestSubset);
    const QString logBefore = b->parts().batchCtrl->BatchLogs->toPlainText();
    QVERIFY(run(*b));
    const QString logged = b->parts().batchCtrl->BatchLogs->toPlainText().mid(logBefore.size());

    struct Shown
    {
        QRadioButton *button;
        Analyzed2DRes *map;
    };
    QVector<Shown> shown {{a.ShowRFactor, &a.rFactorMap}, {a.ShowChi2, &a.chi2Map}};
    if (bestSubset)
        shown.append({a.ShowSubset, &a.subsetMap});
    QVERIFY(!a.subsetMap.imgValid || bestSubset);
    for (const Shown &s : qAsConst(shown)) {
        const QString what = s.map->shownQuantity();
        QVERIFY2(s.map->imgValid, qPrintable(what));
        QVERIFY2(logged.contains(what), qPrintable(what + QStringLiteral(" | ") + logged));
        s.button->click();
        QCOMPARE(a.currentMap(), s.map);
        QCOMPARE(currentColorBar->quantity, what);
        double lo, hi;
        s.map->barRange(lo, hi);
        QCOMPARE(currentColorBar->valueMin, lo);
        QCOMPARE(currentColorBar->valueMax, hi);
        QVERIFY2(!s.map->picture().isNull(), qPrintable(what));
    }
    if (!bestSubset)
        return;
    // Bits: A 1, B 2, C 4; the bins hold subsets 7, 3, 5 and 6 among others.
    const QStringList &names = a.subsetMap.classNames;
    QCOMPARE(names.size(), 8);
    QCOMPARE(names.at(7), QStringLiteral("ref0 + ref1 + ref2"));
    QCOMPARE(names.at(3), QStringLiteral("ref0 + ref1"));
    QCOMPARE(names.at(5), QStringLiteral("ref0 + ref2"));
    QCOMPARE(names.at(6), QStringLiteral("ref1 + ref2"));
    QCOMPARE(names.at(0), QString()); // no subset: out of the legend
    const QImage picture = a.subsetMap.picture();
    QCOMPARE(picture.pixelColor(0, 0), clusterColour(7));
    QCOMPARE(picture.pixelColor(0, 1), clusterColour(3));
    QCOMPARE(picture.pixelColor(3, 1), clusterColour(5));
    // The colour bar numbers the subsets: band s for subset s.
    QCOMPARE(currentColorBar->classes.size(), 8);
    QCOMPARE(currentColorBar->valueMin, -0.5);
    QCOMPARE(currentColorBar->valueMax, 7.5);
}

// A run started by the panel's Analyze ends with its first map on the view; a script's run
// leaves the view on the image it showed.
void TestConstrainedRuns::panelRunEndsOnItsFirstMap_data()
{
    QTest::addColumn<bool>("fromPanel");
    QTest::newRow("panel") << true;
    QTest::newRow("script") << false;
}

void TestConstrainedRuns::panelRunEndsOnItsFirstMap()
{
    QFETCH(bool, fromPanel);
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    if (fromPanel) {
        a.AskAnalyze->click();
        QVERIFY(b->parts().runFrame.running());
        QVERIFY(QTest::qWaitFor([b] { return !b->parts().runFrame.running(); }, 30000));
    } else {
        QVERIFY(run(*b));
    }
    auto *shownMap = formWidget<QRadioButton>(*b, "ShowResAnalysis");
    QCOMPARE(shownMap->isChecked(), fromPanel);
    QCOMPARE(formWidget<QRadioButton>(*b, "ShowData")->isChecked(), !fromPanel);
    if (fromPanel) {
        QCOMPARE(formWidget<ImgDispA>(*b, "dispA")->overlay, a.refs[0]->maps[a.lcfMapKind()]);
        QVERIFY(formWidget<ImgDispA>(*b, "dispA")->overlay->imgValid);
    }
}

// A Stop keeps what was recorded, drawn, and the panel says how far the run came.
void TestConstrainedRuns::stoppedRunSaysWhatItKept()
{
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    formWidget<QRadioButton>(*b, "ShowResAnalysis")->setChecked(true);
    a.AskAnalyze->click();
    QVERIFY(b->parts().runFrame.running());
    a.AskAnalyze->click(); // its Stop, before any bin was recorded
    QVERIFY(!b->parts().runFrame.running());
    QCOMPARE(a.lcfRunBar()->note(), QStringLiteral("Stopped after 0 of 12 bins: the maps keep those"));
    QVERIFY(a.refs[0]->maps[a.lcfMapKind()]->imgValid);
    QVERIFY(formWidget<QRadioButton>(*b, "ShowResAnalysis")->isChecked());
    // The next run's progress takes the note's place.
    QVERIFY(run(*b));
    QCOMPARE(a.lcfRunBar()->note(), QString());
}

// The fit at the cursor under a constraint shows its statistics; the combinatorial fit lists
// every subset of at most M references, the exact one first.
void TestConstrainedRuns::fitAtTheCursorAndCombinatorialList()
{
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    a.setLCFConstraint(2);
    QSignalSpy fitted(&a, &Analyzer::finished);
    // 1.2·A − 0.2·B at thickness 10·ln 2: the plain fit would weigh B −0.2.
    a.analyzeAndShowSpectrum(binSpectrumAt(*b, W - 1, H - 1), SuggestElm());
    QTRY_COMPARE(fitted.count(), 1);
    QCOMPARE(a.lcfResult.status, LCFResult::Fitted);
    QVERIFY(std::abs(a.lcfResult.coef[0] - 1) <= 1e-10);
    QVERIFY(std::abs(a.lcfResult.coef[1]) <= 1e-10 && std::abs(a.lcfResult.coef[2]) <= 1e-10);
    QVERIFY(nearlyEqual(a.lcfResult.reducedChi2, simplexNegative.rss / 98, 1e-9));
    QVERIFY(!a.FitStatistics->text().isEmpty());

    a.analyzeAndShowSpectrum(binSpectrumAt(*b, 0, 1), SuggestElm()); // 0.5 A + 0.5 B
    QTRY_COMPARE(fitted.count(), 2);
    a.CombinatorialMax->setValue(2);
    QVERIFY(a.runCombinatorialFit());
    QCOMPARE(a.combinatorial.size(), 6); // 3 singles, 3 pairs
    QCOMPARE(a.combinatorial.first().subset, quint32(3));
    QCOMPARE(a.CombinatorialTable->rowCount(), 6);
    // The subsets and the columns by the references' names, the headers whole, 8 rows in sight.
    QTableWidget *table = a.CombinatorialTable;
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("ref0 + ref1"));
    for (int c = 0; c < 3; ++c)
        QCOMPARE(table->horizontalHeaderItem(3 + c)->text(), QStringLiteral("ref%1").arg(c));
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString text = table->horizontalHeaderItem(c)->text();
        QVERIFY2(table->horizontalHeader()->sectionSize(c)
                     >= table->horizontalHeader()->fontMetrics().horizontalAdvance(text),
                 qPrintable(text));
    }
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QVERIFY(table->viewport()->height() >= Analyzer::combinatorialShownRows * table->rowHeight(0));
    const LCFResult &top = a.combinatorial.first().result;
    QCOMPARE(top.rows, (QVector<int> {0, 1}));
    QVERIFY(std::abs(top.coef[0] - 0.5) <= 1e-10 && std::abs(top.coef[1] - 0.5) <= 1e-10);
    for (int i = 1; i < a.combinatorial.size(); ++i)
        QVERIFY(a.combinatorial[i - 1].result.reducedChi2 <= a.combinatorial[i].result.reducedChi2);
}

// One line per bin with x, y, the three weights, the squared R-factor and the reduced χ², with
// decimal points whatever the locale (this test also runs under a decimal-comma locale).
void TestConstrainedRuns::weightsTable()
{
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    line(*b, QStringLiteral("analyzer_set_LCF_constraint 1"));
    QVERIFY(run(*b));
    const QString file = dir.filePath(QStringLiteral("weights.csv"));
    line(*b, QStringLiteral("analyzer_save_weights_table \"%1\"").arg(file));
    const QList<QByteArray> lines = fileContents(file).split('\n');
    QCOMPARE(lines.size(), 1 + W * H + 1); // the header, the bins, the empty rest after the last newline
    QCOMPARE(lines[0], QByteArray("x,y,weight_0,weight_1,weight_2,r_factor_squared,reduced_chi2"));
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < W * H; ++i) {
        const QList<QByteArray> f = lines[1 + i].split(',');
        QCOMPARE(f.size(), 7);
        const int x = f[0].toInt(), y = f[1].toInt();
        QCOMPARE(x, i % W);
        QCOMPARE(y, i / W);
        for (int j = 0; j < 3; ++j) {
            bool ok = false;
            QCOMPARE(f[2 + j].toDouble(&ok), pixel(*a.refs[j]->maps[1], x, y));
            QVERIFY(ok);
        }
        QCOMPARE(f[5].toDouble(), pixel(a.rFactorMap, x, y));
        QCOMPARE(f[6].toDouble(), pixel(a.chi2Map, x, y));
    }
    QCOMPARE(lines[W * H].split(',')[3].toDouble(), 0.0); // the negative bin: B held at 0
    QVERIFY(nearlyEqual(lines[W * H].split(',')[2].toDouble(), nnlsNegative.a, 1e-12));

    // The panel's button writes the same table and says so, on the status line and in the log;
    // the script's word says nothing.
    QVERIFY(!b->parts().batchCtrl->BatchLogs->toPlainText().contains(QStringLiteral("Saved weights.csv")));
    const QString byHand = dir.filePath(QStringLiteral("by-hand.csv"));
    a.SaveWeights->click();
    QVERIFY(a.weightsDialog && a.weightsDialog->isVisible());
    a.weightsDialog->hide();
    emit a.weightsDialog->fileSelected(byHand);
    QCOMPARE(fileContents(byHand), fileContents(file));
    QCOMPARE(b->parts().windowCare.statusLineText(), QStringLiteral("Saved by-hand.csv"));
    QVERIFY(b->parts().batchCtrl->BatchLogs->toPlainText().contains(QStringLiteral("Saved by-hand.csv")));
}

// The squared R-factor and reduced χ² maps, chosen in the panel, are the maps save_data_float
// writes (the file named as for the first reference row, the one shown before).
void TestConstrainedRuns::goodnessOfFitMapsSaveAsMaps()
{
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    line(*b, QStringLiteral("analyzer_set_LCF_constraint 1"));
    QVERIFY(run(*b));
    const auto saved = [&](QRadioButton *choice, const QString &stem) {
        choice->click();
        const QString file = dir.filePath(stem);
        line(*b, QStringLiteral("save_data_float \"%1\"").arg(file));
        return fileContents(file + QStringLiteral("-0.tif"));
    };
    const QByteArray weight = saved(a.refs[0]->Show, QStringLiteral("weight"));
    const QByteArray rFactor = saved(a.ShowRFactor, QStringLiteral("rfactor"));
    QCOMPARE(a.currentMap(), &a.rFactorMap);
    const QByteArray chi2 = saved(a.ShowChi2, QStringLiteral("chi2"));
    QCOMPARE(a.currentMap(), &a.chi2Map);
    QVERIFY(!weight.isEmpty() && !rFactor.isEmpty() && !chi2.isEmpty());
    QVERIFY(rFactor != weight && chi2 != weight && chi2 != rFactor);
}

// Before a run the table word writes a failure line and no file; a constraint that is not 0, 1
// or 2 writes one and leaves the setting.
void TestConstrainedRuns::wordsBeforeTheirData()
{
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    const QString file = dir.filePath(QStringLiteral("early.csv"));
    quint64 before = failureLinesWritten();
    line(*b, QStringLiteral("analyzer_save_weights_table \"%1\"").arg(file));
    QCOMPARE(failureLinesWritten(), before + 1);
    QVERIFY(!QFile::exists(file));

    line(*b, QStringLiteral("analyzer_set_LCF_constraint 1"));
    before = failureLinesWritten();
    for (const char *bad : {"3", "-1", "x", ""})
        line(*b, QStringLiteral("analyzer_set_LCF_constraint %1").arg(QLatin1String(bad)));
    QCOMPARE(failureLinesWritten(), before + 4);
    QCOMPARE(a.lcfConstraint(), LCFConstraint::NonNegative);
    QCOMPARE(a.LCFConstraintBox->currentIndex(), 1);
}

void TestConstrainedRuns::summingToOneRefusedInMLCF_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the word in the MLCF mode") << QStringLiteral("word");
    QTest::newRow("the MLCF mode switched on with it") << QStringLiteral("mode");
    QTest::newRow("a 2D MLCF run with it in the box") << QStringLiteral("run");
}

// MLCF fits amounts, not fractions: "Non-negative and summing to one" is disabled in its mode
// (with a tool tip saying why), the word refuses it there naming the constraint and the mode,
// the mode coming on with it takes "Non-negative" instead, and a 2D MLCF run does not start
// with it. Back in the LCF mode it is offered again.
void TestConstrainedRuns::summingToOneRefusedInMLCF()
{
    QFETCH(QString, how);
    Body *b = newBody();
    QVERIFY(b);
    Analyzer &a = *b->parts().analyzer;
    const auto *model = qobject_cast<const QStandardItemModel *>(a.LCFConstraintBox->model());
    QVERIFY(model);
    const QStandardItem *sumToOne = model->item(2);
    QVERIFY(sumToOne->isEnabled());
    QVERIFY(sumToOne->toolTip().isEmpty() && a.LCFConstraintBox->toolTip().isEmpty());
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    const auto namesPair = [](const QString &text) {
        return text.contains(QLatin1String("\"Non-negative and summing to one\""))
            && text.contains(QLatin1String("MLCF mode"));
    };

    if (how == QLatin1String("mode"))
        line(*b, QStringLiteral("analyzer_set_LCF_constraint 2"));
    line(*b, QStringLiteral("analyzer_set_LCF_mode 1"));
    QVERIFY(a.lcfSettings().mlcf);
    QVERIFY(!sumToOne->isEnabled());
    QVERIFY(sumToOne->toolTip().contains(QLatin1String("MLCF")));
    QCOMPARE(a.LCFConstraintBox->toolTip(), sumToOne->toolTip());
    if (how == QLatin1String("word")) {
        line(*b, QStringLiteral("analyzer_set_LCF_constraint 2"));
        QCOMPARE(failed.count(), 1);
        const QString text = failed.at(0).at(0).toString();
        QVERIFY2(text.startsWith(QLatin1String("analyzer_set_LCF_constraint: ")) && namesPair(text), qPrintable(text));
        QCOMPARE(a.lcfConstraint(), LCFConstraint::None);
        // The other two are taken.
        line(*b, QStringLiteral("analyzer_set_LCF_constraint 1"));
        QCOMPARE(a.lcfConstraint(), LCFConstraint::NonNegative);
        QCOMPARE(failed.count(), 1);
    } else if (how == QLatin1String("mode")) {
        QCOMPARE(failed.count(), 0);
        QCOMPARE(a.lcfConstraint(), LCFConstraint::NonNegative);
        QCOMPARE(a.LCFConstraintBox->currentIndex(), 1);
    } else {
        a.LCFConstraintBox->setCurrentIndex(2);
        const MapData *weights = a.refs[0]->maps[1];
        QVERIFY(!weights->data);
        line(*b, QStringLiteral("analyzer_exec_LCF"));
        QVERIFY(!b->parts().runFrame.running());
        QCOMPARE(failed.count(), 1);
        const QString text = failed.at(0).at(0).toString();
        QVERIFY2(text.startsWith(QLatin1String("2D MLCF")) && namesPair(text), qPrintable(text));
        QVERIFY(!weights->data);
    }

    line(*b, QStringLiteral("analyzer_set_LCF_mode 0"));
    QVERIFY(sumToOne->isEnabled());
    QVERIFY(sumToOne->toolTip().isEmpty() && a.LCFConstraintBox->toolTip().isEmpty());
    line(*b, QStringLiteral("analyzer_set_LCF_constraint 2"));
    QCOMPARE(a.lcfConstraint(), LCFConstraint::SumToOne);
}

QTEST_MAIN(TestConstrainedRuns)
#include "tst_constrainedruns.moc"
