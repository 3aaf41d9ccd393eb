/*
 * Checks the vertical button and label by drawing them into images and measuring where pure black
 * pixels fall. Size hints are compared with those of the ordinary Qt widgets turned by a quarter,
 * and the proportions of the ink's bounding box tell whether the text runs downwards. Tests that
 * call render() paint over a red ground, so that pixels the widget leaves alone can be told from
 * those it draws.
 */
#include "support/TestSupport.h"
#include "widgets/VLabel.h"
#include "widgets/VPushButton.h"

#include <QtTest>

namespace {
// The match is exact, so blended edge pixels of the letters do not count. Without a match the box
// stays null, which isEmpty() reports.
QRect inkBox(const QImage &img, const QColor &ink)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == ink)
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

class TestVPushButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void captionLivesInHolder()
    {
        QWidget parent;
        VPushButton b(&parent);
        QCOMPARE(b.parentWidget(), &parent);
        QCOMPARE(b.textHolder.parent(), nullptr);
        b.setText("Set All");
        QVERIFY(b.QAbstractButton::text().isEmpty());
        QCOMPARE(b.textHolder.text(), QString("Set All"));
        QPushButton plain("Set All");
        // A plain hint of 80 x 24 must come back as 24 x 80.
        QCOMPARE(b.sizeHint(), plain.sizeHint().transposed());
        QCOMPARE(b.minimumSizeHint(), plain.minimumSizeHint().transposed());
        QVERIFY(b.sizeHint().height() > b.sizeHint().width());
    }

    void captionReadsDownwards()
    {
        VPushButton b;
        b.setText("Set All");
        b.resize(b.sizeHint());
        const QImage img = b.grab().toImage();
        const QRect ink = inkBox(img, Qt::black);
        QVERIFY(!ink.isEmpty());
        QVERIFY(ink.height() > 2 * ink.width());
        QVERIFY(qAbs(ink.center().y() - img.height() / 2) <= 3);
        QVERIFY(qAbs(ink.center().x() - img.width() / 2) <= 3);
    }

    void labelHintsAndDrawing()
    {
        VLabel l("Energy");
        QLabel plain("Energy");
        QCOMPARE(l.sizeHint(), plain.sizeHint().transposed());
        QCOMPARE(l.minimumSizeHint(), plain.minimumSizeHint().transposed());
        l.resize(40, 120);
        QImage img(40, 120, QImage::Format_RGB32);
        img.fill(Qt::red);
        // Empty render flags leave out the window background, so the red stays wherever the label
        // itself draws nothing.
        l.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
        const QRect ink = inkBox(img, Qt::black);
        QVERIFY(!ink.isEmpty());
        QVERIFY(ink.height() > 2 * ink.width());
    }

    // Japanese captions stand upright, one character under the other, all of them inside the
    // widget: "一" (one stroke) lies flat when upright and stands when turned.
    void uprightCaptions_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("button") << true;
        QTest::newRow("label") << false;
    }

    void uprightCaptions()
    {
        QFETCH(bool, button);
        const QString caption = QStringLiteral("一括適用");
        VPushButton b;
        b.setText(caption);
        VLabel l(caption);
        QWidget *w = button ? static_cast<QWidget *>(&b) : &l;
        const QSize ordinary = button ? QPushButton(caption).sizeHint() : QLabel(caption).sizeHint();
        const QFontMetrics fm(w->font());
        QCOMPARE(w->sizeHint().width(), ordinary.height());
        // Four upright characters stacked need four line heights; a turned caption could do with
        // less.
        QVERIFY(w->sizeHint().height() >= 4 * fm.height());
        QVERIFY(w->minimumSizeHint().height() >= 4 * fm.height());
        // At the form's width of the colour bar's button.
        w->resize(18, w->sizeHint().height());
        QImage img(w->size(), QImage::Format_RGB32);
        img.fill(Qt::red);
        w->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
        const QRect ink = inkBox(img, Qt::black);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.top() > 0 && ink.bottom() < img.height() - 1, "a character is cut off");
        QVERIFY(ink.height() > 3 * ink.width());
        // A strip a third of a line high, starting at the topmost ink, holds the single stroke of
        // the first character. Upright it is wide and flat; turned it would fill the strip's
        // height and be narrow.
        const QRect first = inkBox(img.copy(0, ink.top(), img.width(), fm.height() / 3), Qt::black);
        QVERIFY2(first.width() > 2 * first.height(), "the first character is turned");
    }

    void emptyLabelPaintsNothing()
    {
        VLabel l(nullptr);
        l.setFrameShape(QFrame::Box); // frame settings are not drawn either
        l.resize(40, 120);
        QImage img(40, 120, QImage::Format_RGB32);
        img.fill(Qt::red);
        l.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
        // A drawn frame would cover the outermost pixels and shrink the red box below the full 40
        // x 120.
        QCOMPARE(inkBox(img, Qt::red), QRect(0, 0, 40, 120));
    }
};

QTEST_MAIN(TestVPushButton)
#include "tst_vpushbutton.moc"
