// Quitting while a worker thread is stuck: the main window waits for its threads a bounded
// time, then ends the process at once rather than destroy what the thread still uses. The
// stuck case ends the process, so it runs in a child process of this test. Destroying the
// window with a calibration step still queued starts no pass over the images it deletes. A close
// during a load that registers each image ends the process soon, and the file dialogs' settings
// are still written.
#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "batch/BatchDispatcher.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QSettings>
#include <QUrl>
#include <QLineEdit>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {
const char *const childVariable = "SORBENTINE_SHUTDOWN_CHILD";

// This test run again headless, as the child that runs only the test function named.
void startChild(QProcess &child, const QString &function)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {function});
}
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
        QVERIFY(holdThreadOf(body->parts().dispatcher));
        delete body;
        QFAIL("the process went on after the main window was destroyed");
    }

    void stuckThreadEndsTheProcess()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        startChild(child, QStringLiteral("stuckThread"));
        // Far below the 30 s the thread is held: the process does not wait for it.
        QVERIFY(child.waitForFinished(25000));
        const QByteArray out = child.readAll();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(out.contains("A worker thread did not stop within 1500 ms: the program ends now"), out.constData());
        QVERIFY2(!out.contains("went on"), out.constData());
    }

    // Only in the child: a close during a registered load, then the process ends as the
    // program's does once its window is gone.
    void registeredLoadChild()
    {
        if (qEnvironmentVariableIsEmpty(childVariable))
            QSKIP("runs in the child process of processEndsSoonAfterClose");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto *body = new Body(nullptr);
        body->show();
        QStringList files;
        QVERIFY(BodyTestKit::startRegisteredLoad(*body, dir.path(), 40, 256, &files));
        QVERIFY(
            QTest::qWaitFor([&] { return body->parts().stacks.images(ImageStacks::Stack::I1).size() >= 4; }, 20000));
        std::fputs("closing\n", stdout);
        std::fflush(stdout);
        QVERIFY(body->close());
        delete body;
    }

    // From the close to the end of the process: a hang check, generous for a loaded machine
    // (the window's own part is bounded tighter in the stack tests).
    void processEndsSoonAfterClose()
    {
        QProcess child;
        startChild(child, QStringLiteral("registeredLoadChild"));
        QByteArray out;
        QElapsedTimer sinceClose;
        while (!out.contains("closing\n") && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        sinceClose.start();
        QVERIFY2(out.contains("closing\n"), out.constData());
        QVERIFY(child.waitForFinished(30000));
        const qint64 took = sinceClose.elapsed();
        out += child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, out.constData());
        QVERIFY2(took < 10000, qPrintable(QString::number(took)));
    }

    // The file dialogs write Qt's file dialog settings once as the window goes: the folder
    // last visited is kept, and settings opened afterwards are the user's own again.
    void fileDialogSettingsKeptAtClose()
    {
        QTemporaryDir dir, settings;
        QVERIFY(dir.isValid() && settings.isValid());
        // A settings folder of this test's own: other tests write theirs meanwhile.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        const QString conf = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
        QCOMPARE(conf, settings.filePath(QStringLiteral("QtProject.conf")));
        auto *body = new Body(nullptr);
        body->show();
        body->parts().saveImageDialog()->setDirectory(dir.path());
        delete body;
        QCOMPARE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(), conf);
        QSettings kept(conf, QSettings::IniFormat);
        QCOMPARE(kept.value(QStringLiteral("FileDialog/lastVisited")).toString(),
                 QUrl::fromLocalFile(dir.path()).toString());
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
            QVERIFY(BodyTestKit::writeImage(files.last(), 128, 128,
                                            [e](int x, int y) { return 1000 + (x * y + e) % 5000; }));
        }
        auto *body = new Body(nullptr);
        QVERIFY(BodyTestKit::loadI1Stack(*body, files));
        body->parts().runEngine.setThreadCount(2);
        formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
        formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
        formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(0, 0, 128, 128);
        body->execCalibration();
        QVERIFY(!body->parts().runEngine.isActive()); // the pass is only queued
        // A pass that starts announces itself with its first progress, and its pool threads
        // would read the images the destructor deletes.
        QObject probe;
        int started = 0;
        connect(&body->parts().runEngine, &RunEngine::progressed, &probe, [&started] { ++started; });
        delete body;
        QCOMPARE(started, 0);
    }
};

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
