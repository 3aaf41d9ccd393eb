#include "support/TestSupport.h"
#include "widgets/CrossSView.h"
#include "widgets/ProcDispA.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

namespace {
const QColor markerColor(192, 192, 0);

Spectrum profileOf(const QVector<double> &values, double firstPosition = 0)
{
    Spectrum s;
    for (int i = 0; i < values.size(); ++i)
        s.append(firstPosition + i, values[i]);
    return s;
}

bool isCurve(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y) == QColor(Qt::black);
}

// Curve pixels in a small square around (x, y): the polyline passes there.
bool curveNear(const QImage &img, int x, int y, int r = 1)
{
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (img.rect().contains(x + dx, y + dy) && isCurve(img, x + dx, y + dy))
                return true;
    return false;
}

int curvePixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += isCurve(img, x, y);
    return n;
}

// The ticks as (value, screen place) pairs, and the values lettered, in screen order.
QVector<QPointF> ticks(const QVector<CrossSView::Tick> &t)
{
    QVector<QPointF> out;
    for (const CrossSView::Tick &k : t)
        out << QPointF(k.value, k.screen);
    return out;
}

QStringList lettered(const QVector<CrossSView::Tick> &t)
{
    QStringList out;
    for (const CrossSView::Tick &k : t)
        if (!k.label.isEmpty())
            out << k.label;
    return out;
}

// Pixels in the rectangle that are neither white nor the curve's black.
int inked(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixelColor(x, y) != QColor(Qt::white) && !isCurve(img, x, y);
    return n;
}

void sendMouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void sendWheel(QWidget *w, QPoint pos, int delta)
{
    QWheelEvent e(QPointF(pos), w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

// 4 x 2 picture of four colours in columns.
QImage stripes()
{
    QImage img(4, 2, QImage::Format_RGB888);
    const QColor c[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixelColor(x, y, c[x]);
    return img;
}
} // namespace

class TestCrossSView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void construction()
    {
        CrossSView v;
        QVERIFY(!v.zoomEnabled);
        QVERIFY(!v.panEnabled);
        QCOMPARE(v.orientation, 0);
        QCOMPARE(v.marker, 0);
        QVERIFY(v.profile.points.isEmpty());
        ProcDispA p;
        QCOMPARE(p.image, nullptr);
        QVERIFY(p.zoomEnabled);
    }

    void emptyProfileStaysWhite()
    {
        CrossSView v;
        v.resize(200, 100);
        v.marker = 50;
        const QImage img = v.grab().toImage();
        QCOMPARE(curvePixels(img), 0);
        QCOMPARE(img.pixelColor(100, 50), QColor(Qt::white));
        QCOMPARE(v.profileCoord.iy0, 100.0); // the screen window is set even so, y upwards
        QCOMPARE(v.profileCoord.iy1, 0.0);
    }

    // Values 0, 10, 5 at positions 0, 1, 2 in 200 x 100: through (0, 100), (100, 0), (200, 50).
    void horizontalProfile()
    {
        CrossSView v;
        v.resize(200, 100);
        v.profile = profileOf({0, 10, 5});
        v.marker = 1;
        const QImage img = v.grab().toImage();
        QVERIFY(curveNear(img, 1, 98));
        QVERIFY(curveNear(img, 50, 50));  // half way up the first segment
        QVERIFY(curveNear(img, 150, 25)); // half way down the second
        QVERIFY(curveNear(img, 198, 49));
        QVERIFY(!curveNear(img, 50, 20, 3));
        QCOMPARE(img.pixelColor(100, 60), markerColor); // the marker line x = 100
        QCOMPARE(img.pixelColor(100, 99), markerColor);
        QCOMPARE(img.pixelColor(101, 60), QColor(Qt::white));
    }

    void shiftedProfile()
    {
        CrossSView v;
        v.resize(200, 100);
        v.profile = profileOf({0, 10, 5});
        v.profile.shifted = true;
        v.profile.shift = 0.5; // positions -0.5 .. 1.5; the marker is not shifted
        v.marker = 1;
        const QImage img = v.grab().toImage();
        QCOMPARE(img.pixelColor(150, 80), markerColor);
        QVERIFY(curveNear(img, 100, 1)); // the peak stays in the middle
        QCOMPARE(v.profileCoord.rx0, -0.5);
        QCOMPARE(v.profileCoord.rx1, 1.5);
    }

    // Orientation 1: the value runs across, the position down the widget as the image's rows.
    void verticalProfile()
    {
        CrossSView v;
        v.resize(100, 200);
        v.orientation = 1;
        v.profile = profileOf({0, 10, 5});
        v.marker = 1;
        const QImage img = v.grab().toImage();
        QVERIFY(curveNear(img, 1, 1)); // value 0 at position 0: left, top
        QVERIFY(curveNear(img, 98, 100)); // value 10 at position 1: right, middle
        QVERIFY(curveNear(img, 75, 150)); // between (100, 100) and (50, 200)
        QVERIFY(!curveNear(img, 1, 198)); // not upside down
        QCOMPARE(img.pixelColor(30, 100), markerColor); // horizontal marker at y = 100
        QCOMPARE(img.pixelColor(30, 101), QColor(Qt::white));
    }

    // A constant row and a one-pixel image span nothing on one axis; they are drawn across the
    // middle instead of through a division by zero.
    void degenerateProfiles_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QPoint>("expectedAt");
        QTest::newRow("constant row") << QVector<double>{5, 5, 5, 5} << 0 << QPoint(100, 50);
        QTest::newRow("constant column") << QVector<double>{7, 7, 7} << 1 << QPoint(100, 50);
        QTest::newRow("zero row") << QVector<double>{0, 0} << 0 << QPoint(30, 50);
        QTest::newRow("one pixel") << QVector<double>{42} << 0 << QPoint(100, 50);
        QTest::newRow("one pixel, vertical") << QVector<double>{42} << 1 << QPoint(100, 50);
        QTest::newRow("huge constant") << QVector<double>{3e20, 3e20} << 0 << QPoint(100, 50);
    }
    void degenerateProfiles()
    {
        QFETCH(QVector<double>, values);
        QFETCH(int, orientation);
        QFETCH(QPoint, expectedAt);
        CrossSView v;
        v.resize(200, 100);
        v.orientation = orientation;
        v.profile = profileOf(values, 3);
        v.marker = -100; // off the widget, so that it does not cover a one-point curve
        const QImage img = v.grab().toImage();
        QVERIFY(curveNear(img, expectedAt.x(), expectedAt.y()));
        QVERIFY(v.profileCoord.rx1 != v.profileCoord.rx0);
        QVERIFY(v.profileCoord.ry1 != v.profileCoord.ry0);
    }

    void nonFiniteValuesBreakTheLine()
    {
        CrossSView v;
        v.resize(200, 100);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        v.profile = profileOf({0, 10, nan, 0, 10});
        QVERIFY(curvePixels(v.grab().toImage()) > 0);
        v.profile = profileOf({nan, nan}); // no finite value set the extremes
        v.grab();
    }

    void procViewShowsWholePicture()
    {
        ProcDispA p;
        p.resize(400, 200);
        QImage img = stripes();
        QCOMPARE(p.grab().toImage().pixelColor(10, 10), QColor(Qt::white)); // nothing without a picture
        p.setImage(&img);
        p.viewW = 0, p.viewH = 0; // a view never set shows the whole picture
        QImage shot = p.grab().toImage();
        QCOMPARE(shot.pixelColor(50, 50), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(350, 150), QColor(Qt::yellow));

        ProcDispA q;
        q.resize(400, 200);
        q.setImage(&img); // the first picture gives the view its size
        QCOMPARE(QRectF(q.viewX, q.viewY, q.viewW, q.viewH), QRectF(0, 0, 4, 2));
        q.viewX = 2, q.viewW = 2;
        shot = q.grab().toImage();
        QCOMPARE(shot.pixelColor(50, 50), QColor(Qt::blue));
        QCOMPARE(q.coord.screenToRealX(200), 3.0);
        QImage other = stripes();
        q.setImage(&other); // later pictures keep the view
        QCOMPARE(q.viewW, 2.0);
        q.resetView();
        QCOMPARE(QRectF(q.viewX, q.viewY, q.viewW, q.viewH), QRectF(0, 0, 4, 2));
    }

    void procViewPointerAndWheel()
    {
        ProcDispA p;
        p.resize(400, 200);
        QImage img = stripes();
        p.setImage(&img);
        QSignalSpy moved(&p, &ProcDispA::mouseMoved);
        sendMouse(&p, QEvent::MouseMove, QPoint(300, 100));
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toDouble(), 3.0);
        QCOMPARE(moved.at(0).at(1).toDouble(), 1.0);
        sendWheel(&p, QPoint(300, 100), 120); // zoom in about the pointer
        QVERIFY(nearlyEqual(p.viewW, 4 / 1.1));
        QVERIFY(nearlyEqual(p.viewX + 0.75 * p.viewW, 3)); // the point under the pointer stays
        QVERIFY(nearlyEqual(p.viewY + 0.5 * p.viewH, 1));
        p.zoomEnabled = false;
        sendWheel(&p, QPoint(300, 100), 120);
        QVERIFY(nearlyEqual(p.viewW, 4 / 1.1));
    }

    // The axes are lettered by the spectrum view's rule (ChCoord::niceTicks): positions 0 .. 100
    // across 200 pixels have the step 20, at x = 2 v; values 0 .. 1000 over 100 pixels the step
    // 200, at y = 100 - v / 10. A value is lettered where it keeps clear of the widget's ends,
    // the caption and the other axis's values.
    void axisTicksAndValues()
    {
        QVector<double> values;
        for (int i = 0; i <= 100; ++i)
            values << 10.0 * i;
        CrossSView v;
        v.resize(200, 100);
        v.profile = profileOf(values);
        v.marker = -100;
        const QImage img = v.grab().toImage();
        QCOMPARE(ticks(v.xTicks), (QVector<QPointF> {{0, 0}, {20, 40}, {40, 80}, {60, 120}, {80, 160}, {100, 200}}));
        QCOMPARE(ticks(v.yTicks), (QVector<QPointF> {{1000, 0}, {800, 20}, {600, 40}, {400, 60}, {200, 80}, {0, 100}}));
        QCOMPARE(lettered(v.xTicks).mid(0, 4), (QStringList {"20", "40", "60", "80"}));
        QVERIFY(!lettered(v.xTicks).contains("0") && !lettered(v.xTicks).contains("100")); // at the ends
        QVERIFY(lettered(v.yTicks).contains("600") && lettered(v.yTicks).contains("400"));
        QVERIFY(!lettered(v.yTicks).contains("1000") && !lettered(v.yTicks).contains("0"));
        // A mark at every tick on the lower and the left edge, and ink where the values stand.
        const QColor ink(96, 96, 96);
        QCOMPARE(img.pixelColor(80, 98), ink);
        QCOMPARE(img.pixelColor(2, 40), ink);
        QVERIFY(inked(img, QRect(70, 80, 20, 15)) > 5); // "40"
        QVERIFY(inked(img, QRect(6, 35, 25, 11)) > 5); // "600"
        QVERIFY(curveNear(img, 80, 60)); // the curve is where it was: (40, 400)
    }

    // A caption stands in the upper right corner on a light ground: it changes the picture
    // there and nowhere else, and the values of the y axis keep clear below it.
    void caption()
    {
        QVector<double> values;
        for (int i = 0; i <= 100; ++i)
            values << 10.0 * i;
        CrossSView v;
        v.resize(200, 100);
        v.profile = profileOf(values);
        v.marker = 50;
        const QImage plain = v.grab().toImage();
        QVERIFY(lettered(v.yTicks).contains("800"));
        v.caption = QStringLiteral("Row 3\nI1 image at 9000 eV");
        const QImage captioned = v.grab().toImage();
        QVERIFY(!lettered(v.yTicks).contains("800"));
        const QFontMetricsF fm(QFont(v.font().family(), 7), &v);
        // The caption's box, and the y axis's column where "800" is no longer lettered.
        int inBox = 0, elsewhere = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                if (plain.pixel(x, y) == captioned.pixel(x, y))
                    continue;
                if (x >= 60 && y < 2 * fm.height() + 6)
                    ++inBox;
                else if (!(x < 40 && y < 35))
                    ++elsewhere;
            }
        QVERIFY(inBox > 20);
        QCOMPARE(elsewhere, 0);
    }

    // Beside an image view with square pixels the position axis runs as the view shows the
    // image: positions -0.5 .. 7.5 across 160 pixels put position p at x = 20 (p + 0.5), the
    // middle of its pixel; a vertical profile runs downwards, as the image's rows, position p at
    // y = 10 (p + 0.5) for -0.5 .. 9.5 over 100 pixels.
    void positionsFollowTheView()
    {
        CrossSView h;
        h.resize(160, 100);
        h.profile = profileOf({0, 1, 2, 3, 4, 5, 6, 7});
        h.marker = 2;
        h.positionFrom = -0.5, h.positionTo = 7.5;
        QImage img = h.grab().toImage();
        QCOMPARE(img.pixelColor(50, 50), markerColor);
        QCOMPARE(img.pixelColor(51, 50), QColor(Qt::white));
        QVERIFY(curveNear(img, 10, 98)); // position 0, value 0
        QVERIFY(curveNear(img, 150, 1)); // position 7, value 7

        CrossSView v;
        v.resize(100, 100);
        v.orientation = 1;
        v.profile = profileOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        v.marker = 3;
        v.positionFrom = -0.5, v.positionTo = 9.5;
        img = v.grab().toImage();
        QCOMPARE(img.pixelColor(80, 35), markerColor);
        QCOMPARE(img.pixelColor(80, 36), QColor(Qt::white));
        QVERIFY(curveNear(img, 1, 5)); // position 0 at the top, value 0 on the left
        QVERIFY(curveNear(img, 98, 95)); // position 9 at the bottom
        QCOMPARE(ticks(v.yTicks), (QVector<QPointF> {{0, 5}, {2, 25}, {4, 45}, {6, 65}, {8, 85}}));

        // Without a window of its own (from = to, the stretched view) the profile spans itself,
        // still downwards.
        v.positionFrom = v.positionTo = 0;
        img = v.grab().toImage();
        QVERIFY(curveNear(img, 1, 1)); // position 0 at the top
        QVERIFY(curveNear(img, 98, 98)); // position 9 at the bottom
        QCOMPARE(img.pixelColor(80, int(100.0 * 3 / 9)), markerColor);
    }
};

QTEST_MAIN(TestCrossSView)
#include "tst_crosssview.moc"
