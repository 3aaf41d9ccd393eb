// The 2D LCF run's fast path against the general path of a bin (binSpectrumFromSums, the bin
// recipe's spectrum, LCFFit::fit): every result the same to the bit over a table of stacks and
// settings, and the general path left to the bins with an energy shift or a base-line junction.

#include "analysis/LCFFit.h"
#include "analysis/RowSnapshots.h"
#include "app/TextUtils.h"
#include "image/TiffData.h"
#include "runs/BinFastLanes.h"
#include "runs/BinFastPath.h"
#include "runs/BinSpectrumSums.h"
#include "spectrum/FlatNormalize.h"
#include "spectrum/XafsSpectrum.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int W = 7;
constexpr int H = 5;

// The stack's energies: 41 points, 5 eV apart from `first`; the edge is near 9000 eV.
QVector<double> stackEnergies(double first)
{
    QVector<double> e;
    for (int i = 0; i <= 40; ++i)
        e.append(first + 5.0 * i);
    return e;
}

// μ of pixel (x, y) at E: a base line whose slope below the edge is preSlope per 100 eV in the
// odd columns and −0.2 in the even ones, and above it postSlope, an edge of height 1 + x/10 at 9000 + y eV rising over
// 15 eV, and a ripple that differs from pixel to pixel.
double mu(int x, int y, double E, double preSlope, double postSlope)
{
    const double e0 = 9000.0 + y;
    preSlope = x % 2 == 1 ? preSlope : -0.2;
    const double t = (E - 8900.0) / 100.0;
    const double base = 0.3 + (E < e0 ? preSlope * t : preSlope * (e0 - 8900.0) / 100.0 + postSlope * (E - e0) / 100.0);
    const double edge = (1.0 + x / 10.0) / (1.0 + std::exp(-(E - e0) / 5.0));
    return base + edge + 0.01 * std::sin(0.7 * E + 3.0 * x + 5.0 * y);
}

double i0Level(int x, int y, double E)
{
    return 5000.0 + 37.0 * x + 11.0 * y + 2.0 * (E - 8900.0);
}

TiffData *floatImage(double energy, const std::function<double(int, int)> &value)
{
    auto *d = new TiffData;
    if (!d->preparePixels(TiffData::Float32, W, H)) {
        delete d;
        return nullptr;
    }
    d->energy = energy;
    float *p = static_cast<float *>(d->pixelStart());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p[y * W + x] = float(value(x, y));
    d->finishPixels();
    return d;
}

quint64 bits(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Bit patterns, so that a NaN equals only the same NaN and −0 differs from +0.
QVector<quint64> bitsOf(const QVector<double> &v)
{
    QVector<quint64> b;
    for (double d : v)
        b.append(bits(d));
    return b;
}

// References: two edges of other shapes (steps: exactly 0 below their edges, as measured
// standards often are), normalised as the bins are, up to referencesEnd (0: the last energy).
LCFRefSnapshots twoReferences(const QVector<double> &energies, double referencesEnd, bool steps)
{
    LCFRefSnapshots refs;
    for (int r = 0; r < 2; ++r) {
        Spectrum s;
        for (double E : energies) {
            if (referencesEnd != 0 && E > referencesEnd)
                break;
            const double e0 = 9000.0 + 4.0 * r;
            s.append(E,
                     steps ? (E < e0 - 10       ? 0.0
                                  : E > e0 + 10 ? 1.0 + r
                                                : (1.0 + r) * (E - e0 + 10) / 20)
                           : 0.2 + (r + 1.0) / (1.0 + std::exp(-(E - e0) / (3.0 + 4.0 * r))));
        }
        refs.append(LCFRefSnapshot::of(r, true, XafsSpectrum(s, QStringLiteral("ref"), 1, 0, SuggestElm())));
    }
    return refs;
}

struct Stacks
{
    std::vector<std::unique_ptr<TiffData>> owned;
    BinSpectrumSource source;
};

} // namespace

class TestBinFastPath : public QObject
{
    Q_OBJECT

private slots:
    void sameAsGeneralPath_data();
    void sameAsGeneralPath();
    void plannedI0SameAsStackValue_data();
    void plannedI0SameAsStackValue();
    void ownValueOnlyWhereExact_data();
    void ownValueOnlyWhereExact();
    void scratchCarriedOverSpectra();
    void lanesSameAsScalar_data();
    void lanesSameAsScalar();
    void fitsTogetherSameAsAlone_data();
    void fitsTogetherSameAsAlone();
    void wholeSumLogs_data();
    void wholeSumLogs();
    void nonFiniteInputs_data();
    void nonFiniteInputs();
};

void TestBinFastPath::sameAsGeneralPath_data()
{
    QTest::addColumn<int>("linear");
    QTest::addColumn<bool>("suggestion");
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<int>("bx");
    QTest::addColumn<int>("by");
    QTest::addColumn<bool>("useI0");
    QTest::addColumn<double>("i0Offset"); // eV between the I0 and the I1 images
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("fluo");
    QTest::addColumn<double>("preSlope");
    QTest::addColumn<double>("postSlope");
    QTest::addColumn<double>("shift"); // the energy shift of every bin
    QTest::addColumn<bool>("fastExpected"); // some bins take the fast path
    QTest::addColumn<bool>("junctions"); // some bins have a junction
    QTest::addColumn<double>("first"); // the first energy, eV
    // The references are steps, exactly 0 below their edges (as measured standards often are),
    // so that the fitted curve is 0 there.
    QTest::addColumn<bool>("stepReferences");
    // In fluorescence μ exactly 0 below 8990 eV (I1 at the dark level): a pre-edge line of 0 over
    // the whole pre-edge window and double-normalised values of 0 there; a NaN I1 pixel near
    // the edge and, with I0, an I0 pixel at the dark level (an infinite μ in fluorescence).
    QTest::addColumn<bool>("defects");
    // The references' last energy (0: the stack's last): below it the fit window ends where the
    // fitted curve does, at a point inside the stack.
    QTest::addColumn<double>("referencesEnd");

    // Falling pre-edge, flatter post-edge lines: no junction.
    QTest::newRow("straight, pixel bins") << 1 << false << false << 0 << 0 << false << 0.0 << false << false << -0.2
                                          << -0.05 << 0.0 << true << false << 8900.0 << false << false << 0.0;
    QTest::newRow("straight, 2x1 bins, I0 at the I1 energies, dark")
        << 1 << false << false << 2 << 1 << true << 0.0 << true << false << -0.2 << -0.05 << 0.0 << true << false
        << 8900.0 << false << false << 0.0;
    QTest::newRow("straight, I0 between the I1 energies")
        << 1 << true << false << 0 << 0 << true << 2.5 << false << false << -0.2 << -0.05 << 0.0 << true << false
        << 8900.0 << false << false << 0.0;
    QTest::newRow("Victoreen, suggestion") << 0 << true << false << 0 << 0 << true << 0.0 << true << false << -0.2
                                           << -0.05 << 0.0 << true << false << 8900.0 << false << false << 0.0;
    QTest::newRow("Victoreen, 2x1 bins, MLCF") << 0 << false << true << 2 << 1 << true << 0.0 << false << false << 0.1
                                               << -0.3 << 0.0 << true << false << 8900.0 << false << false << 0.0;
    QTest::newRow("straight, MLCF, fluorescence")
        << 1 << false << true << 0 << 0 << false << 0.0 << false << true << -0.2 << -0.05 << 0.0 << true << false
        << 8900.0 << false << false << 0.0;
    // A rising pre-edge line steeper than the falling post-edge one: junctions on many bins.
    QTest::newRow("straight, junctions") << 1 << false << false << 0 << 0 << true << 0.0 << false << false << 0.8
                                         << -0.6 << 0.0 << true << true << 8900.0 << false << false << 0.0;
    QTest::newRow("straight, junctions, 2x1 bins, MLCF")
        << 1 << true << true << 2 << 1 << true << 0.0 << false << false << 0.8 << -0.6 << 0.0 << true << true << 8900.0
        << false << false << 0.0;
    // Edges next to the first and the last points: base-line windows with few points or none
    // (straight lines a few points long at the start meet in junctions).
    QTest::newRow("straight, edge at the start")
        << 1 << false << false << 0 << 0 << false << 0.0 << false << false << -0.2 << -0.05 << 0.0 << false << true
        << 8992.0 << false << false << 0.0;
    QTest::newRow("straight, edge at the end, suggestion")
        << 1 << true << false << 0 << 0 << false << 0.0 << false << false << -0.2 << -0.05 << 0.0 << true << false
        << 8808.0 << false << false << 0.0;
    QTest::newRow("Victoreen, edge at the start")
        << 0 << false << false << 0 << 0 << false << 0.0 << false << false << -0.2 << -0.05 << 0.0 << true << false
        << 8992.0 << false << false << 0.0;
    QTest::newRow("energy shift") << 1 << false << false << 0 << 0 << true << 0.0 << false << false << -0.2 << -0.05
                                  << 0.7 << false << false << 8900.0 << false << false << 0.0;
    QTest::newRow("energy shift, Victoreen, 2x1 bins")
        << 0 << true << true << 2 << 1 << true << 0.0 << true << false << -0.2 << -0.05 << -1.5 << false << false
        << 8900.0 << false << false << 0.0;
    // Values at which a curve read at its own points is not simply the point's value: zeros,
    // a NaN, infinities.
    QTest::newRow("straight, step references")
        << 1 << false << false << 0 << 0 << false << 0.0 << false << false << -0.2 << -0.05 << 0.0 << true << false
        << 8900.0 << true << false << 0.0;
    QTest::newRow("straight, fluorescence, zeros, NaN and infinite points, step references")
        << 1 << false << false << 0 << 0 << true << 0.0 << true << true << -0.2 << -0.05 << 0.0 << true << true
        << 8900.0 << true << true << 0.0;
    // The NaN I1 pixel's bin is not a number at that point, its base lines meet in a junction.
    QTest::newRow("straight, MLCF, transmission, NaN and dark I0 points")
        << 1 << true << true << 0 << 0 << true << 0.0 << true << false << -0.2 << -0.05 << 0.0 << true << true << 8900.0
        << false << true << 0.0;
    QTest::newRow("straight, references ending inside the fit window")
        << 1 << false << false << 0 << 0 << false << 0.0 << false << false << -0.2 << -0.05 << 0.0 << true << false
        << 8900.0 << false << false << 9050.0;
    QTest::newRow("straight, MLCF, references ending inside the fit window")
        << 1 << false << true << 0 << 0 << true << 0.0 << false << false << -0.2 << -0.05 << 0.0 << true << false
        << 8900.0 << false << false << 9050.0;
}

void TestBinFastPath::sameAsGeneralPath()
{
    QFETCH(int, linear);
    QFETCH(bool, suggestion);
    QFETCH(bool, mlcf);
    QFETCH(int, bx);
    QFETCH(int, by);
    QFETCH(bool, useI0);
    QFETCH(double, i0Offset);
    QFETCH(bool, dark);
    QFETCH(bool, fluo);
    QFETCH(double, preSlope);
    QFETCH(double, postSlope);
    QFETCH(double, shift);
    QFETCH(bool, fastExpected);
    QFETCH(bool, junctions);
    QFETCH(double, first);
    QFETCH(bool, stepReferences);
    QFETCH(bool, defects);
    QFETCH(double, referencesEnd);

    const QVector<double> energies = stackEnergies(first);
    Stacks st;
    BinSpectrumSource &src = st.source;
    src.imgW = W;
    src.imgH = H;
    src.useI0 = useI0;
    src.fluo = fluo;
    const double darkLevel = dark ? 3.0 : 0.0;
    for (double E : energies) {
        // In fluorescence the values are I1 / I0 itself.
        st.owned.emplace_back(floatImage(E, [&](int x, int y) {
            if (defects && x == 3 && y == 2 && E == 9005)
                return std::nan("");
            if (defects && fluo && E < 8990)
                return darkLevel;
            const double m = mu(x, y, E, preSlope, postSlope);
            return (fluo ? m * 1000.0 : i0Level(x, y, E) * std::exp(-m)) + darkLevel;
        }));
        QVERIFY(st.owned.back());
        src.i1.append(st.owned.back().get());
        if (useI0) {
            const double e0 = E + i0Offset;
            st.owned.emplace_back(floatImage(e0, [&](int x, int y) {
                return defects && x == 5 && y == 1 && E == 8960 ? darkLevel : i0Level(x, y, e0) + darkLevel;
            }));
            src.i0.append(st.owned.back().get());
        }
    }
    if (dark) {
        st.owned.emplace_back(floatImage(0, [&](int, int) { return darkLevel; }));
        src.dark = st.owned.back().get();
    }

    SuggestElm cond;
    cond.use = suggestion;
    cond.E0 = 9000;
    cond.preEnd = -20;
    cond.postStart = 20;
    const LCFRefSnapshots refs = twoReferences(energies, referencesEnd, stepReferences);
    // The plain fit and both constrained ones, whose squared R-factor and reduced χ² the fast
    // path gives to the bit as well.
    int fastBins = 0;
    int junctionBins = 0;
    for (LCFConstraint constraint : {LCFConstraint::None, LCFConstraint::NonNegative, LCFConstraint::SumToOne}) {
        LCFFit fit(mlcf, refs, 8920, 9150, constraint);
        fit.prepareFor(energies);

        BinFastPathSettings settings;
        settings.available = true;
        settings.linear = linear;
        settings.cond = cond;
        const BinFastPath fast(src, energies, bx, by, settings, fit);
        QVERIFY(fast.usable());
        QCOMPARE(fast.i0Plan() != nullptr, useI0);

        BinFastPath::Scratch fastScratch;
        BinFastPath::Scratch laneScratch[3]; // by lanes / 2
        LCFFit::Scratch fastFit, generalFit, laneFit;
        for (int y = 0; y < H; ++y) {
            // One gathering a row, with the plan for the fast path and without it for the general.
            BinSums planned, general;
            gatherBinSums(src, 0, 1, W, y, bx, by, planned, fast.i0Plan());
            gatherBinSums(src, 0, 1, W, y, bx, by, general);
            for (int x = 0; x < W; ++x) {
                const XafsSpectrum s(binSpectrumFromSums(src, general, x, x, y, bx, by), QStringLiteral("Body-AaP"),
                                     linear, shift, cond);
                LCFResult want;
                Spectrum curve;
                const char *wantFailure = nullptr;
                fit.fit(s, generalFit, want, curve, wantFailure);
                const bool junction = s.pre.junctionActive || s.post.junctionActive;
                junctionBins += junction ? 1 : 0;

                LCFResult got;
                const char *gotFailure = nullptr;
                const bool tookFast
                    = fast.fit(src, fit, planned, x, x, y, shift, fastScratch, fastFit, got, gotFailure);
                QCOMPARE(tookFast, shift == 0 && !junction);
                if (!tookFast)
                    continue;
                ++fastBins;
                QCOMPARE(int(got.status), int(want.status));
                QCOMPARE(got.rows, want.rows);
                QCOMPARE(bitsOf(got.coef), bitsOf(want.coef));
                QCOMPARE(bitsOf(got.amount), bitsOf(want.amount));
                QCOMPARE(bits(got.Z), bits(want.Z));
                QCOMPARE(QByteArray(gotFailure), QByteArray(wantFailure));
                QCOMPARE(bits(got.rFactor), bits(want.rFactor));
                QCOMPARE(bits(got.reducedChi2), bits(want.reducedChi2));

                // The same bin with the first pass on vector lanes of each width, the row's
                // bins walked in order as the run walks them.
                for (int lanes : {1, 2, 4}) {
                    LCFResult laned;
                    const char *lanedFailure = nullptr;
                    QVERIFY(fast.fit(src, fit, planned, x, x, y, shift, y, lanes, laneScratch[lanes / 2], laneFit,
                                     laned, lanedFailure));
                    QCOMPARE(int(laned.status), int(want.status));
                    QCOMPARE(laned.rows, want.rows);
                    QCOMPARE(bitsOf(laned.coef), bitsOf(want.coef));
                    QCOMPARE(bitsOf(laned.amount), bitsOf(want.amount));
                    QCOMPARE(bits(laned.Z), bits(want.Z));
                    QCOMPARE(QByteArray(lanedFailure), QByteArray(wantFailure));
                    QCOMPARE(bits(laned.rFactor), bits(want.rFactor));
                    QCOMPARE(bits(laned.reducedChi2), bits(want.reducedChi2));
                }
            }
        }
    }
    QCOMPARE(fastBins > 0, fastExpected);
    QCOMPARE(junctionBins > 0, junctions);
}

// One scratch normalises spectra one after another as a fresh scratch does for each, and as
// the spectrum's own normalisation does: edges far apart from one spectrum to the next, so that
// the post line's window moves, stays and comes back; a spectrum whose lines meet in a junction
// in between.
void TestBinFastPath::scratchCarriedOverSpectra()
{
    const QVector<double> energies = stackEnergies(8900);
    const SuggestElm cond;
    const FlatNormalize norm(energies, 1, cond);
    QVERIFY(norm.usable());
    FlatNormalize::Scratch carried;
    norm.prepare(carried);
    // The spectra: edges of mu(); an integer ramp with a step of 10, whose smoothed values are
    // exact and rise by exactly 3 at each of the five points across it (the first of them is
    // the guess).
    struct Edge
    {
        int y; // the edge at 9000 + y eV
        double preSlope, postSlope;
    };
    std::vector<Spectrum> spectra;
    for (const Edge edge : {Edge{0, -0.2, -0.05}, Edge{-40, -0.2, -0.05}, Edge{-40, -0.2, -0.05}, Edge{20, -0.2, -0.05},
                            Edge{0, 0.8, -0.6}, Edge{20, -0.2, -0.05}, Edge{-20, -0.2, -0.05}, Edge{0, -0.2, -0.05}}) {
        Spectrum raw;
        for (double E : energies)
            raw.append(E, mu(1, edge.y, E, edge.preSlope, edge.postSlope));
        spectra.push_back(raw);
    }
    Spectrum ramp;
    for (int i = 0; i < energies.size(); ++i)
        ramp.append(energies[i], i + (i >= 20 ? 10.0 : 0.0));
    spectra.push_back(ramp);
    int normalised = 0, declined = 0;
    for (const Spectrum &raw : spectra) {
        const XafsSpectrum want(raw, QStringLiteral("Body-AaP"), 1, 0.0, cond);
        FlatNormalize::Scratch fresh;
        norm.prepare(fresh);
        for (int i = 0; i < energies.size(); ++i) {
            carried.setValue(i, raw.points.at(i).y());
            fresh.setValue(i, raw.points.at(i).y());
        }
        const bool took = norm.normalize(carried);
        QCOMPARE(norm.normalize(fresh), took);
        QCOMPARE(took, !want.pre.junctionActive && !want.post.junctionActive);
        if (!took) {
            ++declined;
            continue;
        }
        ++normalised;
        for (const FlatNormalize::Scratch *w : {&carried, &fresh}) {
            QCOMPARE(bits(w->edge), bits(want.edge));
            QCOMPARE(bits(w->dMut), bits(want.dMut));
            QCOMPARE(int(w->dnorm.size()), want.preBaseDoubleNormalized.points.size());
            for (int i = 0; i < energies.size(); ++i)
                QCOMPARE(bits(w->dnorm[size_t(i)]), bits(want.preBaseDoubleNormalized.points.at(i).y()));
        }
    }
    QCOMPARE(normalised, 8);
    QCOMPARE(declined, 1);
}

// The normalisation on vector lanes gives every bin what the scalar normalisation gives it
// alone, to the bit: the smoothed values, the pre line's running sums, the points, the base
// lines, the double-normalised values, edge and jump, and whether it was taken; on spectra with
// a NaN, an infinity, an overflow, zeros, denormals, negative values, a flat line, edges at
// both ends of the window and ordinary edges that move from group to group, in groups as wide
// as the lanes and a last group that fills only some; with straight and Victoreen lines (the
// latter left to the scalar steps), with and without the edge suggestion, over the whole range
// and over a part of it.
void TestBinFastPath::lanesSameAsScalar_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("linear");
    QTest::addColumn<bool>("suggestion");
    QTest::addColumn<bool>("points"); // the values are put into the points
    QTest::addColumn<int>("from"); // the normalised range
    QTest::addColumn<int>("to");
    for (int width : {2, 4}) {
        const QByteArray lanes = QByteArray::number(width) + " lanes";
        QTest::newRow(lanes + ", straight") << width << 1 << false << true << 0 << 41;
        QTest::newRow(lanes + ", straight, suggestion, part of the range, no points")
            << width << 1 << true << false << 7 << 30;
        QTest::newRow(lanes + ", Victoreen") << width << 0 << false << true << 0 << 41;
        QTest::newRow(lanes + ", Victoreen, suggestion, part of the range") << width << 0 << true << false << 3 << 38;
    }
}

void TestBinFastPath::lanesSameAsScalar()
{
    QFETCH(int, width);
    QFETCH(int, linear);
    QFETCH(bool, suggestion);
    QFETCH(bool, points);
    QFETCH(int, from);
    QFETCH(int, to);
    if (width == 4 && BinFastLanes::widest() < 4)
        QSKIP("this processor has no AVX2");
    const QVector<double> energies = stackEnergies(8900);
    const int n = energies.size();
    SuggestElm cond;
    cond.use = suggestion;
    cond.E0 = 9000;
    cond.preEnd = -20;
    cond.postStart = 20;
    FlatNormalize norm(energies, linear, cond);
    QVERIFY(norm.usable());
    norm.setNormalizedRange(from, to);
    std::vector<std::vector<double>> spectra;
    const auto edge = [&](int y, double preSlope, double postSlope) {
        std::vector<double> v;
        for (double E : energies)
            v.push_back(mu(1, y, E, preSlope, postSlope));
        return v;
    };
    spectra.push_back(edge(0, -0.2, -0.05));
    spectra.push_back(edge(-40, -0.2, -0.05));
    std::vector<double> withNaN = edge(20, -0.2, -0.05);
    withNaN[size_t(n / 2)] = std::nan("");
    spectra.push_back(withNaN);
    std::vector<double> withInf = edge(0, 0.8, -0.6);
    withInf[3] = HUGE_VAL;
    spectra.push_back(withInf);
    spectra.push_back(std::vector<double>(size_t(n), 0.0));
    std::vector<double> tiny(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        tiny[size_t(i)] = (i % 3 == 0 ? -1 : 1) * 4.9e-324 * (i + 1) + (i > n / 2 ? 2.2e-308 : 0.0);
    spectra.push_back(tiny);
    std::vector<double> negative = edge(-20, -0.2, -0.05);
    for (double &v : negative)
        v = -v;
    spectra.push_back(negative);
    spectra.push_back(std::vector<double>(size_t(n), 1.0)); // a flat line
    spectra.push_back(edge(20, -0.2, -0.05));
    // Edges next to the first and the last point: base-line windows of few points or none.
    spectra.push_back(edge(-97, -0.2, -0.05));
    spectra.push_back(edge(97, -0.2, -0.05));
    // Values whose squares and residuals overflow; a NaN in the pre line's window and a -0.
    std::vector<double> huge = edge(0, -0.2, -0.05);
    for (int i = 0; i < n; ++i)
        huge[size_t(i)] *= i % 2 == 0 ? 1e307 : -1e307;
    spectra.push_back(huge);
    std::vector<double> preNaN = edge(10, -0.2, -0.05);
    preNaN[1] = -std::nan("");
    preNaN[2] = -0.0;
    spectra.push_back(preNaN);

    BinFastLanes::Group group;
    BinFastLanes::prepare(norm, group, width);
    QCOMPARE(group.width, width);
    std::vector<FlatNormalize::Scratch> lanes(static_cast<size_t>(width));
    for (FlatNormalize::Scratch &w : lanes)
        norm.prepare(w);
    int taken = 0;
    bool partFilled = false;
    for (size_t first = 0; first < spectra.size(); first += size_t(width)) {
        const int count = int(std::min(spectra.size() - first, size_t(width)));
        partFilled = partFilled || count < width;
        FlatNormalize::Scratch *lane[4];
        for (int l = 0; l < count; ++l) {
            lane[l] = &lanes[size_t(l)];
            for (int i = 0; i < n; ++i)
                group.valueData(l)[i * width] = spectra[first + l][size_t(i)];
        }
        bool took[4] = {};
        BinFastLanes::normalize(norm, group, count, lane, points, took);
        for (int l = 0; l < count; ++l) {
            const QByteArray at = QByteArray::number(int(first) + l);
            FlatNormalize::Scratch alone;
            norm.prepare(alone);
            std::copy(spectra[first + l].begin(), spectra[first + l].end(), alone.valueData());
            const bool want = norm.normalize(alone);
            FlatNormalize::Scratch &w = *lane[l];
            QVERIFY2(took[l] == want, at);
            taken += want ? 1 : 0;
            for (int i = 0; i < n; ++i) {
                QVERIFY2(bits(group.smoothed[size_t(i * width + l)]) == bits(alone.smoothed[size_t(i)]), at);
                if (points)
                    QVERIFY2(bits(w.pointData()[i].y()) == bits(alone.pointData()[i].y()), at);
            }
            for (int i = 0; i <= n; ++i) {
                QVERIFY2(bits(group.preSy[size_t(i * width + l)]) == bits(alone.preSy[size_t(i)]), at);
                QVERIFY2(bits(group.preSxy[size_t(i * width + l)]) == bits(alone.preSxy[size_t(i)]), at);
            }
            if (!want)
                continue;
            QVERIFY2(bits(w.edge) == bits(alone.edge), at);
            QVERIFY2(bits(w.dMut) == bits(alone.dMut), at);
            for (const auto &[got, expected] :
                 {std::pair(&w.spectrum.pre, &alone.spectrum.pre), std::pair(&w.spectrum.post, &alone.spectrum.post)}) {
                QVERIFY2(bits(got->c0) == bits(expected->c0), at);
                QVERIFY2(bits(got->slope) == bits(expected->slope), at);
                QVERIFY2(bits(got->rms) == bits(expected->rms), at);
                QVERIFY2(got->nPoints == expected->nPoints, at);
            }
            for (int i = from; i < to; ++i)
                QVERIFY2(bits(w.dnorm[size_t(i)]) == bits(alone.dnorm[size_t(i)]), at);
        }
    }
    QVERIFY(partFilled);
    // The ordinary edges at least were normalised here, not declined.
    QVERIFY(taken >= 3);
}

void TestBinFastPath::fitsTogetherSameAsAlone_data()
{
    QTest::addColumn<int>("constraint");
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<double>("referencesEnd"); // the references' last energy (0: the stack's)
    QTest::newRow("LCF") << int(LCFConstraint::None) << false << 0.0;
    QTest::newRow("LCF, non-negative") << int(LCFConstraint::NonNegative) << false << 0.0;
    QTest::newRow("LCF, summing to one") << int(LCFConstraint::SumToOne) << false << 0.0;
    QTest::newRow("LCF, references ending inside the window") << int(LCFConstraint::None) << false << 9050.0;
    QTest::newRow("MLCF") << int(LCFConstraint::None) << true << 0.0;
    QTest::newRow("MLCF, non-negative") << int(LCFConstraint::NonNegative) << true << 0.0;
}

// The flat fit of up to four samples at once gives each what it gives the sample alone, to the
// bit: ordinary samples beside ones with a NaN, an infinity, zeros, denormals, negative values,
// a zero jump, all zeros; in every group size. A sample with a value in the fit window that is
// not a number has no result under every constraint: NaN weights, amounts and statistics.
void TestBinFastPath::fitsTogetherSameAsAlone()
{
    QFETCH(int, constraint);
    QFETCH(bool, mlcf);
    QFETCH(double, referencesEnd);
    const QVector<double> energies = stackEnergies(8900);
    const int n = energies.size();
    LCFFit fit(mlcf, twoReferences(energies, referencesEnd, false), 8920, 9150, LCFConstraint(constraint));
    fit.prepareFor(energies);
    QVERIFY(fit.tableMatches(energies));
    const LCFFit::FlatPlan plan = fit.flatPlan();

    struct Sample
    {
        std::vector<double> dnorm;
        QVector<QPointF> raw;
        double dMut = 1;
    };
    std::vector<Sample> samples;
    const auto sample = [&](const std::function<double(int)> &value, double dMut) {
        Sample s;
        for (int i = 0; i < n; ++i) {
            s.dnorm.push_back(value(i));
            s.raw.append(QPointF(energies[i], 0.5 * value(i) + 0.1));
        }
        s.dMut = dMut;
        samples.push_back(s);
    };
    const auto edge = [&](int i, double at) { return 1.0 / (1.0 + std::exp(-(energies[i] - at) / 5.0)); };
    sample([&](int i) { return edge(i, 9000); }, 1.2);
    sample([&](int i) { return i == 20 ? std::nan("") : edge(i, 9010); }, 0.8);
    sample([&](int i) { return i == 15 ? HUGE_VAL : edge(i, 8990); }, 1.0);
    sample([&](int i) { return i % 4 == 0 ? 0.0 : edge(i, 9000); }, 1.0);
    sample([&](int i) { return (i % 2 ? -1 : 1) * 4.9e-324 * (i + 1); }, 1e-310);
    sample([&](int i) { return -edge(i, 9005); }, -0.5);
    sample([&](int i) { return edge(i, 9000) + 0.01 * std::sin(i); }, 0.0);
    sample([](int) { return 0.0; }, 1.0);
    sample([&](int i) { return 2.0 * edge(i, 8995); }, 2.0);
    std::vector<LCFFit::FlatSample> flat;
    for (const Sample &s : samples) {
        LCFFit::FlatSample f;
        f.points = n;
        f.raw = s.raw.constData();
        f.dnorm = s.dnorm.data();
        f.dMut = s.dMut;
        flat.push_back(f);
    }

    LCFFit::Scratch together, alone;
    for (int count = 1; count <= 4; ++count) {
        for (size_t first = 0; first + size_t(count) <= flat.size(); ++first) {
            LCFResult got[4];
            const char *gotFailure[4] = {};
            fit.fitFlat(plan, flat.data() + first, count, together, got, gotFailure);
            for (int j = 0; j < count; ++j) {
                const QByteArray at = QByteArray::number(count) + " from " + QByteArray::number(int(first) + j);
                LCFResult want;
                const char *wantFailure = nullptr;
                fit.fitFlat(plan, flat[first + size_t(j)], alone, want, wantFailure);
                QVERIFY2(got[j].status == want.status, at);
                QVERIFY2(got[j].rows == want.rows, at);
                QVERIFY2(bitsOf(got[j].coef) == bitsOf(want.coef), at);
                QVERIFY2(bitsOf(got[j].amount) == bitsOf(want.amount), at);
                QVERIFY2(bits(got[j].Z) == bits(want.Z), at);
                QVERIFY2(bits(got[j].rFactor) == bits(want.rFactor), at);
                QVERIFY2(bits(got[j].reducedChi2) == bits(want.reducedChi2), at);
                QVERIFY2(QByteArray(gotFailure[j]) == QByteArray(wantFailure), at);
                const std::vector<double> &d = samples[first + size_t(j)].dnorm;
                bool finite = true;
                for (int i = plan.fitFrom; i < plan.fitTo; ++i)
                    finite = finite && std::isfinite(d[size_t(i)]);
                if (!finite) {
                    QVERIFY2(want.status == LCFResult::NoResult, at);
                    for (int k = 0; k < want.coef.size(); ++k)
                        QVERIFY2(std::isnan(want.coef[k]) && std::isnan(want.amount[k]), at);
                    QVERIFY2(std::isnan(want.rFactor) && std::isnan(want.reducedChi2), at);
                }
            }
        }
    }
}

void TestBinFastPath::wholeSumLogs_data()
{
    // The I1 sums of a bin at the stack's points: whole numbers in the logarithms' table (1 to
    // 65535) beside values of every other kind, in groups of four and across them.
    QTest::addColumn<QVector<double>>("sums");
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const auto series = [](const std::function<double(int)> &value) {
        QVector<double> v;
        for (int i = 0; i < 41; ++i)
            v.append(value(i));
        return v;
    };
    QTest::newRow("whole sums") << series([](int i) { return 100.0 + 37.0 * i; });
    QTest::newRow("consecutive whole sums") << series([](int i) { return 300.0 + i; });
    QTest::newRow("the table's ends") << series([](int i) { return i % 2 ? 1.0 : 65535.0; });
    QTest::newRow("a fraction every fifth point") << series([](int i) { return 200.0 + i + (i % 5 == 3 ? 0.5 : 0.0); });
    QTest::newRow("just off whole numbers")
        << series([](int i) { return i % 3 ? 500.0 + i : std::nextafter(500.0 + i, 1e9); });
    QTest::newRow("zero, negative, NaN, infinite, below one, beyond the table") << series([&](int i) -> double {
        switch (i % 9) {
        case 0:
            return 0.0;
        case 2:
            return -3.0;
        case 3:
            return nan;
        case 5:
            return inf;
        case 6:
            return 0.5;
        case 7:
            return 65536.0 + i;
        default:
            return 1000.0 + i;
        }
    });
    QTest::newRow("all beyond the table") << series([](int i) { return 70000.0 + 3.0 * i; });
}

// A transmission bin of one pixel without a dark image or an I0 stack: μ = ln(1 / I1) at every
// point (1 where I1 is not above 0, not a number where it is not finite), whether the logarithm is worked out or read
// from the table the run's threads fill, a point at a time or four at once, in a bin's own array or a lane's.
void TestBinFastPath::wholeSumLogs()
{
    QFETCH(QVector<double>, sums);
    const QVector<double> energies = stackEnergies(8900);
    const int n = energies.size();
    QCOMPARE(sums.size(), n);
    Stacks st;
    st.source.imgW = W;
    st.source.imgH = H;
    for (double E : energies) {
        st.owned.emplace_back(floatImage(E, [](int, int) { return 1000.0; }));
        st.source.i1.append(st.owned.back().get());
    }
    LCFFit fit(false, twoReferences(energies, 0, false), 8920, 9150, LCFConstraint::None);
    fit.prepareFor(energies);
    BinFastPathSettings settings;
    settings.available = true;

    // Two bins of the same sums: the second reads what the first put in the table.
    BinSums b;
    b.images = n;
    b.count = 2;
    b.energy = std::vector<double>(energies.begin(), energies.end());
    b.dark.assign(2, 0.0);
    for (int k = 0; k < 2; ++k)
        b.i1.insert(b.i1.end(), sums.begin(), sums.end());
    // Bins whose sums are every whole number from 1 to 2100 and from 65400 to 65535: a table
    // that knows the neighbours of the sums above, so that a look-up at a wrong place reads a
    // wrong logarithm instead of finding the place unknown.
    BinSums priming;
    priming.images = n;
    for (int v = 1; v <= 65535; v = v == 2100 ? 65400 : v + 1)
        priming.i1.push_back(v);
    priming.count = int((priming.i1.size() + size_t(n) - 1) / size_t(n));
    priming.i1.resize(size_t(priming.count) * size_t(n), 1.0);
    priming.energy = b.energy;
    priming.dark.assign(size_t(priming.count), 0.0);

    // Not a number where the sum is not finite.
    const auto muOf = [](double v) {
        return !std::isfinite(v) ? std::numeric_limits<double>::quiet_NaN() : v > 0 ? std::log(1.0 / v) : 1.0;
    };
    QVector<quint64> want;
    for (double v : sums)
        want.append(bits(muOf(v)));
    for (bool primed : {false, true}) {
        const BinFastPath fast(st.source, energies, 0, 0, settings, fit);
        QVERIFY(fast.usable());
        if (primed) {
            std::vector<double> mu(static_cast<size_t>(n));
            for (int k = 0; k < priming.count; ++k)
                fast.absorption(st.source, priming, k, mu.data());
        }
        for (int round = 0; round < 2; ++round) {
            for (int k = 0; k < 2; ++k) {
                for (int stride : {1, 4}) {
                    std::vector<double> mu(size_t(n * stride), -7.0);
                    fast.absorption(st.source, b, k, mu.data(), stride);
                    for (int i = 0; i < n; ++i)
                        QVERIFY2(bits(mu[size_t(i * stride)]) == want[i],
                                 qPrintable(QStringLiteral("primed %1, round %2, bin %3, stride %4, point %5: %6 "
                                                           "against %7")
                                                .arg(primed)
                                                .arg(round)
                                                .arg(k)
                                                .arg(stride)
                                                .arg(i)
                                                .arg(mu[size_t(i * stride)], 0, 'g', 17)
                                                .arg(muOf(sums[i]), 0, 'g', 17)));
                    // Only the bin's own places are written.
                    for (size_t j = 0; j < mu.size(); ++j)
                        if (j % size_t(stride) != 0)
                            QCOMPARE(mu[j], -7.0);
                }
            }
        }
    }
}

void TestBinFastPath::plannedI0SameAsStackValue_data()
{
    QTest::addColumn<QVector<double>>("i0Energies");
    QTest::addColumn<int>("bx");

    QTest::newRow("at the I1 energies") << QVector<double> {8900, 8905, 8910, 8915} << 0;
    QTest::newRow("between them, 2x1 bins") << QVector<double> {8902, 8907, 8912} << 2;
    QTest::newRow("one image") << QVector<double> {8907} << 0;
    QTest::newRow("below and above all") << QVector<double> {8800, 8801, 9900, 9901} << 1;
    QTest::newRow("no image") << QVector<double> {} << 0;
}

// The I0 values gathered through a plan are stackValue's at every image and bin, including a
// NaN pixel next to the one read (which the interpolation carries into the value).
void TestBinFastPath::plannedI0SameAsStackValue()
{
    QFETCH(QVector<double>, i0Energies);
    QFETCH(int, bx);
    Stacks st;
    BinSpectrumSource &src = st.source;
    src.imgW = W;
    src.imgH = H;
    src.useI0 = true;
    for (double E : {8900.0, 8905.0, 8910.0, 8915.0}) {
        st.owned.emplace_back(floatImage(E, [](int x, int y) { return 100.0 + x + y; }));
        src.i1.append(st.owned.back().get());
    }
    for (double E : i0Energies) {
        st.owned.emplace_back(floatImage(E, [E](int x, int y) {
            return x == 3 && y == 2 && E == 8905 ? std::nan("") : 1000.0 + E / 7.0 + 3.0 * x - y;
        }));
        src.i0.append(st.owned.back().get());
    }
    const I0Plan plan = planI0(src);
    for (int y = 0; y < H; ++y) {
        BinSums sums;
        gatherBinSums(src, 0, 1, W, y, bx, 1, sums, &plan);
        for (int x = 0; x < W; ++x)
            for (int i = 0; i < src.i1.size(); ++i)
                QCOMPARE(bits(sums.i0[size_t(x) * src.i1.size() + i]),
                         bits(stackValue(src.i0, src.i1.at(i)->energy, x, y, bx, 1)));
    }
}

void TestBinFastPath::ownValueOnlyWhereExact_data()
{
    QTest::addColumn<double>("e0");
    QTest::addColumn<double>("e1");
    QTest::addColumn<double>("y0");
    QTest::addColumn<double>("y1");
    QTest::addColumn<bool>("own"); // the value at e0 is read as y0 without the division

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const double tiny = std::numeric_limits<double>::denorm_min();
    QTest::newRow("plain") << 8900.0 << 8905.0 << 0.25 << 0.5 << true;
    QTest::newRow("falling") << 8900.0 << 8900.25 << -3.0 << -7.5 << true;
    QTest::newRow("+0 rising") << 8900.0 << 8905.0 << 0.0 << 1.0 << true;
    QTest::newRow("-0 rising: becomes +0") << 8900.0 << 8905.0 << -0.0 << 1.0 << true;
    QTest::newRow("-0 falling: stays -0") << 8900.0 << 8905.0 << -0.0 << -1.0 << true;
    QTest::newRow("-0 then -0: becomes +0") << 8900.0 << 8905.0 << -0.0 << -0.0 << true;
    QTest::newRow("+0 then -0") << 8900.0 << 8905.0 << 0.0 << -0.0 << true;
    QTest::newRow("falling to 0 by less than the spacing's zero") << 8900.0 << 8905.0 << -0.0 << -1e-320 << true;
    QTest::newRow("NaN value") << 8900.0 << 8905.0 << nan << 1.0 << false;
    QTest::newRow("NaN next value") << 8900.0 << 8905.0 << 1.0 << nan << false;
    QTest::newRow("infinite next value") << 8900.0 << 8905.0 << 1.0 << inf << false;
    QTest::newRow("infinite value") << 8900.0 << 8905.0 << -inf << 1.0 << false;
    QTest::newRow("rise overflows") << 8900.0 << 8905.0 << -1e308 << 1e308 << false;
    QTest::newRow("slope overflows") << 1.0 << 1.0 + 1e-15 << 1.0 << 1e300 << false;
    QTest::newRow("large finite slope") << 8900.0 << 8905.0 << 1.0 << 1e300 << true;
    QTest::newRow("subnormal spacing") << 0.0 << tiny << 1.0 << 1.0 + 1e-15 << false;
    QTest::newRow("equal values, subnormal spacing") << 0.0 << tiny << 2.0 << 2.0 << true;
    QTest::newRow("infinite next energy") << 8900.0 << inf << 1.0 << 2.0 << true;
    QTest::newRow("infinite first energy") << -inf << 8900.0 << 1.0 << 2.0 << false;
}

// Where ownValue gives the value at a point's own energy, lerp gives exactly that value, zeros
// with their signs included; and it gives it for ordinary values.
void TestBinFastPath::ownValueOnlyWhereExact()
{
    QFETCH(double, e0);
    QFETCH(double, e1);
    QFETCH(double, y0);
    QFETCH(double, y1);
    QFETCH(bool, own);
    const double E[2] = {e0, e1};
    const std::vector<double> bound = FlatNormalize::ownValueBounds(E, 2);
    QCOMPARE(int(bound.size()), 2);
    QCOMPARE(bound[1], -1.0);
    double value = 0;
    const bool said = FlatNormalize::ownValue(y0, y1, bound[0], value);
    QCOMPARE(said, own);
    if (said)
        QCOMPARE(bits(value), bits(lerp(e0, e0, y0, e1, y1)));
    // Two segments at once, this one beside a plain one on either side: both values where both
    // readings hold, else none.
    const double plain = 2.0;
    double other = 0;
    const double before[3] = {plain, y0, y1}, after[3] = {y0, y1, plain};
    const double beforeBound[2] = {1e300, bound[0]}, afterBound[2] = {bound[0], 1e300};
    FlatLanes::Pair two = {};
    const bool beforeOwn = FlatNormalize::ownValue(plain, y0, 1e300, other);
    QCOMPARE(FlatNormalize::ownValues(before, beforeBound, two), own && beforeOwn);
    if (own && beforeOwn) {
        QCOMPARE(bits(two[0]), bits(other));
        QCOMPARE(bits(two[1]), bits(value));
    }
    const bool afterOwn = FlatNormalize::ownValue(y1, plain, 1e300, other);
    QCOMPARE(FlatNormalize::ownValues(after, afterBound, two), own && afterOwn);
    if (own && afterOwn) {
        QCOMPARE(bits(two[0]), bits(value));
        QCOMPARE(bits(two[1]), bits(other));
    }
    // Energies that do not all rise give no point its own value.
    const double back[3] = {8900.0, 8905.0, 8901.0};
    for (double b : FlatNormalize::ownValueBounds(back, 3))
        QCOMPARE(b, -1.0);
}

void TestBinFastPath::nonFiniteInputs_data()
{
    QTest::addColumn<QString>("stack"); // the stack holding the values: "I1", "I0" or "dark"
    QTest::addColumn<double>("value"); // what they are
    // Where: "pixel" (3, 2) of the image at 9005 eV, "image" all of that image, "half" the
    // columns 0 to 2 of every image from 9000 to 9050 eV, "border" the outermost pixels of
    // every image (as an aligned stack marks its border).
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("half"); // the bins' half size in x and y
    QTest::addColumn<bool>("fluo");

    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("I1, NaN pixel") << "I1" << nan << "pixel" << 0 << false;
    QTest::newRow("I1, NaN pixel, 3x3 bins") << "I1" << nan << "pixel" << 1 << false;
    QTest::newRow("I1, NaN image") << "I1" << nan << "image" << 0 << false;
    QTest::newRow("I1, half NaN images") << "I1" << nan << "half" << 0 << false;
    QTest::newRow("I1, NaN border") << "I1" << nan << "border" << 0 << false;
    QTest::newRow("I1, NaN border, 3x3 bins") << "I1" << nan << "border" << 1 << false;
    QTest::newRow("I1, infinite pixel") << "I1" << inf << "pixel" << 0 << false;
    QTest::newRow("I1, infinite image, fluorescence") << "I1" << inf << "image" << 0 << true;
    QTest::newRow("I1, −∞ pixel") << "I1" << -inf << "pixel" << 0 << false;
    QTest::newRow("I1, NaN border, fluorescence") << "I1" << nan << "border" << 0 << true;
    QTest::newRow("dark, NaN pixel") << "dark" << nan << "pixel" << 0 << false;
    QTest::newRow("dark, infinite pixel, 3x3 bins") << "dark" << inf << "pixel" << 1 << false;
    QTest::newRow("dark, NaN border") << "dark" << nan << "border" << 0 << false;
    QTest::newRow("I0, NaN pixel") << "I0" << nan << "pixel" << 0 << false;
    QTest::newRow("I0, infinite image") << "I0" << inf << "image" << 0 << false;
    QTest::newRow("I0, −∞ half images, 3x3 bins") << "I0" << -inf << "half" << 1 << false;
    QTest::newRow("I0, NaN border, fluorescence") << "I0" << nan << "border" << 0 << true;
}

// NaN and infinite values in the I1, the I0 or the dark images: a bin's value is not a number
// at each energy whose sums read one of them, and elsewhere what the same stack without them
// gives; the fast path's values are the same to the bit, its fits those of the general path
// (or it leaves the bin to it), and a bin whose fit window holds a value that is not a number
// fits to NaN, as a bin whose spectrum is all NaN does.
void TestBinFastPath::nonFiniteInputs()
{
    QFETCH(QString, stack);
    QFETCH(double, value);
    QFETCH(QString, where);
    QFETCH(int, half);
    QFETCH(bool, fluo);

    const QVector<double> energies = stackEnergies(8900);
    const int n = energies.size();
    const auto placed = [&](int x, int y, double E) {
        if (where == QLatin1String("pixel"))
            return x == 3 && y == 2 && (stack == QLatin1String("dark") || E == 9005);
        if (where == QLatin1String("image"))
            return stack == QLatin1String("dark") || E == 9005;
        if (where == QLatin1String("half"))
            return x <= 2 && (stack == QLatin1String("dark") || (E >= 9000 && E <= 9050));
        return x == 0 || y == 0 || x == W - 1 || y == H - 1;
    };
    const double darkLevel = 3.0;
    const auto makeStacks = [&](bool defects, Stacks &st) {
        BinSpectrumSource &src = st.source;
        src.imgW = W;
        src.imgH = H;
        src.useI0 = stack == QLatin1String("I0");
        src.fluo = fluo;
        const auto at = [&](const char *which, int x, int y, double E, double clean) {
            return defects && stack == QLatin1String(which) && placed(x, y, E) ? value : clean;
        };
        for (double E : energies) {
            st.owned.emplace_back(floatImage(E, [&](int x, int y) {
                const double m = mu(x, y, E, -0.2, -0.05);
                return at("I1", x, y, E, (fluo ? m * 1000.0 : i0Level(x, y, E) * std::exp(-m)) + darkLevel);
            }));
            src.i1.append(st.owned.back().get());
            if (src.useI0) {
                st.owned.emplace_back(
                    floatImage(E, [&](int x, int y) { return at("I0", x, y, E, i0Level(x, y, E) + darkLevel); }));
                src.i0.append(st.owned.back().get());
            }
        }
        st.owned.emplace_back(floatImage(0, [&](int x, int y) { return at("dark", x, y, 0, darkLevel); }));
        src.dark = st.owned.back().get();
    };
    Stacks st, clean;
    makeStacks(true, st);
    makeStacks(false, clean);
    const BinSpectrumSource &src = st.source;

    // Whether the value of the bin centred on (x, y) at energy i reads a placed value: its box
    // of the I1 image i, of the dark image, or of the I0 images interpolated at the energy.
    const auto boxHolds = [&](int x, int y, double E) {
        for (int py = std::max(0, y - half); py <= std::min(H - 1, y + half); ++py)
            for (int px = std::max(0, x - half); px <= std::min(W - 1, x + half); ++px)
                if (placed(px, py, E))
                    return true;
        return false;
    };
    const auto reads = [&](int x, int y, int i) {
        if (stack == QLatin1String("I0")) {
            const StackSpan span = stackSpan(src.i0, energies[i]);
            return boxHolds(x, y, energies[span.first]) || boxHolds(x, y, energies[span.second]);
        }
        return boxHolds(x, y, energies[i]);
    };

    SuggestElm cond;
    LCFFit fit(false, twoReferences(energies, 0, false), 8920, 9150, LCFConstraint::None);
    fit.prepareFor(energies);
    BinFastPathSettings settings;
    settings.available = true;
    settings.linear = 1;
    settings.cond = cond;
    const BinFastPath fast(src, energies, half, half, settings, fit);
    QVERIFY(fast.usable());
    BinFastPath::Scratch fastScratch;
    BinFastPath::Scratch laneScratch[3]; // by lanes / 2
    LCFFit::Scratch fastFit, generalFit, laneFit;
    const auto sameResult
        = [](const LCFResult &got, const char *gotFailure, const LCFResult &want, const char *wantFailure) {
              return got.status == want.status && got.rows == want.rows && bitsOf(got.coef) == bitsOf(want.coef)
                  && bitsOf(got.amount) == bitsOf(want.amount) && bits(got.Z) == bits(want.Z)
                  && bits(got.rFactor) == bits(want.rFactor) && bits(got.reducedChi2) == bits(want.reducedChi2)
                  && QByteArray(gotFailure) == QByteArray(wantFailure);
          };
    int notANumber = 0;
    for (int y = 0; y < H; ++y) {
        BinSums planned, general, cleanSums;
        gatherBinSums(src, 0, 1, W, y, half, half, planned, fast.i0Plan());
        gatherBinSums(src, 0, 1, W, y, half, half, general);
        gatherBinSums(clean.source, 0, 1, W, y, half, half, cleanSums);
        for (int x = 0; x < W; ++x) {
            const QByteArray at = QByteArray::number(x) + ", " + QByteArray::number(y);
            const Spectrum raw = binSpectrumFromSums(src, general, x, x, y, half, half);
            const Spectrum want = binSpectrumFromSums(clean.source, cleanSums, x, x, y, half, half);
            QCOMPARE(raw.points.size(), n);
            std::vector<double> mu(size_t(n), -7.0);
            fast.absorption(src, planned, x, mu.data());
            bool inWindow = false;
            for (int i = 0; i < n; ++i) {
                const QByteArray point = at + " at " + QByteArray::number(energies[i]);
                const double v = raw.points[i].y();
                if (reads(x, y, i)) {
                    QVERIFY2(std::isnan(v), point);
                    ++notANumber;
                    inWindow = inWindow || (energies[i] >= 8920 && energies[i] <= 9150);
                } else {
                    QVERIFY2(bits(v) == bits(want.points[i].y()), point);
                }
                QVERIFY2(bits(mu[size_t(i)]) == bits(v), point);
            }

            const XafsSpectrum s(raw, QStringLiteral("Body-AaP"), 1, 0, cond);
            LCFResult wantFit;
            Spectrum curve;
            const char *wantFailure = nullptr;
            fit.fit(s, generalFit, wantFit, curve, wantFailure);
            if (inWindow) {
                for (double c : wantFit.coef)
                    QVERIFY2(std::isnan(c), at);
                for (double a : wantFit.amount)
                    QVERIFY2(std::isnan(a), at);
            }
            LCFResult got;
            const char *gotFailure = nullptr;
            if (fast.fit(src, fit, planned, x, x, y, 0, fastScratch, fastFit, got, gotFailure))
                QVERIFY2(sameResult(got, gotFailure, wantFit, wantFailure), at);
            for (int lanes : {1, 2, 4}) {
                LCFResult laned;
                const char *lanedFailure = nullptr;
                if (fast.fit(src, fit, planned, x, x, y, 0, y, lanes, laneScratch[lanes / 2], laneFit, laned,
                             lanedFailure))
                    QVERIFY2(sameResult(laned, lanedFailure, wantFit, wantFailure), at + " in lanes");
            }
        }
    }
    QVERIFY(notANumber > 0);
}

QTEST_GUILESS_MAIN(TestBinFastPath)
#include "tst_binfastpath.moc"
