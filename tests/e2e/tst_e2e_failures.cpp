// The real program, headless, on a script of loads and reads that fail: every failure is in the
// program's log file in its data folder ($XDG_DATA_HOME/<program>/debug.log), one line each,
// naming the file, whichever of the three programs runs it.
#include "E2ERun.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

class TestE2EFailures : public QObject
{
    Q_OBJECT

private slots:
    void failuresReachTheLogFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString d = dir.path();
        QVERIFY(writeTestFile(d + "/notes.tif", "these are notes, not an image\n"));
        QVERIFY(writeTestFile(d + "/bad.emp", "no header at all\n"));
        const QString script = QStringLiteral(
            "load_I1_files_of_pattern NEW \"nodir/\" *.tif\n"
            "load_I1_files NEW missing.tif\n"
            "load_I0_files NEW notes.tif\n"
            "analyzer_set_LCF_std 0 1 0 \"noref.dat\" 0\n"
            "calib_load_std nostd.dat\n"
            "calib_load_map nomap.emp\n"
            "calib_load_map bad.emp\n"
            "no_such_word 1\n"
            "quit\n");
        // A file that cannot be opened is named with the system's reason in the interface's
        // language ("-e": English), whatever the locale.
        const QString noFile = QStringLiteral("No such file or directory");
        const QStringList expected = {
            "Can not open folder nodir/",
            "Can not open (1) missing.tif : " + noFile,
            "Not an image file: notes.tif",
            "Can't open :  \"noref.dat\" : " + noFile,
            "Can't open :  \"nostd.dat\" : " + noFile,
            "Can not open \"nomap.emp\" : " + noFile,
            "Invalid Energy Map Data File :  \"bad.emp\"",
            "Err: no_such_word 1",
        };
        qputenv("XDG_DATA_HOME", QFile::encodeName(d + "/data"));
        QCOMPARE(runScript(d, script, nullptr, 120000), 1); // failure lines were written

        QFile f(d + "/data/" + QFileInfo(QStringLiteral(SORBENTINE_PROGRAM)).fileName() + "/debug.log");
        QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(f.fileName()));
        const QString log = QString::fromUtf8(f.readAll());
        for (const QString &line : expected)
            QVERIFY2(log.count(QLatin1Char(' ') + line + QLatin1Char('\n')) == 1, qPrintable(line + "\n" + log));
    }
};

QTEST_MAIN(TestE2EFailures)
#include "tst_e2e_failures.moc"
