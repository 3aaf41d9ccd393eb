#include "widgets/Analyzed2DRes.h"
#include "image/TiffData.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"
#include "widgets/ImgDispA.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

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
        QTest::newRow("zoomed in, fractional corner") << QRectF(10.5, 20.25, 100, 50) << QSize(300, 200) << 0.25 << 0.75;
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
        AnalyzeCond ac;
        ac.init(2, 2, 0, 0, QRectF(0, 0, 2, 2), 1, 1);
        map.resetToRegion(ac);
        map.setData(0, 0, 0, 0, 10);
        map.setData(1, 0, 0, 0, 20);
        map.setData(0, 1, 0, 0, 30);
        map.setData(1, 1, 0, 0, 40);
        map.genImg();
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
};

QTEST_MAIN(TestImgDispA)
#include "tst_imgdispa.moc"
