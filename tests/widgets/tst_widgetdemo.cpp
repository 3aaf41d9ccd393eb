// A demonstration of the display widgets on a generated image, grabbed offscreen. Set
// SORBENTINE_DEMO_DIR to keep the pictures (one PNG per widget and one of the whole panel);
// otherwise they go to a temporary folder that is removed at the end.
#include "widgets/Analyzed2DRes.h"
#include "image/TiffData.h"
#include "support/TestSupport.h"
#include "widgets/ChCoord.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"
#include "widgets/CrossSView.h"
#include "widgets/DispA.h"
#include "widgets/DrawText.h"
#include "widgets/ImgDispA.h"
#include "widgets/ProcDispA.h"
#include "widgets/VLabel.h"
#include "widgets/VPushButton.h"

#include <QGridLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {
constexpr int imgW = 256;
constexpr int imgH = 192;

// Two Gaussian spots on a tilted background with fine rings, 16-bit counts.
double sample(int x, int y)
{
    // The spots fall to 1/e of their height at 30 pixels from the first centre (30 * 30 = 900) and
    // at 20 from the second (20 * 20 = 400).
    const double a = std::exp(-((x - 80.0) * (x - 80.0) + (y - 90.0) * (y - 90.0)) / 900.0);
    const double b = std::exp(-((x - 180.0) * (x - 180.0) + (y - 60.0) * (y - 60.0)) / 400.0);
    // The rings repeat every 6 pi, about 19 pixels, of the distance from the image's centre.
    const double r = std::hypot(x - 128.0, y - 96.0);
    // The sum stays between 500 (2000 - 1500) and 55540 (2000 + 8 * 255 + 20000 + 30000 + 1500),
    // so the cast to quint16 in generatedRecord cannot wrap around.
    return 2000 + 8 * x + 20000 * a + 30000 * b + 1500 * std::cos(r / 3);
}

std::unique_ptr<TiffData> generatedRecord()
{
    auto d = std::make_unique<TiffData>();
    d->width = imgW;
    d->height = imgH;
    d->pixelType = TiffData::Img16;
    // The limits start the wrong way round, so that the first pixel replaces both.
    d->min = 1e300;
    d->max = -1e300;
    for (int y = 0; y < imgH; ++y) {
        auto *row = new quint16[imgW];
        for (int x = 0; x < imgW; ++x) {
            row[x] = quint16(sample(x, y));
            // Taken from the stored count, after the fraction is cut off, so that every pixel of
            // the record lies within min and max when it is scaled by them later.
            d->min = qMin(d->min, double(row[x]));
            d->max = qMax(d->max, double(row[x]));
        }
        d->rows.append(row);
    }
    return d;
}

// A plot area drawn the way the spectrum view uses the mapper and the text painter: margins,
// a frame, grid lines at niceTicks and fitted numbers, a rotated axis title.
class AxesDemo : public QObject
{
public:
    explicit AxesDemo(DispA *area)
        : area(area)
    {
        // The connection has no receiver object, so it lasts as long as the area does. The area
        // must not be painted once this object is gone.
        QObject::connect(area, &DispA::drawImage1, [this](QPainter *p) { draw(p); });
    }

    void draw(QPainter *p)
    {
        const int W = area->width(), H = area->height();
        ChCoord &c = area->coord;
        // The screen rectangle and its margins are set before anything reads ix0 to iy1. The
        // bottom edge H is given first, so iy0 is the lower side of the plot and larger values lie
        // higher up. Doing this at each paint lets the axes follow the area's size.
        c.setScreen(0, H, W, 0);
        c.applyMargins();
        c.setReal(8950, -0.03, 9100, 1.27);
        p->setPen(Qt::black);
        p->drawRect(QRectF(QPointF(c.ix0, c.iy1), QPointF(c.ix1, c.iy0)));
        const int a = int((c.iy0 - c.iy1) / c.labelDivisorA);
        double step, first, last;
        if (ChCoord::niceTicks(c.rx0, c.rx1, &step, &first, &last)) {
            // The half step of slack keeps the last tick when repeated addition overshoots it
            // slightly: with a step of 0.2 and a last tick at 1.2, values up to 1.3 pass, but 1.4
            // does not.
            for (double v = first; v <= last + step / 2; v += step) {
                const double x = c.realToScreenX(v);
                p->setPen(QColor(200, 200, 200));
                p->drawLine(QPointF(x, c.iy0), QPointF(x, c.iy1));
                p->setPen(Qt::black);
                // The height is negative, so the box reaches upwards from its starting edge. With
                // a = 30 it runs from 30 pixels below the axis to 5 below it, since int(25.5) is
                // 25, which leaves a gap under the frame.
                QRectF box(x - 30, c.iy0 + a, 60, -int(0.85 * a));
                text.drawFitted(p, box, QFont(), Qt::AlignCenter, 1, QString::number(v, 'g', 6), 12);
            }
        }
        if (ChCoord::niceTicks(c.ry0, c.ry1, &step, &first, &last)) {
            for (double v = first; v <= last + step / 2; v += step) {
                const double y = c.realToScreenY(v);
                p->setPen(QColor(200, 200, 200));
                p->drawLine(QPointF(c.ix0, y), QPointF(c.ix1, y));
                p->setPen(Qt::black);
                // Again a negative height: the box spans half of a on either side of the grid
                // line, and its right edge stops 4 pixels short of the frame.
                QRectF box(0, y + a / 2.0, c.ix0 - 4, -a);
                text.drawFitted(p, box, QFont(), Qt::AlignRight | Qt::AlignVCenter, 1, QString::number(v, 'g', 6),
                                12);
            }
        }
        p->setPen(QColor(200, 0, 200));
        text.drawRotated(p, 270, QRectF(c.ix0 + 12, (c.iy0 + c.iy1) / 2, 120, 16), QFont(), Qt::AlignCenter, 1,
                         "Fe K-edge", 12, true, QColor(255, 255, 220));
        p->setPen(QPen(Qt::red, 2));
        QPolygonF curve;
        // A smooth step with its middle at 9000, where the value is exactly 0.5. It stays between
        // 0 and 1, inside the real range of -0.03 to 1.27 set above.
        for (double e = 8950; e <= 9100; e += 1)
            curve << QPointF(c.realToScreenX(e), c.realToScreenY(1 / (1 + std::exp(-(e - 9000) / 4))));
        p->drawPolyline(curve);
    }

private:
    DispA *area;
    DrawText text;
};

// A null picture and a failed write both give false, so the QVERIFY around each call stops the
// test at the first picture that is not saved.
bool save(const QPixmap &pm, const QString &dir, const QString &name)
{
    return !pm.isNull() && pm.save(dir + "/" + name + ".png");
}
} // namespace

class TestWidgetDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void demonstration()
    {
        QTemporaryDir tmp;
        QString dir = qEnvironmentVariable("SORBENTINE_DEMO_DIR");
        if (dir.isEmpty())
            dir = tmp.path();
        QVERIFY(QDir().mkpath(dir));

        // The panel is a local that owns the widgets made with it as parent. Objects declared
        // after it, such as the axes, the record and the map, are destroyed before it, so no
        // widget may use them at that point.
        QWidget panel;
        panel.setStyleSheet("QWidget { background: #e8e8e8; }");
        auto *grid = new QGridLayout(&panel);
        auto *view = new ImgDispA(&panel);
        auto *bar = new ColorBar(&panel);
        auto *setAll = new VPushButton(&panel);
        auto *hCross = new CrossSView(&panel);
        auto *vCross = new CrossSView(&panel);
        auto *proc = new ProcDispA(&panel);
        auto *hotBar = new ColorBar(&panel);
        auto *plot = new DispA(&panel);
        auto *label = new VLabel("Absorbance", &panel);
        AxesDemo axes(plot);

        currentColorBar = bar;
        bar->lower = 0.05;
        bar->upper = 0.9;
        setAll->setText("Set All");
        hotBar->format = HotFormat;
        hotBar->valueMax = 65535;
        hotBar->paintCBar(); // a new format shows once the bar is repainted
        vCross->orientation = 1;

        grid->addWidget(view, 0, 0);
        grid->addWidget(vCross, 0, 1);
        grid->addWidget(bar, 0, 2);
        grid->addWidget(setAll, 0, 3);
        grid->addWidget(hCross, 1, 0);
        grid->addWidget(proc, 2, 0);
        grid->addWidget(hotBar, 2, 2);
        grid->addWidget(label, 2, 3);
        grid->addWidget(plot, 3, 0, 1, 2);
        view->setFixedSize(512, 384);
        vCross->setFixedSize(120, 384);
        bar->setFixedSize(24, 384);
        setAll->setFixedWidth(setAll->sizeHint().width());
        hCross->setFixedSize(512, 120);
        proc->setFixedSize(512, 200);
        hotBar->setFixedSize(24, 200);
        plot->setFixedSize(632, 260);
        panel.resize(panel.sizeHint());

        auto record = generatedRecord();
        record->colorBar = bar;
        view->setData(record.get());
        view->setSelectedArea(150, 30, 210, 90);

        // The profiles through the pixel (180, 60), as the main window copies them.
        const int px = 180, py = 60;
        // The horizontal profile walks x along the fixed row 60, the vertical one walks y along
        // the fixed column 180. Each marker is the pixel's place along its own profile.
        for (int x = 0; x < imgW; ++x)
            hCross->profile.append(x, record->pixelValue(x, py));
        for (int y = 0; y < imgH; ++y)
            vCross->profile.append(y, record->pixelValue(px, y));
        hCross->marker = px;
        vCross->marker = py;

        // A picture of the kind the image-processing panel builds, coloured by its hot bar.
        QImage procImg(imgW, imgH, QImage::Format_RGB888);
        for (int y = 0; y < imgH; ++y)
            for (int x = 0; x < imgW; ++x)
                procImg.setPixelColor(x, y, hotBar->colorOfValue((sample(x, y) - record->min) /
                                                                 (record->max - record->min)));
        proc->setImage(&procImg);

        panel.show();
        // Waiting until the window is exposed means the layout has placed the widgets before the
        // mouse position is set and the pictures are taken.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        view->setRealMousePos(px, py);

        QVERIFY(save(panel.grab(), dir, "panel"));
        const QPixmap viewShot = view->grab();
        QVERIFY(save(viewShot, dir, "ImgDispA"));
        QVERIFY(save(bar->grab(), dir, "ColorBar"));
        QVERIFY(save(hotBar->grab(), dir, "ColorBar-hot"));
        QVERIFY(save(hCross->grab(), dir, "CrossSView-horizontal"));
        QVERIFY(save(vCross->grab(), dir, "CrossSView-vertical"));
        QVERIFY(save(proc->grab(), dir, "ProcDispA"));
        QVERIFY(save(setAll->grab(), dir, "VPushButton"));
        QVERIFY(save(label->grab(), dir, "VLabel"));
        QVERIFY(save(plot->grab(), dir, "DispA-ChCoord-DrawText"));

        // The brightest spot is shown in the view's colour at twice the image's scale.
        const QColor spot = viewShot.toImage().pixelColor(2 * 180, 2 * 60);
        unsigned char grey;
        // One byte receives the colour, which needs a bar with a one-byte format. Only hotBar was
        // switched to HotFormat above; this bar keeps the format it was made with.
        bar->colorOf((record->pixelValue(180, 60) - record->min) / (record->max - record->min), &grey);
        QCOMPARE(spot, QColor(grey, grey, grey));
        QCOMPARE(bar->valueMin, record->min);
        // The cast drops the part of a pixel that the conversion from screen to real may carry,
        // leaving the pixel's index.
        QCOMPARE(int(view->coord.screenToRealX(view->mouse.current.x())), px);
        QCOMPARE(int(view->coord.screenToRealY(view->mouse.current.y())), py);

        // Overlay: a result map over part of the image replaces it in the view.
        Analyzed2DRes map("demo map");
        AnalyzeCond ac;
        ac.init(imgW, imgH, 2, 2, QRectF(40, 40, 170, 110), -1, -1);
        map.resetToRegion(ac);
        // The first cell is written before next() moves on, so the region must hold at least one.
        do {
            // Divided by 1000, the map's values stay below 56 while the record's minimum is at
            // least 500. The later check of valueMin can therefore tell which of the two set the
            // bar's range.
            map.setData(ac.cx, ac.cy, ac.bx, ac.by, sample(ac.cx, ac.cy) / 1000);
        } while (ac.next());
        // Called after the last value is in, because it fixes the range that the colours are
        // scaled by.
        map.genImg();
        view->overlay = &map;
        view->setShowOverlayer(true);
        QVERIFY(save(view->grab(), dir, "ImgDispA-overlay"));
        QCOMPARE(bar->valueMin, map.dataMin);
        // The global pointer and the view's pointers refer to objects that end with this function,
        // so they are cleared while all of them still exist.
        currentColorBar = nullptr;
        view->setData(nullptr);
        view->overlay = nullptr;
        qInfo("demonstration pictures in %s", qPrintable(dir));
    }
};

QTEST_MAIN(TestWidgetDemo)
#include "tst_widgetdemo.moc"
