/*
 * Checks DrawText by painting on a white off-screen page and looking at which pixels changed, or
 * by comparing sizes with what the same painter measures. Text extents depend on the fonts of the
 * machine, so boxes and expected sizes are derived from measured() instead of being written as
 * fixed numbers, and most comparisons of extents allow a few per cent. Tests that look at pixels
 * end the painter first and then take the bounds of the ink with inkBox(). The point sizes, list
 * steps, label squares and occupied rectangles are plain arithmetic and are compared exactly or
 * almost so.
 */
#include "support/TestSupport.h"
#include "widgets/DrawText.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

namespace {
// Bounding box of the pixels that are not white.
QRect inkBox(const QImage &img)
{
    // A null rectangle united with a pixel gives just that pixel, so the first hit starts the box.
    // A blank page returns the null rectangle, for which isEmpty() is true. Pale edge pixels of
    // smoothed text count as ink too.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white))
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage page(int w = 600, int h = 400)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, which inkBox() would take for ink.
    img.fill(Qt::white);
    return img;
}

// The extent of a text at a point size, as the painter measures it.
QSizeF measured(QPainter &p, const QString &text, double size, int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    // Uses the default family, so the result fits only calls that also pass a default font. The
    // painter keeps this font afterwards; a test that cares about the painter's font must check it
    // before, or set it again after, a call to this helper.
    QFont f;
    f.setPointSizeF(size);
    p.setFont(f);
    // The box is far larger than any text used here, so it does not limit the extent.
    return p.boundingRect(QRectF(0, 0, 5000, 5000), flags, text).size();
}
} // namespace

class TestDrawText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void construction()
    {
        QObject owner;
        DrawText t(&owner);
        QCOMPARE(t.parent(), &owner);
        QCOMPARE(t.mark, -1);
        QVERIFY(t.occupied.isEmpty());
        QCOMPARE(t.outlineColor, QColor(0, 220, 220));
        QCOMPARE(t.selectedFill, QColor(170, 255, 170));
        QCOMPARE(t.unselectedFill, QColor(140, 180, 140));
        QCOMPARE(t.labelColor, QColor(0, 0, 0));
    }

    // A box twice the text's extent at 10 points gives 20 points; a cap of 12 wins over it.
    void drawFittedScales_data()
    {
        QTest::addColumn<double>("cap");
        QTest::addColumn<double>("expectedSize");
        QTest::newRow("no cap") << -1.0 << 20.0;
        QTest::newRow("cap 12") << 12.0 << 12.0;
        // The cap is an upper limit and not a target: with a cap of 30 the text still gets the 20
        // points that fit. A cap of -1 means no limit.
        QTest::newRow("cap above the fit") << 30.0 << 20.0;
    }
    void drawFittedScales()
    {
        QFETCH(double, cap);
        QFETCH(double, expectedSize);
        QImage img = page();
        QPainter p(&img);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter;
        // The extent at 10 points is the reference: a box twice as large in both directions gives
        // 10 * 2 = 20 points.
        const QSizeF m = measured(p, "Fe K-edge", 10);
        DrawText t;
        QFont font;
        // Differs from each expected size, so finding 7 on the painter afterwards proves that the
        // font was put back and is not the fitted one.
        font.setPointSizeF(7);
        QRectF box(10, 10, 2 * m.width(), 2 * m.height());
        const QRectF r = t.drawFitted(&p, box, font, flags, 1, "Fe K-edge", cap);
        QCOMPARE(p.font().pointSizeF(), 7.0); // the painter ends with the font argument
        // Comes after the check of the painter's font, because measured() replaces that font.
        const QSizeF want = measured(p, "Fe K-edge", expectedSize);
        QVERIFY2(qAbs(r.width() - want.width()) <= 0.02 * want.width(), qPrintable(QString::number(r.width())));
        QVERIFY(qAbs(r.height() - want.height()) <= 0.02 * want.height());
        QCOMPARE(r.x(), 10.0); // laid out from the box's corner (centred vertically in the large box)
        p.end();
        QVERIFY(box.adjusted(-2, -2, 2, 2).contains(inkBox(img))); // up to hinting at the larger size
    }

    // With 0 before the text, the text is drawn but a zero rectangle is returned; with 1 the call
    // returns the extent of the text.
    void drawFittedPlainAndEmpty()
    {
        QImage img = page();
        QPainter p(&img);
        DrawText t;
        QFont font;
        font.setPointSize(9);
        QRectF box(100, 50, -80, 20); // negative width: drawn into (20, 50, 80, 20)
        const QRectF r = t.drawFitted(&p, box, font, Qt::AlignLeft | Qt::AlignVCenter, 0, "abc", 12);
        QCOMPARE(r, QRectF(0, 0, 0, 0));
        // The box is normalised in the caller's variable: the corner moves by the negative width,
        // 100 - 80 = 20.
        QCOMPARE(box, QRectF(20, 50, 80, 20));
        QCOMPARE(p.font().pointSize(), 9);
        QRectF empty(0, 0, 100, 20);
        const QRectF e = t.drawFitted(&p, empty, font, Qt::AlignCenter, 1, QString(), -1);
        QCOMPARE(e.width(), 0.0);
        p.end();
        const QRect ink = inkBox(img);
        QVERIFY(!ink.isEmpty());
        // Left-aligned text must start at the corner of the normalised box; laid out from the
        // corner as given it would start near 100.
        QVERIFY(ink.left() >= 20 && ink.left() < 30);
        // Also shows that the empty text left no ink, since its box lies at the top of the page,
        // outside this one.
        QVERIFY(QRect(20, 50, 80, 20).contains(ink));
    }

    void drawRotatedCentresOnCorner_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QRect>("bounds"); // where the ink may lie
        // 150 x 16 box centred on (300, 200); at 270 degrees it stands upright.
        QTest::newRow("upwards") << 270.0 << QRect(292, 125, 17, 151);
        // Half of 150 x 16 is 75 x 8, so the flat box starts at (300 - 75, 200 - 8) = (225, 192),
        // with one extra pixel for the far edge. Upright, the halves change places and it starts
        // at (292, 125).
        QTest::newRow("flat") << 0.0 << QRect(225, 192, 151, 17);
        QTest::newRow("downwards") << 90.0 << QRect(292, 125, 17, 151);
    }
    void drawRotatedCentresOnCorner()
    {
        QFETCH(double, angle);
        QFETCH(QRect, bounds);
        QImage img = page();
        QPainter p(&img);
        p.translate(0.0, 0.0);
        const QTransform before = p.worldTransform();
        DrawText t;
        QFont font;
        // The corner of this rectangle is the point the text is centred on, not the top left of
        // the drawn box; only width and height describe the box.
        const QRectF rect(300, 200, 150, 16);
        t.drawRotated(&p, angle, rect, font, Qt::AlignCenter, 1, "8950 eV", 12, true, QColor(255, 255, 200));
        // The rotation must not stay on the painter, or whatever is drawn next would be turned as
        // well.
        QCOMPARE(p.worldTransform(), before);
        QCOMPARE(p.font(), font);
        p.end();
        const QRect ink = inkBox(img);
        QVERIFY2(bounds.contains(ink),
                 qPrintable(QString("%1 %2 %3 %4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        // The filled background covers the whole box.
        QVERIFY(ink.width() >= bounds.width() - 2 && ink.height() >= bounds.height() - 2);
    }

    // The text itself reads upwards at 270: its long side is vertical.
    void rotatedTextWithoutBackground()
    {
        QImage img = page();
        QPainter p(&img);
        DrawText t;
        t.drawRotated(&p, 270, QRectF(300, 200, 150, 16), QFont(), Qt::AlignCenter, 1, "Absorbance", -1, false,
                      Qt::white);
        p.end();
        const QRect ink = inkBox(img);
        QVERIFY(ink.height() > 3 * ink.width());
        // The ink of the letters need not lie exactly in the middle of the text's box, hence the
        // few pixels of tolerance.
        QVERIFY(qAbs(ink.center().x() - 300) <= 3);
        QVERIFY(qAbs(ink.center().y() - 200) <= 3);
    }

    void fittingPointSize()
    {
        QImage img = page();
        QPainter p(&img);
        DrawText t;
        QFont restore;
        restore.setPointSize(5);
        // An empty text has no extent to fit, and the answer is the reference size of 10. 0x81 is
        // Qt::AlignLeft | Qt::AlignVCenter, the default flags of measured().
        QCOMPARE(t.fittingPointSize(&p, QRectF(0, 0, 100, 20), restore, 0x81, QString()), 10.0);
        QCOMPARE(p.font().pointSize(), 5);
        const QSizeF m = measured(p, "Mn", 10);
        // Width has room for twice the text, height for three times: the width decides.
        const double s = t.fittingPointSize(&p, QRectF(0, 0, 2 * m.width(), 3 * m.height()), restore, 0x81, "Mn");
        // The smaller ratio wins: min(2, 3) * 10 = 20. The tolerance can be tiny because both
        // sides rest on the same measurement at 10 points.
        QVERIFY(nearlyEqual(s, 20, 1e-9));
    }

    void measureFittedRestoresSize()
    {
        QImage img = page();
        QPainter p(&img);
        DrawText t;
        QFont font;
        font.setPointSize(10);
        p.setFont(font);
        const QSizeF m = measured(p, "Cu", 10);
        // Set again because measured() has put its own font on the painter.
        p.setFont(font);
        QRectF box(0, 0, 3 * m.width(), 3 * m.height());
        const QRectF r = t.measureFitted(&p, box, font, 0x81, 1, "Cu");
        QCOMPARE(font.pointSizeF(), 10.0);
        QCOMPARE(p.font().pointSizeF(), 10.0);
        // The box is three times the extent at 10 points, so the text is measured at 30 points
        // although both fonts read 10 again afterwards.
        const QSizeF want = measured(p, "Cu", 30);
        QVERIFY(qAbs(r.width() - want.width()) <= 0.05 * want.width());
        p.end();
        QVERIFY(inkBox(img).isEmpty()); // measuring draws nothing
    }

    // All texts of a list share one size, set by the text that fits worst, here the longer one.
    void drawTextListCommonSize()
    {
        QImage img = page();
        QPainter p(&img);
        DrawText t;
        QFont font;
        QStringList texts{"K", "Fe Co"};
        QRectF box(10, 10, 100, 20);
        // Has to be asked for before the list is drawn, since that call changes both the box and
        // the font.
        const double longer = t.fittingPointSize(&p, box, font, 0x81, "Fe Co");
        t.drawTextList(&p, box, 0, 30, font, 0x81, 0, texts, -1);
        // The common size is 0.9 of the tightest fit, cut to a whole number (18.7 would give
        // int(16.83) = 16), and it stays in the caller's font.
        QCOMPARE(font.pointSize(), int(0.9 * longer));
        // The box moves on after each text, the last one included: 10 + 2 * 30 = 70. It ends on
        // the next free row, ready for a further list.
        QCOMPARE(box, QRectF(10, 70, 100, 20)); // the caller's box advanced twice
        p.end();
        QVERIFY(!inkBox(img.copy(10, 10, 100, 20)).isEmpty());
        QVERIFY(!inkBox(img.copy(10, 40, 100, 20)).isEmpty());
    }

    // The names decide the number of rows, and the box again ends one row past the last: 10 + 2 *
    // 25 = 60.
    void drawNameValueList()
    {
        QImage img = page();
        QPainter p(&img);
        DrawText t;
        QFont font;
        QStringList names{"dMut", "ratio"};
        QStringList values{"0.25"}; // one value short: drawn as empty
        QRectF box(10, 10, 200, 20);
        t.drawNameValueList(&p, box, 0, 25, font, names, values, -1);
        QCOMPARE(box, QRectF(10, 60, 200, 20));
        p.end();
        const QRect first = inkBox(img.copy(10, 10, 200, 20));
        // Coordinates count from the corner of the copied strip, which is 200 pixels wide.
        QVERIFY(first.left() < 20 && first.right() > 180); // name at the left, value at the right
        const QRect second = inkBox(img.copy(10, 35, 200, 20));
        // Only the name is there; a value would reach towards the right end of the strip.
        QVERIFY(second.right() < 100);
    }

    void labelBox()
    {
        QImage img = page(200, 60);
        QPainter p(&img);
        DrawText t;
        // The y given is the bottom of the square, so with size 12 it starts at 30 - 12 = 18. The
        // second square, with its bottom at 50, covers 38 to 49.
        t.drawLabelBox(&p, true, "Fe", 10, 120, 30, 12);
        t.drawLabelBox(&p, false, "Ni", 10, 120, 50, 12);
        p.end();
        QCOMPARE(img.pixelColor(15, 23), t.selectedFill);
        // Square (10, 18) .. (21, 29); a one-pixel outline of a QRect ends one pixel further out.
        QCOMPARE(img.pixelColor(10, 18), t.outlineColor);
        QCOMPARE(img.pixelColor(22, 30), t.outlineColor);
        QCOMPARE(img.pixelColor(21, 29), t.selectedFill);
        QCOMPARE(img.pixelColor(23, 29), QColor(Qt::white));
        QCOMPARE(img.pixelColor(15, 43), t.unselectedFill);
        // Starts at 24 to leave out the outline, which ends at 22, so any ink found belongs to the
        // text.
        const QRect label = inkBox(img.copy(24, 18, 100, 12));
        QVERIFY(!label.isEmpty()); // the text right of the square
    }

    // Uses the same x, bottom and size as the first square in labelBox(). The edges do not count:
    // y must lie strictly between 18 and 30, and x must be greater than 10.
    void hitLabelBox_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("hit");
        QTest::newRow("left edge") << QPoint(10, 25) << false;
        QTest::newRow("bottom edge") << QPoint(16, 30) << false;
        QTest::newRow("inside") << QPoint(16, 25) << true;
        QTest::newRow("top edge") << QPoint(16, 18) << false;
        QTest::newRow("just inside the top") << QPoint(16, 19) << true;
    }
    void hitLabelBox()
    {
        QFETCH(QPoint, at);
        DrawText t;
        // The event goes straight to the hit test, so no widget is needed; its position is in the
        // same coordinates as the square.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QTEST(t.hitLabelBox(&e, 10, 30, 12), "hit");
    }

    void occupiedRectangles()
    {
        DrawText t;
        QRectF r(50, 50, -20, 10);
        // With nothing occupied there is no overlap, yet the rectangle passed in is still
        // normalised: 50 - 20 = 30.
        QVERIFY(!t.overlapsOccupied(r));
        QCOMPARE(r, QRectF(30, 50, 20, 10));
        // Reaches to (35, 55) and so shares the 5 x 5 corner from (30, 50) with r.
        t.addOccupied(QRectF(0, 0, 35, 55));
        QVERIFY(t.overlapsOccupied(r));
        QRectF away(100, 100, 5, 5);
        QVERIFY(!t.overlapsOccupied(away));
        QRectF n(5, 5, -1, -1);
        t.normalizeRect(n);
        QCOMPARE(n, QRectF(4, 4, 1, 1));
    }
};

// Measuring and drawing text need the application object that this main() creates.
QTEST_MAIN(TestDrawText)
#include "tst_drawtext.moc"
