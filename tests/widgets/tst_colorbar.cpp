/*
 * Checks the colour bar, its mapping from fractions to colours and the scale of ticks beside it.
 * The handles lower and upper are fractions of the bar's height between which the colour ramp
 * runs, and the mouse drags them; valueMin and valueMax are the numbers at the bar's ends. Tests
 * set these fields directly and then call paintCBar, which draws the bar into a pixmap 600 rows
 * high and emits labelsPainted. The widget shows that pixmap stretched to its own height. Expected
 * rows and colours are worked out by hand, so a change in rounding shows up here.
 */
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorBarScale.h"
#include "widgets/ColorTables.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

namespace {
// Hands the widget a mouse event directly. sendEvent returns after the handler has run, so a test
// may check the bar at once, and the widget need not be shown. Positions are in widget pixels and
// may lie outside the widget, as a drag past the end does.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button)
{
    // A move is sent without a held button even in the middle of a drag. The bar therefore has to
    // remember the press itself; a handler that relied on the event's buttons would fail the drag
    // tests.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons(Qt::NoButton);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The row is one of the pixmap's 600, counted from the top, whatever the height of the widget. The
// bar must have been painted before.
QColor pix(const ColorBar &bar, int x, int row)
{
    return bar.pixmap.toImage().pixelColor(x, row);
}

// The two colours differ in green and blue, so an exact comparison tells a handle line from a
// label. They can be built before the application object exists, which a pixmap or a widget could
// not.
const QColor handleColor(0, 192, 255);
const QColor labelColor(0, 255, 192);

// Pixels of the pixmap in the given rows that carry the label colour exactly.
int labelPixels(const QImage &img, int fromRow, int toRow)
{
    // Both end rows are included. Smoothed glyph edges are mixed with the gradient behind them and
    // are not counted, so the sum is lower than the ink a viewer sees.
    int n = 0;
    for (int y = fromRow; y <= toRow; ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == labelColor;
    return n;
}

// A bar 20 wide and 401 high with its scale beside it, as the main window holds them, shown.
struct BarWithScale
{
    // Owns the two widgets below: the layout makes host their parent, and host deletes them with
    // itself. They must not be deleted by hand.
    QWidget host;
    ColorBar *bar = new ColorBar;
    // Members are initialised in the order of their declaration, and the scale needs the bar, so
    // bar has to stay above it.
    ColorBarScale *scale = new ColorBarScale(bar);
    BarWithScale()
    {
        auto *lay = new QHBoxLayout(&host);
        // Without margins and spacing the bar gets the full 401 rows of the host, the height from
        // which the tests compute tick rows.
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        bar->setFixedWidth(20);
        lay->addWidget(bar);
        lay->addWidget(scale);
        host.resize(60, 401);
        host.show();
    }
};
} // namespace

// Apart from the two tests with BarWithScale, the bars here are not shown: resize() sets the
// height at once and paintCBar draws without a paint event. The scale tests need a shown window,
// in which the layout has given both widgets their size.
class TestColorBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void construction()
    {
        // The parent is declared first and so destroyed last. The other way round it would delete
        // the bar, which lives on the stack.
        QWidget parent;
        ColorBar bar(&parent);
        QCOMPARE(bar.parentWidget(), &parent);
        QCOMPARE(bar.format, defaultColorBarFormat);
        QCOMPARE(bar.pixmap.size(), QSize(20, 600));
        // activeHandle points at one of the bar's own two fields, also while nothing is dragged,
        // so dragging has to be asked before the pointer means anything.
        QCOMPARE(bar.activeHandle, &bar.lower);
        QCOMPARE(bar.dragging, false);
        QCOMPARE(bar.lower, 0.0);
        QCOMPARE(bar.upper, 1.0);
        QCOMPARE(bar.valueMin, 0.0);
        QCOMPARE(bar.valueMax, 1.0);
        QCOMPARE(bar.text.parent(), nullptr);
        QCOMPARE(bar.frameShape(), QFrame::StyledPanel);
    }

    void greyMapping_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("grey");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The fraction becomes t = (x - lower) / (upper - lower), limited to 0..1, and the grey is
        // int(t * 256), at most 255. Here t = 0.25 / 0.5 = 0.5.
        QTest::newRow("middle of a narrowed ramp") << 0.25 << 0.75 << 0.5 << 128; // int(0.5 * 256)
        QTest::newRow("below the lower handle") << 0.25 << 0.75 << 0.2 << 0;
        QTest::newRow("above the upper handle") << 0.25 << 0.75 << 0.8 << 255;
        QTest::newRow("full ramp, 0.999") << 0.0 << 1.0 << 0.999 << 255;
        QTest::newRow("full ramp, 0.3") << 0.0 << 1.0 << 0.3 << 76; // int(76.8)
        // With crossed handles the ramp runs downwards by the same formula. At the upper handle t
        // = (0.2 - 0.8) / (0.2 - 0.8) = 1, and for 0.35 it is -0.45 / -0.6 = 0.75.
        QTest::newRow("crossed, at the upper handle") << 0.8 << 0.2 << 0.2 << 255;
        QTest::newRow("crossed, at the lower handle") << 0.8 << 0.2 << 0.8 << 0;
        QTest::newRow("crossed, between") << 0.8 << 0.2 << 0.35 << 192; // t = 0.75
        // Equal handles divide by zero: above them t is plus infinity and ends at 255, below them
        // minus infinity and ends at 0.
        QTest::newRow("equal handles, above") << 0.5 << 0.5 << 0.6 << 255;
        QTest::newRow("equal handles, below") << 0.5 << 0.5 << 0.4 << 0;
        QTest::newRow("equal handles, at them") << 0.5 << 0.5 << 0.5 << 0; // 0/0 picks the first colour
        QTest::newRow("NaN fraction") << 0.0 << 1.0 << nan << 0;
        QTest::newRow("handle dragged above the top") << 0.0 << 2.0 << 1.0 << 128;
    }
    void greyMapping()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, x);
        QFETCH(int, grey);
        ColorBar bar;
        bar.lower = lower;
        bar.upper = upper;
        // Grey writes one byte and returns the position after it. The filling of 7 shows whether a
        // byte beyond that was touched.
        unsigned char out[4] = {7, 7, 7, 7};
        QCOMPARE(bar.colorOf(x, out), out + 1);
        QCOMPARE(int(out[0]), grey);
        QCOMPARE(int(out[1]), 7);
        QCOMPARE(bar.colorOfValue(x), QColor(grey, grey, grey));
        // The bar delegates to the mapping value that loader threads copy.
        const ColorMapping m = bar.mapping();
        QCOMPARE(m.lower, lower);
        QCOMPARE(m.upper, upper);
        QCOMPARE(m.format, 24);
    }

    void hotAndUnknownFormats()
    {
        ColorBar bar;
        bar.format = HotFormat;
        // The hot format writes three bytes, so the fourth has to keep its 9. A buffer for a row
        // of pixels must be sized by the format.
        unsigned char out[4] = {1, 1, 1, 9};
        QCOMPARE(bar.colorOf(0.5, out), out + 3);
        QCOMPARE(QColor(out[0], out[1], out[2]), QColor(255, 128, 0)); // entry 383
        QCOMPARE(int(out[3]), 9);
        QCOMPARE(bar.colorOfValue(1.0), QColor(255, 255, 255));
        QCOMPARE(bar.colorOfValue(0.0), QColor(0, 0, 0));

        // For a format it does not know colorOf writes nothing and returns the pointer unmoved, so
        // a caller that loops until the buffer is full would not advance.
        bar.format = 8;
        unsigned char none[3] = {5, 5, 5};
        QCOMPARE(bar.colorOf(0.5, none), none);
        QCOMPARE(int(none[0]), 5);
        QVERIFY(!bar.colorOfValue(0.5).isValid());
        bar.resize(20, 300);
        QCOMPARE(bar.colorOfH(150), QColor(0, 0, 0)); // opaque black, not invalid
    }

    void colorOfHeight()
    {
        ColorBar bar;
        bar.resize(20, 300);
        // The height counts from the bottom of the widget, against the direction of Qt's y: 0 is
        // the dark end, and 150 of 300 is the fraction 0.5.
        QCOMPARE(bar.colorOfH(0), QColor(0, 0, 0));
        QCOMPARE(bar.colorOfH(150), QColor(128, 128, 128));
        QCOMPARE(bar.colorOfH(300), QColor(255, 255, 255));
        QCOMPARE(bar.colorOfH(-20), QColor(0, 0, 0)); // clamped to [0, 1]
        QCOMPARE(bar.colorOfH(900), QColor(255, 255, 255));
    }

    // On a 300-pixel widget pixmap row n shows the fraction int((599 - n) * 300 / 600) / 300.
    void gradientAndHandleLines()
    {
        ColorBar bar;
        bar.resize(20, 300);
        // The ramp ends at half the height, so the lower half of the bar runs from black to white
        // and the rest stays white.
        bar.upper = 0.5;
        bar.paintCBar();
        // The lower handle stands at 0, and the last row still shows the gradient's black instead
        // of a handle line.
        QCOMPARE(pix(bar, 0, 599), QColor(0, 0, 0));       // fraction 0
        QCOMPARE(pix(bar, 19, 400), QColor(168, 168, 168)); // 99/300 / 0.5 * 256 = 168.96
        QCOMPARE(pix(bar, 0, 300), handleColor);            // upper = 0.5 at row 300
        QCOMPARE(pix(bar, 0, 301), QColor(254, 254, 254));  // 149/300 / 0.5 * 256 = 254.3
        QCOMPARE(pix(bar, 0, 299), QColor(255, 255, 255));  // 150/300: at the handle, t = 1
        QCOMPARE(pix(bar, 0, 598), QColor(0, 0, 0));        // 0.5/300 rounds down to whole pixel 0
    }

    void labelsAndDragValue()
    {
        ColorBar bar;
        bar.resize(20, 300);
        bar.valueMin = 0;
        bar.valueMax = 1000;
        bar.paintCBar();
        QImage img = bar.pixmap.toImage();
        QVERIFY(labelPixels(img, 3, 97) > 0);    // valueMax from the top
        QVERIFY(labelPixels(img, 503, 597) > 0); // valueMin towards the bottom
        QCOMPARE(labelPixels(img, 253, 347), 0); // no middle label while idle

        // The middle label appears during a drag and shows the value at the active handle: 0 + 0.5
        // * (1000 - 0) = 500.
        bar.dragging = true;
        bar.upper = 0.5;
        bar.activeHandle = &bar.upper;
        bar.paintCBar();
        img = bar.pixmap.toImage();
        QVERIFY(labelPixels(img, 253, 347) > 0);

        // The middle label reads "500": the same text drawn alone gives the same glyph pixels.
        QPixmap ref(20, 600);
        ref.fill(Qt::black);
        QPainter p(&ref);
        p.setPen(labelColor);
        DrawText t;
        // The text box is 95 long and turned by 90 degrees about row 300, so it covers rows 253 to
        // 347, the ones compared below. The black ground differs from the bar's gradient, which is
        // why full label pixels alone are compared.
        t.drawRotated(&p, 90, QRectF(10, 300, 95, 20), QFont(), Qt::AlignRight | Qt::AlignVCenter, 1, "500", 10,
                      false, QColor());
        p.end();
        const QImage refImg = ref.toImage();
        // A pixel counts when at least one image has the label colour there: under same if both
        // have it, under differ if one does. The handle line also runs through row 300, so it must
        // not cover the glyphs either.
        int same = 0, differ = 0;
        for (int y = 253; y <= 347; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool a = img.pixelColor(x, y) == labelColor;
                const bool b = refImg.pixelColor(x, y) == labelColor;
                (a == b ? same : differ) += a || b;
            }
        }
        QVERIFY(same > 0);
        QCOMPARE(differ, 0);
    }

    // The picture of a range is what the settled bar shows for it, byte for byte, whatever the
    // bar painted last: another range, a drag's middle label.
    void pictureOfRange_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::newRow("grey, 300 high") << int(GrayFormat) << 300 << 0.0 << 1000.0;
        QTest::newRow("hot, 600 high") << int(HotFormat) << 600 << -0.125 << 2.5e-3;
        // Both ends carry the same number. The gradient depends on the handles and the widget's
        // height, not on the range, so an empty range has to paint like any other.
        QTest::newRow("grey, 457 high, empty range") << int(GrayFormat) << 457 << 7.0 << 7.0;
    }
    void pictureOfRange()
    {
        QFETCH(int, format);
        QFETCH(int, height);
        QFETCH(double, lo);
        QFETCH(double, hi);
        ColorBar bar;
        bar.format = format;
        bar.resize(20, height);
        bar.lower = 0.2;
        bar.upper = 0.9;
        bar.valueMin = lo;
        bar.valueMax = hi;
        bar.paintCBar();
        const QImage settled = bar.pixmap.toImage();

        // Brings the bar into a state that differs from the settled one in both end labels and in
        // the middle label. The check after the paint makes sure of it; otherwise a picture that
        // merely copied the pixmap would pass.
        bar.valueMin = -55;
        bar.valueMax = 12345;
        bar.dragging = true;
        bar.activeHandle = &bar.upper;
        bar.paintCBar();
        QVERIFY(bar.pixmap.toImage() != settled);
        // pictureFor takes the range from its arguments and the handles, format and height from
        // the bar, and leaves out the middle label although a drag is on.
        const QImage picture = bar.pictureFor(lo, hi);
        QCOMPARE(picture.format(), settled.format());
        QCOMPARE(picture, settled);
        QVERIFY(bar.pixmap.toImage() != settled); // the widget's own pixmap stays as painted
    }

    // Painted again, the bar shows what a bar painted once with the same settings shows: after
    // a change of any one setting since its last paint, after nothing changed, and after other
    // code painted over its pixmap.
    void repaintedAfterEachChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("newPicture"); // the bar shows something else than before
        // These changes must alter the picture. The height belongs to them although the pixmap
        // keeps its 600 rows, because the gradient is rounded to whole pixels of the widget.
        for (const char *c :
             {"valueMin", "valueMax", "lower", "upper", "format", "height", "drag starts", "dragged handle moves"})
            QTest::newRow(c) << QString::fromLatin1(c) << true;
        // The same label, "0", from other bits; and the bar's own picture back over another.
        for (const char *c : {"nothing", "valueMax to -0", "painted over"})
            QTest::newRow(c) << QString::fromLatin1(c) << false;
    }
    void repaintedAfterEachChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, newPicture);
        // Gives both bars the same start. It leaves dragging alone, so the drag case can set that
        // separately before the first paint.
        const auto settle = [](ColorBar &bar) {
            bar.format = GrayFormat;
            bar.resize(20, 480);
            bar.lower = 0.25;
            bar.upper = 0.75;
            bar.valueMin = 3;
            bar.valueMax = 0.0;
        };
        // Makes the one change that the row names. "nothing" and "painted over" match no branch
        // and leave the settings as they are.
        const auto apply = [&change](ColorBar &bar) {
            if (change == QLatin1String("valueMin"))
                bar.valueMin = 2.5;
            else if (change == QLatin1String("valueMax"))
                bar.valueMax = 8890;
            else if (change == QLatin1String("valueMax to -0"))
                bar.valueMax = -0.0;
            else if (change == QLatin1String("lower"))
                bar.lower = 0.5;
            else if (change == QLatin1String("upper"))
                bar.upper = 0.6;
            else if (change == QLatin1String("format"))
                bar.format = HotFormat;
            else if (change == QLatin1String("height"))
                bar.resize(20, 300);
            else if (change == QLatin1String("drag starts")) {
                bar.dragging = true;
                bar.activeHandle = &bar.upper;
            } else if (change == QLatin1String("dragged handle moves"))
                bar.upper = 0.9;
        };
        ColorBar bar;
        settle(bar);
        // The drag has to be on before the first paint, so that the handle's position is the one
        // thing that changes between the two paints.
        if (change == QLatin1String("dragged handle moves")) {
            bar.dragging = true;
            bar.activeHandle = &bar.upper;
        }
        bar.paintCBar();
        const QImage before = bar.pixmap.toImage();
        apply(bar);
        // The block ends the painter before the bar paints its pixmap again; two painters on one
        // pixmap at a time are not allowed.
        if (change == QLatin1String("painted over")) {
            QPainter p(&bar.pixmap);
            p.fillRect(0, 0, 20, 600, Qt::magenta);
        }
        QSignalSpy labels(&bar, &ColorBar::labelsPainted);
        bar.paintCBar();
        // The signal comes once for a paint even when no setting changed, so a listener may rely
        // on it after any call of paintCBar.
        QCOMPARE(labels.count(), 1);

        // The reference is painted a single time with the final settings, so nothing left from an
        // earlier paint can be in it.
        ColorBar fresh;
        settle(fresh);
        if (change == QLatin1String("dragged handle moves")) {
            fresh.dragging = true;
            fresh.activeHandle = &fresh.upper;
        }
        apply(fresh);
        fresh.paintCBar();
        QCOMPARE(bar.pixmap.toImage(), fresh.pixmap.toImage());
        // Guards the table itself: a change marked as visible that left the picture alone would
        // make the comparison above prove little.
        QCOMPARE(bar.pixmap.toImage() != before, newPicture);
    }

    // The pixmap is stretched over the widget; the one-pixel handle lines survive shrinking.
    void stretchedOverTheWidget_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("half") << 300;
        QTest::newRow("384") << 384;
        QTest::newRow("217") << 217;
    }
    void stretchedOverTheWidget()
    {
        QFETCH(int, height);
        ColorBar bar;
        bar.resize(20, height);
        bar.lower = 0.05;
        bar.upper = 0.9;
        bar.paintCBar();
        const QImage shot = bar.grab().toImage();
        QCOMPARE(shot.size(), QSize(20, height));
        // Looks for a handle line within two rows of its expected place. Grey has equal red and
        // blue, so a surplus of blue comes from the line; the limit of 40 leaves room for a line
        // thinned by the smoothing, as at 217 rows, where nearly three pixmap rows share one.
        auto bluish = [&](double fraction) {
            const int row = int((1 - fraction) * height);
            for (int y = row - 2; y <= row + 2; ++y) {
                const QColor c = shot.pixelColor(0, y);
                if (c.blue() - c.red() > 40)
                    return true;
            }
            return false;
        };
        QVERIFY(bluish(0.9));
        QVERIFY(bluish(0.05));
        QCOMPARE(shot.pixelColor(0, height - 1), QColor(0, 0, 0));
        // The row is about 0.98 of the way up, above the upper handle at 0.9, where the ramp has
        // already reached white.
        QCOMPARE(shot.pixelColor(0, height / 50), QColor(255, 255, 255));
        const QColor mid = shot.pixelColor(0, height / 2); // fraction 0.5: t = 0.53
        // t = (0.5 - 0.05) / 0.85 = 0.529, and 0.529 * 256 gives 135; the 4 allow for the
        // smoothing and for the choice of the middle row.
        QVERIFY(qAbs(mid.red() - 135) <= 4);
    }

    void handleRules_data()
    {
        QTest::addColumn<int>("pressY"); // widget 300 high, handles at 0 and 1
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<bool>("upperActive");
        // A press at y stands for the fraction 1 - y / 300. 150 gives 0.5, equally far from both
        // handles, and takes neither.
        QTest::newRow("midway: none") << 150 << false << false;
        QTest::newRow("at 0.6: upper") << 120 << true << true;
        QTest::newRow("at 0.1: lower") << 270 << true << false;
        // 330 gives -0.1: a press beyond the end still takes the handle at that end.
        QTest::newRow("below the bar: lower") << 330 << true << false;
    }
    void handleRules()
    {
        QFETCH(int, pressY);
        QFETCH(bool, dragging);
        QFETCH(bool, upperActive);
        ColorBar bar;
        bar.resize(20, 300);
        sendMouse(&bar, QEvent::MouseButtonPress, QPoint(10, pressY), Qt::RightButton);
        QCOMPARE(bar.dragging, dragging);
        // After a press that took no handle the test makes no demand on activeHandle, since
        // dragging is false.
        if (dragging)
            QCOMPARE(bar.activeHandle, upperActive ? &bar.upper : &bar.lower);
    }

    void dragMovesHandleAndSignals()
    {
        ColorBar bar;
        bar.resize(20, 300);
        QSignalSpy updating(&bar, &ColorBar::cBarUpdating);
        QSignalSpy updated(&bar, &ColorBar::cBarUpdated);
        sendMouse(&bar, QEvent::MouseMove, QPoint(10, 100), Qt::NoButton);
        QCOMPARE(updating.count(), 0); // no button held: nothing at all

        sendMouse(&bar, QEvent::MouseButtonPress, QPoint(10, 30), Qt::LeftButton); // 0.9: upper
        // 1 - 90 / 300 = 0.7. The handle goes to the mouse itself, without keeping the distance at
        // which it was pressed.
        sendMouse(&bar, QEvent::MouseMove, QPoint(10, 90), Qt::NoButton);
        QCOMPARE(bar.upper, 0.7);
        QCOMPARE(updating.count(), 1);
        QCOMPARE(bar.mapping().upper, 0.7);
        sendMouse(&bar, QEvent::MouseMove, QPoint(10, -30), Qt::NoButton);
        QCOMPARE(bar.upper, 1.1); // not clamped
        QCOMPARE(bar.lower, 0.0);
        QCOMPARE(updating.count(), 2);
        QCOMPARE(updated.count(), 0);
        // The release ends the drag and sends cBarUpdated once, where the moves sent cBarUpdating,
        // so costly work can wait for the end. The handle stays at 1.1, and later moves change
        // nothing.
        sendMouse(&bar, QEvent::MouseButtonRelease, QPoint(10, -30), Qt::LeftButton);
        QCOMPARE(updated.count(), 1);
        QVERIFY(!bar.dragging);
        sendMouse(&bar, QEvent::MouseMove, QPoint(10, 200), Qt::NoButton);
        QCOMPARE(bar.upper, 1.1);
        QCOMPARE(updating.count(), 2);
    }

    // The ticks worked out by hand: the largest step of 1, 2 or 5 times a power of ten giving
    // four to six multiples inside the range, then 2.5, then 4 times one.
    void ticks_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QVector<double>>("ticks");
        QTest::addColumn<QStringList>("labels");
        // A step of 0.5 would give three multiples (0, 0.5, 1), too few; 0.2 gives six. Ticks on
        // the ends of the range count.
        QTest::newRow("0 to 1") << 0.0 << 1.0 << QVector<double>{0, 0.2, 0.4, 0.6, 0.8, 1.0}
                                << QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
        QTest::newRow("-0.0027 to 0.0031")
            << -0.0027 << 0.0031 << QVector<double>{-0.002, -0.001, 0, 0.001, 0.002, 0.003}
            << QStringList{"-0.002", "-0.001", "0.000", "0.001", "0.002", "0.003"};
        // A step of 100 gives three multiples (8900, 9000, 9100), so 50 is taken, with five.
        QTest::newRow("8880 to 9126") << 8880.0 << 9126.0 << QVector<double>{8900, 8950, 9000, 9050, 9100}
                                      << QStringList{"8900", "8950", "9000", "9050", "9100"};
        QTest::newRow("reversed ends") << 9126.0 << 8880.0 << QVector<double>{8900, 8950, 9000, 9050, 9100}
                                       << QStringList{"8900", "8950", "9000", "9050", "9100"};
        // 0.5 gives 3, 0.2 gives 9, 0.25 gives 7: the step 0.4 gives 4.
        QTest::newRow("0.05 to 1.95") << 0.05 << 1.95 << QVector<double>{0.4, 0.8, 1.2, 1.6}
                                      << QStringList{"0.4", "0.8", "1.2", "1.6"};
        // 0.1 gives 3 (0.1 .. 0.3), 0.05 gives 6.
        QTest::newRow("0.07 to 0.33") << 0.07 << 0.33 << QVector<double>{0.1, 0.15, 0.2, 0.25, 0.3}
                                      << QStringList{"0.10", "0.15", "0.20", "0.25", "0.30"};
        // Both ends are themselves ticks, and the step of 10 gives exactly the four needed.
        QTest::newRow("ends on ticks, negative") << -40.0 << -10.0 << QVector<double>{-40, -30, -20, -10}
                                                 << QStringList{"-40", "-30", "-20", "-10"};
        // A range without width gets its one value as a tick, not an empty list.
        QTest::newRow("one value") << 5.0 << 5.0 << QVector<double>{5} << QStringList{"5"};
        // These ends are reversed as well, but unlike 9126 and 8880 above they give no ticks: a
        // range in which nothing was written must not be turned round.
        QTest::newRow("no value written") << 1e300 << -1e300 << QVector<double>{} << QStringList{};
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << QVector<double>{}
                                      << QStringList{};
    }

    void ticks()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(QVector<double>, ticks);
        QFETCH(QStringList, labels);
        const QVector<double> got = colorBarTicks(lo, hi);
        // QCOMPARE leaves the function when the sizes differ, so the loop below cannot read past
        // the end of the shorter list.
        QCOMPARE(got.size(), ticks.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got[i] - ticks[i]) <= 1e-12 * qMax(1.0, qAbs(ticks[i])),
                     qPrintable(QString::number(got[i], 'g', 17)));
        // The labels are made from the computed ticks, not the expected ones, so a rounding error
        // in a tick must not reach its text. All labels of a list have the same number of
        // decimals, as in "0.10" beside "0.15".
        QCOMPARE(colorBarTickLabels(got), labels);
    }

    // Any finite range of some width gets four to six ticks, each inside the range, evenly spaced.
    void ticksAlwaysFourToSix()
    {
        for (double lo : {-7.3, -0.013, 0.0, 0.5, 123.4, 8880.0}) {
            // The factor 1.37 goes through 66 widths over nine powers of ten and does not land on
            // the same leading digits in each of them, so different steps get their turn.
            for (double width = 1e-4; width < 1e5; width *= 1.37) {
                const QVector<double> t = colorBarTicks(lo, lo + width);
                QVERIFY2(t.size() >= 4 && t.size() <= 6, qPrintable(QString("%1 + %2").arg(lo).arg(width)));
                QVERIFY(t.first() >= lo - width * 1e-9 && t.last() <= lo + width * (1 + 1e-9));
                // Each gap is compared with the first one, hence the start at 2; the size check
                // above has made sure that t[1] exists. The tolerance grows with lo, since the
                // ticks near 8880 carry larger rounding errors than those near 0.
                for (int i = 2; i < t.size(); ++i)
                    QVERIFY(qAbs((t[i] - t[i - 1]) - (t[1] - t[0])) < 1e-9 * qMax(qAbs(lo), width));
            }
        }
    }

    // The scale beside a bar draws each tick at the height the bar shows its value, repaints
    // when the bar paints its labels and letters the bar's quantity.
    void scaleFollowsTheBar()
    {
        BarWithScale shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        ColorBar *bar = shown.bar;
        ColorBarScale *scale = shown.scale;
        bar->valueMin = 0;
        bar->valueMax = 1;
        bar->paintCBar();
        QCOMPARE(bar->height(), 401);
        // yOf counts from the top: the value 0.2 lies 0.8 of the height down, at 320.8, and the
        // tick is looked for in row 320.
        QCOMPARE(scale->yOf(0.2), 0.8 * 401);
        QCOMPARE(scale->yOf(1.0), 0.0);

        // The colours come from the scale's own palette, so the test does not depend on the style
        // or theme it runs under.
        const QColor ink = scale->palette().color(QPalette::WindowText);
        const QColor paper = scale->palette().color(QPalette::Window);
        QImage plain = scale->grab().toImage();
        // A tick must colour columns 1 and 2 fully. The exact comparison leaves out a line smeared
        // over two rows.
        auto tickAt = [&](const QImage &img, int y) {
            return img.pixelColor(1, y) == ink && img.pixelColor(2, y) == ink;
        };
        QVERIFY(tickAt(plain, int(0.8 * 401)));  // 0.2
        QVERIFY(tickAt(plain, int(0.4 * 401)));  // 0.6
        QVERIFY(!tickAt(plain, int(0.7 * 401))); // 0.3: no tick
        QVERIFY(plain.pixelColor(1, int(0.7 * 401)) == paper);

        // 8880 .. 9126: 9000 sits at (9126 - 9000) / 246 of the height from the top.
        bar->valueMin = 8880;
        bar->valueMax = 9126;
        bar->paintCBar();
        QImage shifted = scale->grab().toImage();
        // 126 / 246 * 401 = 205.4, so the tick of 9000 is expected in row 205. Row 320, where 0.2
        // had its tick, now stands for about 8929 and has to be empty.
        QVERIFY(tickAt(shifted, int(126.0 / 246 * 401)));
        QVERIFY(!tickAt(shifted, int(0.8 * 401)));

        // The quantity's band (right of the values) is blank until the bar carries a quantity.
        auto inkInBand = [&](const QImage &img) {
            // Counts any pixel in the last 12 columns that is not background, smoothed ones too,
            // as it matters here whether something is drawn and not what.
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = img.width() - 12; x < img.width(); ++x)
                    n += img.pixelColor(x, y) != paper;
            return n;
        };
        QCOMPARE(inkInBand(shifted), 0);
        bar->quantity = QStringLiteral("fraction of refA_metal");
        bar->paintCBar();
        QVERIFY(inkInBand(scale->grab().toImage()) > 20);
    }

    // Beside its scale the bar on the screen prints no range labels of its own beside the
    // ticks: the scale writes the range's ends at the bar's ends. The pixmap and the bar's
    // picture keep their labels.
    void scaleWritesTheEnds()
    {
        BarWithScale shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        ColorBar *bar = shown.bar;
        ColorBarScale *scale = shown.scale;
        bar->valueMin = 0;
        // The highest tick lies (7.61 - 6) / 7.61 * 401 = 84.8 rows down, which leaves room for
        // the range's end at the top.
        bar->valueMax = 7.61; // ticks 0, 2, 4, 6: the highest 85 rows below the top
        bar->paintCBar();
        QVERIFY(labelPixels(bar->pixmap.toImage(), 3, 97) > 0);
        QVERIFY(labelPixels(bar->pictureFor(0, 7.61), 503, 597) > 0);
        const QImage onScreen = bar->grab().toImage();
        int green = 0;
        for (int y = 0; y < onScreen.height(); ++y)
            for (int x = 0; x < onScreen.width(); ++x) {
                // Grey pixels have equal red and green and fail the first two limits taken
                // together. The handle colour has a green of 192 and fails the first alone.
                const QColor c = onScreen.pixelColor(x, y);
                // The label colour, smoothed (the handle lines are bluer).
                green += c.green() > 200 && c.red() < 100 && c.blue() < 230;
            }
        QCOMPARE(green, 0);

        const QColor paper = scale->palette().color(QPalette::Window);
        const QImage shot = scale->grab().toImage();
        // Unlike labelPixels this leaves out toRow. The columns start at 5, to the right of the
        // tick marks in columns 1 and 2, so that digits alone are counted.
        auto inkIn = [&](int fromRow, int toRow) {
            int n = 0;
            for (int y = fromRow; y < toRow; ++y)
                for (int x = 5; x < 5 + 14; ++x)
                    n += shot.pixelColor(x, y) != paper;
            return n;
        };
        QVERIFY(inkIn(0, 30) > 10); // "7.61" at the top, where no tick stands
        // The blank rows between show that the ink at the top belongs to the range's end and is
        // not part of the label "6".
        QCOMPARE(inkIn(30, 70), 0);
        QVERIFY(inkIn(75, 95) > 0); // "6"
    }

    void pressMidwayStillReportsMoves()
    {
        ColorBar bar;
        bar.resize(20, 300);
        QSignalSpy updating(&bar, &ColorBar::cBarUpdating);
        // The press at 0.5 takes no handle but still counts as a held button, so the move is
        // reported with both handles unchanged. A listener must therefore not take cBarUpdating as
        // proof that a handle moved.
        sendMouse(&bar, QEvent::MouseButtonPress, QPoint(10, 150), Qt::LeftButton);
        sendMouse(&bar, QEvent::MouseMove, QPoint(10, 60), Qt::NoButton);
        QCOMPARE(updating.count(), 1);
        QCOMPARE(bar.lower, 0.0);
        QCOMPARE(bar.upper, 1.0);
    }
};

// The main function made here creates the application object before the first test runs, which the
// widgets and pixmaps above need.
QTEST_MAIN(TestColorBar)
#include "tst_colorbar.moc"
