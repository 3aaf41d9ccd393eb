// The edge and white-line maps from a script, end to end on the real main window: a 4 x 3 stack
// whose columns hold one spectrum shifted by 0, 1, 2 and 3 eV goes through the settings words,
// edge_exec, edge_save_table, edge_save_map and save_results_h5; the files are read back (also
// under a decimal-comma locale). A value out of its range, or a map asked for before a run,
// writes a red line and changes nothing.
#include "BodyTestKit.h"

#include "app/Globals.h"
#include "app/Log.h"
#include "image/Hdf5.h"
#include "panels/Analyzer.h"
#include "panels/BatchCtrl.h"
#include "panels/EdgeWhiteLine.h"
#include "panels/SaveDataCfg.h"
#include "support/Hdf5Reader.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace BodyTestKit;

namespace {

// The width and height differ, so a map with its axes swapped would not pass. Absorption depends
// on the column alone, so the three rows of a column hold equal spectra.
constexpr int W = 4, H = 3;
// Intensity without absorption. A pixel holds K * exp(-mu), about 44000 counts at 8940 eV, where
// mu is about 0.31.
constexpr double K = 60000;
constexpr int workTimeoutMs = 120000;

// An arctangent edge of jump 0.8 at 8990 + x eV with a white line at 8998 + x over a sloping
// pre-edge, column x.
double mu(int x, double E)
{
    // The slope adds 2e-4 per eV from 8940, so 0.01 at 8990. The arctangent term climbs from 0 to
    // 1 and passes 0.5 at 8990 + x; the Gaussian is 0.6 of the jump high with a sigma of 3 eV (18
    // = 2 * 3 * 3). The slope does not move with x, so a column is shifted in its edge and line
    // but not in its background.
    return 0.3 + 2e-4 * (E - 8940)
        + 0.8
        * (0.5 + std::atan((E - 8990 - x) / 2.0) / M_PI + 0.6 * std::exp(-(E - 8998 - x) * (E - 8998 - x) / 18.0));
}

// A file that can't be opened gives no rows, which the caller's row count then shows. Fields are
// split at every comma, so numbers written with a decimal comma would raise the column count.
QVector<QStringList> csvRows(const QString &file)
{
    QFile f(file);
    QVector<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    // Blank lines are dropped, so the newline at the end of the file makes no extra row.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            rows.append(QString::fromUtf8(line.trimmed()).split(QLatin1Char(',')));
    return rows;
}

} // namespace

// The two tests that run the maps build a window of their own from the shared stack files; the
// rows of refused lines share one window that never gets a stack.
class TestEdgeWords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptMakesTheMaps();
    void panelRunsAndShows();
    void badValuesChangeNothing_data();
    void badValuesChangeNothing();
    // The shared window is destroyed before the members are, so before dir removes its folder.
    void cleanupTestCase() { bare.reset(); }

private:
    static bool runLine(Body &b, const QString &line);
    bool prepare(Body &b);

    QTemporaryDir dir;
    // One file an energy, in rising order: 8940 to 9060 in steps of 2 makes 61.
    QStringList stackFiles;
    // Made by the first row of badValuesChangeNothing and kept for the rows after it.
    std::unique_ptr<Body> bare;
};

void TestEdgeWords::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    // The step of 2 eV is twice the shift between neighbouring columns, so picking the nearest
    // measured energy can't tell the columns apart to the 0.1 eV checked below.
    for (int E = 8940; E <= 9060; E += 2) {
        stackFiles << energyFileName(dir.path(), QStringLiteral("ed"), E);
        QVERIFY(
            writeImage(stackFiles.last(), W, H, [E](int x, int) { return int(std::lround(K * std::exp(-mu(x, E)))); }));
    }
}

bool TestEdgeWords::runLine(Body &b, const QString &line)
{
    return runBatchLine(b, line, workTimeoutMs);
}

bool TestEdgeWords::prepare(Body &b)
{
    // One bin a pixel is what makes W * H table rows, and lets a bin be addressed by its pixel.
    return loadOnePixelBins(b, stackFiles);
}

void TestEdgeWords::scriptMakesTheMaps()
{
    Body b(nullptr);
    QVERIFY(prepare(b));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // The counter is compared with its value from before the script, so failure lines of earlier
    // tests don't matter.
    const quint64 failuresBefore = failureLinesWritten();
    // The spy has to exist before the script starts, or an early signal would be missed.
    QSignalSpy finishing(&b, &Body::finishing);
    // This format holds for the first edge_save_map; the script then switches to 16-bit TIFF and
    // to text before the other two.
    b.parts().saveDataCfg->SaveAsFloatTiff->setChecked(true); // no word chooses it
    // The first edge window is given with its higher end first. The second run writes features.csv
    // again, so the checks below see the table of the window 8970 to 9010. The single arg call
    // fills every %1 with the output folder.
    b.parts().batchCtrl->BatchCmds->setPlainText(QStringLiteral("edge_set_edge_window 8975 8965\n"
                                                                "edge_set_white_line_window 8990 9020\n"
                                                                "edge_set_method cubic\n"
                                                                "edge_set_threshold 2\n"
                                                                "edge_exec\n"
                                                                "edge_save_table \"%1/features.csv\"\n"
                                                                "edge_set_edge_window 8970 9010\n"
                                                                "edge_exec\n"
                                                                "edge_save_table \"%1/features.csv\"\n"
                                                                "edge_save_map white_line_energy \"%1/f32\"\n"
                                                                "saveDataCfg_save_as_tiff\n"
                                                                "edge_save_map edge_area \"%1/t16\"\n"
                                                                "saveDataCfg_save_as_text\n"
                                                                "edge_save_map edge_half_jump \"%1/map\"\n"
                                                                "save_results_h5 \"%1/results.h5\"\n"
                                                                "quit\n")
                                                     .arg(out));
    b.parts().batchCtrl->execCmdsSlot();
    QTRY_COMPARE_WITH_TIMEOUT(finishing.count(), 1, workTimeoutMs);
    QVERIFY(waitForPass(b));
    QVERIFY2(failureLinesWritten() == failuresBefore, qPrintable(b.parts().batchCtrl->BatchLogs->toPlainText()));

    // The settings as the words left them, the windows' ends in order.
    const EdgeFeatureSettings &s = b.edges->result().settings;
    QCOMPARE(s.edgeFrom, 8970.0);
    QCOMPARE(s.edgeTo, 9010.0);
    QCOMPARE(s.lineFrom, 8990.0);
    QCOMPARE(s.lineTo, 9020.0);
    QVERIFY(s.method == WhiteLineMethod::Cubic);
    QCOMPARE(s.threshold, 2.0);

    // The table of the second run: each column's edge one eV past the one before.
    const QVector<QStringList> rows = csvRows(out + QStringLiteral("/features.csv"));
    // One header line and 12 bins make 13 rows.
    QCOMPARE(rows.size(), 1 + W * H);
    QCOMPARE(rows.at(0).size(), 10);
    QCOMPARE(rows.at(0).at(4), QStringLiteral("edge_half_jump"));
    for (int i = 0; i < W * H; ++i) {
        const QStringList &row = rows.at(1 + i);
        // Bins come in scan order with x running fastest: i = 6 is x 2, y 1.
        const int x = row.at(0).toInt();
        QCOMPARE(row.at(1).toInt(), i / W);
        QCOMPARE(x, i % W);
        const double edge = row.at(4).toDouble();
        // The first bin of the same image row is the reference: for i = 6 that is table row 1 + 1
        // * 4 = 5. Comparing differences leaves the absolute position of the half jump open, which
        // need not be 8990 exactly.
        const double first = rows.at(1 + (i / W) * W).at(4).toDouble();
        QVERIFY2(std::fabs(edge - first - x) < 0.1, qPrintable(row.join(',')));
        QCOMPARE(row.at(9), QStringLiteral("0"));
    }
    QVERIFY(QFile::exists(out + QStringLiteral("/map-edge_half_jump.dat")));

    // The other exports of the save panel: float TIFF, 16-bit TIFF.
    QVERIFY(QFile::exists(out + QStringLiteral("/f32-white_line_energy.tif")));
    QVERIFY(QFile::exists(out + QStringLiteral("/t16-edge_area.tif")));

    // The results file's entry: every map, the settings as attributes.
    Hdf5Lock lock;
    Hid f(H5Fopen(QFile::encodeName(out + QStringLiteral("/results.h5")).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
    QVERIFY(f.valid());
    for (const char *m : {"white_line_energy", "white_line_height", "edge_half_jump", "edge_half_white_line",
                          "edge_derivative", "edge_area", "jump", "status"}) {
        const QByteArray path = QByteArray("features/") + m + "/data";
        const hdf5read::Values v = hdf5read::readValues(f, path.constData());
        QCOMPARE(v.v.size(), W * H);
    }
    const hdf5read::Values edges = hdf5read::readValues(f, "features/edge_half_jump/data");
    // Bin (1, 0) is value 1 of the map and row 2 of the table, after the header. QCOMPARE allows
    // doubles a relative difference of about 1e-12, so the table must carry nearly the full
    // precision of the number.
    QCOMPARE(edges.v.at(1), rows.at(2).at(4).toDouble());
    Hid entry(H5Gopen2(f, "features", H5P_DEFAULT));
    // H5Aexists gives 0 for a missing attribute and a negative number for an error, so only a
    // positive answer passes.
    for (const char *a : {"edge_window_start_eV", "white_line_window_end_eV", "white_line_method", "mask_threshold"})
        QVERIFY2(H5Aexists(entry, a) > 0, a);
}

// The panel opened from the analysis panel shows the windows around the suggested edge; its Run
// makes the maps, it shows the chosen one and the values of the bin under the pointer.
void TestEdgeWords::panelRunsAndShows()
{
    Body b(nullptr);
    QVERIFY(prepare(b));
    QVERIFY(b.parts().analyzer->ShowEdgeWhiteLine);
    b.parts().analyzer->ShowEdgeWhiteLine->click();
    EdgeWhiteLine *panel = b.edgePanel;
    QVERIFY(panel->isVisible());
    const double E0 = b.binRecipe().suggestion.E0;
    // The suggested window starts 20 eV below the edge, rounded to hundredths: an E0 of 8991.234
    // would show as 8971.23.
    QCOMPARE(panel->settings().edgeFrom, std::round((E0 - 20) * 100) / 100);
    panel->EdgeFrom->setValue(8970);
    panel->EdgeTo->setValue(9010);
    panel->LineFrom->setValue(8990);
    panel->LineTo->setValue(9020);
    panel->Run->click();
    // The run goes on after the click returns. Waiting for both conditions makes sure the result
    // is in and the work has ended before the panel is read.
    QVERIFY(QTest::qWaitFor([&b] { return b.edges->hasResult() && !b.edges->running(); }, workTimeoutMs));
    QCOMPARE(b.edges->result().settings.edgeFrom, 8970.0);
    QCOMPARE(panel->Progress->value(), 100);
    QVERIFY(panel->Run->isEnabled());
    // The entries of the choice have to stay in the order of the EdgeRuns values, as the value
    // serves as the index here.
    panel->MapChoice->setCurrentIndex(EdgeRuns::EdgeHalfJump);
    QCOMPARE(panel->mapPicture().size(), QSize(W, H));
    QVERIFY(panel->Range->text().endsWith(QStringLiteral(" eV")));
    // Column 2, row 1: if x and y were swapped, the edge shown would be that of column 1, 1 eV
    // lower.
    b.showEdgeBinAt(2, 1);
    EdgeFeatures f;
    QVERIFY(b.edges->featuresAt(2, 1, f));
    QVERIFY2(panel->BinValues->text().contains(QString::number(f.edgeHalfJump, 'f', 2)),
             qPrintable(panel->BinValues->text()));
}

void TestEdgeWords::badValuesChangeNothing_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("no method") << QStringLiteral("edge_set_method spline");
    QTest::newRow("negative threshold") << QStringLiteral("edge_set_threshold -1");
    QTest::newRow("threshold no number") << QStringLiteral("edge_set_threshold high");
    QTest::newRow("window of one number") << QStringLiteral("edge_set_edge_window 8970");
    QTest::newRow("white-line window no number") << QStringLiteral("edge_set_white_line_window a b");
    // The map name jump is a valid one, so the refusal must come from the missing run.
    QTest::newRow("map before a run") << QStringLiteral("edge_save_map jump out.dat");
    // Here both the name and the missing run are wrong, and still a single failure line is
    // expected.
    QTest::newRow("no such map") << QStringLiteral("edge_save_map height out.dat");
    QTest::newRow("table before a run") << QStringLiteral("edge_save_table out.csv");
}

void TestEdgeWords::badValuesChangeNothing()
{
    QFETCH(QString, line);
    // One window without a run for every row.
    if (!bare)
        bare = std::make_unique<Body>(nullptr);
    Body &b = *bare;
    // A copy, unlike the reference taken after the line; with two references the settings would be
    // compared with themselves.
    const EdgeFeatureSettings before = b.edges->settings();
    const quint64 failuresBefore = failureLinesWritten();
    // A refused line still has to finish; the refusal shows in the failure count.
    QVERIFY(runLine(b, line));
    QCOMPARE(failureLinesWritten(), failuresBefore + 1);
    const EdgeFeatureSettings &after = b.edges->settings();
    QVERIFY(after.method == before.method);
    QCOMPARE(after.threshold, before.threshold);
    // In a window that was never given any, the ends are NaN, which needs isnan since NaN is not
    // equal to itself. A window of one number must not leave 8970 behind as its start.
    QVERIFY(std::isnan(after.edgeFrom) && std::isnan(after.lineFrom));
    QVERIFY(!b.edges->hasResult());
}

QTEST_MAIN(TestEdgeWords)
#include "tst_edgewords.moc"
