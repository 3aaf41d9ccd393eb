// The main window's image view with square pixels, in both languages and each of the three
// programs: the pixel under the pointer, the profiles beside the view and what their captions
// say, and the word view_square_pixels (only Sorbentine knows it).
#include "mainwindow/BodyTestKit.h"

#include "app/Log.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace BodyTestKit;

namespace {
// An I1 image 40 pixels wide and 20 high and an I0 image of the same size, at 9000 eV.
constexpr int imgW = 40, imgH = 20;

void moveOver(QWidget *w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

class TestSquarePixels : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QStringList i1Files, i0Files;

    // A window with both stacks loaded, shown (so that its widgets have their places).
    bool setUp(Body &b)
    {
        if (!loadI1Stack(b, i1Files))
            return false;
        LoadWatch watch(b.parts().stacks.loader(ImageStacks::Stack::I0));
        b.readI0Files(i0Files, true);
        if (!watch.waitFor(1) || b.parts().stacks.images(ImageStacks::Stack::I0).size() != 1)
            return false;
        b.show();
        return QTest::qWaitForWindowExposed(&b);
    }

private slots:
    void initTestCase()
    {
        initTestGlobals();
        QVERIFY(dir.isValid());
        i1Files << energyFileName(dir.path(), QStringLiteral("i1"), 9000);
        i0Files << energyFileName(dir.path(), QStringLiteral("i0"), 9000);
        QVERIFY(writeImage(i1Files[0], imgW, imgH, [](int x, int y) { return 1000 + 10 * x + y; }));
        QVERIFY(writeImage(i0Files[0], imgW, imgH, [](int, int) { return 5000; }));
    }

    void followsTheView_data() { addLanguageRows(); }

    // The view is far wider than high against the 2:1 image, so that with square pixels the
    // image takes the middle of it: with s = max(40 / W, 20 / H) image pixels per screen pixel
    // the shown window starts at x0 = 20 - s W / 2, y0 = 10 - s H / 2, and the middle of pixel
    // (x, y) lies at ((x + 0.5 - x0) / s, (y + 0.5 - y0) / s) on the view.
    void followsTheView()
    {
        QFETCH(bool, japanese);
        Language language(japanese);
        QVERIFY(language.ok());
        Body b(nullptr);
        QVERIFY(setUp(b));
        auto *view = formWidget<ImgDispA>(b, "dispA");
        auto *box = formWidget<QCheckBox>(b, "SquarePixels");
        auto *hCross = formWidget<CrossSView>(b, "HCross");
        auto *vCross = formWidget<CrossSView>(b, "VCross");
        QVERIFY(view && box && hCross && vCross);
        QCOMPARE(box->text(), japanese ? QStringLiteral("正方ピクセル") : QStringLiteral("Square pixels"));
        QVERIFY(!box->isChecked() && !view->squarePixels); // stretched at start
        const double W = view->width(), H = view->height();
        QVERIFY2(std::abs(W / H - 2) > 0.05, "the view has the image's shape: nothing to tell apart");

        const QPoint pixel(30, 6);
        // Stretched: pixel (x, y) in the middle at ((x + 0.5) W / 40, (y + 0.5) H / 20).
        moveOver(view, QPoint(int((pixel.x() + 0.5) * W / imgW), int((pixel.y() + 0.5) * H / imgH)));
        QCOMPARE(QPoint(b.parts().cx, b.parts().cy), pixel);
        QCOMPARE(hCross->positionFrom, hCross->positionTo); // the profiles span their rows
        QCOMPARE(hCross->marker, pixel.x());
        QCOMPARE(vCross->marker, pixel.y());

        box->click();
        QVERIFY(view->squarePixels);
        const double s = qMax(imgW / W, imgH / H);
        const double x0 = imgW / 2.0 - s * W / 2, y0 = imgH / 2.0 - s * H / 2;
        const QPoint at(int((pixel.x() + 0.5 - x0) / s), int((pixel.y() + 0.5 - y0) / s));
        moveOver(view, at);
        QCOMPARE(QPoint(b.parts().cx, b.parts().cy), pixel);
        // Where the pointer was stretched, another pixel is under it now.
        moveOver(view, QPoint(int((pixel.x() + 0.5) * W / imgW), int((pixel.y() + 0.5) * H / imgH)));
        QVERIFY(QPoint(b.parts().cx, b.parts().cy) != pixel);
        moveOver(view, at);

        // Each profile's marker lines up, on the screen, with the cross the view draws through
        // the pointer's pixel (at the pixel's left and upper edge), to a pixel.
        view->grab();
        const QPoint cross = view->mapToGlobal(
            QPoint(int(view->coord.realToScreenX(pixel.x())), int(view->coord.realToScreenY(pixel.y()))));
        QVERIFY(std::abs(view->coord.realToScreenX(pixel.x()) - (pixel.x() - x0) / s) < 1e-6);
        QVERIFY(std::abs(view->coord.realToScreenY(pixel.y()) - (pixel.y() - y0) / s) < 1e-6);
        hCross->grab();
        vCross->grab();
        const int hx = hCross->mapToGlobal(QPoint(int(hCross->profileCoord.realToScreenX(hCross->marker)), 0)).x();
        const int vy = vCross->mapToGlobal(QPoint(0, int(vCross->profileCoord.realToScreenY(vCross->marker)))).y();
        QVERIFY2(std::abs(hx - cross.x()) <= 1, qPrintable(QStringLiteral("%1 against %2").arg(hx).arg(cross.x())));
        QVERIFY2(std::abs(vy - cross.y()) <= 1, qPrintable(QStringLiteral("%1 against %2").arg(vy).arg(cross.y())));

        // The captions: the row and column through the pointer, of which image, and how a point
        // is made (the bins are 3 pixels across and 2 × 10 + 1 along).
        QCOMPARE(hCross->caption,
                 japanese ? QStringLiteral("行 6\nI1 画像 9000 eV\nln(I0/I1)、3 × 21 px")
                          : QStringLiteral("Row 6\nI1 image at 9000 eV\nln(I0/I1) of 3 × 21 px"));
        QCOMPARE(vCross->caption,
                 japanese ? QStringLiteral("列 30\nI1 画像 9000 eV\nln(I0/I1)、3 × 21 px")
                          : QStringLiteral("Column 30\nI1 image at 9000 eV\nln(I0/I1) of 3 × 21 px"));
        // With a map on the view the profiles still come from an image, the I0 image: they say so.
        formWidget<QRadioButton>(b, "ShowResAnalysis")->setChecked(true);
        moveOver(view, at);
        QCOMPARE(hCross->caption,
                 japanese ? QStringLiteral("行 6\nI0 画像 9000 eV\n3 × 21 px の和\n表示中のマップではない")
                          : QStringLiteral("Row 6\nI0 image at 9000 eV\nsum of 3 × 21 px\nnot the map shown"));

        // Off again: stretched as at start, the profiles over their rows.
        box->click();
        QVERIFY(!view->squarePixels);
        QCOMPARE(hCross->positionFrom, hCross->positionTo);
        QCOMPARE(vCross->positionFrom, vCross->positionTo);
        b.parts().windowCare.confirmQuit = [] { return true; };
    }

    // view_square_pixels 0|1 sets the box and is answered at once; any other argument writes a
    // failure line and changes nothing. The earlier programs do not know the word.
    void word()
    {
        Body b(nullptr);
        auto *box = formWidget<QCheckBox>(b, "SquarePixels");
        auto *view = formWidget<ImgDispA>(b, "dispA");
        QVERIFY(box && view);
        QSignalSpy answered(&b, &Body::finishBatchExec);
        QSignalSpy failures(failureLog(), &FailureLog::failed);
        if (SORBENTINE_BUILD != 0) {
            QVERIFY(!cmdLine(QStringLiteral("view_square_pixels 1")).isCmdWord());
            return;
        }
        QVERIFY(cmdLine(QStringLiteral("view_square_pixels 1")).isCmdWord());
        const struct
        {
            const char *line;
            bool square;
            bool fails;
        } rows[] = {
            {"view_square_pixels 1", true, false},  {"view_square_pixels 1", true, false},
            {"view_square_pixels yes", true, true}, {"view_square_pixels 0", false, false},
            {"view_square_pixels 2", false, true},  {"view_square_pixels", false, true},
            {"view_square_pixels -1", false, true}, {"view_square_pixels 1", true, false},
            {"view_square_pixels 1.0", true, true}, {"view_square_pixels 0", false, false},
        };
        for (const auto &r : rows) {
            const int answers = answered.count();
            const int failed = failures.count();
            b.execCmdSlot(cmdLine(QString::fromLatin1(r.line)), false);
            QVERIFY2(answered.count() == answers + 1, r.line); // at once
            QVERIFY2(box->isChecked() == r.square && view->squarePixels == r.square, r.line);
            QVERIFY2(failures.count() == failed + (r.fails ? 1 : 0), r.line);
            if (r.fails)
                QVERIFY2(failures.last().at(0).toString().startsWith(QStringLiteral("view_square_pixels: 0 or 1, not")),
                         qPrintable(failures.last().at(0).toString()));
        }
    }
};

QTEST_MAIN(TestSquarePixels)
#include "tst_squarepixels.moc"
