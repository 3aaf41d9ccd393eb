// The worked example shipped with the program, run as a user runs it: the real program,
// headless, on the generated stacks with the example's own script, to which only the saving of
// the maps and "quit" are added. The maps must hold the fractions and thicknesses the stacks
// were made of.
//
// The same test runs against SorbentineC and SorbentineD. Both divide every μ of a bin by the
// bin's pixel count, which leaves the fractions as they are and scales the amounts and edge
// jumps. SorbentineD's batch language has neither "Use_I0" nor the edge-suggestion commands
// that the example's normalisation needs, so there only the clean run is checked.
#include "E2ERun.h"
#include "example/ExampleData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>

namespace {

// Lines "x,y,value" of a map saved as comma-separated text, one per block.
struct MapPoint
{
    int x;
    int y;
    double value;
};

// The one file "<stem>-<n>.dat" that save_data wrote (n is the reference row shown).
QString savedFile(const QString &dir, const QString &stem)
{
    const QStringList found = QDir(dir).entryList({stem + QStringLiteral("-*.dat")}, QDir::Files);
    return found.size() == 1 ? dir + QLatin1Char('/') + found.first() : QString();
}

QVector<MapPoint> readMap(const QString &file)
{
    QVector<MapPoint> points;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return points;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList v = line.split(QLatin1Char(','));
        if (v.size() != 3)
            return {};
        points.append({v.at(0).toInt(), v.at(1).toInt(), v.at(2).toDouble()});
    }
    return points;
}

enum Map { FractionA, FractionB, AmountA, EdgeJump };

// The value that block (x, y) of each map must hold, from the model the stacks were made of.
double expected(Map map, int x, int y)
{
    switch (map) {
    case FractionA:
        return Example::fractionA(x, y);
    case FractionB:
        return 1 - Example::fractionA(x, y);
    case AmountA:
        // The coefficient times the edge jump of the block, which is its copper thickness.
        return Example::fractionA(x, y) * Example::thickness(x, y);
    case EdgeJump:
        // μ 20 eV above minus 20 eV below the tabulated Cu K edge (8984.36 eV): both points lie
        // where the phases are flat, so the jump is the thickness plus the fall of the matrix's
        // absorption over 40 eV.
        return Example::sampleMu(x, y, 8984.36 + 20) - Example::sampleMu(x, y, 8984.36 - 20);
    }
    return 0;
}

// Tolerances. Each block is 3 × 3 pixels of about 30000 to 60000 beam counts, of which the
// sample lets 10 to 40 % through: the noise of μ at one energy of a block is below
// 1/√(9 · 5000) ≈ 0.005, and below 0.005 / 0.4 ≈ 0.012 after normalisation by the thinnest
// edge jump (0.4). The fit spreads that over the ~25 points where the two phases differ, by
// 0.2 to 0.5 in normalised μ, which gives a coefficient noise of about 0.012 / (0.35 · 5) ≈ 0.007
// in the thinnest blocks; the pre- and post-edge lines add about 0.1 % of scale. 0.04 is about
// five times that; a wrong reference, base line or block order misses by 0.1 or more. The edge
// jump is the difference of two interpolated points, √2 · 0.005 ≈ 0.007: 0.04 again.
constexpr double tolerance = 0.04;

#if SORBENTINE_PROGRAM_BUILD == 0
constexpr double muPerBin = 1;
#else
constexpr double muPerBin = 1.0 / (Example::block * Example::block);
#endif

// μ-scaled maps carry the program's μ scale; the fractions are ratios and carry none.
double programScale(Map map)
{
    return map == AmountA || map == EdgeJump ? muPerBin : 1.0;
}

} // namespace

class TestE2EExample : public QObject
{
    Q_OBJECT

private slots:
    void exampleRunsCleanly();
    void exampleMapsHoldTheKnownFractions_data();
    void exampleMapsHoldTheKnownFractions();

private:
    QTemporaryDir dir;
    QByteArray err;
    int exitCode = -100;

    void runOnce();
};

// One run of the program serves every map: the example script, then each map saved as text.
void TestE2EExample::runOnce()
{
    if (exitCode != -100)
        return;
    exitCode = -2;
    if (!dir.isValid() || !Example::write(dir.path()))
        return;
    QFile f(dir.path() + QStringLiteral("/example.bat"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QString script = QString::fromUtf8(f.readAll());
    // The LCF maps are selected in the LCF mode; image type 0 is the fitted coefficient, 1 the
    // amount (coefficient times the edge jump).
    script += QStringLiteral("saveDataCfg_save_as_text\nsaveDataCfg_text_as_csv\nsaveDataCfg_text_as_xyz\n"
                             "analyzer_select_analysis_mode 0\n"
                             "analyzer_select_image_type 0\n"
                             "analyzer_select_image 0\nsave_data fracA.dat\n"
                             "analyzer_select_image 1\nsave_data fracB.dat\n"
                             "analyzer_select_image_type 1\n"
                             "analyzer_select_image 0\nsave_data amountA.dat\n"
                             "analyzer_select_analysis_mode 2\n"
                             "analyzer_elems_select_show Cu-K\n"
                             "analyzer_elems_select_disp_mode 0\nsave_data jump.dat\n"
                             "quit\n");
    exitCode = runScript(dir.path(), script, &err);
}

void TestE2EExample::exampleMapsHoldTheKnownFractions_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<int>("map");

    QTest::newRow("fraction of A") << QStringLiteral("fracA") << int(FractionA);
    QTest::newRow("fraction of B") << QStringLiteral("fracB") << int(FractionB);
    QTest::newRow("amount of A") << QStringLiteral("amountA") << int(AmountA);
    QTest::newRow("Cu K edge jump") << QStringLiteral("jump") << int(EdgeJump);
}

// The script runs to its end (the appended "quit"), and no connection or queued call failed.
void TestE2EExample::exampleRunsCleanly()
{
    runOnce();
    // SorbentineD reports the words it lacks (Use_I0, the suggestion words) as failures.
    QCOMPARE(exitCode, SORBENTINE_PROGRAM_BUILD == 2 ? 1 : 0);
    QVERIFY2(!err.contains("QObject::connect"), err.constData());
    QVERIFY2(!err.contains("Cannot queue arguments"), err.constData());
}

void TestE2EExample::exampleMapsHoldTheKnownFractions()
{
    QFETCH(QString, stem);
    QFETCH(int, map);

#if SORBENTINE_PROGRAM_BUILD == 2
    QSKIP("SorbentineD knows neither Use_I0 nor the suggestion commands: without the suggested edge its "
          "post-edge line starts inside the white line, and the example's fractions do not hold");
#endif
    runOnce();
    // SorbentineD reports the words it lacks (Use_I0, the suggestion words) as failures.
    QCOMPARE(exitCode, SORBENTINE_PROGRAM_BUILD == 2 ? 1 : 0);

    const QString file = savedFile(dir.path(), stem);
    QVERIFY2(!file.isEmpty(), qPrintable(stem));
    const QVector<MapPoint> points = readMap(file);
    // One line per block, the blocks row by row, each at its centre.
    QCOMPARE(points.size(), Example::blockColumns * Example::blockRows);
    int i = 0;
    for (int by = 0; by < Example::blockRows; ++by) {
        for (int bx = 0; bx < Example::blockColumns; ++bx, ++i) {
            const MapPoint &p = points.at(i);
            QCOMPARE(p.x, Example::block * bx + 1);
            QCOMPARE(p.y, Example::block * by + 1);
            const double want = expected(Map(map), p.x, p.y);
            const double got = p.value / programScale(Map(map));
            QVERIFY2(std::abs(got - want) < tolerance,
                     qPrintable(QStringLiteral("block (%1, %2): %3 against %4").arg(p.x).arg(p.y).arg(got).arg(want)));
        }
    }
}

QTEST_GUILESS_MAIN(TestE2EExample)
#include "tst_e2e_example.moc"
