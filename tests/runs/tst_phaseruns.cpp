// PhaseRuns on its own, with the real run engine and in-memory stacks handed in through its
// hooks: the component analysis against numpy, the clusters of a stack of pure regions, the same
// bits at any thread count, the bins left out, the refusals, the text files and the results
// file's groups.

#include "analysis/AnalyzeCond.h"
#include "analysis/MapData.h"
#include "analysis/Nnma.h"
#include "analysis/ResultsH5.h"
#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "image/Hdf5.h"
#include "image/TiffData.h"
#include "runs/PhaseRuns.h"
#include "runs/RunEngine.h"
#include "spectrum/XafsSpectrum.h"
#include "support/CoreTestSupport.h"
#include "support/Hdf5Reader.h"

#include <QLocale>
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

const double inf = std::numeric_limits<double>::infinity();

// A stack of one-pixel bins in memory: I1 = exp(−μ) stored as float, no I0, no dark, so each
// bin's value is ln(1 / I1) of its pixel.
struct Stack
{
    int W = 0, H = 0;
    std::vector<std::unique_ptr<TiffData>> images;
    BinSpectrumSource source;
    QRectF area;
    bool hasImages = true;
    int regionW = 0, regionH = 0; // the image size the region is made for, when not 0

    Stack(int w, int h, const QVector<double> &energies, const std::function<double(int x, int y, int e)> &mu)
        : W(w)
        , H(h)
        , area(0, 0, w, h)
    {
        std::vector<float> pixels(size_t(w) * h * energies.size());
        // Pixel by pixel, energy by energy: the order the fixtures' noise is drawn in.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int e = 0; e < energies.size(); ++e)
                    pixels[(size_t(e) * h + y) * w + x] = float(std::exp(-mu(x, y, e)));
        for (int e = 0; e < energies.size(); ++e) {
            auto d = std::make_unique<TiffData>();
            QVERIFY(d->preparePixels(TiffData::Float32, w, h));
            d->energy = energies[e];
            std::memcpy(d->pixelStart(), pixels.data() + size_t(e) * w * h, sizeof(float) * w * h);
            d->finishPixels();
            source.i1.append(d.get());
            images.push_back(std::move(d));
        }
        source.imgW = w;
        source.imgH = h;
    }
    void setPixel(int e, int x, int y, float v)
    {
        static_cast<float *>(images[size_t(e)]->pixelStart())[y * W + x] = v;
    }

    // The value a bin reads.
    static double value(double mu) { return std::log(1.0 / double(float(std::exp(-mu)))); }

    PhaseRuns::Hooks hooks(int *ended = nullptr)
    {
        PhaseRuns::Hooks h;
        h.region = [this](AnalyzeCond &ac) {
            if (!hasImages)
                return false;
            ac.init(regionW ? regionW : W, regionH ? regionH : H, 0, 0, area, -1, -1);
            return true;
        };
        h.source = [this] { return source; };
        h.recipe = [] { return BinRecipe(); };
        h.stepEnded = [ended] {
            if (ended)
                ++*ended;
        };
        return h;
    }
};

// 100 × 90 bins over 16 energies: three spectra with fraction maps x/99, y/89 and
// ((7x + 3y) mod 10)/9, plus noise of ±5·10⁻⁴ from the generator s ← (1103515245 s + 12345)
// mod 2³¹ (from 12345, bin by bin in row order, energy by energy).
QVector<double> mixedEnergies()
{
    QVector<double> E;
    for (int j = 0; j < 16; ++j)
        E << 7100 + 2 * j;
    return E;
}

std::unique_ptr<Stack> mixedStack()
{
    auto noise = std::make_shared<std::vector<double>>();
    quint64 state = 12345;
    for (int i = 0; i < 100 * 90 * 16; ++i) {
        state = (1103515245ull * state + 12345) % (1ull << 31);
        noise->push_back(1e-3 * (double(state) / double(1ull << 31) - 0.5));
    }
    return std::make_unique<Stack>(100, 90, mixedEnergies(), [noise](int x, int y, int j) {
        const double s1 = 0.5 + 0.02 * j;
        const double s2 = 0.3 + 0.6 * std::exp(-(j - 6.0) * (j - 6.0) / 4);
        const double s3 = 0.2 + 0.4 / (1 + std::exp(-(j - 9.0)));
        const double f1 = x / 99.0, f2 = y / 89.0, f3 = ((x * 7 + y * 3) % 10) / 9.0;
        return f1 * s1 + f2 * s2 + f3 * s3 + (*noise)[size_t((y * 100 + x) * 16 + j)];
    });
}

// 12 × 8 bins of three pure spectra over 10 energies: columns 0–5, 6–9 and 10–11.
double pureMu(int region, int e)
{
    switch (region) {
    case 0:
        return 0.4 + 0.03 * e;
    case 1:
        return 0.2 + 0.5 * std::exp(-(e - 4.0) * (e - 4.0) / 3);
    default:
        return 0.9 - 0.05 * e;
    }
}
int regionOf(int x)
{
    return x < 6 ? 0 : x < 10 ? 1 : 2;
}
QVector<double> pureEnergies()
{
    return {700, 701, 702, 703, 704, 705, 706, 707, 708, 709};
}
std::unique_ptr<Stack> pureStack()
{
    return std::make_unique<Stack>(12, 8, pureEnergies(), [](int x, int, int e) { return pureMu(regionOf(x), e); });
}

// 6 × 3 bins over 100 energies from 7000 eV in steps of 21 eV: columns 0 and 1 without an edge,
// the others with an edge above 8010 eV of 0.2 or 0.4 (by column) × (1 + 0.5 y); every bin with
// a pre-edge of 0.05 (1 + y) and noise of at most 4 · 10⁻³ (a sum of sines).
QVector<double> edgeEnergies()
{
    QVector<double> E;
    for (int k = 0; k < 100; ++k)
        E << 7000 + 21 * k;
    return E;
}
double edgeMu(int x, int y, int e)
{
    const double E = edgeEnergies()[e];
    const double jump = x < 2 ? 0.0 : (x < 4 ? 0.2 : 0.4) * (1 + 0.5 * y);
    return 0.05 * (1 + y) + (E > 8010 ? jump : 0.0) + 2e-3 * std::sin(1.7 * e + 3 * x + 5 * y)
        + 2e-3 * std::sin(0.31 * e * e + x);
}

// Runs a step to its end in the event loop.
bool finish(QSignalSpy &spy)
{
    if (spy.isEmpty() && !spy.wait(20000))
        return false;
    return spy.last().at(0).toBool();
}

bool components(PhaseRuns &runs, const PhaseSettings &s)
{
    QSignalSpy done(&runs, &PhaseRuns::componentsFinished);
    if (!runs.startComponents(s))
        return false;
    return finish(done);
}

bool clusters(PhaseRuns &runs, const ClusterSettings &s)
{
    QSignalSpy done(&runs, &PhaseRuns::clustersFinished);
    if (!runs.startClusters(s))
        return false;
    return finish(done);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template<class Values> bool sameBits(const Values &a, const Values &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < size_t(a.size()); ++i)
        if (!sameBits(a[i], b[i]))
            return false;
    return true;
}

// --- reading an HDF5 file back ---
using hdf5read::readValues;
using hdf5read::Values;

double numberAttribute(hid_t parent, const char *path, const char *name)
{
    Hdf5Lock lock;
    Hid g(H5Oopen(parent, path, H5P_DEFAULT));
    Hid a(H5Aopen(g, name, H5P_DEFAULT));
    double v = std::nan("");
    if (!a || H5Aread(a, H5T_NATIVE_DOUBLE, &v) < 0)
        return std::nan("");
    return v;
}

hid_t datasetType(hid_t parent, const char *path)
{
    Hdf5Lock lock;
    Hid d(H5Dopen2(parent, path, H5P_DEFAULT));
    Hid t(H5Dget_type(d));
    return H5Tget_class(t);
}

QStringList csvLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A CSV cell read in the C locale; NaN for an empty cell.
double cell(const QString &line, int column)
{
    const QString c = line.split(QLatin1Char(',')).value(column);
    if (c.isEmpty())
        return std::nan("");
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    return ok ? v : std::nan("");
}

// Each one-pixel bin's values ln(1 / I1) read from the images, bins × energies in row order.
Nnma::RowMatrix stackValues(const Stack &s)
{
    Nnma::RowMatrix D(qint64(s.W) * s.H, qint64(s.images.size()));
    for (size_t e = 0; e < s.images.size(); ++e) {
        const float *px = static_cast<const float *>(s.images[e]->pixelStart());
        for (qint64 b = 0; b < D.rows(); ++b)
            D(b, qint64(e)) = std::log(1.0 / double(px[b]));
    }
    return D;
}

bool nnma(PhaseRuns &runs, const NnmaSettings &s, const QVector<QVector<double>> &references = {})
{
    QSignalSpy done(&runs, &PhaseRuns::nnmaFinished);
    if (!runs.startNnma(s, references))
        return false;
    return finish(done);
}

} // namespace

class TestPhaseRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initCoreTestGlobals();
        qRegisterMetaType<PhaseRuns::Step>("PhaseRuns::Step");
    }

    // The mixed stack as it is and centred: the eigenvalues, the first eigenvector and the
    // scores of bin 1234 (x 34, y 12) equal numpy's (eigh of DᵀD on the same float-stored
    // values); the indicator suggests 3 and the elbow lies one further.
    void componentsAgainstNumpy_data()
    {
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QVector<double>>("eigenvalues");
        QTest::addColumn<QVector<double>>("v0");
        QTest::addColumn<QVector<double>>("scores");
        QTest::newRow("as it is")
            << false
            << QVector<double>{87158.85762254531,      707.6146229833655,      38.215603254910825,
                               0.0007935380120313812,  0.0007821028358815794,  0.0007808266601016118,
                               0.0007694247257297686,  0.0007630794363580318,  0.0007575826775800242,
                               0.0007527188691415718,  0.0007380924879802904,  0.0007343652365969011,
                               0.0007231369046954007,  0.0007195742492374249,  0.0007057554443448761,
                               0.0006969451891468817}
            << QVector<double>{0.17079358812296846, 0.17447775387981013, 0.17964728806672775, 0.1919647792805426,
                               0.22202717520612802, 0.26743042976786685, 0.2950469038033356,  0.2811840194232359,
                               0.25353345374896114, 0.2461914587802215,  0.2564245096034265,  0.2682901173832459,
                               0.2764026755528937,  0.28184848229099,    0.28609461094730043, 0.28986464833038383}
            << QVector<double>{1.8010179730080282, -0.20447312214150126, -0.0023403515845865017};
        QTest::newRow("centred")
            << true
            << QVector<double>{9655.91824948377,       705.6747587022744,      37.07800911207969,
                               0.0007935279236058432,  0.0007820942391925911,  0.0007808028441558275,
                               0.0007692450671633873,  0.000763028766617386,   0.0007575675850850465,
                               0.000752552879310846,   0.0007380920706685595,  0.000734184640911038,
                               0.0007231319416470728,  0.0007195628044696334,  0.0007057470382211893,
                               0.0006966708210159034}
            << QVector<double>{0.17387704919725017, 0.1781924986122182,  0.1837346920261324,  0.19520909093268157,
                               0.2213959118291723,  0.26030845560454935, 0.2845152178596401,  0.2744025577598017,
                               0.2530015654234548,  0.24857978286378177, 0.25872414990542586, 0.2700900474146126,
                               0.2781969571921419,  0.2840156932127476,  0.288813537873151,   0.2932006541234623}
            << QVector<double>{-1.1304568218078233, -0.2249641496008457, 0.013483607500104272};
    }
    void componentsAgainstNumpy()
    {
        QFETCH(bool, centred);
        QFETCH(QVector<double>, eigenvalues);
        QFETCH(QVector<double>, v0);
        QFETCH(QVector<double>, scores);
        auto stack = mixedStack();
        RunEngine engine;
        PhaseRuns runs(engine, stack->hooks());
        PhaseSettings s;
        s.centred = centred;
        QVERIFY(components(runs, s));
        const ComponentResult &r = runs.components();
        QCOMPARE(r.bins, qint64(9000));
        QCOMPARE(r.leftOutBins, qint64(0));
        QCOMPARE(r.energies, mixedEnergies());
        QCOMPARE(r.eigenvalues.size(), 16);
        // Rounding in DᵀD is about 10⁻¹⁵ of λ₁ per bin: the noise eigenvalues to 10⁻¹⁰ of λ₁.
        for (int i = 0; i < 16; ++i)
            QVERIFY2(std::abs(r.eigenvalues[i] - eigenvalues[i]) <= 1e-10 * eigenvalues[0],
                     qPrintable(QString::number(i)));
        for (int e = 0; e < 16; ++e)
            QVERIFY(std::abs(r.eigenvectors[0][e] - v0[e]) < 1e-9);
        QCOMPARE(r.suggested, 3);
        QCOMPARE(r.elbow, 4);
        QCOMPARE(runs.componentCount(), 3);
        QCOMPARE(r.scoreCount, 10);
        QCOMPARE(r.mean.isEmpty(), !centred);
        for (int k = 0; k < 3; ++k)
            QVERIFY(std::abs(r.score(1234, k) - scores[k]) < 1e-9);

        // The score map holds the same values at the bins' pixels.
        MapData map(QStringLiteral("Score 1"));
        QVERIFY(runs.fillScoreMap(0, map));
        QCOMPARE(map.valueAt(34, 12), r.score(1234, 0));
        QVERIFY(!runs.fillScoreMap(10, map));
    }

    // The mixed stack (three chunks of bins) gives the same bits at 1, 3 and 8 threads, for
    // the components, the scores, the labels, the cluster spectra and the error map.
    void sameBitsAtAnyThreadCount()
    {
        auto stack = mixedStack();
        ComponentResult first;
        ClusterResult firstClusters;
        for (int threads : {1, 3, 8}) {
            RunEngine engine;
            engine.setThreadCount(threads);
            PhaseRuns runs(engine, stack->hooks());
            PhaseSettings s;
            s.centred = true;
            QVERIFY(components(runs, s));
            ClusterSettings c;
            c.count = 4;
            c.weightExponent = 0.5;
            QVERIFY(clusters(runs, c));
            const ComponentResult &r = runs.components();
            const ClusterResult &k = runs.clusters();
            if (threads == 1) {
                first = r;
                firstClusters = k;
                continue;
            }
            QVERIFY(sameBits(r.eigenvalues, first.eigenvalues));
            for (int i = 0; i < r.eigenvectors.size(); ++i)
                QVERIFY(sameBits(r.eigenvectors[i], first.eigenvectors[i]));
            QVERIFY(sameBits(r.scores, first.scores));
            QVERIFY(sameBits(r.ind, first.ind));
            QCOMPARE(k.labels, firstClusters.labels);
            QCOMPARE(k.counts, firstClusters.counts);
            for (int j = 0; j < k.spectra.size(); ++j)
                QVERIFY(sameBits(k.spectra[j], firstClusters.spectra[j]));
            QVERIFY(sameBits(k.error, firstClusters.error));
            QVERIFY(sameBits(k.withinSS, firstClusters.withinSS));
        }
        QCOMPARE(firstClusters.counts.size(), 4);
    }

    // NaN and infinite values in the I1 or the dark images (a dead pixel, half images, an
    // aligned stack's NaN border): each bin that reads one at an energy of the window is left
    // out and counted in the log, its scores NaN; the others keep their values. A stack of NaN
    // alone leaves every bin out.
    void nonFiniteInputsLeftOut_data()
    {
        QTest::addColumn<QString>("stack"); // "I1" or "dark"
        QTest::addColumn<float>("value");
        // "pixel" (7, 5) (of the image at 703 eV for I1), "half" the columns 0 to 5 of the
        // images from 702 to 705 eV, "border" the outermost pixels of every image, "all" every
        // pixel, "outside" the whole image at 709 eV, past the window.
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("leftOut"); // -1: every bin, and the analysis refused
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("NaN I1 pixel") << "I1" << nan << "pixel" << 1;
        QTest::newRow("−∞ I1 pixel") << "I1" << -inf << "pixel" << 1;
        QTest::newRow("half NaN I1 images") << "I1" << nan << "half" << 48;
        QTest::newRow("NaN border") << "I1" << nan << "border" << 36;
        QTest::newRow("NaN image past the window") << "I1" << nan << "outside" << 0;
        QTest::newRow("NaN dark pixel") << "dark" << nan << "pixel" << 1;
        QTest::newRow("infinite dark pixel") << "dark" << inf << "pixel" << 1;
        QTest::newRow("NaN dark border") << "dark" << nan << "border" << 36;
        QTest::newRow("NaN I1 stack") << "I1" << nan << "all" << -1;
    }
    void nonFiniteInputsLeftOut()
    {
        QFETCH(QString, stack);
        QFETCH(float, value);
        QFETCH(QString, where);
        QFETCH(int, leftOut);
        auto st = pureStack();
        const auto placed = [&](int x, int y, int e) {
            if (where == QLatin1String("pixel"))
                return x == 7 && y == 5 && (stack == QLatin1String("dark") || e == 3);
            if (where == QLatin1String("half"))
                return x <= 5 && (stack == QLatin1String("dark") || (e >= 2 && e <= 5));
            if (where == QLatin1String("border"))
                return x == 0 || y == 0 || x == 11 || y == 7;
            if (where == QLatin1String("outside"))
                return e == 9;
            return true;
        };
        // A dark image of zeros changes no value but those placed in it.
        auto dark = std::make_unique<TiffData>();
        QVERIFY(dark->preparePixels(TiffData::Float32, 12, 8));
        float *d = static_cast<float *>(dark->pixelStart());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                d[y * 12 + x] = stack == QLatin1String("dark") && placed(x, y, 0) ? value : 0.0f;
                for (int e = 0; e < 10; ++e)
                    if (stack == QLatin1String("I1") && placed(x, y, e))
                        st->setPixel(e, x, y, value);
            }
        dark->finishPixels();
        st->source.dark = dark.get();

        RunEngine engine;
        PhaseRuns runs(engine, st->hooks());
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        PhaseSettings s;
        s.e1 = 701;
        s.e2 = 707.5;
        const CapturedMessages log;
        const bool done = components(runs, s);
        if (leftOut < 0) {
            QVERIFY(!done);
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.at(0).at(0).toString(),
                     QStringLiteral("Stack analysis: every bin of the region has a value that is not finite in the "
                                    "window"));
            QVERIFY(!runs.hasComponents());
            return;
        }
        QVERIFY(done);
        const ComponentResult &r = runs.components();
        QCOMPARE(r.bins, 96);
        QCOMPARE(r.leftOutBins, leftOut);
        QCOMPARE(
            log.startingWith(QStringLiteral("Stack analysis: ")).filter(QStringLiteral("left out")),
            QStringList {
                QStringLiteral("Stack analysis: %1 of 96 bins left out (a value that is not finite)").arg(leftOut)});
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                bool reads = false;
                for (int e = 1; e <= 7; ++e)
                    reads = reads || placed(x, y, e);
                QVERIFY2(std::isnan(r.score(y * 12 + x, 0)) == reads,
                         qPrintable(QStringLiteral("%1 %2").arg(x).arg(y)));
            }
    }

    // Three pure regions, one bin with an infinite value in the window: k = 3 gives each region
    // its own label (numbered by size), the left-out bin −1 and NaN scores; the cluster
    // spectra are the built spectra at every energy of the stack, also outside the window, and
    // the error of a pure bin is 0.
    void clustersRecoverPureRegions()
    {
        auto stack = pureStack();
        stack->setPixel(3, 7, 5, std::numeric_limits<float>::infinity()); // ln(1/∞) = −∞
        RunEngine engine;
        int ended = 0;
        PhaseRuns runs(engine, stack->hooks(&ended));
        PhaseSettings s;
        s.e1 = 701;
        s.e2 = 707.5;
        QVERIFY(components(runs, s));
        QCOMPARE(ended, 1);
        const ComponentResult &r = runs.components();
        QCOMPARE(r.energies, (QVector<double>{701, 702, 703, 704, 705, 706, 707}));
        QCOMPARE(r.leftOutBins, qint64(1));
        QCOMPARE(r.bins, qint64(96));
        QVERIFY(std::isnan(r.score(5 * 12 + 7, 0)));
        QVERIFY(runs.setComponentCount(3));
        QVERIFY(!runs.setComponentCount(8));
        QCOMPARE(runs.componentCount(), 3);

        ClusterSettings c;
        c.count = 3;
        QVERIFY(clusters(runs, c));
        QCOMPARE(ended, 2);
        const ClusterResult &k = runs.clusters();
        QCOMPARE(k.settings.components, 3);
        QCOMPARE(k.counts, (QVector<int>{48, 31, 16}));
        QCOMPARE(k.energies, pureEnergies());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const int label = k.labels[y * 12 + x];
                if (x == 7 && y == 5) {
                    QCOMPARE(label, -1);
                    QVERIFY(std::isnan(k.error[y * 12 + x]));
                } else {
                    QCOMPARE(label, regionOf(x));
                    QVERIFY(k.error[y * 12 + x] < 1e-24);
                }
            }
        for (int j = 0; j < 3; ++j)
            for (int e = 0; e < 10; ++e)
                QVERIFY2(std::abs(k.spectra[j][e] - Stack::value(pureMu(j, e))) < 1e-14,
                         qPrintable(QStringLiteral("%1 %2").arg(j).arg(e)));
        MapData labels(QStringLiteral("labels"));
        QVERIFY(runs.fillClusterMap(labels));
        QCOMPARE(labels.valueAt(7, 5), -1.0);
        QCOMPARE(labels.valueAt(11, 0), 2.0);

        // A new analysis drops the clusters made of the scores before.
        QVERIFY(components(runs, s));
        QVERIFY(!runs.hasClusters());
    }

    // The normalised values are the LCF run's curve of each bin (the pre-edge based
    // double-normalised one of the form's recipe), the others the bins' absorption: the
    // eigenvalues add up to the sum of the squares of those values, worked out here bin by bin.
    void normalisedValues()
    {
        QVector<double> E;
        for (int k = 0; k < 100; ++k)
            E << 7000 + 21 * k;
        const auto mu = [&E](int x, int y, int e) {
            return 0.05 * (1 + y) + (E[e] > 7113.26 ? (x < 3 ? 0.2 : 0.4) * (1 + 0.5 * y) : 0.0);
        };
        Stack stack(6, 3, E, mu);
        double squares[2] = {0, 0}; // as they are, normalised
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) {
                Spectrum p;
                for (int e = 0; e < 100; ++e) {
                    p.append(E[e], Stack::value(mu(x, y, e)));
                    squares[0] += Stack::value(mu(x, y, e)) * Stack::value(mu(x, y, e));
                }
                const XafsSpectrum n = BinRecipe().spectrum(p, 0.0);
                QCOMPARE(n.preBaseDoubleNormalized.points.size(), 100);
                for (const QPointF &q : n.preBaseDoubleNormalized.points)
                    squares[1] += q.y() * q.y();
            }
        QVERIFY(std::abs(squares[0] - squares[1]) > 1);
        RunEngine engine;
        PhaseRuns runs(engine, stack.hooks());
        for (bool normalised : {false, true}) {
            PhaseSettings s;
            s.normalised = normalised;
            QVERIFY(components(runs, s));
            double total = 0;
            for (double l : runs.components().eigenvalues)
                total += l;
            QVERIFY2(std::abs(total - squares[normalised]) < 1e-9 * squares[normalised],
                     qPrintable(QStringLiteral("%1 %2").arg(total).arg(squares[normalised])));
            QCOMPARE(runs.components().settings.normalised, normalised);
        }
    }

    // A window of one energy: one component, no indicator, the suggestion and the elbow 1;
    // the clustering on that one score still separates the regions whose values differ there.
    void windowOfOneEnergy()
    {
        auto stack = pureStack();
        RunEngine engine;
        PhaseRuns runs(engine, stack->hooks());
        PhaseSettings s;
        s.e1 = s.e2 = 706;
        QVERIFY(components(runs, s));
        const ComponentResult &r = runs.components();
        QCOMPARE(r.eigenvalues.size(), 1);
        QVERIFY(r.ind.isEmpty());
        QCOMPARE(r.suggested, 1);
        QCOMPARE(r.elbow, 1);
        QCOMPARE(r.scoreCount, 1);
        QCOMPARE(r.eigenvectors[0], QVector<double>{1.0});
        ClusterSettings c;
        c.count = 3;
        QVERIFY(clusters(runs, c));
        QCOMPARE(runs.clusters().counts, (QVector<int>{48, 32, 16}));
    }

    // What cannot be done writes one red line naming why, reports the step failed and leaves
    // the results as they were.
    void refusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("line");
        QTest::newRow("no images") << "no images" << "Stack analysis needs I1 images";
        QTest::newRow("empty region") << "empty region" << "Stack analysis: the region holds no bins";
        QTest::newRow("window without energies")
            << "window" << "Stack analysis: no energy of the stack lies in the window 750 to 760 eV";
        QTest::newRow("41 score maps") << "scores" << "Stack analysis: the number of score maps must be 1 to 40";
        QTest::newRow("k greater than the bins") << "k" << "Clusters: 96 clusters asked of 95 bins";
        QTest::newRow("no clusters") << "k0" << "Clusters: the number of clusters must be 1 to 65535";
        QTest::newRow("exponent above 1") << "gamma" << "Clusters: the weighting exponent must lie between 0 and 1";
        QTest::newRow("more components than scores")
            << "S"
            << "Clusters: 10 components asked (from component 2 on), the analysis kept the scores of 10: ask for "
               "fewer components or keep more score maps";
        QTest::newRow("another stack of the same energies")
            << "other stack"
            << "Clusters: the stack changed since the component analysis; analyse it again";
        QTest::newRow("every bin left out")
            << "all left out" << "Stack analysis: every bin of the region has a value that is not finite in the window";
    }
    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, line);
        auto stack = pureStack();
        stack->setPixel(0, 0, 0, std::numeric_limits<float>::infinity());
        for (int e = 0; e < int(stack->images.size()); ++e)
            stack->images[size_t(e)]->fileName = QStringLiteral("a_%1.tif").arg(e);
        auto other = pureStack(); // the same energies, size and pixels, from other files
        for (int e = 0; e < int(other->images.size()); ++e)
            other->images[size_t(e)]->fileName = QStringLiteral("b_%1.tif").arg(e);
        RunEngine engine;
        int ended = 0;
        PhaseRuns runs(engine, stack->hooks(&ended));
        QVERIFY(components(runs, PhaseSettings()));
        const ComponentResult before = runs.components();
        const int endedBefore = ended;

        QSignalSpy failed(failureLog(), &FailureLog::failed);
        QSignalSpy compDone(&runs, &PhaseRuns::componentsFinished);
        QSignalSpy clusDone(&runs, &PhaseRuns::clustersFinished);
        PhaseSettings s;
        ClusterSettings c;
        bool started = true;
        if (what == QLatin1String("no images")) {
            stack->hasImages = false;
            started = runs.startComponents(s);
        } else if (what == QLatin1String("empty region")) {
            stack->area = QRectF(3, 3, 0, 5);
            started = runs.startComponents(s);
        } else if (what == QLatin1String("window")) {
            s.e1 = 750;
            s.e2 = 760;
            started = runs.startComponents(s);
        } else if (what == QLatin1String("scores")) {
            s.scoreCount = 41;
            started = runs.startComponents(s);
        } else if (what == QLatin1String("k")) {
            c.count = 96;
            started = runs.startClusters(c);
        } else if (what == QLatin1String("k0")) {
            c.count = 0;
            started = runs.startClusters(c);
        } else if (what == QLatin1String("gamma")) {
            c.weightExponent = 1.5;
            started = runs.startClusters(c);
        } else if (what == QLatin1String("S")) {
            c.dropFirst = true;
            c.components = 10;
            started = runs.startClusters(c);
        } else if (what == QLatin1String("other stack")) {
            stack->source.i1 = other->source.i1;
            started = runs.startClusters(c);
        } else if (what == QLatin1String("all left out")) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 12; ++x)
                    stack->setPixel(2, x, y, std::numeric_limits<float>::infinity());
            started = runs.startComponents(s);
            QTRY_COMPARE(compDone.count(), 1);
        }
        if (what != QLatin1String("all left out"))
            QVERIFY(!started);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), line);
        QCOMPARE(compDone.count() + clusDone.count(), 1);
        const QList<QVariant> done = compDone.isEmpty() ? clusDone.at(0) : compDone.at(0);
        QCOMPARE(done.at(0).toBool(), false);
        QCOMPARE(done.at(1).toString(), line);
        QCOMPARE(ended, endedBefore + 1);
        QVERIFY(runs.hasComponents());
        QVERIFY(sameBits(runs.components().eigenvalues, before.eigenvalues));
        QVERIFY(!runs.running());

        // Clusters before any component analysis.
        PhaseRuns fresh(engine, stack->hooks());
        QVERIFY(!fresh.startClusters(ClusterSettings()));
        QVERIFY(!fresh.saveTable(QDir::temp().filePath(QStringLiteral("never.csv"))));
    }

    // A step stopped on its way keeps the results before it.
    void stopKeepsTheResultsBefore()
    {
        auto stack = mixedStack();
        RunEngine engine;
        engine.setThreadCount(2);
        PhaseRuns runs(engine, stack->hooks());
        QVERIFY(components(runs, PhaseSettings()));
        const QVector<double> before = runs.components().eigenvalues;
        QSignalSpy stopped(&runs, &PhaseRuns::stepStopped);
        QSignalSpy done(&runs, &PhaseRuns::componentsFinished);
        engine.setBlockGate(1);
        PhaseSettings s;
        s.centred = true;
        QVERIFY(runs.startComponents(s));
        QVERIFY(runs.running());
        runs.stop();
        engine.setBlockGate(-1);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(done.count(), 0);
        QVERIFY(!runs.running());
        QVERIFY(sameBits(runs.components().eigenvalues, before));
        QVERIFY(!runs.components().settings.centred);
    }

    // A clustering stopped on its way (its restarts give up at once) keeps the clusters before
    // it; its progress stays within the k-means pass's share and never goes back.
    void stopDuringClustering()
    {
        auto stack = mixedStack();
        RunEngine engine;
        engine.setThreadCount(2);
        PhaseRuns runs(engine, stack->hooks());
        QVERIFY(components(runs, PhaseSettings()));
        ClusterSettings c;
        c.count = 4;
        QVERIFY(clusters(runs, c));
        const std::vector<int> before = runs.clusters().labels;
        QSignalSpy stopped(&runs, &PhaseRuns::stepStopped);
        QSignalSpy done(&runs, &PhaseRuns::clustersFinished);
        QSignalSpy progress(&runs, &PhaseRuns::progressed);
        c.count = 60;
        c.restarts = 4;
        QVERIFY(runs.startClusters(c));
        QTest::qWait(50);
        runs.stop();
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.at(0).at(0).value<PhaseRuns::Step>(), PhaseRuns::Step::Clusters);
        QCOMPARE(done.count(), 0);
        QVERIFY(!runs.running());
        QCOMPARE(runs.clusters().settings.count, 4);
        QVERIFY(runs.clusters().labels == before);
        double last = 0;
        for (const QList<QVariant> &p : progress) {
            QVERIFY(p.at(0).toDouble() >= last);
            last = p.at(0).toDouble();
        }
        QVERIFY(last <= 40);
    }

    // The eigenvalue table and the cluster spectra as CSV with a decimal point, whatever the
    // locale; the numbers read back are the results' to the bit. The reference spectra read
    // back as spectrum files with the clusters' values.
    void textFiles()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto stack = pureStack();
        RunEngine engine;
        PhaseRuns runs(engine, stack->hooks());
        QVERIFY(components(runs, PhaseSettings()));
        QVERIFY(clusters(runs, ClusterSettings()));
        QTemporaryDir dir;
        const ComponentResult &r = runs.components();
        const ClusterResult &k = runs.clusters();

        const QString table = dir.filePath(QStringLiteral("table.csv"));
        QVERIFY(runs.saveTable(table));
        const QStringList t = csvLines(table);
        QCOMPARE(t.size(), 11);
        QCOMPARE(t[0], QStringLiteral("n,eigenvalue,variance,cumulative,IND"));
        double cumulative = 0;
        for (int i = 0; i < 10; ++i) {
            cumulative += r.variance[i];
            QCOMPARE(t[i + 1].split(QLatin1Char(',')).size(), 5);
            QCOMPARE(cell(t[i + 1], 0), double(i + 1));
            QVERIFY(sameBits(cell(t[i + 1], 1), r.eigenvalues[i]));
            QVERIFY(sameBits(cell(t[i + 1], 2), r.variance[i]));
            QVERIFY(sameBits(cell(t[i + 1], 3), cumulative));
            if (i < 9)
                QVERIFY(sameBits(cell(t[i + 1], 4), r.ind[i]));
            else
                QVERIFY(t[i + 1].endsWith(QLatin1Char(',')));
        }

        const QString spectra = dir.filePath(QStringLiteral("spectra.csv"));
        QVERIFY(runs.saveClusterSpectra(spectra));
        const QStringList c = csvLines(spectra);
        QCOMPARE(c.size(), 11);
        QCOMPARE(c[0], QStringLiteral("energy,cluster_1,cluster_2,cluster_3"));
        for (int e = 0; e < 10; ++e) {
            QCOMPARE(cell(c[e + 1], 0), pureEnergies()[e]);
            for (int j = 0; j < 3; ++j)
                QVERIFY(sameBits(cell(c[e + 1], j + 1), k.spectra[j][e]));
        }

        // The reference spectra of a stack with edges: the clusters' values in the files.
        Stack edges(6, 3, edgeEnergies(), edgeMu);
        PhaseRuns edgeRuns(engine, edges.hooks());
        QVERIFY(components(edgeRuns, PhaseSettings()));
        ClusterSettings two;
        two.count = 2;
        QVERIFY(clusters(edgeRuns, two));
        const ClusterResult &ke = edgeRuns.clusters();
        const QString folder = dir.filePath(QStringLiteral("refs"));
        const QStringList files = edgeRuns.writeReferenceSpectra(folder);
        QCOMPARE(files.size(), 2);
        for (int j = 0; j < 2; ++j) {
            QCOMPARE(QFileInfo(files[j]).fileName(), QStringLiteral("cluster_%1.dat").arg(j + 1));
            // The spectrum writer's text: the header, then energy, the normalised value and the
            // value itself on each line.
            const QStringList lines = csvLines(files[j]);
            QCOMPARE(lines.value(0), QStringLiteral("###Sorbentine::XafsSpectrum"));
            QStringList points;
            for (const QString &l : lines)
                if (!l.startsWith(QLatin1Char('#')))
                    points << l;
            QCOMPARE(points.size(), 100);
            for (int e = 0; e < 100; ++e) {
                const QStringList items = points[e].split(QLatin1Char('\t'));
                QCOMPARE(QLocale::c().toDouble(items.value(0)), edgeEnergies()[e]);
                QVERIFY(std::abs(QLocale::c().toDouble(items.value(2)) - ke.spectra[j][e]) < 1e-5); // six digits
            }
        }
        QLocale::setDefault(saved);
    }

    // The results file's groups "pca" and "clusters" read back with their datasets, maps and
    // settings.
    void resultsFileGroups()
    {
        auto stack = pureStack();
        stack->setPixel(3, 7, 5, std::numeric_limits<float>::infinity());
        RunEngine engine;
        PhaseRuns runs(engine, stack->hooks());
        PhaseSettings s;
        s.centred = true;
        s.scoreCount = 4;
        s.e1 = 702;
        QVERIFY(components(runs, s));
        ClusterSettings cs;
        cs.seed = 7;
        QVERIFY(clusters(runs, cs));
        const ComponentResult &r = runs.components();
        const ClusterResult &k = runs.clusters();

        ResultsContent content;
        content.program = QStringLiteral("Sorbentine");
        content.energies = pureEnergies();
        ResultsEntry pca, clus;
        pca.name = QStringLiteral("pca");
        clus.name = QStringLiteral("clusters");
        QVERIFY(runs.addComponentsEntry(pca));
        QVERIFY(runs.addClustersEntry(clus));
        content.entries << pca << clus;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("phases.h5"));
        QVERIFY(writeResultsH5(file, content));

        Hdf5Lock lock;
        Hid f(H5Fopen(QFile::encodeName(file).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
        QVERIFY(f);
        QCOMPARE(readValues(f, "pca/eigenvalues").v, r.eigenvalues);
        QCOMPARE(readValues(f, "pca/variance").v, r.variance);
        QCOMPARE(readValues(f, "pca/ind").v, r.ind);
        QCOMPARE(readValues(f, "pca/energies").v, r.energies);
        QCOMPARE(readValues(f, "pca/mean").v, r.mean);
        const Values vectors = readValues(f, "pca/eigenvectors");
        QCOMPARE(vectors.dims, (QVector<hsize_t>{8, 8}));
        QCOMPARE(vectors.v.mid(8, 8), r.eigenvectors[1]);
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(readValues(f, qPrintable(QStringLiteral("pca/score_%1/data").arg(n))).dims,
                     (QVector<hsize_t>{8, 12}));
        QVERIFY(readValues(f, "pca/score_5/data").v.isEmpty());
        const Values score2 = readValues(f, "pca/score_2/data");
        QCOMPARE(score2.v[0], r.score(0, 1));
        QVERIFY(std::isnan(score2.v[5 * 12 + 7]));
        QCOMPARE(numberAttribute(f, "pca", "centred"), 1.0);
        QCOMPARE(numberAttribute(f, "pca", "score_count"), 4.0);
        QCOMPARE(numberAttribute(f, "pca", "energy_start_eV"), 702.0);
        QCOMPARE(numberAttribute(f, "pca", "left_out_bins"), 1.0);

        const Values labels = readValues(f, "clusters/labels/data");
        QCOMPARE(labels.dims, (QVector<hsize_t>{8, 12}));
        QCOMPARE(labels.v[5 * 12 + 7], -1.0);
        QCOMPARE(labels.v[0], double(k.labels[0]));
        const Values error = readValues(f, "clusters/error/data");
        QCOMPARE(error.v.size(), 96);
        QCOMPARE(readValues(f, "clusters/energies").v, pureEnergies());
        const Values spectra = readValues(f, "clusters/spectra");
        QCOMPARE(spectra.dims, (QVector<hsize_t>{3, 10}));
        QCOMPARE(spectra.v.mid(20, 10), k.spectra[2]);
        QCOMPARE(readValues(f, "clusters/counts").v, (QVector<double>{48, 31, 16}));
        QCOMPARE(datasetType(f, "clusters/counts"), H5T_INTEGER);
        QCOMPARE(numberAttribute(f, "clusters", "seed"), 7.0);
        QCOMPARE(numberAttribute(f, "clusters", "clusters"), 3.0);
        QCOMPARE(numberAttribute(f, "clusters", "weight_exponent"), 0.0);
    }

    // On normalised values a bin whose edge jump is not above t times its pre-edge noise (the
    // root mean square of its pre-edge points about the pre-edge line) is left out and counted on
    // a line of its own; the eigenvalues add up to the squares of the kept bins' normalised values
    // only. On the values as they are the threshold leaves nothing out.
    void jumpThreshold_data()
    {
        QTest::addColumn<bool>("normalised");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<int>("leftOut");
        QTest::newRow("normalised, 1") << true << 1.0 << 6;
        QTest::newRow("normalised, 0") << true << 0.0 << -1; // −1: the bins whose jump is not positive
        QTest::newRow("as they are") << false << 1.0 << 0;
    }
    void jumpThreshold()
    {
        QFETCH(bool, normalised);
        QFETCH(double, threshold);
        QFETCH(int, leftOut);
        Stack stack(6, 3, edgeEnergies(), edgeMu);
        // The rule worked out bin by bin on the recipe's own normalisation of each bin.
        double squares = 0;
        int out = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) {
                Spectrum p;
                for (int e = 0; e < 100; ++e)
                    p.append(edgeEnergies()[e], Stack::value(edgeMu(x, y, e)));
                const XafsSpectrum n = BinRecipe().spectrum(p, 0.0);
                const bool kept = !normalised || n.dMut > threshold * n.pre.rms;
                // The flat bins have no jump to speak of, the others one well above their noise.
                if (x < 2)
                    QVERIFY(n.dMut < n.pre.rms);
                else
                    QVERIFY(n.dMut > 5 * n.pre.rms);
                if (!kept) {
                    ++out;
                    continue;
                }
                for (int e = 0; e < 100; ++e) {
                    const double v = normalised ? n.preBaseDoubleNormalized.points[e].y() : p.points[e].y();
                    squares += v * v;
                }
            }
        if (leftOut >= 0)
            QCOMPARE(out, leftOut);
        RunEngine engine;
        PhaseRuns runs(engine, stack.hooks());
        PhaseSettings s;
        s.normalised = normalised;
        s.jumpThreshold = threshold;
        QVERIFY(components(runs, s));
        const ComponentResult &r = runs.components();
        QCOMPARE(r.bins, qint64(18));
        QCOMPARE(r.leftOutBins, qint64(out));
        QCOMPARE(r.smallJumpBins, qint64(out));
        double total = 0;
        for (double l : r.eigenvalues)
            total += l;
        QVERIFY2(std::abs(total - squares) < 1e-9 * squares,
                 qPrintable(QStringLiteral("%1 %2").arg(total).arg(squares)));
        for (int x = 0; x < 6; ++x)
            QCOMPARE(std::isnan(r.score(x, 0)), normalised && threshold == 1.0 && x < 2);
        if (normalised) {
            // Nothing is left: the failure says what to change.
            QSignalSpy failed(failureLog(), &FailureLog::failed);
            s.jumpThreshold = 1000;
            QVERIFY(!components(runs, s));
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.at(0).at(0).toString(),
                     QStringLiteral("Stack analysis: no bin of the region has an edge jump above 1000 times its "
                                    "pre-edge noise; lower the jump threshold"));
            s.jumpThreshold = -1;
            QVERIFY(!runs.startComponents(s));
            QCOMPARE(failed.at(1).at(0).toString(),
                     QStringLiteral("Stack analysis: the jump threshold must lie between 0 and 1000"));
            QCOMPARE(runs.components().settings.jumpThreshold, threshold);
        }
    }

    // Each step asks the memory budget for what it will hold, in 64 bits, and is refused with
    // what it would need: the scores of 2²⁸ bins on 40 components are 2³⁶ · 1.25 bytes, 81920 MB;
    // the clustering of 96 bins on 3 components with 2 restarts at once holds
    // 96 · (3 · 8 + 8) + 2 · 96 · (2 + 8) + 96 · 2 + 96 · (4 + 8) + 96 · 4 = 6720 bytes.
    void memoryBudget_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<QString>("line");
        QTest::newRow("2^28 bins") << "huge" << (qint64(1) << 30)
                                   << "Not enough memory for the scores of 268435456 bins on 40 components: 81920 MB "
                                      "needed, 1024 MB available";
        QTest::newRow("components") << "components" << qint64(1000)
                                    << "Not enough memory for the scores of 96 bins on 10 components: 1 MB needed, 0 "
                                       "MB available";
        QTest::newRow("clusters") << "clusters" << qint64(6719)
                                  << "Not enough memory for 3 clusters of 96 bins on 3 components: 1 MB needed, 0 MB "
                                     "available";
    }
    void memoryBudget()
    {
        QFETCH(QString, what);
        QFETCH(qint64, available);
        QFETCH(QString, line);
        std::unique_ptr<Stack> stack;
        if (what == QLatin1String("huge")) {
            QVector<double> E;
            for (int e = 0; e < 40; ++e)
                E << 700 + e;
            stack = std::make_unique<Stack>(2, 2, E, [](int, int, int e) { return 0.1 * e; });
            stack->regionW = stack->regionH = 16384;
            stack->area = QRectF(0, 0, 16384, 16384);
        } else {
            stack = pureStack();
        }
        RunEngine engine;
        engine.setThreadCount(2);
        PhaseRuns runs(engine, stack->hooks());
        PhaseSettings s;
        s.scoreCount = what == QLatin1String("huge") ? 40 : 10;
        if (what == QLatin1String("clusters")) {
            QVERIFY(components(runs, s));
            QCOMPARE(runs.componentCount(), 3);
        }
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        MemoryBudget::setAvailableForTest(available);
        const bool started
            = what == QLatin1String("clusters") ? runs.startClusters(ClusterSettings()) : runs.startComponents(s);
        MemoryBudget::setAvailableForTest(-1);
        QVERIFY(!started);
        QVERIFY(!runs.running());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), line);
        QVERIFY(!runs.hasClusters());
        if (what == QLatin1String("clusters")) {
            // With one byte more it runs.
            MemoryBudget::setAvailableForTest(available + 1);
            QVERIFY(runs.startClusters(ClusterSettings()));
            MemoryBudget::setAvailableForTest(-1);
            QSignalSpy done(&runs, &PhaseRuns::clustersFinished);
            QVERIFY(finish(done));
        }
    }

    // The suggestion (3 on the mixed stack) is capped at the score maps kept, and the cap is
    // logged; S cannot be set past them; the clusters then run on the scores there are.
    void suggestionCappedAtTheScoresKept()
    {
        auto stack = mixedStack();
        RunEngine engine;
        PhaseRuns runs(engine, stack->hooks());
        PhaseSettings s;
        s.scoreCount = 2;
        QVERIFY(components(runs, s));
        QCOMPARE(runs.components().suggested, 3);
        QCOMPARE(runs.components().scoreCount, 2);
        QCOMPARE(runs.componentCount(), 2);
        QVERIFY(!runs.setComponentCount(3));
        QVERIFY(runs.setComponentCount(1));
        QVERIFY(runs.setComponentCount(2));
        ClusterSettings c;
        c.count = 3;
        QVERIFY(clusters(runs, c));
        QCOMPARE(runs.clusters().settings.components, 2);
    }

    // Bins that are all alike cannot make more clusters than one: the step fails saying how
    // many clusters hold bins, and keeps the clusters before it.
    void identicalBinsFail()
    {
        Stack stack(10, 8, pureEnergies(), [](int, int, int e) { return pureMu(0, e); });
        RunEngine engine;
        PhaseRuns runs(engine, stack.hooks());
        QVERIFY(components(runs, PhaseSettings()));
        ClusterSettings one;
        one.count = 1;
        QVERIFY(clusters(runs, one));
        QCOMPARE(runs.clusters().counts, QVector<int> {80});
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        ClusterSettings c;
        c.count = 3;
        QVERIFY(!clusters(runs, c));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("Clusters: only 1 of the 3 clusters hold bins (the bins' scores take fewer distinct "
                                "values than clusters); ask for at most 1 clusters"));
        QCOMPARE(runs.clusters().settings.count, 1);
    }

    // Cluster spectra that cannot be normalised (no edge, or too few energies to fit lines to)
    // would give reference files of infinities that no reader takes: none is written, and the
    // failure names the cluster. Spectra with an edge are written and read back.
    void referenceSpectraReadBack_data()
    {
        QTest::addColumn<QString>("stack");
        QTest::addColumn<int>("files");
        QTest::newRow("edges") << "edges" << 2;
        QTest::newRow("no edge") << "pure" << 0;
        QTest::newRow("two energies") << "two" << 0;
    }
    void referenceSpectraReadBack()
    {
        QFETCH(QString, stack);
        QFETCH(int, files);
        std::unique_ptr<Stack> st;
        if (stack == QLatin1String("edges"))
            st = std::make_unique<Stack>(6, 3, edgeEnergies(), edgeMu);
        else if (stack == QLatin1String("pure"))
            st = pureStack();
        else
            st = std::make_unique<Stack>(12, 8, QVector<double> {700, 710},
                                         [](int x, int, int e) { return pureMu(regionOf(x), e); });
        RunEngine engine;
        PhaseRuns runs(engine, st->hooks());
        QVERIFY(components(runs, PhaseSettings()));
        ClusterSettings c;
        c.count = files ? files : 2;
        QVERIFY(clusters(runs, c));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("refs"));
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        const QStringList written = runs.writeReferenceSpectra(folder);
        QCOMPARE(written.size(), files);
        if (!files) {
            QCOMPARE(failed.count(), 1);
            QVERIFY2(failed.at(0).at(0).toString().startsWith(QStringLiteral("Cluster 1's spectrum over %1 energies "
                                                                             "cannot be normalised")
                                                                  .arg(st->source.i1.size())),
                     qPrintable(failed.at(0).at(0).toString()));
            QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        }
        for (const QString &f : written) {
            XafsSpectrum back;
            QVERIFY(back.load(f));
            QCOMPARE(back.points.size(), 100);
        }
    }
    // The non-negative components of the phase analysis's data are those of the matrix of the
    // bins' values (read here from the images), factorised on its own from the same start: to
    // the bit, in chunks of bins added in order. With a stride the spectra are fitted on every
    // n-th bin and each bin's map is its own non-negative least squares on them.
    void nnmaIsTheFactorisationOfTheBins_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stride");
        QTest::addColumn<double>("lambdaSparse");
        QTest::addColumn<double>("lambdaSim");
        // 0: to the bit; the start from the components fills with the mean of D, which the test
        // sums in another order.
        QTest::addColumn<double>("tolerance");
        QTest::newRow("clusters") << int(NnmaSettings::Start::Clusters) << 1 << 0.0 << 0.0 << 0.0;
        QTest::newRow("clusters, both λ") << int(NnmaSettings::Start::Clusters) << 1 << 0.01 << 0.5 << 0.0;
        QTest::newRow("components") << int(NnmaSettings::Start::Components) << 1 << 0.0 << 0.0 << 1e-9;
        QTest::newRow("references, every 3rd bin") << int(NnmaSettings::Start::References) << 3 << 0.0 << 0.0 << 0.0;
    }
    void nnmaIsTheFactorisationOfTheBins()
    {
        QFETCH(int, start);
        QFETCH(int, stride);
        QFETCH(double, lambdaSparse);
        QFETCH(double, lambdaSim);
        QFETCH(double, tolerance);
        const auto same = [tolerance](double a, double b) {
            return tolerance == 0 ? sameBits(a, b) : std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
        };
        const auto sameAll = [&](const auto &a, const auto &b) {
            if (size_t(a.size()) != size_t(b.size()))
                return false;
            for (size_t i = 0; i < size_t(a.size()); ++i)
                if (!same(a[i], b[i]))
                    return false;
            return true;
        };
        auto stack = mixedStack();
        RunEngine engine;
        engine.setThreadCount(3);
        int ended = 0;
        PhaseRuns runs(engine, stack->hooks(&ended));
        QVERIFY(components(runs, PhaseSettings()));
        ClusterSettings c;
        c.count = 3;
        QVERIFY(clusters(runs, c));
        const Nnma::RowMatrix all = stackValues(*stack).cwiseMax(0.0); // as factorised
        const int k = 3, m = 16;
        Nnma::RowMatrix H0(k, m);
        QVector<QVector<double>> references;
        for (int j = 0; j < k; ++j) {
            QVector<double> r;
            for (int e = 0; e < m; ++e) {
                H0(j, e) = runs.clusters().spectra[j][e];
                r << 0.5 + 0.1 * j + 0.01 * e * (j + 1);
            }
            references << r;
        }
        if (start == int(NnmaSettings::Start::References))
            for (int j = 0; j < k; ++j)
                for (int e = 0; e < m; ++e)
                    H0(j, e) = references[j][e];
        Nnma::RowMatrix D((all.rows() + stride - 1) / stride, m);
        for (qint64 r = 0; r < D.rows(); ++r)
            D.row(r) = all.row(r * stride);
        if (start == int(NnmaSettings::Start::Components)) {
            // NNDSVD-a from the component analysis's eigenvectors and scores.
            const ComponentResult &cr = runs.components();
            Eigen::MatrixXd V(m, k);
            std::vector<double> pos2(3, 0.0), neg2(3, 0.0);
            for (int j = 0; j < k; ++j) {
                for (int e = 0; e < m; ++e)
                    V(e, j) = cr.eigenvectors[j][e];
                for (qint64 b = 0; b < cr.bins; ++b)
                    (cr.score(b, j) > 0 ? pos2 : neg2)[size_t(j)] += cr.score(b, j) * cr.score(b, j);
            }
            H0 = Nnma::nndsvdaSpectra(V, k, pos2, neg2, D.mean());
        }
        Nnma::Settings s;
        s.k = k;
        s.lambdaSparse = lambdaSparse;
        s.lambdaSim = start == int(NnmaSettings::Start::Clusters) ? lambdaSim : 0.0;
        s.maxIterations = 60;
        const Nnma::Result expected = Nnma::factorise(D.data(), D.rows(), m, H0, s);
        QVERIFY(expected.ok);

        NnmaSettings ns;
        ns.start = NnmaSettings::Start(start);
        ns.stride = stride;
        ns.lambdaSparse = lambdaSparse;
        ns.lambdaSim = lambdaSim;
        ns.maxIterations = 60;
        QSignalSpy iterated(&runs, &PhaseRuns::nnmaIterated);
        QVERIFY(
            nnma(runs, ns, start == int(NnmaSettings::Start::References) ? references : QVector<QVector<double>>()));
        QCOMPARE(ended, 3);
        const NnmaResult &r = runs.nnma();
        QCOMPARE(r.settings.count, 3);
        QCOMPARE(r.fittedBins, D.rows());
        QCOMPARE(r.iterations, expected.iterations);
        QCOMPARE(iterated.count(), expected.iterations + 1);
        QVERIFY(same(iterated.last().at(1).toDouble(), expected.cost.back()));
        QVERIFY(sameAll(r.cost, expected.cost));
        QCOMPARE(r.stopReason, Nnma::stopReasonText(expected.stop));
        QCOMPARE(r.energies, mixedEnergies());
        if (stride == 1) {
            // Numbered by share as the factorisation numbers them.
            for (int j = 0; j < k; ++j) {
                QVERIFY(sameAll(r.spectra[j], QVector<double>(expected.H.row(j).begin(), expected.H.row(j).end())));
                QVERIFY(same(r.share[j], expected.share[size_t(j)]));
            }
            for (qint64 b : {qint64(0), qint64(4095), qint64(4096), qint64(8999)})
                for (int j = 0; j < k; ++j)
                    QVERIFY(same(r.map(b, j), expected.W(b, j)));
        } else {
            // The same spectra (numbered by the shares of every bin's map); every bin's map its
            // least squares on them (formed here row by row, there in blocks of rows: to rounding).
            Nnma::RowMatrix H(k, m);
            for (int j = 0; j < k; ++j)
                for (int e = 0; e < m; ++e)
                    H(j, e) = r.spectra[j][e];
            for (int j = 0; j < k; ++j) {
                bool found = false;
                for (int i = 0; i < k; ++i)
                    found = found
                        || sameBits(r.spectra[j], QVector<double>(expected.H.row(i).begin(), expected.H.row(i).end()));
                QVERIFY2(found, qPrintable(QString::number(j)));
            }
            const Nnma::Factors f = Nnma::makeFactors(H, 0, 0);
            for (qint64 b : {qint64(1), qint64(3), qint64(4097), qint64(8998)}) {
                double w[3];
                Nnma::BlockSums sums;
                Nnma::nnlsBlock(all.data() + b * m, 1, f, w, sums);
                double res = 0;
                Nnma::residualBlock(all.data() + b * m, 1, H, w, &res);
                for (int j = 0; j < k; ++j)
                    QVERIFY(std::abs(r.map(b, j) - w[j]) <= 1e-12 * std::max(1.0, std::abs(w[j])));
                QVERIFY(std::abs(r.residual[size_t(b)] - res) <= 1e-10 * std::max(1.0, res));
            }
        }
        double total = 0;
        for (int j = 0; j < k; ++j) {
            total += r.share[j];
            if (j > 0)
                QVERIFY(r.share[j] <= r.share[j - 1]);
        }
        QVERIFY(std::abs(total - 1) < 1e-12);
        // The residual map: each bin's ‖d − w·H‖² over the window.
        for (qint64 b : {qint64(0), qint64(5000)}) {
            double e2 = 0;
            for (int e = 0; e < m; ++e) {
                double fit = 0;
                for (int j = 0; j < k; ++j)
                    fit += r.map(b, j) * r.spectra[j][e];
                e2 += (all(b, e) - fit) * (all(b, e) - fit);
            }
            QVERIFY(std::abs(r.residual[size_t(b)] - e2) <= 1e-12 * std::max(1.0, e2));
        }
        MapData map(QStringLiteral("nnma"));
        QVERIFY(runs.fillNnmaMap(2, map));
        QCOMPARE(map.valueAt(5, 1), r.map(105, 2));
        QVERIFY(!runs.fillNnmaMap(3, map));
    }

    void nnmaSameBitsAtAnyThreadCount()
    {
        auto stack = mixedStack();
        std::vector<NnmaResult> results;
        for (int threads : {1, 3, 8}) {
            RunEngine engine;
            engine.setThreadCount(threads);
            PhaseRuns runs(engine, stack->hooks());
            QVERIFY(components(runs, PhaseSettings()));
            NnmaSettings s;
            s.start = NnmaSettings::Start::Components;
            s.count = 3;
            s.maxIterations = 40;
            QVERIFY(nnma(runs, s));
            results.push_back(runs.nnma());
        }
        for (size_t t = 1; t < results.size(); ++t) {
            QVERIFY(sameBits(results[t].cost, results[0].cost));
            QVERIFY(sameBits(results[t].maps, results[0].maps));
            QVERIFY(sameBits(results[t].residual, results[0].residual));
            for (int j = 0; j < 3; ++j)
                QVERIFY(sameBits(results[t].spectra[j], results[0].spectra[j]));
        }
    }

    void nnmaRefusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("line");
        QTest::newRow("no analysis") << "none"
                                     << "Non-negative components need a component analysis first";
        QTest::newRow("no clusters") << "no clusters"
                                     << "Non-negative components: the cluster start needs clusters of 3";
        QTest::newRow("k") << "k"
                           << "Non-negative components: the number of components must be 1 to 16";
        QTest::newRow("references") << "references"
                                    << "Non-negative components: 2 components asked from 1 reference";
        QTest::newRow("λ") << "lambda"
                           << "Non-negative components: the weights λ must be 0 or more";
        QTest::newRow("maximum") << "maximum"
                                 << "Non-negative components: the tolerance must be 0 or more";
    }
    void nnmaRefusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, line);
        auto stack = pureStack();
        RunEngine engine;
        int ended = 0;
        PhaseRuns runs(engine, stack->hooks(&ended));
        if (what != QLatin1String("none"))
            QVERIFY(components(runs, PhaseSettings()));
        NnmaSettings s;
        s.count = 3;
        QVector<QVector<double>> references;
        if (what == QLatin1String("k"))
            s.count = 17;
        if (what == QLatin1String("references")) {
            s.start = NnmaSettings::Start::References;
            s.count = 2;
            references << QVector<double>(10, 1.0);
        }
        if (what == QLatin1String("lambda"))
            s.lambdaSparse = -1;
        if (what == QLatin1String("maximum"))
            s.maxIterations = 0;
        QSignalSpy done(&runs, &PhaseRuns::nnmaFinished);
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        QVERIFY(!runs.startNnma(s, references));
        QCOMPARE(done.count(), 1);
        QVERIFY(!done.at(0).at(0).toBool());
        QVERIFY2(done.at(0).at(1).toString().startsWith(line), qPrintable(done.at(0).at(1).toString()));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(ended, what == QLatin1String("none") ? 1 : 2);
        QVERIFY(!runs.hasNnma());
    }

    // Stop ends the iterations at once; the components before stay.
    void nnmaStop()
    {
        auto stack = mixedStack();
        RunEngine engine;
        engine.setThreadCount(2);
        PhaseRuns runs(engine, stack->hooks());
        QVERIFY(components(runs, PhaseSettings()));
        NnmaSettings s;
        s.start = NnmaSettings::Start::Components;
        s.maxIterations = 5;
        QVERIFY(nnma(runs, s));
        const std::vector<double> before = runs.nnma().cost;
        s.tolerance = 0;
        s.maxIterations = 1000000;
        QSignalSpy stopped(&runs, &PhaseRuns::stepStopped);
        QSignalSpy done(&runs, &PhaseRuns::nnmaFinished);
        QSignalSpy iterated(&runs, &PhaseRuns::nnmaIterated);
        QVERIFY(runs.startNnma(s));
        QVERIFY(iterated.wait(10000));
        QElapsedTimer clock;
        clock.start();
        runs.stop();
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.at(0).at(0).value<PhaseRuns::Step>(), PhaseRuns::Step::Nnma);
        QCOMPARE(done.count(), 0);
        QVERIFY(!runs.running());
        QVERIFY(sameBits(runs.nnma().cost, before));
    }

    // The spectra as CSV and the results file's entry "nnma".
    void nnmaFiles()
    {
        auto stack = mixedStack();
        RunEngine engine;
        PhaseRuns runs(engine, stack->hooks());
        QVERIFY(components(runs, PhaseSettings()));
        ClusterSettings c;
        c.count = 3;
        QVERIFY(clusters(runs, c));
        NnmaSettings s;
        s.maxIterations = 30;
        s.lambdaSparse = 0.001;
        QVERIFY(nnma(runs, s));
        const NnmaResult &r = runs.nnma();
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("nnma.csv"));
        QVERIFY(runs.saveNnmaSpectra(csv));
        const QStringList lines = csvLines(csv);
        QCOMPARE(lines.size(), 17);
        QCOMPARE(lines[0], QStringLiteral("energy,component_1,component_2,component_3"));
        QCOMPARE(cell(lines[3], 0), 7104.0);
        QVERIFY(sameBits(cell(lines[3], 2), r.spectra[1][2]));

        ResultsContent content;
        content.program = QStringLiteral("Sorbentine");
        content.energies = mixedEnergies();
        ResultsEntry e;
        e.name = QStringLiteral("nnma");
        QVERIFY(runs.addNnmaEntry(e));
        content.entries << e;
        const QString file = dir.filePath(QStringLiteral("nnma.h5"));
        QVERIFY(writeResultsH5(file, content));
        Hdf5Lock lock;
        Hid f(H5Fopen(QFile::encodeName(file).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
        QVERIFY(f);
        const Values spectra = readValues(f, "nnma/spectra");
        QCOMPARE(spectra.dims, (QVector<hsize_t> {3, 16}));
        QCOMPARE(spectra.v.mid(16, 16), r.spectra[1]);
        QCOMPARE(readValues(f, "nnma/energies").v, mixedEnergies());
        QCOMPARE(readValues(f, "nnma/cost").v, QVector<double>(r.cost.begin(), r.cost.end()));
        QCOMPARE(readValues(f, "nnma/share").v, r.share);
        const Values map3 = readValues(f, "nnma/map_3/data");
        QCOMPARE(map3.dims, (QVector<hsize_t> {90, 100}));
        QCOMPARE(map3.v[105], r.map(105, 2));
        QCOMPARE(readValues(f, "nnma/residual/data").v[7], r.residual[7]);
        QVERIFY(readValues(f, "nnma/map_4/data").v.isEmpty());
        QCOMPARE(numberAttribute(f, "nnma", "lambda_sparse"), 0.001);
        QCOMPARE(numberAttribute(f, "nnma", "max_iterations"), 30.0);
        QCOMPARE(numberAttribute(f, "nnma", "iterations"), 30.0);
        QCOMPARE(numberAttribute(f, "nnma", "stride"), 1.0);
        QCOMPARE(numberAttribute(f, "nnma", "tolerance"), 1e-4);
    }
};

QTEST_GUILESS_MAIN(TestPhaseRuns)
#include "tst_phaseruns.moc"
