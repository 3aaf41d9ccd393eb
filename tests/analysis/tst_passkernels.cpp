// The per-bin arithmetic of the sum-up, the Fourier diagnostic and the residual absorption,
// apart from the window and the run engine: the sum over listed image ranges, the sums and
// correlations of the Fourier components, and the ratio map with its minimum over the whole map.

#include "analysis/FourierSums.h"
#include "analysis/MapData.h"
#include "analysis/ResidualKernel.h"
#include "analysis/SumUpKernel.h"
#include "image/TiffData.h"
#include "spectrum/FFTHelper.h"
#include "spectrum/Spectrum.h"

#include <QtTest>

#include <cmath>
#include <memory>

Q_DECLARE_METATYPE(QVector<SumUpSpan>)

namespace {
constexpr int W = 4;
constexpr int H = 3;

// Image k of the stack: 1 + x + 4y + 20k at (x, y).
TiffData *image(int k)
{
    auto *d = new TiffData;
    if (!d->preparePixels(TiffData::Float32, W, H)) {
        delete d;
        return nullptr;
    }
    float *p = static_cast<float *>(d->pixelStart());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p[y * W + x] = float(1 + x + 4 * y + 20 * k);
    d->finishPixels();
    return d;
}

void fill(MapData &map, int W, int H, const QRectF &area, const QVector<double> &values)
{
    AnalyzeCond ac;
    ac.init(W, H, 0, 0, area, -1, -1);
    map.resetToRegion(ac);
    for (int i = 0; i < values.size(); ++i) {
        if (!std::isnan(values[i]))
            map.setData(i % W, i / W, 0, 0, values[i]);
    }
}
} // namespace

class TestPassKernels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sumUpRanges_data();
    void sumUpRanges();
    void fourierSums();
    void fourierMagnitudes();
    void ratioMap_data();
    void ratioMap();
    void ratioWithoutRest();

private:
    QVector<TiffData *> stack;
};

void TestPassKernels::initTestCase()
{
    for (int k = 0; k < 3; ++k) {
        stack << image(k);
        QVERIFY(stack.last());
    }
}

void TestPassKernels::cleanupTestCase()
{
    qDeleteAll(stack);
}

// Bins of 3 x 3 pixels: at (0, 0) the pixels 1, 2, 5, 6 of image 0 lie inside (14, and 80 more
// per image); at (3, 2) the pixels 7, 8, 11, 12 (38, and 80 more per image).
void TestPassKernels::sumUpRanges_data()
{
    QTest::addColumn<QVector<SumUpSpan>>("spans");
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::addColumn<double>("sum");
    QTest::newRow("whole stack") << QVector<SumUpSpan> {{0, 3}} << 0 << 0 << 282.0;
    QTest::newRow("a range twice counts twice") << QVector<SumUpSpan> {{1, 2}, {1, 2}} << 0 << 0 << 188.0;
    QTest::newRow("first below 0") << QVector<SumUpSpan> {{-5, 1}} << 0 << 0 << 14.0;
    QTest::newRow("end past the stack") << QVector<SumUpSpan> {{2, 100}} << 0 << 0 << 174.0;
    QTest::newRow("empty and reversed") << QVector<SumUpSpan> {{2, 2}, {3, 1}} << 0 << 0 << 0.0;
    QTest::newRow("no ranges") << QVector<SumUpSpan> {} << 0 << 0 << 0.0;
    QTest::newRow("two apart") << QVector<SumUpSpan> {{0, 1}, {2, 3}} << 0 << 0 << 188.0;
    QTest::newRow("corner bin") << QVector<SumUpSpan> {{0, 2}} << 3 << 2 << 156.0;
}

void TestPassKernels::sumUpRanges()
{
    QFETCH(QVector<SumUpSpan>, spans);
    QFETCH(int, cx);
    QFETCH(int, cy);
    QFETCH(double, sum);
    QCOMPARE(sumUpBin(stack, spans, cx, cy, 1, 1), sum);
}

// Two bins: g = 1, h = (1, 2) and g = 2, h = (3, 0). Σg² = 5, Σgh = (7, 2), Σh² = (10, 4).
void TestPassKernels::fourierSums()
{
    FourierSums sums(2);
    FourierRecord a;
    a.g = 1;
    a.h = {1, 2};
    FourierRecord b;
    b.g = 2;
    b.h = {3, 0};
    sums.add(a);
    sums.add(b);
    QCOMPARE(sums.components(), 2);
    QCOMPARE(sums.sgg(), 5.0);
    QCOMPARE(sums.sgh(0), 7.0);
    QCOMPARE(sums.sgh(1), 2.0);
    QCOMPARE(sums.shh(0), 10.0);
    QCOMPARE(sums.shh(1), 4.0);
    // 7 / √50 and 2 / √20 (numpy).
    QVERIFY(std::fabs(sums.correlation(0) - 0.9899494936611665) < 1e-15);
    QVERIFY(std::fabs(sums.correlation(1) - 0.4472135954999579) < 1e-15);
    // A component that never varies has no correlation.
    FourierSums flat(1);
    FourierRecord z;
    z.g = 3;
    z.h = {0};
    flat.add(z);
    QVERIFY(std::isnan(flat.correlation(0)));
}

// |FFT| of (1, 2, 3, 4) is (10, 2√2, 2, 2√2) (numpy); only the values enter, not the energies.
void TestPassKernels::fourierMagnitudes()
{
    Spectrum s;
    s.append(9000, 1);
    s.append(9001, 2);
    s.append(9010, 3);
    s.append(9100, 4);
    FFTHelper fft;
    fft.setSize(4);
    FourierRecord r;
    ::fourierMagnitudes(fft, s, 4, r);
    const std::vector<double> expected {10.0, 2.8284271247461903, 2.0, 2.8284271247461903};
    QCOMPARE(r.h.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(std::fabs(r.h[i] - expected[i]) < 1e-12, qPrintable(QString::number(i)));
}

// NaN in a value list: no value written there.
void TestPassKernels::ratioMap_data()
{
    const double nan = std::nan("");
    QTest::addColumn<int>("dmutWidth");
    QTest::addColumn<QRectF>("restArea");
    QTest::addColumn<QVector<double>>("rest");
    QTest::addColumn<QVector<double>>("dmut");
    QTest::addColumn<QVector<double>>("ratio");
    // m = 0: 0/0, 1/(3 + 1), 3/(1 + 3).
    QTest::newRow("zero denominator") << 3 << QRectF(0, 0, 3, 1) << QVector<double> {0, 1, 3}
                                      << QVector<double> {0, 3, 1} << QVector<double> {nan, 0.25, 0.75};
    // m = 1; the third pixel has no edge jump (d = 0): (4 − 1)/(0 + 3).
    QTest::newRow("edge-jump map narrower") << 2 << QRectF(0, 0, 3, 1) << QVector<double> {1, 2, 4}
                                            << QVector<double> {1, 1} << QVector<double> {0, 0.5, 1};
    // The region leaves pixel 0 out: it reads 0, so m = 0 although the region's smallest is 5.
    QTest::newRow("minimum over the whole map") << 3 << QRectF(1, 0, 2, 1) << QVector<double> {nan, 5, 7}
                                                << QVector<double> {0, 5, 0} << QVector<double> {nan, 0.5, 1};
}

void TestPassKernels::ratioMap()
{
    QFETCH(int, dmutWidth);
    QFETCH(QRectF, restArea);
    QFETCH(QVector<double>, rest);
    QFETCH(QVector<double>, dmut);
    QFETCH(QVector<double>, ratio);
    MapData restMap(QStringLiteral("a2d Rest"));
    MapData dmutMap(QStringLiteral("a2d DMuT"));
    MapData ratioMap(QStringLiteral("a2d Rati"));
    fill(restMap, 3, 1, restArea, rest);
    fill(dmutMap, dmutWidth, 1, QRectF(0, 0, dmutWidth, 1), dmut);
    fill(ratioMap, 3, 1, QRectF(0, 0, 3, 1), {});
    fillRatioMap(dmutMap, restMap, ratioMap);
    for (int x = 0; x < 3; ++x) {
        const double v = ratioMap.valueAt(x, 0);
        if (std::isnan(ratio[x]))
            QVERIFY2(std::isnan(v), qPrintable(QString::number(x)));
        else
            QCOMPARE(v, ratio[x]);
    }
}

// Before a run the residual map has no values: the ratio map is left as it was.
void TestPassKernels::ratioWithoutRest()
{
    MapData restMap(QStringLiteral("a2d Rest"));
    MapData dmutMap(QStringLiteral("a2d DMuT"));
    MapData ratioMap(QStringLiteral("a2d Rati"));
    fill(ratioMap, 3, 1, QRectF(0, 0, 3, 1), {9, 8, 7});
    fillRatioMap(dmutMap, restMap, ratioMap);
    QCOMPARE(ratioMap.valueAt(0, 0), 9.0);
    QCOMPARE(ratioMap.valueAt(2, 0), 7.0);
}

QTEST_GUILESS_MAIN(TestPassKernels)
#include "tst_passkernels.moc"
