// The sum-up image of the main window: half-open ranges taken as listed (repeats count twice,
// ends past the stack are cut, empty and reversed ranges add nothing), blocks at the image's
// edge, the map's values and extremes, and the picture "sumUpImg.png".

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "panels/Analyzer.h"
#include "panels/SumUpCtrl.h"
#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"
#include "support/MapPixels.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace BodyTestKit;

Q_DECLARE_METATYPE(QVector<SumUpRange>)

namespace {
constexpr int W = 5;
constexpr int H = 3;
constexpr int images = 10;

int pixel(int x, int y, int k)
{
    return 1 + x + 4 * y + 20 * k;
}

SumUpRange range(int first, int end)
{
    SumUpRange r;
    r.first = first;
    r.end = end;
    return r;
}
} // namespace

class TestSumUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ranges_data();
    void ranges();
    void secondSumReplaces();
    void noImageNoChange();

private:
    QTemporaryDir dir;
    QStringList i1Files;
    QString previousDir;
    QScopedPointer<Body> body;
};

void TestSumUp::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    for (int k = 0; k < images; ++k) {
        i1Files << energyFileName(dir.path(), QStringLiteral("s"), 9000 + 10 * k);
        QVERIFY(writeImage(i1Files.last(), W, H, [k](int x, int y) { return pixel(x, y, k); }));
    }
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
}

void TestSumUp::init()
{
    body.reset(new Body(nullptr));
    LoadWatch watch(body->i1StackLoader());
    body->readI1Files(i1Files, true);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(body->i1Images().size(), images);
    QFile::remove(QStringLiteral("sumUpImg.png"));
}

void TestSumUp::cleanup()
{
    body.reset();
}

void TestSumUp::ranges_data()
{
    QTest::addColumn<QVector<SumUpRange>>("list");
    QTest::addColumn<QVector<int>>("taken"); // image indices added, with repeats
    QTest::newRow("3 to 5 is 3 and 4") << QVector<SumUpRange> {range(3, 5)} << QVector<int> {3, 4};
    QTest::newRow("overlap counts twice")
        << QVector<SumUpRange> {range(0, 2), range(1, 3)} << QVector<int> {0, 1, 1, 2};
    QTest::newRow("end past the stack") << QVector<SumUpRange> {range(5, 2000)} << QVector<int> {5, 6, 7, 8, 9};
    QTest::newRow("first below 0") << QVector<SumUpRange> {range(-3, 1)} << QVector<int> {0};
    QTest::newRow("end not after first") << QVector<SumUpRange> {range(4, 4), range(6, 2)} << QVector<int> {};
    QTest::newRow("beyond the stack") << QVector<SumUpRange> {range(10, 20)} << QVector<int> {};
    QTest::newRow("no ranges") << QVector<SumUpRange> {} << QVector<int> {};
}

void TestSumUp::ranges()
{
    QFETCH(QVector<SumUpRange>, list);
    QFETCH(QVector<int>, taken);

    // Blocks of 3 x 3 over the whole image: centres (1, 1) and (4, 1); the second covers
    // x 3 to 5, of which only column 3 lies inside the image.
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("1"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("1"));
    body->analysisPanel()->SumUpC->ranges = list;
    body->doSumUp();
    QVERIFY(waitForPass(*body));

    auto blockSum = [&](int cx) {
        double s = 0;
        for (int k : taken)
            for (int y = 0; y < H; ++y)
                for (int x = qMax(cx - 1, 0); x <= qMin(cx + 1, W - 1); ++x)
                    s += pixel(x, y, k);
        return s;
    };
    const Analyzed2DRes &map = body->analysisPanel()->sumUpMap;
    QVERIFY(map.data);
    QCOMPARE(map.cond.W, W);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            QCOMPARE(mapPixel(map, y * W + x), blockSum(x < 3 ? 1 : 4));
    }
    QCOMPARE(map.dataMin, qMin(blockSum(1), blockSum(4)));
    QCOMPARE(map.dataMax, qMax(blockSum(1), blockSum(4)));
    QVERIFY(map.imgValid);
    const QImage png(dir.filePath(QStringLiteral("sumUpImg.png")));
    QCOMPARE(png.size(), QSize(W, H));
}

void TestSumUp::secondSumReplaces()
{
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
    body->analysisPanel()->SumUpC->ranges = {range(0, 10)};
    body->doSumUp();
    QVERIFY(waitForPass(*body));
    body->analysisPanel()->SumUpC->ranges = {range(2, 3)};
    // A selection: only pixels (1, 1) and (2, 1) are blocks; the rest is reset to 0.
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(1, 1, 3, 2);
    body->doSumUp();
    QVERIFY(waitForPass(*body));
    const Analyzed2DRes &map = body->analysisPanel()->sumUpMap;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            QCOMPARE(mapPixel(map, y * W + x), (y == 1 && (x == 1 || x == 2)) ? double(pixel(x, y, 2)) : 0.0);
    QCOMPARE(map.dataMin, double(pixel(1, 1, 2)));
    QCOMPARE(map.dataMax, double(pixel(2, 1, 2)));
}

void TestSumUp::noImageNoChange()
{
    body->clearI1Files();
    body->analysisPanel()->SumUpC->ranges = {range(0, 10)};
    body->doSumUp();
    QVERIFY(waitForPass(*body));
    QVERIFY(!body->analysisPanel()->sumUpMap.data);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("sumUpImg.png"))));
}

QTEST_MAIN(TestSumUp)
#include "tst_sumup.moc"
