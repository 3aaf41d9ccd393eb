// Quitting while a worker thread is stuck: the main window waits for its threads a bounded
// time, then ends the process at once rather than destroy what the thread still uses. The
// stuck case ends the process, so it runs in a child process of this test.
#include "batch/BatchDispatcher.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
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
};

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
