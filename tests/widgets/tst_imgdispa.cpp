#include "widgets/Analyzed2DRes.h"
#include "image/TiffData.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"
#include "widgets/ImgDispA.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
// A 16-bit record filled from f(x, y), with its extremes, as a reader leaves it (no display
// image yet).
std::unique_ptr<TiffData> makeRecord(int w, int h, const std::function<int(int, int)> &f)
{
    auto d = std::make_unique<TiffData>();
    d->width = w;
    d->height = h;
    d->pixelType = TiffData::Img16;
    d->min = 1e300;
    d->max = -1e300;
    for (int y = 0; y < h; ++y) {
        auto *row = new quint16[w];
        for (int x = 0; x < w; ++x) {
            row[x] = quint16(f(x, y));
            d->min = qMin(d->min, double(row[x]));
            d->max = qMax(d->max, double(row[x]));
        }
        d->rows.append(row);
    }
    return d;
}

void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons(Qt::NoButton);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(pos), button, held, mods);
    QCoreApplication::sendEvent(w, &e);
}

void drag(QWidget *w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton);
    sendMouse(w, QEvent::MouseMove, to, Qt::NoButton);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, mods);
}

QRectF view(const ImgDispA &v)
{
    return QRectF(v.viewX, v.viewY, v.viewW, v.viewH);
}

QRectF selection(const ImgDispA &v)
{
    return QRectF(v.selX, v.selY, v.selW, v.selH);
}

bool near(const QRectF &a, const QRectF &b)
{
    return nearlyEqual(a.x(), b.x()) && nearlyEqual(a.y(), b.y()) && nearlyEqual(a.width(), b.width()) &&
           nearlyEqual(a.height(), b.height());
}
} // namespace

namespace {
// A 2 x 2 map of one-pixel bins holding 10, 20 (top row) and 30, 40, with its picture made.
void fillTwoByTwo(Analyzed2DRes &map)
{
    AnalyzeCond ac;
    ac.init(2, 2, 0, 0, QRectF(0, 0, 2, 2), 1, 1);
    map.resetToRegion(ac);
    map.setData(0, 0, 0, 0, 10);
    map.setData(1, 0, 0, 0, 20);
    map.setData(0, 1, 0, 0, 30);
    map.setData(1, 1, 0, 0, 40);
    map.genImg();
}
} // namespace

class TestImgDispA : public QObject
{
    Q_OBJECT

    ColorBar *bar = nullptr;
    std::unique_ptr<TiffData> record; // 600 x 400, value x + y

    // A 600 x 400 view of the 600 x 400 record, with the given view window.
    void setUpView(ImgDispA &v, const QRectF &w = QRectF(0, 0, 600, 400))
    {
        v.resize(600, 400);
        v.setData(record.get());
        v.viewX = w.x(), v.viewY = w.y(), v.viewW = w.width(), v.viewH = w.height();
    }

private slots:
    void initTestCase()
    {
        initTestGlobals();
        bar = new ColorBar;
        currentColorBar = bar;
        record = makeRecord(600, 400, [](int x, int y) { return x + y; });
        record->colorBar = bar;
    }
    void cleanupTestCase()
    {
        record.reset();
        currentColorBar = nullptr;
        delete bar;
    }
    void init()
    {
        bar->lower = 0;
        bar->upper = 1;
    }

    void construction()
    {
        ImgDispA v;
        QCOMPARE(v.data, nullptr);
        QCOMPARE(v.image, nullptr);
        QCOMPARE(v.overlay, nullptr);
        QVERIFY(!v.showOverlayer && !v.selecting && !v.selected);
        QCOMPARE(view(v), QRectF());
        QCOMPARE(v.currentImage(), nullptr);
        QVERIFY(v.copyOfView().isNull());
        QVERIFY(v.inSelection(-5, 1000)); // nothing selected: everything is inside
    }

    void setDataFirstImageSetsView()
    {
        ImgDispA v;
        auto small = makeRecord(30, 20, [](int x, int) { return x; });
        v.setData(small.get());
        QVERIFY(!small->image); // made when first drawn
        QCOMPARE(view(v), QRectF(0, 0, 30, 20));
        v.resize(60, 40);
        v.grab();
        QVERIFY(small->image);
        QCOMPARE(v.image, small->image);
        v.viewX = 5;
        v.setData(record.get()); // another image keeps the view
        QCOMPARE(view(v), QRectF(5, 0, 30, 20));
        v.resetImageViewWindow();
        QCOMPARE(view(v), QRectF(0, 0, 600, 400));
        v.setData(nullptr);
        QCOMPARE(v.image, nullptr);
        QCOMPARE(v.data, nullptr);
        v.resetImageViewWindow(); // no data: the view stays
        QCOMPARE(view(v), QRectF(0, 0, 600, 400));
    }

    void pointerReportsImagePoint()
    {
        ImgDispA v;
        setUpView(v, QRectF(0, 0, 300, 200));
        QSignalSpy moved(&v, &ImgDispA::mouseMoved);
        sendMouse(&v, QEvent::MouseMove, QPoint(150, 100), Qt::NoButton);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toDouble(), 75.0);
        QCOMPARE(moved.at(0).at(1).toDouble(), 50.0);
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(150, 100), Qt::LeftButton);
        sendMouse(&v, QEvent::MouseMove, QPoint(160, 100), Qt::NoButton);
        QCOMPARE(moved.count(), 1); // not while a button is held
    }

    void wheelZoomsAboutPointer_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("away, centre") << 120 << QPoint(300, 200)
                                      << QRectF(150 - 150 / 1.1, 100 - 100 / 1.1, 300 / 1.1, 200 / 1.1);
        QTest::newRow("towards, top-left corner") << -120 << QPoint(0, 0) << QRectF(0, 0, 330, 220);
        QTest::newRow("towards, right edge") << -120 << QPoint(600, 0) << QRectF(-30, 0, 330, 220);
    }
    void wheelZoomsAboutPointer()
    {
        QFETCH(int, delta);
        QFETCH(QPoint, at);
        QFETCH(QRectF, expected);
        ImgDispA v;
        setUpView(v, QRectF(0, 0, 300, 200));
        sendMouse(&v, QEvent::MouseMove, at, Qt::NoButton);
        QWheelEvent e(QPointF(at), v.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&v, &e);
        QVERIFY2(near(view(v), expected), qPrintable(QString("%1 %2 %3 %4")
                                                        .arg(v.viewX, 0, 'g', 17)
                                                        .arg(v.viewY, 0, 'g', 17)
                                                        .arg(v.viewW, 0, 'g', 17)
                                                        .arg(v.viewH, 0, 'g', 17)));
        v.zoomEnabled = false;
        QCoreApplication::sendEvent(&v, &e);
        QVERIFY(near(view(v), expected));
    }

    void leftDragSelects()
    {
        ImgDispA v;
        setUpView(v);
        QSignalSpy moved(&v, &ImgDispA::mouseMoved);
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
        QVERIFY(v.selecting);
        QCOMPARE(selection(v), QRectF(100, 100, 0, 0));
        sendMouse(&v, QEvent::MouseMove, QPoint(50, 40), Qt::NoButton);
        QCOMPARE(selection(v), QRectF(100, 100, -50, -60)); // signed while dragging
        sendMouse(&v, QEvent::MouseButtonRelease, QPoint(50, 40), Qt::LeftButton);
        QCOMPARE(selection(v), QRectF(50, 40, 50, 60));
        QVERIFY(v.selected);
        QVERIFY(!v.selecting);
        QCOMPARE(view(v), QRectF(0, 0, 600, 400));
        QCOMPARE(moved.count(), 0);
        QVERIFY(v.inSelection(50, 100));
        QVERIFY(!v.inSelection(49, 100));
    }

    void clickWithoutDragMarksNothing()
    {
        ImgDispA v;
        setUpView(v);
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
        sendMouse(&v, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton);
        QVERIFY(!v.selected);
        QVERIFY(!v.selecting);
        // A line (one size zero) marks nothing either.
        drag(&v, QPoint(10, 10), QPoint(200, 10));
        QVERIFY(!v.selected);
    }

    // A plain click after a selection keeps the region chosen for a run rather than leaving a
    // zero-size one marked.
    void clickKeepsEarlierSelection()
    {
        ImgDispA v;
        setUpView(v);
        drag(&v, QPoint(10, 20), QPoint(110, 70));
        QCOMPARE(selection(v), QRectF(10, 20, 100, 50));
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
        sendMouse(&v, QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton);
        QVERIFY(v.selected);
        QCOMPARE(selection(v), QRectF(10, 20, 100, 50));
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton, Qt::ControlModifier);
        sendMouse(&v, QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(selection(v), QRectF(10, 20, 100, 50));
        QCOMPARE(view(v), QRectF(0, 0, 600, 400)); // and no zoom to an empty rectangle
    }

    void rightPressClears()
    {
        ImgDispA v;
        setUpView(v);
        drag(&v, QPoint(10, 20), QPoint(110, 70));
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::ShiftModifier); // code 9
        QVERIFY(v.selected);
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
        QVERIFY(!v.selected);
        QVERIFY(!v.selecting);
        QCOMPARE(selection(v), QRectF(0, 0, 0, 0));
    }

    void ctrlDragZooms()
    {
        ImgDispA v;
        setUpView(v, QRectF(0, 0, 300, 200));
        drag(&v, QPoint(400, 300), QPoint(200, 100), Qt::ControlModifier);
        QCOMPARE(selection(v), QRectF(100, 50, 100, 100));
        QVERIFY(v.selected);
        QCOMPARE(view(v), QRectF(100, 50, 100, 100));
    }

    void shiftDragPans_data()
    {
        QTest::addColumn<bool>("panEnabled");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("pan") << true << QRectF(-5, 2.5, 300, 200);
        QTest::newRow("pan off") << false << QRectF(0, 0, 300, 200);
    }
    void shiftDragPans()
    {
        QFETCH(bool, panEnabled);
        ImgDispA v;
        setUpView(v, QRectF(0, 0, 300, 200));
        v.panEnabled = panEnabled;
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::ShiftModifier);
        sendMouse(&v, QEvent::MouseMove, QPoint(110, 95), Qt::NoButton); // modifiers of the press count
        sendMouse(&v, QEvent::MouseButtonRelease, QPoint(110, 95), Qt::LeftButton);
        QTEST(view(v), "expected");
        QVERIFY(!v.selected);
    }

    void dragWithoutImageChangesNothing()
    {
        ImgDispA v;
        v.resize(600, 400);
        v.viewW = 300, v.viewH = 200;
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::ShiftModifier);
        sendMouse(&v, QEvent::MouseMove, QPoint(150, 100), Qt::NoButton);
        QCOMPARE(view(v), QRectF(0, 0, 300, 200));
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
        sendMouse(&v, QEvent::MouseMove, QPoint(150, 150), Qt::NoButton);
        QCOMPARE(selection(v).size(), QSizeF(0, 0));
    }

    void selectedAreaAndZoomButton()
    {
        ImgDispA v;
        setUpView(v);
        v.setViewWAsSelectedArea(); // nothing selected: nothing happens
        QCOMPARE(view(v), QRectF(0, 0, 600, 400));
        v.setSelectedArea(30, 40, 10, 10);
        QCOMPARE(selection(v), QRectF(30, 40, -20, -30));
        QVERIFY(v.selected);
        v.setViewWAsSelectedArea(); // the same pixels, with a positive size
        QCOMPARE(view(v), QRectF(10, 10, 20, 30));
        v.setSelectedArea(5, 5, 5, 50); // no area: the view stays
        v.setViewWAsSelectedArea();
        QCOMPARE(view(v), QRectF(10, 10, 20, 30));
    }

    void copyOfView_data()
    {
        QTest::addColumn<QRectF>("viewWindow");
        QTest::addColumn<QRect>("copied");
        QTest::newRow("fractional corner") << QRectF(10.5, 20.2, 100, 50) << QRect(10, 20, 100, 50);
        QTest::newRow("sums truncated") << QRectF(10.5, 20.2, 100.7, 50.9) << QRect(10, 20, 101, 51);
        QTest::newRow("whole image") << QRectF(0, 0, 600, 400) << QRect(0, 0, 600, 400);
    }
    void copyOfView()
    {
        QFETCH(QRectF, viewWindow);
        QFETCH(QRect, copied);
        ImgDispA v;
        setUpView(v, viewWindow);
        const QImage c = v.copyOfView();
        QCOMPARE(c.size(), copied.size());
        QCOMPARE(c, record->image->copy(copied));
    }

    // The view stretches its window over the widget and colours through the bar's handles.
    void paintsImageThroughBar()
    {
        auto small = makeRecord(4, 2, [](int x, int y) { return 100 * (x + 4 * y); }); // 0 .. 700
        small->colorBar = bar;
        bar->lower = 0.25;
        bar->upper = 0.75;
        ImgDispA v;
        v.resize(400, 200);
        v.setData(small.get());
        const QImage shot = v.grab().toImage();
        // Pixel (x, y) fills the 100 x 100 block at (100 x, 100 y); fraction v / 700 through the
        // handles 0.25 .. 0.75: t = (v / 700 - 0.25) * 2, grey int(t * 256) clamped.
        const int expected[2][4] = {{0, 0, 18, 91}, {164, 237, 255, 255}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(shot.pixelColor(100 * x + 50, 100 * y + 50),
                         QColor(expected[y][x], expected[y][x], expected[y][x]));
        QCOMPARE(bar->valueMin, 0.0); // the record labels the bar with its range
        QCOMPARE(bar->valueMax, 700.0);
        QCOMPARE(v.coord.realToScreenX(2), 200.0); // the mapper follows what was drawn
        QCOMPARE(v.coord.screenToRealY(150), 1.5);
        small.reset();
        v.setData(nullptr);
    }

    // The longest round length within the room given; lengths worked out by hand.
    void scaleBarFor_data()
    {
        QTest::addColumn<double>("micronsPerPixel");
        QTest::addColumn<int>("maxPixels");
        QTest::addColumn<double>("microns");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("text");
        QTest::newRow("exactly the room") << 0.1 << 100 << 10.0 << 100 << QStringLiteral("10 \u00b5m");
        QTest::newRow("five") << 0.5 << 100 << 50.0 << 100 << QStringLiteral("50 \u00b5m");
        QTest::newRow("two, rounded pixels") << 0.37 << 120 << 20.0 << 54 << QStringLiteral("20 \u00b5m"); // 54.05
        QTest::newRow("one") << 0.013 << 100 << 1.0 << 77 << QStringLiteral("1 \u00b5m"); // 1.3 of room, 76.9
        QTest::newRow("nanometres") << 0.004 << 100 << 0.2 << 50 << QStringLiteral("200 nm");
        QTest::newRow("millimetres") << 30.0 << 100 << 2000.0 << 67 << QStringLiteral("2 mm"); // 66.7
        QTest::newRow("size not known") << qQNaN() << 100 << 0.0 << 0 << QString();
        QTest::newRow("no size") << 0.0 << 100 << 0.0 << 0 << QString();
        QTest::newRow("no room") << 0.1 << 5 << 0.0 << 0 << QString();
    }

    void scaleBarFor()
    {
        QFETCH(double, micronsPerPixel);
        QFETCH(int, maxPixels);
        QFETCH(double, microns);
        QFETCH(int, pixels);
        QFETCH(QString, text);
        const ScaleBar bar = ::scaleBarFor(micronsPerPixel, maxPixels);
        QCOMPARE(bar.microns, microns);
        QCOMPARE(bar.pixels, pixels);
        QCOMPARE(bar.text, text);
    }

    // Where the stack gives its pixel size, the view draws a scale bar in its lower left corner;
    // the picture taken of the view leaves it out.
    void scaleBarWhereThePixelSizeIsKnown_data()
    {
        QTest::addColumn<double>("pixelSize");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("known") << 0.5 << true;
        QTest::newRow("not known") << qQNaN() << false;
    }

    void scaleBarWhereThePixelSizeIsKnown()
    {
        QFETCH(double, pixelSize);
        QFETCH(bool, drawn);
        auto dark = makeRecord(4, 2, [](int, int) { return 0; });
        dark->colorBar = bar;
        dark->pixelSizeX = dark->pixelSizeY = pixelSize;
        ImgDispA v;
        v.resize(400, 200);
        v.setData(dark.get());
        // 4 pixels of 0.5 um over 400: 0.005 um a screen pixel; a quarter of the width holds
        // 0.5 um, a bar of 100 pixels from x = 10, its lower edge 10 above the bottom.
        const QImage shot = v.grab().toImage();
        const int row = 200 - 10 - 2;
        QCOMPARE(shot.pixelColor(60, row), drawn ? QColor(Qt::white) : QColor(Qt::black));
        QCOMPARE(shot.pixelColor(150, row), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(200, 50), QColor(Qt::black));
        QCOMPARE(v.copyOfView().pixelColor(0, 1), QColor(Qt::black));
        v.setData(nullptr);
    }

    // The view colours a record's picture only when it shows it, and only one record has one:
    // what it shows is what the record's whole picture, made at load through the handles of that
    // time, gives drawn over the view window. The reference picture is worked out here from the
    // values (x + y over 0 .. 998): t = ((v / 998) - lower) / (upper - lower) clamped, grey
    // int(256 t) at most 255.
    void viewMatchesWholePicture_data()
    {
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("whole image") << QRectF(0, 0, 600, 400) << QSize(600, 400) << 0.0 << 1.0;
        QTest::newRow("zoomed in, fractional corner")
            << QRectF(10.5, 20.25, 100, 50) << QSize(300, 200) << 0.25 << 0.75;
        QTest::newRow("panned over the edge") << QRectF(-50.5, 300, 200, 150) << QSize(240, 180) << 0.1 << 0.9;
        QTest::newRow("zoomed out, handles crossed") << QRectF(0, 0, 1300, 900) << QSize(400, 280) << 0.8 << 0.3;
    }
    void viewMatchesWholePicture()
    {
        QFETCH(QRectF, window);
        QFETCH(QSize, size);
        QFETCH(double, lower);
        QFETCH(double, upper);
        auto reference = makeRecord(600, 400, [](int x, int y) { return x + y; });
        auto other = makeRecord(40, 30, [](int x, int y) { return x * y; });
        reference->colorBar = bar;
        bar->lower = lower;
        bar->upper = upper;
        reference->keepDisplayState(); // as a reader leaves it
        bar->lower = 0.5; // later moves of the handles leave the picture alone until it is remade
        bar->upper = 0.6;

        QImage whole(600, 400, QImage::Format_Grayscale8);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 600; ++x) {
                const double t = qBound(0.0, ((x + y) / 998.0 - lower) / (upper - lower), 1.0);
                whole.scanLine(y)[x] = uchar(qMin(255, int(256 * t)));
            }

        ImgDispA v;
        v.resize(size);
        v.setData(other.get());
        v.grab();
        QVERIFY(other->image);
        v.setData(reference.get());
        v.viewX = window.x(), v.viewY = window.y(), v.viewW = window.width(), v.viewH = window.height();
        QVERIFY(!reference->image);
        const QImage shot = v.grab().toImage();
        QImage expected(shot.size(), shot.format());
        {
            QPainter p(&expected);
            p.fillRect(expected.rect(), Qt::white);
            p.drawImage(QRectF(0, 0, size.width(), size.height()), whole, window);
        }
        QCOMPARE(shot, expected);
        QVERIFY(reference->image && !other->image); // one picture at a time

        // Shown again after another image, the picture is made anew through the same handles.
        v.setData(other.get());
        v.grab();
        QVERIFY(!reference->image);
        v.setData(reference.get());
        QCOMPARE(v.grab().toImage(), expected);
        QCOMPARE(v.copyOfView(), whole.copy(QRect(int(window.x()), int(window.y()),
                                                  int(window.x() + window.width()) - int(window.x()),
                                                  int(window.y() + window.height()) - int(window.y()))));
        v.setData(nullptr);
    }

    void paintsOverlayWithItsRange()
    {
        Analyzed2DRes map("test map");
        fillTwoByTwo(map);
        ImgDispA v;
        v.resize(200, 200);
        v.viewW = 2, v.viewH = 2;
        v.overlay = &map;
        v.setShowOverlayer(true);
        QCOMPARE(v.currentImage(), map.img());
        QImage shot = v.grab().toImage();
        QCOMPARE(shot.pixelColor(50, 50), QColor(0, 0, 0));         // 10: fraction 0
        QCOMPARE(shot.pixelColor(150, 50), QColor(85, 85, 85));     // 20: 1/3 * 256
        QCOMPARE(shot.pixelColor(150, 150), QColor(255, 255, 255)); // 40
        QCOMPARE(bar->valueMin, 10.0);
        QCOMPARE(bar->valueMax, 40.0);
        map.fixedScale = true;
        map.scaleMin = -1, map.scaleMax = 2;
        v.grab();
        QCOMPARE(bar->valueMin, -1.0);
        QCOMPARE(bar->valueMax, 2.0);
        QCOMPARE(v.copyOfView().size(), QSize(2, 2));

        map.imgValid = false; // an invalid map draws nothing
        shot = v.grab().toImage();
        QCOMPARE(shot.pixelColor(50, 50), QColor(Qt::white));
        v.overlay = nullptr;
        QCOMPARE(v.currentImage(), nullptr);
        QVERIFY(v.copyOfView().isNull());
    }

    // A position set by script lands on the pixel asked for once the view reports it back and
    // the pointer is truncated to a pixel, whatever the zoom and pan (down to one screen pixel
    // per image pixel), and also right after a view change that has not been painted yet.
    void setRealMousePosLandsOnPixel_data()
    {
        QTest::addColumn<int>("notches"); // wheel notches away from the user at (137, 91)
        QTest::addColumn<QPoint>("pan");  // Shift-drag by this many widget pixels
        QTest::newRow("1:1") << 0 << QPoint();
        QTest::newRow("1:1 panned") << 0 << QPoint(7, -3);
        QTest::newRow("1.1x") << 1 << QPoint();
        QTest::newRow("2.59x panned") << 10 << QPoint(-13, 5);
        QTest::newRow("zoomed out to 0.91x") << -1 << QPoint();
    }
    void setRealMousePosLandsOnPixel()
    {
        QFETCH(int, notches);
        QFETCH(QPoint, pan);
        ImgDispA v;
        setUpView(v);
        v.grab();
        sendMouse(&v, QEvent::MouseMove, QPoint(137, 91), Qt::NoButton);
        for (int i = 0; i < qAbs(notches); ++i) {
            QWheelEvent e(QPointF(137, 91), v.mapToGlobal(QPoint(137, 91)), QPoint(),
                          QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&v, &e);
        }
        if (!pan.isNull()) {
            sendMouse(&v, QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton, Qt::ShiftModifier);
            sendMouse(&v, QEvent::MouseMove, QPoint(300, 200) + pan, Qt::NoButton);
            sendMouse(&v, QEvent::MouseButtonRelease, QPoint(300, 200) + pan, Qt::LeftButton);
        }
        QSignalSpy moved(&v, &ImgDispA::mouseMoved);
        const bool zoomedOut = notches < 0;
        int wrong = 0, tried = 0;
        for (int x = int(v.viewX) + 2; x < int(v.viewX + v.viewW) - 2; x += 3) {
            for (int y = int(v.viewY) + 2; y < int(v.viewY + v.viewH) - 2; y += 11) {
                v.setRealMousePos(x, y);
                const QList<QVariant> args = moved.takeLast();
                ++tried;
                if (int(args.at(0).toDouble()) != x || int(args.at(1).toDouble()) != y)
                    ++wrong;
            }
        }
        QVERIFY(tried > 1000);
        if (zoomedOut) // more image pixels than screen pixels: some cannot be reached at all
            QVERIFY(wrong > 0);
        else
            QCOMPARE(wrong, 0);
    }

    // A position set by script maps through the widget's present size and view window, also
    // when neither has been painted yet: a resize after the first image, or a view window
    // written directly. The view shows the image at twice its size, so that the old mapping
    // (640 x 480 widget pixels for the whole image) would report about (40, 30).
    void setRealMousePosAfterResizeBeforePaint_data()
    {
        QTest::addColumn<bool>("paintedBefore");
        QTest::newRow("never painted") << false;
        QTest::newRow("painted at the old size") << true;
    }
    void setRealMousePosAfterResizeBeforePaint()
    {
        QFETCH(bool, paintedBefore);
        ImgDispA v;
        v.resize(640, 480);
        v.setData(record.get()); // maps 600 x 400 image pixels onto 640 x 480
        if (paintedBefore)
            v.grab();
        v.resize(600, 400);
        v.viewX = 0, v.viewY = 0, v.viewW = 300, v.viewH = 200;
        QSignalSpy moved(&v, &ImgDispA::mouseMoved);
        v.setRealMousePos(75, 50);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(int(moved.at(0).at(0).toDouble()), 75);
        QCOMPARE(int(moved.at(0).at(1).toDouble()), 50);
    }

    // With square pixels the view window is widened about its centre to the widget's shape:
    // s = max(viewW / W, viewH / H) image pixels per screen pixel, the shown window s W x s H.
    void squarePixelsShownWindow_data()
    {
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("shown");
        // s = max(8 / 160, 8 / 80) = 0.1: 16 x 8 about the centre (4, 4).
        QTest::newRow("square image, wide view") << QRectF(0, 0, 8, 8) << QSize(160, 80) << QRectF(-4, 0, 16, 8);
        QTest::newRow("square image, tall view") << QRectF(0, 0, 8, 8) << QSize(80, 160) << QRectF(0, -4, 8, 16);
        // s = max(4 / 160, 2 / 80) = 0.025: the window has the widget's shape already.
        QTest::newRow("same shape") << QRectF(2, 2, 4, 2) << QSize(160, 80) << QRectF(2, 2, 4, 2);
        // s = max(4 / 160, 8 / 80) = 0.1: 16 x 8 about (3, 4).
        QTest::newRow("narrow window") << QRectF(1, 0, 4, 8) << QSize(160, 80) << QRectF(-5, 0, 16, 8);
        // s = max(300 / 600, 100 / 400) = 0.5: 300 x 200 about (160, 120).
        QTest::newRow("wide window") << QRectF(10, 70, 300, 100) << QSize(600, 400) << QRectF(10, 20, 300, 200);
    }
    void squarePixelsShownWindow()
    {
        QFETCH(QRectF, window);
        QFETCH(QSize, size);
        QFETCH(QRectF, shown);
        ImgDispA v;
        v.resize(size);
        v.viewX = window.x(), v.viewY = window.y(), v.viewW = window.width(), v.viewH = window.height();
        QCOMPARE(v.shownWindow(), window); // stretched: the view window itself
        v.setSquarePixels(true);
        QVERIFY(near(v.shownWindow(), shown));
        QVERIFY(near(view(v), window)); // the view window itself stays as it was chosen
        v.setSquarePixels(false);
        QCOMPARE(v.shownWindow(), window);
    }

    // A round feature: an 8 x 8 image with a disc of radius 3 about (4, 4), value 700 inside and
    // 0 outside, in a 160 x 80 view. Stretched, each image pixel is 20 x 10 screen pixels and the
    // disc an ellipse twice as wide as high; with square pixels each is 10 x 10, the image stands
    // at x = 40 .. 119 with white on both sides, and the disc is round. The expected pictures
    // are worked out here pixel by pixel from that geometry.
    void squarePixelsPicture_data()
    {
        QTest::addColumn<bool>("square");
        QTest::addColumn<int>("left"); // screen x of image column 0
        QTest::addColumn<int>("pixelW"); // screen pixels per image pixel, across
        QTest::newRow("stretched") << false << 0 << 20;
        QTest::newRow("square pixels") << true << 40 << 10;
    }
    void squarePixelsPicture()
    {
        QFETCH(bool, square);
        QFETCH(int, left);
        QFETCH(int, pixelW);
        auto inDisc = [](int x, int y) { return (x - 3.5) * (x - 3.5) + (y - 3.5) * (y - 3.5) <= 9; };
        auto disc = makeRecord(8, 8, [&](int x, int y) { return inDisc(x, y) ? 700 : 0; });
        disc->colorBar = bar;
        ImgDispA v;
        v.resize(160, 80);
        v.setData(disc.get());
        v.setSquarePixels(square);
        const QImage shot = v.grab().toImage().convertToFormat(QImage::Format_RGB32);

        QImage expected(160, 80, QImage::Format_RGB32);
        for (int py = 0; py < 80; ++py)
            for (int px = 0; px < 160; ++px) {
                const int ix = px < left ? -1 : (px - left) / pixelW;
                const int iy = py / 10;
                QRgb c = qRgb(255, 255, 255);
                if (ix >= 0 && ix < 8)
                    c = inDisc(ix, iy) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                expected.setPixel(px, py, c);
            }
        QCOMPARE(shot, expected);

        // The disc's black-free extent: as wide as high with square pixels, twice as wide else.
        int x0 = 160, x1 = -1, y0 = 80, y1 = -1;
        for (int py = 0; py < 80; ++py)
            for (int px = left; px < left + 8 * pixelW; ++px)
                if (qRed(shot.pixel(px, py)) == 255) {
                    x0 = qMin(x0, px), x1 = qMax(x1, px), y0 = qMin(y0, py), y1 = qMax(y1, py);
                }
        QCOMPARE(x1 - x0 + 1, (square ? 1 : 2) * (y1 - y0 + 1));
        // The mapper follows what was drawn: image column 0 at `left`, row 8 at the bottom.
        QCOMPARE(v.coord.realToScreenX(0), double(left));
        QCOMPARE(v.coord.realToScreenY(8), 80.0);
        v.setData(nullptr);
    }

    // The pixel under a point, in a 160 x 80 view of an 8 x 8 image: stretched x = px / 20,
    // y = py / 10; with square pixels x = px / 10 - 4, y = py / 10 (truncated; x < 0 is left
    // of the image).
    void squarePixelsPointer_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QPoint>("stretched");
        QTest::addColumn<QPoint>("square");
        QTest::newRow("left of the image") << QPoint(30, 50) << QPoint(1, 5) << QPoint(-1, 5);
        QTest::newRow("first column") << QPoint(45, 5) << QPoint(2, 0) << QPoint(0, 0);
        QTest::newRow("middle") << QPoint(95, 25) << QPoint(4, 2) << QPoint(5, 2);
        QTest::newRow("last column") << QPoint(119, 79) << QPoint(5, 7) << QPoint(7, 7);
        QTest::newRow("right of the image") << QPoint(150, 40) << QPoint(7, 4) << QPoint(11, 4);
    }
    void squarePixelsPointer()
    {
        QFETCH(QPoint, point);
        QFETCH(QPoint, stretched);
        QFETCH(QPoint, square);
        auto small = makeRecord(8, 8, [](int x, int y) { return x + 8 * y; });
        small->colorBar = bar;
        for (bool on : {false, true}) {
            ImgDispA v;
            v.resize(160, 80);
            v.setData(small.get());
            v.setSquarePixels(on);
            const QPoint pixel = on ? square : stretched;
            QSignalSpy moved(&v, &ImgDispA::mouseMoved);
            sendMouse(&v, QEvent::MouseMove, point, Qt::NoButton);
            QCOMPARE(moved.count(), 1);
            QCOMPARE(int(std::floor(moved.at(0).at(0).toDouble())), pixel.x());
            QCOMPARE(int(std::floor(moved.at(0).at(1).toDouble())), pixel.y());
            // The mapper that the window's markers and readouts go through agrees, before and
            // after a repaint.
            QCOMPARE(int(std::floor(v.coord.screenToRealX(point.x()))), pixel.x());
            v.grab();
            QCOMPARE(int(std::floor(v.coord.screenToRealX(point.x()))), pixel.x());
            QCOMPARE(int(std::floor(v.coord.screenToRealY(point.y()))), pixel.y());
            // A position set by script lands on the screen pixel that reports it back.
            if (pixel.x() >= 0 && pixel.x() < 8) {
                v.setRealMousePos(pixel.x(), pixel.y());
                QCOMPARE(int(std::floor(moved.last().at(0).toDouble())), pixel.x());
                QCOMPARE(int(std::floor(moved.last().at(1).toDouble())), pixel.y());
            }
            v.setData(nullptr);
        }
    }

    // Selections, the zoom onto them, the wheel and panning all go through the window shown.
    void squarePixelsSelectZoomPan()
    {
        auto small = makeRecord(8, 8, [](int x, int y) { return x + 8 * y; });
        small->colorBar = bar;
        ImgDispA v;
        v.resize(160, 80);
        v.setData(small.get());
        v.setSquarePixels(true);
        // (50, 10) is image (1, 1), (90, 40) is (5, 4).
        drag(&v, QPoint(50, 10), QPoint(90, 40));
        QVERIFY(v.selected);
        QVERIFY(near(selection(v), QRectF(1, 1, 4, 3)));
        // Ctrl+drag zooms onto (1, 1) .. (5, 5): the view window is the selection, shown widened
        // to 8 x 4 about (3, 3).
        drag(&v, QPoint(50, 10), QPoint(90, 50), Qt::ControlModifier);
        QVERIFY(near(view(v), QRectF(1, 1, 4, 4)));
        QVERIFY(near(v.shownWindow(), QRectF(-1, 1, 8, 4)));
        // The wheel keeps the image point under the pointer: (120, 20) is (-1 + 6, 1 + 1).
        sendMouse(&v, QEvent::MouseMove, QPoint(120, 20), Qt::NoButton);
        QWheelEvent e(QPointF(120, 20), v.mapToGlobal(QPoint(120, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&v, &e);
        QVERIFY(nearlyEqual(v.shownWindow().width(), 8 / 1.1));
        QVERIFY(nearlyEqual(v.coord.screenToRealX(120), 5));
        QVERIFY(nearlyEqual(v.coord.screenToRealY(20), 2));
        // Shift+drag by 20 screen pixels moves the image by 20 x 8 / 1.1 / 160 image pixels.
        const double x = v.shownWindow().x();
        sendMouse(&v, QEvent::MouseButtonPress, QPoint(100, 40), Qt::LeftButton, Qt::ShiftModifier);
        sendMouse(&v, QEvent::MouseMove, QPoint(120, 40), Qt::NoButton);
        sendMouse(&v, QEvent::MouseButtonRelease, QPoint(120, 40), Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(nearlyEqual(v.shownWindow().x(), x - 20 * (8 / 1.1) / 160));
        v.setData(nullptr);
    }

    // A map on the view: with square pixels a 2 x 2 map in a 400 x 200 view stands at
    // x = 100 .. 299, each of its pixels 100 x 100, white (nothing) on both sides.
    void squarePixelsOverlay()
    {
        Analyzed2DRes map("test map");
        fillTwoByTwo(map);
        ImgDispA v;
        v.resize(400, 200);
        v.viewW = 2, v.viewH = 2;
        v.overlay = &map;
        v.setShowOverlayer(true);
        v.setSquarePixels(true);
        const QImage shot = v.grab().toImage();
        QCOMPARE(shot.pixelColor(99, 50), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(100, 50), QColor(0, 0, 0)); // 10: fraction 0
        QCOMPARE(shot.pixelColor(199, 99), QColor(0, 0, 0));
        QCOMPARE(shot.pixelColor(200, 50), QColor(85, 85, 85)); // 20: 1/3 * 256
        QCOMPARE(shot.pixelColor(150, 150), QColor(170, 170, 170)); // 30: 2/3 * 256
        QCOMPARE(shot.pixelColor(350, 100), QColor(Qt::white));
        v.overlay = nullptr;
    }
};

QTEST_MAIN(TestImgDispA)
#include "tst_imgdispa.moc"
