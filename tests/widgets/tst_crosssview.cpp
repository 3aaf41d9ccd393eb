#include "support/TestSupport.h"
#include "widgets/CrossSView.h"
#include "widgets/ProcDispA.h"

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

    // Orientation 1: the value runs across, the position up the widget.
    void verticalProfile()
    {
        CrossSView v;
        v.resize(100, 200);
        v.orientation = 1;
        v.profile = profileOf({0, 10, 5});
        v.marker = 1;
        const QImage img = v.grab().toImage();
        QVERIFY(curveNear(img, 1, 198)); // value 0 at position 0: left, bottom
        QVERIFY(curveNear(img, 98, 100)); // value 10 at position 1: right, middle
        QVERIFY(curveNear(img, 75, 50));  // between (100, 100) and (50, 0)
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
};

QTEST_MAIN(TestCrossSView)
#include "tst_crosssview.moc"
