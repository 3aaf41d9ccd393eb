/*
 * Drives a DispA widget with hand-made mouse and wheel events and checks what it leaves behind:
 * the positions, buttons and modifiers in its mouse record, the wheel fields, the signals it emits
 * and the pixels it paints. sendMouse() and sendWheel() deliver their event synchronously, so the
 * handlers and the slots connected to them have run by the time the next line looks at the widget.
 * Each test makes its own DispA, so no state passes from one test to the next. The last tests set
 * the pointer by program and read it back through the widget's coordinate mapping.
 */
#include "support/TestSupport.h"
#include "widgets/DispA.h"
#include "widgets/MouseC.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The event lives on the stack, which sendEvent() allows because it neither queues the event nor
// takes ownership; postEvent() would need a heap object.
void sendMouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Qt leaves the button that was let go out of buttons() on a release. Moves carry no held
    // button here even in the middle of a drag, so a widget can know of the drag only from what it
    // stored at the press.
    const Qt::MouseButtons held = (type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)
                                      ? Qt::MouseButtons(Qt::NoButton)
                                      : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos.toPoint()), button, held, mods);
    QCoreApplication::sendEvent(w, &e);
}

// Only the angle delta is filled in and the pixel delta stays null, as with an ordinary wheel
// mouse. An angle of 120 is one notch.
void sendWheel(QWidget *w, QPoint angle, QPointF pos = QPointF(10, 10))
{
    QWheelEvent e(pos, w->mapToGlobal(pos.toPoint()), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

class TestDispA : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void construction()
    {
        // Declared before the child so that it is destroyed after it. A parent deletes the
        // children it still has, and d is not on the heap.
        QWidget parent;
        DispA d(&parent);
        QCOMPARE(d.parentWidget(), &parent);
        QCOMPARE(d.frameShape(), QFrame::StyledPanel);
        // Without tracking, Qt delivers moves only while a button is down. The other tests send
        // their events directly and would not notice if it were off.
        QVERIFY(d.testAttribute(Qt::WA_MouseTracking));
        QVERIFY(d.zoomEnabled);
        QVERIFY(d.panEnabled);
        QCOMPARE(d.mouse.current, QPoint());
        QCOMPARE(d.mouse.pressed, false);
        QCOMPARE(d.mouse.pressButton, int(Qt::NoButton));
        QCOMPARE(d.mouse.modifiers, Qt::KeyboardModifiers());
    }

    // The code is a base for the button plus a number for the modifiers: left starts at 0, right
    // at 8, and everything else is 16 whatever the modifiers. The modifier number is not a bit
    // mask, since Alt alone is 3 and Shift+Ctrl is 4. Right with Shift+Ctrl is therefore 8 + 4 =
    // 12.
    void mouseModeCode_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        // Plain ints, because the type streamed into a row has to match the type its column was
        // declared with.
        const int S = Qt::ShiftModifier, C = Qt::ControlModifier, A = Qt::AltModifier;
        const int L = Qt::LeftButton, R = Qt::RightButton;
        QTest::newRow("left") << L << 0 << 0;
        QTest::newRow("left shift") << L << S << 1;
        QTest::newRow("left ctrl") << L << C << 2;
        QTest::newRow("left alt") << L << A << 3;
        QTest::newRow("left shift+ctrl") << L << (S | C) << 4;
        QTest::newRow("left shift+alt") << L << (S | A) << 5;
        QTest::newRow("left ctrl+alt") << L << (C | A) << 6;
        QTest::newRow("left all") << L << (S | C | A) << 7;
        QTest::newRow("left meta ignored") << L << int(Qt::MetaModifier | Qt::KeypadModifier) << 0;
        QTest::newRow("right") << R << 0 << 8;
        QTest::newRow("right alt") << R << A << 11;
        QTest::newRow("right shift+ctrl") << R << (S | C) << 12;
        QTest::newRow("right all") << R << (S | C | A) << 15;
        QTest::newRow("middle") << int(Qt::MiddleButton) << 0 << 16;
        QTest::newRow("middle with shift") << int(Qt::MiddleButton) << S << 16;
        // A move without a button has no mode of its own, even with Ctrl held.
        QTest::newRow("no button") << int(Qt::NoButton) << C << 16;
        QTest::newRow("extra button") << int(Qt::ExtraButton1) << 0 << 16;
    }
    void mouseModeCode()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QTEST(MouseC::mouseModeCode(button, Qt::KeyboardModifiers(modifiers)), "code");
    }

    // Fractional positions become whole pixels, and each accepted move hands the old current point
    // on to previous.
    void moveRoundsAndSignals()
    {
        DispA d;
        d.resize(100, 100);
        QSignalSpy moved(&d, &DispA::mouseMoved0);
        sendMouse(&d, QEvent::MouseMove, QPointF(3, 4), Qt::NoButton);
        // The negative half is the telling value: rounding halves up gives 0, rounding them away
        // from zero would give -1.
        sendMouse(&d, QEvent::MouseMove, QPointF(10.5, -0.5), Qt::NoButton, Qt::ShiftModifier);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(d.mouse.current, QPoint(11, 0)); // a half goes up
        QCOMPARE(d.mouse.previous, QPoint(3, 4));
        QCOMPARE(d.mouse.button, int(Qt::NoButton));
        QCOMPARE(d.mouse.modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
    }

    // Alt drops a move even when combined with another modifier. Nothing of the event is recorded:
    // current, previous and modifiers keep the values of the first move, and no signal is emitted.
    void altMoveIsDropped()
    {
        DispA d;
        QSignalSpy moved(&d, &DispA::mouseMoved0);
        sendMouse(&d, QEvent::MouseMove, QPointF(5, 5), Qt::NoButton);
        sendMouse(&d, QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(d.mouse.current, QPoint(5, 5));
        QCOMPARE(d.mouse.previous, QPoint(0, 0));
        QCOMPARE(d.mouse.modifiers, Qt::KeyboardModifiers());
    }

    // Follows one drag from press to release. What belongs to the press stays in its own fields,
    // so that later events with other buttons or modifiers cannot change the mode of the drag.
    void pressDragRelease()
    {
        DispA d;
        QStringList order;
        connect(&d, &DispA::mousePressed0, [&] { order << "press"; });
        connect(&d, &DispA::mouseMoved0, [&] { order << "move"; });
        connect(&d, &DispA::mouseReleased0, [&] { order << "release"; });
        // Right is 8 and Ctrl is 2, which gives the mode code 10 checked further down.
        sendMouse(&d, QEvent::MouseButtonPress, QPointF(10, 20), Qt::RightButton, Qt::ControlModifier);
        QVERIFY(d.mouse.pressed);
        QCOMPARE(d.mouse.press, QPoint(10, 20));
        QCOMPARE(d.mouse.current, QPoint(10, 20));
        QCOMPARE(d.mouse.pressButton, int(Qt::RightButton));
        QCOMPARE(d.mouse.pressModifiers, Qt::KeyboardModifiers(Qt::ControlModifier));
        sendMouse(&d, QEvent::MouseMove, QPointF(30, 40), Qt::NoButton);
        QVERIFY(d.mouse.pressed);
        // The press has already moved current to (10, 20), so the first step of the drag is
        // counted from the press point: (30, 40) - (10, 20) = (20, 20).
        QCOMPARE(d.mouse.previous, QPoint(10, 20));
        // After a move this field holds NoButton, so the button of a drag has to be read from
        // pressButton.
        QCOMPARE(d.mouse.button, int(Qt::NoButton));
        // The mode a drag started with survives moves without modifiers.
        QCOMPARE(MouseC::mouseModeCode(d.mouse.pressButton, d.mouse.pressModifiers), 10);
        // Rounds to (32, 40). Shift is held here but was not at the press, which shows that the
        // two sets of modifiers are kept apart.
        sendMouse(&d, QEvent::MouseButtonRelease, QPointF(31.6, 40.2), Qt::RightButton, Qt::ShiftModifier);
        QVERIFY(!d.mouse.pressed);
        QCOMPARE(d.mouse.release, QPoint(32, 40));
        QCOMPARE(d.mouse.previous, QPoint(30, 40));
        QCOMPARE(d.mouse.releaseButton, int(Qt::RightButton));
        QCOMPARE(d.mouse.releaseModifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(d.mouse.pressModifiers, Qt::KeyboardModifiers(Qt::ControlModifier));
        QCOMPARE(order, QStringList({"press", "move", "release"}));
    }

    // A double click fills only its own fields. The step of the next move is still counted from
    // the last move at (7, 8), and pressed stays false. Unlike a move, a double click with Alt is
    // not dropped.
    void doubleClickKeepsCurrentAndPressed()
    {
        DispA d;
        QSignalSpy dbl(&d, &DispA::mouseDoubleClicked0);
        sendMouse(&d, QEvent::MouseMove, QPointF(7, 8), Qt::NoButton);
        sendMouse(&d, QEvent::MouseButtonDblClick, QPointF(50, 60), Qt::LeftButton, Qt::AltModifier);
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(d.mouse.doubleClick, QPoint(50, 60));
        QCOMPARE(d.mouse.current, QPoint(7, 8));
        QCOMPARE(d.mouse.previous, QPoint(0, 0));
        QVERIFY(!d.mouse.pressed);
        QCOMPARE(d.mouse.doubleClickButton, int(Qt::LeftButton));
        QCOMPARE(d.mouse.doubleClickModifiers, Qt::KeyboardModifiers(Qt::AltModifier));
    }

    // The steps are the vertical angle over 120, so -60 gives -0.5. The factor follows the
    // direction only and not the amount, which is why half a notch gives the same 1.1 as a full
    // one.
    void wheel_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<double>("steps");
        QTest::addColumn<double>("factor");
        QTest::newRow("one notch away") << QPoint(0, 120) << 1.0 << 1 / 1.1;
        QTest::newRow("one notch towards") << QPoint(0, -120) << -1.0 << 1.1;
        QTest::newRow("half notch towards") << QPoint(0, -60) << -0.5 << 1.1;
        // No vertical angle means zero steps, but the factor still takes the value for turning
        // away: only a negative angle gives 1.1.
        QTest::newRow("horizontal only") << QPoint(120, 0) << 0.0 << 1 / 1.1;
    }
    void wheel()
    {
        QFETCH(QPoint, angle);
        DispA d;
        QSignalSpy spy(&d, &DispA::wheelMoved0);
        // A value found in no row, so a slot that never ran cannot pass for one that saw the right
        // steps.
        double seenSteps = 99;
        connect(&d, &DispA::wheelMoved0, [&] { seenSteps = d.wheelSteps; });
        sendWheel(&d, angle);
        QCOMPARE(spy.count(), 1);
        QTEST(seenSteps, "steps"); // written before the signal
        QTEST(d.wheelFactor, "factor");
    }

    // The widget fills its background itself and leaves the content to whoever is connected to the
    // two draw signals. The red square covers 0 to 9 and the blue one 5 to 14 in both directions,
    // so (2, 2) is red alone, (7, 7) lies in both and (30, 20) in neither.
    void paintsWhiteThenBothLayers()
    {
        DispA d;
        d.resize(40, 30);
        QStringList order;
        QPainter *first = nullptr;
        connect(&d, &DispA::drawImage1, [&](QPainter *p) {
            order << "1";
            // Kept only to compare addresses in the second slot; the painter must not be used once
            // the paint event is over.
            first = p;
            p->fillRect(QRect(0, 0, 10, 10), Qt::red);
        });
        connect(&d, &DispA::drawImage2, [&](QPainter *p) {
            order << "2";
            // A mismatch returns from this lambda only, but the test is still marked as failed.
            QCOMPARE(p, first);
            p->fillRect(QRect(5, 5, 10, 10), Qt::blue);
        });
        // grab() renders the widget without showing it, and the paint event runs inside the call.
        const QImage img = d.grab().toImage();
        QCOMPARE(order, QStringList({"1", "2"}));
        QCOMPARE(img.pixelColor(30, 20), QColor(Qt::white));
        QCOMPARE(img.pixelColor(39, 29), QColor(Qt::white)); // no frame drawn over the white
        QCOMPARE(img.pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(img.pixelColor(7, 7), QColor(Qt::blue)); // the second layer lies on top
    }

    void programmaticMoves()
    {
        DispA d;
        QSignalSpy moved(&d, &DispA::mouseMoved0);
        // Fakes a held button by writing the fields directly, to show that setting the position by
        // program does not disturb a drag.
        d.mouse.pressed = true;
        d.mouse.pressButton = Qt::LeftButton;
        d.setScreenMousePos(12, 13);
        QCOMPARE(d.mouse.current, QPoint(12, 13));
        // Identity mapping: the real point (10.9, 20.9) lies in pixel (10, 20).
        d.setRealMousePos(10.9, 20.9);
        QCOMPARE(d.mouse.current, QPoint(10, 20));
        QCOMPARE(d.mouse.previous, QPoint(12, 13));
        QCOMPARE(moved.count(), 2);
        QVERIFY(d.mouse.pressed); // a plain move: buttons and flags untouched
        QCOMPARE(d.mouse.pressButton, int(Qt::LeftButton));
    }

    // A position set by program, read back through the inverse mapping and truncated once (as
    // the main window turns the pointer into a pixel), is the pixel that was asked for, also at
    // zoom factors where the pixel edges fall between screen pixels.
    void setRealMousePosRoundTrip_data()
    {
        QTest::addColumn<QRectF>("view"); // real window shown in a 600 x 400 screen window
        QTest::newRow("1:1") << QRectF(0, 0, 600, 400);
        QTest::newRow("2x") << QRectF(0, 0, 300, 200);
        // The 2x view zoomed in about its centre: the width is 300 / 1.1 = 272.73 and the corner
        // (300 - 272.73) / 2 = 13.64.
        QTest::newRow("after one wheel notch") << QRectF(13.636363636363637, 9.0909090909090917, 272.72727272727275,
                                                         181.81818181818181);
        // Shows why truncating to the left edge is not enough. Image pixel 5 starts at screen 4.3;
        // screen pixel 4 reads back as 4.7, which is pixel 4, while screen pixel 5 reads back as
        // 5.7.
        QTest::newRow("1:1 panned by fractions") << QRectF(0.7, 0.3, 600, 400);
        QTest::newRow("1.37x panned") << QRectF(3.25, 7.5, 437.956, 291.97);
    }
    void setRealMousePosRoundTrip()
    {
        QFETCH(QRectF, view);
        DispA d;
        d.coord.setScreen(0, 0, 600, 400);
        // The mapping takes two opposite corners, not a corner and a size.
        d.coord.setReal(view.x(), view.y(), view.x() + view.width(), view.y() + view.height());
        // Misses are counted because a QCOMPARE in the loop would end the test at the first one
        // and hide how many there are.
        int wrong = 0;
        // Pixels cut by the edge of the view are left out: with a corner at 13.64 the first pixel
        // tried is 14. The step of 7 in y only saves time.
        for (int x = int(view.x()) + 1; x < int(view.right()) - 1; ++x) {
            for (int y = int(view.y()) + 1; y < int(view.bottom()) - 1; y += 7) {
                d.setRealMousePos(x, y);
                const double bx = d.coord.screenToRealX(d.mouse.current.x());
                const double by = d.coord.screenToRealY(d.mouse.current.y());
                if (int(bx) != x || int(by) != y)
                    ++wrong;
            }
        }
        QCOMPARE(wrong, 0);
    }
};

// Supplies a main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDispA)
#include "tst_dispa.moc"
