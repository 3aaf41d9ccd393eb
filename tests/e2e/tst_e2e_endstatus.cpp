// The exit status of a run with "-x" tells how the script ended: 0 when it ran to its end
// without a failure line, 1 when a failure line was written while it ran or when the script
// could not be read, each build alike.
#include "E2ERun.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestE2EEndStatus : public QObject
{
    Q_OBJECT

private slots:
    void scriptEnds_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::newRow("clean, quit") << ":echo done\nquit\n" << 0;
        QTest::newRow("unknown word, quit") << "no_such_word 1\nquit\n" << 1;
        QTest::newRow("file not found, quit") << "calib_load_std nostd.dat\nquit\n" << 1;
        QTest::newRow("failure inside a comment block only") << ":rem_start\nno_such_word\n:rem_end\nquit\n" << 0;
    }
    void scriptEnds()
    {
        QFETCH(QString, script);
        QFETCH(int, status);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray err;
        QCOMPARE(runScript(dir.path(), script, &err, 120000), status);
    }

    // A script that cannot be read ends the program at once with status 1, the failure line
    // naming the file, instead of leaving it open with an empty script.
    void unreadableScript_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // empty: the system's, in the user's language
        QTest::newRow("missing") << "missing.bat" << "";
        QTest::newRow("named pipe") << "pipe.bat" << "not a regular file";
    }
    void unreadableScript()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        QVERIFY(mkfifo(QFile::encodeName(dir.filePath("pipe.bat")).constData(), 0600) == 0);
        QByteArray err;
        QCOMPARE(runProgram(dir.path(), {"-b", path, "-x"}, &err, 60000), 1);
        const QByteArray line = QStringLiteral("Can't open batch file : %1 (%2").arg(path, reason).toUtf8();
        QVERIFY2(err.contains(line), err.constData());
    }

    // A failure before the script runs (a configuration file that cannot be opened) is not
    // the script's.
    void failureBeforeTheRun()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeTestFile(dir.filePath("run.bat"), "quit\n"));
        QByteArray err;
        QCOMPARE(runProgram(dir.path(), {"-c", "nosuch.cfg", "-b", dir.filePath("run.bat"), "-x"}, &err, 60000), 0);
        QVERIFY2(err.contains("Can't open config file :  \"nosuch.cfg\""), err.constData());
    }
};

QTEST_GUILESS_MAIN(TestE2EEndStatus)
#include "tst_e2e_endstatus.moc"
