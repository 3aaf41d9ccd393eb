/*
 * Checks that closing the main window emits finishing once and hides it, and that its batch button
 * opens the batch window.
 */
#include "batch/BatchCtrl.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

class TestBody : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        rejectModalDialogs();
    }

    void closingEmitsFinishing()
    {
        Body body(nullptr);
        QCOMPARE(body.windowTitle(), QStringLiteral("Sorbentine"));
        QVERIFY(body.batchCtrl != nullptr);
        // Counts only signals emitted after its construction, so it must precede close().
        QSignalSpy spy(&body, &Body::finishing);
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        QVERIFY(body.close());
        QCOMPARE(spy.count(), 1);
        QVERIFY(!body.isVisible());
    }

    void batchButtonShowsBatchWindow()
    {
        Body body(nullptr);
        // Without this check, a window already visible would let the test pass even if the click
        // did nothing.
        QVERIFY(!body.batchCtrl->isVisible());
        QTest::mouseClick(body.BatchCtrlB, Qt::LeftButton);
        QVERIFY(body.batchCtrl->isVisible());
        body.batchCtrl->close();
    }
};

QTEST_MAIN(TestBody)
#include "tst_body.moc"
