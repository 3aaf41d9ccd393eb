// The phase analysis from a script, end to end on the real main window: a 6 x 2 stack of three
// known spectra in pure regions of 6, 4 and 2 pixels goes through pca_exec, cluster_exec,
// cluster_save_spectra, pca_save_table and cluster_use_as_references, and analyzer_exec_LCF
// then fits the cluster spectra as references; the CSV files are read back (also under a
// decimal-comma locale). A word used before its data exists, or with a value out of its range,
// writes a red line and changes nothing; the maps go to the image view and its exports.
#include "BodyTestKit.h"

#include "app/Globals.h"
#include "app/Log.h"
#include "mainwindow/PhaseWiring.h"
#include "mainwindow/WindowCare.h"
#include "panels/Analyzer.h"
#include "panels/BatchCtrl.h"
#include "panels/LCFReference.h"
#include "panels/StackAnalysis.h"
#include "spectrum/ElementTable.h"
#include "support/AnalyzerFixture.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"
#include "widgets/ImgDispA.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace BodyTestKit;
using namespace AnalyzerFixture;

namespace {

constexpr int W = 6, H = 2;
constexpr double K = 60000;
constexpr int workTimeoutMs = 120000;

// A third step-edge curve beside the fixture's two, exact on the same grid.
double referenceR3(double E)
{
    const int e = qRound(E);
    return e <= 8996 ? 0.0 : e == 8998 ? 0.6 : e == 9000 ? 1.1 : e == 9002 ? 0.8 : 1.0;
}

// The phase of each column: R1 in columns 0-2, R2 in 3-4, R3 in 5, so that the clusters,
// numbered by size, are 1: R1 (6 pixels), 2: R2 (4), 3: R3 (2).
int phaseOf(int x)
{
    return x < 3 ? 0 : x < 5 ? 1 : 2;
}

double builtMu(int phase, double E)
{
    const double r = phase == 0 ? referenceR1(E) : phase == 1 ? referenceR2(E) : referenceR3(E);
    return 0.3 + 0.8 * r;
}

int counts(int phase, double E)
{
    return int(std::lround(K * std::exp(-builtMu(phase, E))));
}

// What a one-pixel bin gives without an I0 stack (the beam is its pixel count, 1): −ln of
// the stored count.
double measuredMu(int phase, double E)
{
    return -std::log(double(counts(phase, E)));
}

// The rows of a CSV file, each split at its commas; empty when it cannot be read.
QVector<QStringList> csvRows(const QString &file)
{
    QFile f(file);
    QVector<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            rows.append(QString::fromUtf8(line.trimmed()).split(QLatin1Char(',')));
    }
    return rows;
}

bool near(double a, double b, double rel)
{
    return std::abs(a - b) <= rel * std::max(1.0, std::abs(b));
}

} // namespace

class TestPhaseWords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void scriptFindsThePhasesAndFitsThem();
    void settingsReachTheAnalysis();
    void wordsBeforeTheirDataChangeNothing();
    void mapsInTheImageView();
    void eachMapByItsOwnNumbersAndCaption();
    void panelStepEndsOnItsMap();
    void panelSavesSayWhatTheyWrote();

private:
    // Runs a line as the interpreter would and waits for its one answer.
    static bool runLine(Body &b, const QString &line);
    // A window with the stack loaded, one-pixel bins, no I0.
    bool prepare(Body &b);

    QTemporaryDir dir;
    QStringList stackFiles;
};

void TestPhaseWords::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    loadVictoreenTable();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    for (double E : lcfEnergies()) {
        stackFiles << energyFileName(dir.path(), QStringLiteral("ph"), int(E));
        QVERIFY(writeImage(stackFiles.last(), W, H, [E](int x, int) { return counts(phaseOf(x), E); }));
    }
}

void TestPhaseWords::init()
{
    for (const QString &sub : {QStringLiteral("refs"), QStringLiteral("out")})
        QDir(dir.filePath(sub)).removeRecursively();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
}

bool TestPhaseWords::runLine(Body &b, const QString &line)
{
    return runBatchLine(b, line, workTimeoutMs);
}

bool TestPhaseWords::prepare(Body &b)
{
    return loadOnePixelBins(b, stackFiles);
}

// The script through the batch window: every step answers at its end, so each line reads
// what the one before made; the clusters are the built regions, their spectra the built ones,
// and the LCF run fits them back as references.
void TestPhaseWords::scriptFindsThePhasesAndFitsThem()
{
    Body b(nullptr);
    QVERIFY(prepare(b));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString refs = dir.filePath(QStringLiteral("refs"));
    const quint64 failuresBefore = failureLinesWritten();
    QSignalSpy finishing(&b, &Body::finishing);
    b.parts().batchCtrl->BatchCmds->setPlainText(QStringLiteral("analyzer_select_analysis_mode 0\n"
                                                                "pca_exec\n"
                                                                "cluster_set_count 3\n"
                                                                "cluster_exec\n"
                                                                "cluster_save_spectra \"%1/spectra.csv\"\n"
                                                                "pca_save_table \"%1/table.csv\"\n"
                                                                "cluster_use_as_references \"%2\"\n"
                                                                "analyzer_exec_LCF\n"
                                                                "quit\n")
                                                     .arg(out, refs));
    b.parts().batchCtrl->execCmdsSlot();
    QTRY_COMPARE_WITH_TIMEOUT(finishing.count(), 1, workTimeoutMs);
    QVERIFY(waitForPass(b));
    QVERIFY2(failureLinesWritten() == failuresBefore, qPrintable(b.parts().batchCtrl->BatchLogs->toPlainText()));

    // The clusters are the built regions, numbered by size.
    const PhaseRuns &phase = b.parts().phaseRuns;
    QVERIFY(phase.hasComponents() && phase.hasClusters());
    QCOMPARE(phase.clusters().counts, (QVector<int>{6, 4, 2}));
    std::vector<int> expectedLabels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            expectedLabels.push_back(phaseOf(x));
    QCOMPARE(phase.clusters().labels, expectedLabels);

    // The cluster spectra file: the energy, then the built spectra of clusters 1 to 3.
    const QVector<double> E = lcfEnergies();
    const QVector<QStringList> spectra = csvRows(out + QStringLiteral("/spectra.csv"));
    QCOMPARE(spectra.size(), 1 + E.size()); // a header row
    bool ok = false;
    spectra.at(0).at(0).toDouble(&ok);
    QVERIFY2(!ok, "the first row is a header");
    for (int k = 0; k < E.size(); ++k) {
        const QStringList &row = spectra.at(1 + k);
        QCOMPARE(row.size(), 4);
        QCOMPARE(row.at(0).toDouble(&ok), E[k]);
        QVERIFY(ok);
        for (int c = 0; c < 3; ++c) {
            const double v = row.at(1 + c).toDouble(&ok);
            QVERIFY2(ok && near(v, measuredMu(c, E[k]), 1e-9),
                     qPrintable(QStringLiteral("E %1 cluster %2: %3").arg(E[k]).arg(c + 1).arg(row.at(1 + c))));
        }
    }

    // The eigenvalue table: n from 1; Σλ is the trace of DᵀD, the sum of every value squared;
    // the variance fractions add up to the last cumulative value, 1.
    const QVector<QStringList> table = csvRows(out + QStringLiteral("/table.csv"));
    QVERIFY(table.size() > 3);
    double trace = 0;
    for (int x = 0; x < W; ++x)
        for (double e : E)
            trace += H * measuredMu(phaseOf(x), e) * measuredMu(phaseOf(x), e);
    double lambdaSum = 0, varianceSum = 0, cumulative = 0;
    for (int r = 1; r < table.size(); ++r) {
        QVERIFY(table.at(r).size() >= 4);
        QCOMPARE(table.at(r).at(0).toInt(), r);
        lambdaSum += table.at(r).at(1).toDouble();
        varianceSum += table.at(r).at(2).toDouble();
        cumulative = table.at(r).at(3).toDouble(&ok);
        QVERIFY(ok);
    }
    QVERIFY2(near(lambdaSum, trace, 1e-9), qPrintable(QStringLiteral("%1 %2").arg(lambdaSum).arg(trace)));
    QVERIFY(near(varianceSum, 1.0, 1e-9));
    QVERIFY(near(cumulative, 1.0, 1e-9));

    // The references: the three files, used, in rows 0 to 2; row 3 not used.
    Analyzer *a = b.parts().analyzer;
    QCOMPARE(a->refs.size(), 4);
    for (int j = 0; j < 3; ++j) {
        QVERIFY(QFileInfo::exists(refs + QStringLiteral("/cluster_%1.dat").arg(j + 1)));
        QVERIFY(a->refs[j]->use);
        QVERIFY(!a->refs[j]->IsVictreen->isChecked());
    }
    QVERIFY(!a->refs[3]->use);

    // The LCF run fitted them: each region is its own cluster's spectrum.
    const int n = a->refs.size();
    QCOMPARE(b.parts().lcfRun.maps().size(), 2 * n);
    for (int x = 0; x < W; ++x) {
        for (int j = 0; j < 3; ++j) {
            const double fraction = mapPixel(*b.parts().lcfRun.maps()[n + j], x);
            const double expected = phaseOf(x) == j ? 1.0 : 0.0;
            QVERIFY2(std::abs(fraction - expected) < 0.01,
                     qPrintable(QStringLiteral("x %1 reference %2: %3").arg(x).arg(j).arg(fraction)));
        }
    }
}

// The window, the values and the centring the words set are what the analysis uses.
void TestPhaseWords::settingsReachTheAnalysis()
{
    Body b(nullptr);
    QVERIFY(prepare(b));
    QVERIFY(runLine(b, QStringLiteral("pca_set_energy_range 9010 8990")));
    QVERIFY(runLine(b, QStringLiteral("pca_set_centred 1")));
    QVERIFY(runLine(b, QStringLiteral("pca_exec")));
    QVERIFY(b.parts().phaseRuns.hasComponents());
    const ComponentResult &r = b.parts().phaseRuns.components();
    QCOMPARE(r.energies.size(), 11); // 8990, 8992, …, 9010
    QCOMPARE(r.energies.first(), 8990.0);
    QCOMPARE(r.energies.last(), 9010.0);
    QVERIFY(r.settings.centred);
    QCOMPARE(r.mean.size(), 11);
    // The mean spectrum: (6 R1 + 4 R2 + 2 R3) / 12 at each energy of the window.
    for (int k = 0; k < 11; ++k) {
        const double e = r.energies[k];
        const double mean = (6 * measuredMu(0, e) + 4 * measuredMu(1, e) + 2 * measuredMu(2, e)) / 12;
        QVERIFY(near(r.mean[k], mean, 1e-12));
    }
    // The panel shows what was found: S is the suggestion, and S can be set within it.
    QCOMPARE(b.parts().stackAnalysis->settings().components, r.suggested);
    QVERIFY(runLine(b, QStringLiteral("pca_set_components 2")));
    QCOMPARE(b.parts().phaseRuns.componentCount(), 2);
    QCOMPARE(b.parts().stackAnalysis->settings().components, 2);
    QCOMPARE(b.parts().stackAnalysis->Scree->chosen(), 2);

    QVERIFY(runLine(b, QStringLiteral("pca_set_energy_range 0 0")));
    QVERIFY(runLine(b, QStringLiteral("pca_set_centred 0")));
    QVERIFY(runLine(b, QStringLiteral("pca_set_values 1")));
    QVERIFY(runLine(b, QStringLiteral("pca_set_jump_threshold 0.5")));
    QVERIFY(runLine(b, QStringLiteral("pca_set_score_count 5")));
    QVERIFY(runLine(b, QStringLiteral("pca_exec")));
    QCOMPARE(b.parts().phaseRuns.components().energies.size(), 100);
    QCOMPARE(b.parts().phaseRuns.components().settings.jumpThreshold, 0.5);
    QCOMPARE(b.parts().phaseRuns.components().scoreCount, 5);
    QCOMPARE(b.parts().stackAnalysis->JumpThreshold->value(), 0.5);
    QCOMPARE(b.parts().stackAnalysis->ScoreCount->value(), 5);
    QVERIFY(b.parts().phaseRuns.components().settings.normalised);
    QVERIFY(b.parts().phaseRuns.components().mean.isEmpty());
    // A new analysis takes its own suggestion as S again.
    QCOMPARE(b.parts().phaseRuns.componentCount(), b.parts().phaseRuns.components().suggested);
    QCOMPARE(b.parts().stackAnalysis->settings().components, b.parts().phaseRuns.components().suggested);
    QVERIFY(runLine(b, QStringLiteral("pca_set_components 2")));

    QVERIFY(runLine(b, QStringLiteral("cluster_set_count 2")));
    QVERIFY(runLine(b, QStringLiteral("cluster_set_seed 7")));
    QVERIFY(runLine(b, QStringLiteral("cluster_set_weight_exponent 0.5")));
    QVERIFY(runLine(b, QStringLiteral("cluster_set_drop_first 1")));
    QVERIFY(runLine(b, QStringLiteral("cluster_exec")));
    QVERIFY(b.parts().phaseRuns.hasClusters());
    const ClusterSettings &s = b.parts().phaseRuns.clusters().settings;
    QCOMPARE(s.count, 2);
    QCOMPARE(s.seed, quint64(7));
    QCOMPARE(s.weightExponent, 0.5);
    QVERIFY(s.dropFirst);
    QCOMPARE(s.components, 2);
}

// The line is answered at once, writes a red line (one or more, never none) and leaves the
// analysis, the panel, the reference rows and the files as they were. The cases run in turn on
// one window, each after the lines it names (run before it, on top of the cases before).
void TestPhaseWords::wordsBeforeTheirDataChangeNothing()
{
    struct Case
    {
        const char *name;
        QStringList before;
        QString line;
        QString failure; // a part of its red line
        QString check;   // what else stays as it was: "file:<name>", "refs" or nothing
    };
    const QVector<Case> cases = {
        {"pca_set_components before pca_exec", {}, "pca_set_components 2", "pca_exec", ""},
        {"cluster_exec before pca_exec", {}, "cluster_exec", "pca_exec", ""},
        {"pca_save_table before pca_exec", {}, "pca_save_table \"@/t.csv\"", "", "file:t.csv"},
        {"cluster_save_spectra before pca_exec", {}, "cluster_save_spectra \"@/s.csv\"", "", "file:s.csv"},
        {"cluster_set_count 0", {}, "cluster_set_count 0", "out of its range", ""},
        {"cluster_set_seed -1", {}, "cluster_set_seed -1", "out of its range", ""},
        {"cluster_set_weight_exponent 1.5", {}, "cluster_set_weight_exponent 1.5", "out of its range", ""},
        {"cluster_set_weight_exponent -0.1", {}, "cluster_set_weight_exponent -0.1", "out of its range", ""},
        {"cluster_save_spectra before cluster_exec",
         {"pca_exec"},
         "cluster_save_spectra \"@/s.csv\"",
         "",
         "file:s.csv"},
        {"cluster_use_as_references before cluster_exec", {}, "cluster_use_as_references \"@/r\"", "", "refs"},
        {"pca_set_components 0", {}, "pca_set_components 0", "out of its range", ""},
        {"pca_set_components past the components", {}, "pca_set_components 101", "out of its range", ""},
        {"cluster_exec with more clusters than bins", {"cluster_set_count 13"}, "cluster_exec", "", ""},
        // Arguments that are not numbers, or not whole ones, are not taken as 0.
        {"cluster_set_seed 1e30", {}, "cluster_set_seed 1e30", "cluster_set_seed: 1e30 is out of its range", ""},
        {"cluster_set_seed abc", {}, "cluster_set_seed abc", "cluster_set_seed: \"abc\" is not a number", ""},
        {"cluster_set_seed 2.5", {}, "cluster_set_seed 2.5", "cluster_set_seed: 2.5 is not a whole number", ""},
        {"cluster_set_weight_exponent abc",
         {},
         "cluster_set_weight_exponent abc",
         "cluster_set_weight_exponent: \"abc\" is not a number",
         ""},
        {"pca_set_energy_range abc def",
         {},
         "pca_set_energy_range abc def",
         "pca_set_energy_range: \"abc\" is not a number",
         ""},
        {"pca_set_energy_range 9000 def",
         {},
         "pca_set_energy_range 9000 def",
         "pca_set_energy_range: \"def\" is not a number",
         ""},
        {"pca_set_jump_threshold abc", {}, "pca_set_jump_threshold abc", "\"abc\" is not a number", ""},
        {"pca_set_jump_threshold -1", {}, "pca_set_jump_threshold -1", "out of its range", ""},
        {"pca_set_score_count 41", {}, "pca_set_score_count 41", "out of its range 1 to 40", ""},
        {"pca_set_score_count 2.5", {}, "pca_set_score_count 2.5", "not a whole number", ""},
        {"pca_set_components past the score maps kept",
         {"cluster_set_count 3", "pca_exec"},
         "pca_set_components 12",
         "pca_set_components: 12 is more than the 10 score maps kept (K)",
         ""},
    };
    Body b(nullptr);
    QVERIFY(prepare(b));
    const QString out = dir.filePath(QStringLiteral("out"));
    for (const Case &c : cases) {
        const QString where = QString::fromLatin1(c.name) + QStringLiteral(": ");
        for (const QString &l : c.before)
            QVERIFY2(runLine(b, l), qPrintable(where + l));
        const StackAnalysis::Settings panelBefore = b.parts().stackAnalysis->settings();
        const QString fromBefore = b.parts().stackAnalysis->EnergyFrom->text();
        const QString toBefore = b.parts().stackAnalysis->EnergyTo->text();
        const int sBefore = b.parts().phaseRuns.componentCount();
        const bool componentsBefore = b.parts().phaseRuns.hasComponents();
        const bool clustersBefore = b.parts().phaseRuns.hasClusters();
        const QString ref0Before = b.parts().analyzer->refs[0]->XFS->Selected->text();
        const quint64 failuresBefore = failureLinesWritten();
        const QString logBefore = b.parts().batchCtrl->BatchLogs->toPlainText();

        QSignalSpy answered(&b, &Body::finishBatchExec);
        b.execCmdSlot(cmdLine(QString(c.line).replace(QLatin1Char('@'), out)), false);
        QVERIFY2(answered.count() == 1, qPrintable(where + QStringLiteral("not answered at once")));
        QVERIFY(waitForPass(b));
        QVERIFY2(failureLinesWritten() > failuresBefore, qPrintable(where + QStringLiteral("no red line")));
        const QString log = b.parts().batchCtrl->BatchLogs->toPlainText().mid(logBefore.size());
        QVERIFY2(log.contains(c.failure), qPrintable(where + log));

        QVERIFY2(b.parts().phaseRuns.componentCount() == sBefore, qPrintable(where + QStringLiteral("S changed")));
        QCOMPARE(b.parts().stackAnalysis->settings().components, panelBefore.components);
        QCOMPARE(b.parts().phaseRuns.hasComponents(), componentsBefore);
        QCOMPARE(b.parts().phaseRuns.hasClusters(), clustersBefore);
        QCOMPARE(b.parts().analyzer->refs[0]->XFS->Selected->text(), ref0Before);
        QCOMPARE(b.parts().stackAnalysis->settings().clusters, panelBefore.clusters);
        QCOMPARE(b.parts().stackAnalysis->settings().seed, panelBefore.seed);
        QCOMPARE(b.parts().stackAnalysis->settings().weightExponent, panelBefore.weightExponent);
        QCOMPARE(b.parts().stackAnalysis->settings().allEnergies, panelBefore.allEnergies);
        QCOMPARE(b.parts().stackAnalysis->EnergyFrom->text(), fromBefore);
        QCOMPARE(b.parts().stackAnalysis->EnergyTo->text(), toBefore);
        QCOMPARE(b.parts().stackAnalysis->settings().jumpThreshold, panelBefore.jumpThreshold);
        QCOMPARE(b.parts().stackAnalysis->settings().scoreCount, panelBefore.scoreCount);
        // A step that fails says so in the panel, beside its button.
        if (c.line == QLatin1String("cluster_exec") && c.failure.isEmpty())
            QVERIFY2(!b.parts().stackAnalysis->ClustersFailure->text().isEmpty()
                         && log.contains(b.parts().stackAnalysis->ClustersFailure->text()),
                     qPrintable(where + b.parts().stackAnalysis->ClustersFailure->text()));
        if (c.check.startsWith(QLatin1String("file:")))
            QVERIFY2(!QFileInfo::exists(out + QLatin1Char('/') + c.check.mid(5)), qPrintable(where + c.check));
        if (c.check == QLatin1String("refs"))
            QVERIFY2(!QFileInfo::exists(out + QStringLiteral("/r")), qPrintable(where + QStringLiteral("folder made")));
    }
}

// The panel's Show puts a score map or the cluster map into the image view, the clusters in
// their discrete colours; the view's map exports save the map shown; the analysis panel's own
// choice takes the view back.
void TestPhaseWords::mapsInTheImageView()
{
    Body b(nullptr);
    QVERIFY(prepare(b));
    QVERIFY(runLine(b, QStringLiteral("pca_exec")));
    QVERIFY(runLine(b, QStringLiteral("cluster_exec")));
    StackAnalysis *p = b.parts().stackAnalysis;

    p->ShowClusters->setChecked(true);
    QTest::mouseClick(p->ShowMap, Qt::LeftButton);
    QCOMPARE(b.parts().phaseWiring.shownResultMap(), &b.parts().phaseMap);
    const QImage picture = b.parts().phaseMap.picture();
    for (int x = 0; x < W; ++x)
        QCOMPARE(QColor(picture.pixel(x, 1)), clusterColour(phaseOf(x)));
    // The view draws the legend over it, top left: a swatch per cluster, then the left-out grey.
    ImgDispA *view = formWidget<ImgDispA>(b, "dispA");
    view->resize(400, 300);
    const QImage shown = view->grab().toImage();
    const int row = QFontMetrics(view->font()).height() + 2;
    for (int i = 0; i < 4; ++i) {
        const QColor expected = i < 3 ? clusterColour(i) : Analyzed2DRes::leftOutColour();
        QCOMPARE(QColor(shown.pixel(15, 7 + i * row + row / 2)), expected);
    }

    // The float export writes the labels shown.
    const QString file = dir.filePath(QStringLiteral("out/labels"));
    QVERIFY(runLine(b, QStringLiteral("save_data_float \"%1\"").arg(file)));
    QVERIFY(QFileInfo::exists(file + QStringLiteral("-0.tif")));

    p->ShowScore->setChecked(true);
    p->ScoreNo->setValue(1);
    QTest::mouseClick(p->ShowMap, Qt::LeftButton);
    QCOMPARE(b.parts().phaseWiring.shownResultMap(), &b.parts().phaseMap);
    QVERIFY(b.parts().phaseMap.classColours().isEmpty());
    // Scores of the first component: one value per region, the same for every pixel of it.
    for (int x = 0; x < W; ++x)
        QCOMPARE(mapPixel(b.parts().phaseMap, x), mapPixel(b.parts().phaseMap, x + W));

    QVERIFY(runLine(b, QStringLiteral("analyzer_select_image 1")));
    QVERIFY(b.parts().phaseWiring.shownResultMap() != &b.parts().phaseMap);
}

// The clusters count from 1 in the legend, the value under the pointer and the colour bar,
// which shows their colours in bands; each map has its own caption.
void TestPhaseWords::eachMapByItsOwnNumbersAndCaption()
{
    Body b(nullptr);
    QVERIFY(prepare(b));
    QVERIFY(runLine(b, QStringLiteral("pca_exec")));
    QVERIFY(runLine(b, QStringLiteral("cluster_exec")));
    StackAnalysis *p = b.parts().stackAnalysis;
    ImgDispA *view = formWidget<ImgDispA>(b, "dispA");
    view->resize(W * 50, H * 50);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));

    p->ShowClusters->setChecked(true);
    QTest::mouseClick(p->ShowMap, Qt::LeftButton);
    QCOMPARE(currentColorBar->quantity, QStringLiteral("Cluster"));
    QCOMPARE(currentColorBar->classes, clusterColours(3));
    QCOMPARE(currentColorBar->valueMin, 0.5);
    QCOMPARE(currentColorBar->valueMax, 3.5);
    // The bar's bands, bottom up: cluster 1, 2, 3.
    const QImage bar = currentColorBar->grab().toImage();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(QColor(bar.pixel(bar.width() / 2, int(bar.height() * (1 - (i + 0.5) / 3)))), clusterColour(i));
    view->grab();
    for (int x = 0; x < W; ++x) {
        view->setRealMousePos(x + 0.5, 0.5);
        QCOMPARE(formWidget<QLineEdit>(b, "Value")->text(), QString::number(phaseOf(x) + 1));
    }

    p->ShowScore->setChecked(true);
    p->ScoreNo->setValue(2);
    QTest::mouseClick(p->ShowMap, Qt::LeftButton);
    QCOMPARE(currentColorBar->quantity, QStringLiteral("Score 2"));
    QVERIFY(currentColorBar->classes.isEmpty());
    p->ShowError->setChecked(true);
    QTest::mouseClick(p->ShowMap, Qt::LeftButton);
    QCOMPARE(currentColorBar->quantity, QStringLiteral("Error"));
}

// A step started by the panel's button ends with its map on the view: the first score map, the
// cluster map. The batch word's step leaves the view as it was.
void TestPhaseWords::panelStepEndsOnItsMap()
{
    Body b(nullptr);
    QVERIFY(prepare(b));
    StackAnalysis *p = b.parts().stackAnalysis;
    QVERIFY(runLine(b, QStringLiteral("pca_exec")));
    QVERIFY(!b.parts().phaseWiring.mapShown());
    QTest::mouseClick(p->FindComponents, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(b.parts().phaseWiring.mapShown(), 20000);
    QCOMPARE(b.parts().phaseMap.shownQuantity(), QStringLiteral("Score 1"));
    QTest::mouseClick(p->FindClusters, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!b.parts().phaseMap.classColours().isEmpty(), 20000);
    QCOMPARE(b.parts().phaseMap.shownQuantity(), QStringLiteral("Cluster"));
    QVERIFY(b.parts().phaseWiring.mapShown());
}

// The eigenvalue table and the cluster spectra saved by the panel's buttons: the status line and
// the Progress Log name the file.
void TestPhaseWords::panelSavesSayWhatTheyWrote()
{
    Body b(nullptr);
    QVERIFY(prepare(b));
    QVERIFY(runLine(b, QStringLiteral("pca_exec")));
    QVERIFY(runLine(b, QStringLiteral("cluster_exec")));
    StackAnalysis *p = b.parts().stackAnalysis;
    for (const char *name : {"eigen.csv", "spectra.csv"}) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        if (QString::fromLatin1(name) == QLatin1String("eigen.csv"))
            emit p->saveTableRequested(file);
        else
            emit p->saveSpectraRequested(file);
        QVERIFY(QFileInfo::exists(file));
        const QString line = QStringLiteral("Saved %1").arg(QString::fromLatin1(name));
        QCOMPARE(b.parts().windowCare.statusLineText(), line);
        QVERIFY(b.parts().batchCtrl->BatchLogs->toPlainText().contains(line));
    }
}

QTEST_MAIN(TestPhaseWords)
#include "tst_phasewords.moc"
