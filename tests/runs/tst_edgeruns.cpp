// EdgeRuns on its own, with the real run engine and in-memory stacks handed in through its
// hooks: a shifted copy of one spectrum per bin, each shift known, found again in every edge
// map; the same bits at 1, 3 and 8 threads; masked and left-out bins; the refusals; the table
// and the results file's entry.

#include "analysis/AnalyzeCond.h"
#include "analysis/MapData.h"
#include "analysis/ResultsH5.h"
#include "image/TiffData.h"
#include "runs/EdgeRuns.h"
#include "runs/RunEngine.h"
#include "support/CoreTestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// 7040 … 7100 by 4 (without 7100), 7100 … 7130 by 0.75 (without 7130), 7130 … 7200 by 4.
QVector<double> energies()
{
    QVector<double> E;
    // Stops at 7096, so the dense part below begins with 7100 and no energy comes twice.
    for (double e = 7040; e < 7100; e += 4)
        E << e;
    // Multiples of 0.75 are exact in binary, so i = 12 gives exactly 7109.0. maskedAndLeftOut
    // looks that value up with indexOf and would get -1 from a grid without it.
    for (int i = 0; 7100 + 0.75 * i < 7130; ++i)
        E << 7100 + 0.75 * i;
    // Steps of 4 from 7130 never land on 7200: the last energy is 7198.
    for (double e = 7130; e <= 7200; e += 4)
        E << e;
    return E;
}

// The shift of bin (x, y), eV.
double shiftOf(int x, int y)
{
    // Over the 12 × 9 bins this runs from -4 at (0, 8) to 2.75 at (11, 0), which puts the edge
    // centres between 7106 and 7112.75, all within the 0.75 eV part of the grid.
    return 0.25 * x - 0.5 * y;
}

// A raw absorption: a sloping pre-edge, an arctangent edge of jump 0.8 at 7110 + shift and a
// Gaussian white line at 7118 + shift.
double absorption(double E, double shift)
{
    // The shift moves the edge and the white line together while the sloping background stays
    // where it is. The result is positive at all the grid's energies, so maskedAndLeftOut can take
    // its logarithm.
    return 0.3 + 2e-4 * (E - 7040)
        + 0.8
        * (0.5 + std::atan((E - 7110 - shift) / 2.0) / M_PI
           + 0.6 * std::exp(-(E - 7118 - shift) * (E - 7118 - shift) / 18.0));
}

// A stack of one-pixel bins: I1 = exp(−μ) as float, no I0, no dark.
struct Stack
{
    int W = 0, H = 0;
    // Owns the images. source.i1 holds bare pointers to them, so the stack must outlive any run
    // that reads it.
    std::vector<std::unique_ptr<TiffData>> images;
    BinSpectrumSource source;
    bool hasImages = true;

    Stack(int w, int h, const std::function<double(int x, int y, double E)> &mu)
        : W(w)
        , H(h)
    {
        const QVector<double> E = energies();
        for (int e = 0; e < E.size(); ++e) {
            auto d = std::make_unique<TiffData>();
            QVERIFY(d->preparePixels(TiffData::Float32, w, h));
            d->energy = E[e];
            auto *px = static_cast<float *>(d->pixelStart());
            // Rows lie one after another, w floats each; setPixel uses the same layout.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    px[y * w + x] = float(std::exp(-mu(x, y, E[e])));
            d->finishPixels();
            // The pointer stays good after the move below, because moving a unique_ptr leaves the
            // image where it is.
            source.i1.append(d.get());
            images.push_back(std::move(d));
        }
        source.imgW = w;
        source.imgH = h;
    }
    // Changes an image the source already points to. Call it before the run starts, with e an
    // index into energies(); nothing here checks the range.
    void setPixel(int e, int x, int y, float v)
    {
        static_cast<float *>(images[size_t(e)]->pixelStart())[y * W + x] = v;
    }

    // The hooks keep this stack, the engine and both pointers by address, so all of them have to
    // be declared before the EdgeRuns that takes the hooks.
    EdgeRuns::Hooks hooks(RunEngine &engine, int *ended = nullptr, bool *ok = nullptr)
    {
        EdgeRuns::Hooks h;
        h.region = [this](AnalyzeCond &ac) {
            // A false answer here is how the refusals test plays a stack without images.
            if (!hasImages)
                return false;
            ac.init(W, H, 0, 0, QRectF(0, 0, W, H), -1, -1);
            return true;
        };
        // Copies the source when the hook is called, so a flag such as fluo may still be set after
        // the hooks are made. The copy points to the same images.
        h.source = [this] { return source; };
        h.recipe = [] { return BinRecipe(); };
        h.startPass = [&engine](RunEngine::Pass<EdgeRuns::Record> pass) { engine.start(std::move(pass)); };
        // Called for a refused start as well as for a finished run; the count and the flag
        // together tell the two apart.
        h.ended = [ended, ok](bool complete) {
            if (ended)
                ++*ended;
            if (ok)
                *ok = complete;
        };
        return h;
    }
};

std::unique_ptr<Stack> shiftedStack()
{
    return std::make_unique<Stack>(12, 9, [](int x, int y, double E) { return absorption(E, shiftOf(x, y)); });
}

EdgeFeatureSettings settings(WhiteLineMethod m)
{
    // One pair of windows serves all bins, so the edge window has to hold the shifted edges as
    // well as the unshifted one at 7110.
    EdgeFeatureSettings s = EdgeFeatureSettings::around(7112);
    s.method = m;
    return s;
}

// Runs to the end in the event loop; false when it did not start or end.
bool runToEnd(EdgeRuns &runs, int &ended)
{
    // Read before start(), so an end reported inside start() still counts, and the same counter
    // can serve several runs.
    const int before = ended;
    if (!runs.start())
        return false;
    return QTest::qWaitFor([&] { return ended > before; }, 20000);
}

bool sameBits(double a, double b)
{
    // Unlike ==, this takes two NaNs of the same bits as equal and tells 0 from -0. The maps may
    // hold NaN, which == would report as a difference.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// QTest's data columns and QFETCH carry values through Qt's meta-type system, which has to know
// the enum.
Q_DECLARE_METATYPE(WhiteLineMethod)

class TestEdgeRuns : public QObject
{
    Q_OBJECT

private slots:
    void shiftsFoundAgain_data()
    {
        QTest::addColumn<WhiteLineMethod>("method");
        QTest::newRow("quadratic") << WhiteLineMethod::Quadratic;
        QTest::newRow("cubic") << WhiteLineMethod::Cubic;
        QTest::newRow("direct") << WhiteLineMethod::Direct;
    }
    void shiftsFoundAgain()
    {
        // Each bin's edge maps move with its shift: against bin (0, 0), to the grid's accuracy.
        QFETCH(WhiteLineMethod, method);
        auto stack = shiftedStack();
        RunEngine engine;
        int ended = 0;
        bool ok = false;
        EdgeRuns runs(stack->hooks(engine, &ended, &ok));
        runs.setSettings(settings(method));
        QVERIFY(runToEnd(runs, ended));
        QVERIFY(ok);
        QCOMPARE(int(runs.result().bins.size()), 12 * 9);
        QCOMPARE(runs.result().masked, 0);
        QCOMPARE(runs.result().leftOut, 0);
        for (int m : {EdgeRuns::EdgeHalfJump, EdgeRuns::EdgeDerivative}) {
            const MapData &map = runs.map(m);
            // Bin (0, 0) has shift 0, so subtracting it removes the constant offset between the
            // edge a map finds and the arctangent's centre. Bin (5, 4), for example, must then
            // read 1.25 - 2 = -0.75. The limit of 0.1 is below half the 0.25 eV step between
            // neighbours in x, and a NaN fails the comparison too.
            const double base = map.valueAt(0, 0);
            QVERIFY(std::isfinite(base));
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 12; ++x)
                    QVERIFY2(std::fabs(map.valueAt(x, y) - base - shiftOf(x, y)) < 0.1,
                             qPrintable(QString("%1 at %2, %3: %4")
                                            .arg(EdgeRuns::mapName(m))
                                            .arg(x)
                                            .arg(y)
                                            .arg(map.valueAt(x, y) - base)));
        }
        // The edge at half the jump lies near the arctangent's centre.
        QVERIFY(std::fabs(runs.map(EdgeRuns::EdgeHalfJump).valueAt(0, 0) - 7110) < 1.5);
        // The tolerance is wide because the arctangent nears its limits slowly: from 7040 to 7198
        // it rises by about 0.787, not the full 0.8.
        QVERIFY(std::fabs(runs.map(EdgeRuns::Jump).valueAt(0, 0) - 0.8) < 0.2);
        EdgeFeatures f;
        QVERIFY(runs.featuresAt(5, 4, f));
        QVERIFY(sameBits(f.edgeHalfJump, runs.map(EdgeRuns::EdgeHalfJump).valueAt(5, 4)));
        // Columns run from 0 to 11, so x = 12 is the first one outside.
        QVERIFY(!runs.featuresAt(12, 4, f));
    }

    // Floating-point sums depend on the order of their terms, so a result that changed with the
    // way bins are shared among threads would show up here as differing bits.
    void sameBitsAtAnyThreadCount()
    {
        auto stack = shiftedStack();
        std::vector<std::vector<double>> maps;
        for (int threads : {1, 3, 8}) {
            RunEngine engine;
            engine.setThreadCount(threads);
            int ended = 0;
            EdgeRuns runs(stack->hooks(engine, &ended));
            runs.setSettings(settings(WhiteLineMethod::Cubic));
            QVERIFY(runToEnd(runs, ended));
            std::vector<double> all;
            for (int m = 0; m < EdgeRuns::MapCount; ++m)
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < 12; ++x)
                        all.push_back(runs.map(m).valueAt(x, y));
            maps.push_back(all);
        }
        // The run on one thread is the reference for the other two.
        for (size_t k = 1; k < maps.size(); ++k)
            for (size_t i = 0; i < maps[0].size(); ++i)
                QVERIFY(sameBits(maps[0][i], maps[k][i]));
    }

    void maskedAndLeftOut()
    {
        // In fluorescence (the bin's value is its I1 image, which holds the absorption here):
        // bin (1, 1) flat (no jump), masked; bin (2, 1) with a value in the edge window that
        // is not a number, left out.
        auto stack = std::make_unique<Stack>(
            4, 3, [](int x, int y, double E) { return -std::log(x == 1 && y == 1 ? 0.5 : absorption(E, 0)); });
        // The stack stores exp(-mu), so passing mu = -ln(v) puts v itself into the image.
        stack->source.fluo = true;
        const QVector<double> E = energies();
        // 15 energies lie below 7100, so 7109.0 is at index 15 + 12 = 27.
        stack->setPixel(E.indexOf(7109.0), 2, 1, std::numeric_limits<float>::quiet_NaN());
        RunEngine engine;
        int ended = 0;
        EdgeRuns runs(stack->hooks(engine, &ended));
        runs.setSettings(settings(WhiteLineMethod::Quadratic));
        QVERIFY(runToEnd(runs, ended));
        const EdgeRuns::Result &r = runs.result();
        QCOMPARE(r.masked, 1);
        QCOMPARE(r.leftOut, 1);
        EdgeFeatures f;
        // Bins without a usable edge still have a record; its status says why.
        QVERIFY(runs.featuresAt(1, 1, f));
        QVERIFY(f.status & EdgeStatus::Masked);
        QVERIFY(runs.featuresAt(2, 1, f));
        QVERIFY(f.status & EdgeStatus::NotFinite);
        // Relies on the enum placing Jump after the maps that must be empty for such bins. Jump
        // and Status are not asked to be NaN.
        for (int m = 0; m < EdgeRuns::Jump; ++m) {
            QVERIFY(std::isnan(runs.map(m).valueAt(1, 1)));
            QVERIFY(std::isnan(runs.map(m).valueAt(2, 1)));
            QVERIFY(std::isfinite(runs.map(m).valueAt(0, 0)));
        }
        // Compares the whole value, so no other flag may be set beside Masked.
        QCOMPARE(runs.map(EdgeRuns::Status).valueAt(1, 1), double(EdgeStatus::Masked));
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("images");
        QTest::addColumn<double>("lineTo");
        // The window is an ordinary one here, so the missing images alone cause the refusal.
        QTest::newRow("no images") << false << 7142.0;
        // The grid has 7112 and 7112.75 below this limit and 7113.5 above it; a limit of 7113.5 or
        // more would let a third energy in.
        QTest::newRow("white-line window of two energies") << true << 7112.8;
    }
    void refusals()
    {
        QFETCH(bool, images);
        QFETCH(double, lineTo);
        auto stack = shiftedStack();
        stack->hasImages = images;
        RunEngine engine;
        int ended = 0;
        // Starts true, so the check below passes only if the hook has reported false.
        bool ok = true;
        EdgeRuns runs(stack->hooks(engine, &ended, &ok));
        EdgeFeatureSettings s = settings(WhiteLineMethod::Quadratic);
        s.lineTo = lineTo;
        runs.setSettings(s);
        QVERIFY(!runs.start());
        // No event loop has run yet, so the end must have been reported from within start().
        QCOMPARE(ended, 1);
        QVERIFY(!ok);
        QVERIFY(!runs.hasResult());
        QVERIFY(!runs.running());
    }

    void unsetWindowsFromSuggestedEdge()
    {
        auto stack = shiftedStack();
        RunEngine engine;
        int ended = 0;
        EdgeRuns::Hooks h = stack->hooks(engine, &ended);
        // Stands in for the edge energy that unset windows are placed around.
        h.suggestedEdge = [] { return 7110.0; };
        EdgeRuns runs(std::move(h));
        QVERIFY(std::isnan(runs.settings().edgeFrom));
        EdgeFeatureSettings s = runs.settings();
        // Sets one limit and leaves the other three NaN, to show that each is filled on its own.
        s.lineTo = 7145;
        s.method = WhiteLineMethod::Direct;
        runs.setSettings(s);
        QVERIFY(runToEnd(runs, ended));
        // The result keeps the limits the run used: 7110 - 20, 7110 + 20 and 7110 for the unset
        // ones, and the 7145 given above.
        const EdgeFeatureSettings &taken = runs.result().settings;
        QCOMPARE(taken.edgeFrom, 7090.0);
        QCOMPARE(taken.edgeTo, 7130.0);
        QCOMPARE(taken.lineFrom, 7110.0);
        QCOMPARE(taken.lineTo, 7145.0);
        QVERIFY(taken.method == WhiteLineMethod::Direct);
        QVERIFY(std::isnan(runs.settings().edgeFrom)); // still taken from the edge next time
    }

    void tableAndEntry()
    {
        auto stack = std::make_unique<Stack>(3, 2, [](int x, int, double E) { return absorption(E, x); });
        RunEngine engine;
        int ended = 0;
        EdgeRuns runs(stack->hooks(engine, &ended));
        QTemporaryDir dir;
        const QString file = dir.filePath("features.csv");
        // Before any run there is nothing to write, and the refusal must not leave an empty file
        // behind.
        QVERIFY(!runs.saveTable(file));
        QVERIFY(!QFile::exists(file));
        runs.setSettings(settings(WhiteLineMethod::Direct));
        QVERIFY(runToEnd(runs, ended));
        QVERIFY(runs.saveTable(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
        // A header and 3 × 2 bins.
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0],
                 QString("x,y,white_line_energy,white_line_height,edge_half_jump,edge_half_white_line,"
                         "edge_derivative,edge_area,jump,status"));
        // Bins follow in row order after the header, so lines[2] is bin (1, 0), the same one as
        // values[1] in the entry's maps below.
        const QStringList row = lines[2].split(',');
        QCOMPARE(row.size(), 10);
        QCOMPARE(row[0], QString("1"));
        QCOMPARE(row[1], QString("0"));
        EdgeFeatures b;
        QVERIFY(runs.featuresAt(1, 0, b));
        QCOMPARE(row[4].toDouble(), b.edgeHalfJump); // written to 17 digits, read back whole
        QCOMPARE(row[9], QString::number(b.status));

        ResultsEntry e;
        QVERIFY(runs.addEntry(e));
        QStringList names;
        for (const ResultsMap &m : e.maps)
            names << m.name;
        QCOMPARE(names,
                 QStringList({"white_line_energy", "white_line_height", "edge_half_jump", "edge_half_white_line",
                              "edge_derivative", "edge_area", "jump", "status"}));
        QCOMPARE(e.maps[2].values.size(), 6);
        QCOMPARE(e.maps[2].values[1], b.edgeHalfJump);
        QStringList attributes;
        for (const auto &a : e.attributes)
            attributes << a.first;
        // Checks that these are present; further attributes may be added without breaking the
        // test.
        for (const char *a : {"edge_window_start_eV", "edge_window_end_eV", "white_line_window_start_eV",
                              "white_line_window_end_eV", "white_line_method", "mask_threshold"})
            QVERIFY2(attributes.contains(a), a);
    }
};

// Needs no display: a core application gives the event loop that runToEnd waits in.
QTEST_GUILESS_MAIN(TestEdgeRuns)
#include "tst_edgeruns.moc"
