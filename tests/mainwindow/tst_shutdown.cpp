// Quitting while a worker thread is stuck: the main window waits for its threads a bounded
// time, then ends the process at once rather than destroy what the thread still uses. The
// stuck case ends the process, so it runs in a child process of this test. Destroying the
// window with a calibration step still queued starts no pass over the images it deletes.
#include "BodyTestKit.h"

#include "batch/BatchDispatcher.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const char *const childVariable = "SORBENTINE_SHUTDOWN_CHILD";
}

class TestShutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        rejectModalDialogs();
    }

    // Only in the child: the interpreter's thread is held for 30 s, longer than any wait.
    void stuckThread()
    {
        if (qEnvironmentVariableIsEmpty(childVariable))
            QSKIP("runs in the child process of stuckThreadEndsTheProcess");
        auto *body = new Body(nullptr);
        QVERIFY(holdThreadOf(body->dispatcher));
        delete body;
        QFAIL("the process went on after the main window was destroyed");
    }

    void stuckThreadEndsTheProcess()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("stuckThread")});
        // Far below the 30 s the thread is held: the process does not wait for it.
        QVERIFY(child.waitForFinished(25000));
        const QByteArray out = child.readAll();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(out.contains("A worker thread did not stop within 1500 ms: the program ends now"), out.constData());
        QVERIFY2(!out.contains("went on"), out.constData());
    }

    // Without a stuck thread the main window is destroyed as usual, and the test goes on.
    void cleanShutdown()
    {
        auto *body = new Body(nullptr);
        body->show();
        delete body;
        QVERIFY(true);
    }

    // The step that starts the calibration pass is queued when the window goes: the destructor
    // delivers it while it stops the threads, and it must not start a pass whose pool threads
    // would read the images deleted next (the sanitizer builds see such a read).
    void queuedCalibrationStepAtClose()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList files;
        for (int k = 0; k < 16; ++k) {
            const int e = 8980 + 3 * k;
            files << BodyTestKit::energyFileName(dir.path(), QStringLiteral("sd"), e);
            QVERIFY(BodyTestKit::writeImage(files.last(), 128, 128, [e](int x, int y) { return 1000 + (x * y + e) % 5000; }));
        }
        auto *body = new Body(nullptr);
        QVERIFY(BodyTestKit::loadI1Stack(*body, files));
        body->runEngine.setThreadCount(2);
        body->HWidth->setText(QStringLiteral("0"));
        body->VWidth->setText(QStringLiteral("0"));
        body->dispA->setSelectedArea(0, 0, 128, 128);
        body->execCalibration();
        QVERIFY(!body->runEngine.isActive()); // the pass is only queued
        delete body;
        QVERIFY(true);
    }
};

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
