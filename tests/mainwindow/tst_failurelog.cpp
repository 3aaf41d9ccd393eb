// Failures a user meets while loading and reading files: run as a batch script through the
// batch window, each leaves one red line in the Progress Log that names its file, and the same
// line in the log file.

#include "BodyTestKit.h"

#include "app/Log.h"
#include "batch/BatchCtrl.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace BodyTestKit;

namespace {
QStringList redLines(const QPlainTextEdit *log)
{
    QStringList lines;
    for (QTextBlock b = log->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().foreground().color() == QColor(Qt::red))
                lines << it.fragment().text();
        }
    }
    return lines;
}
} // namespace

class TestFailureLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        rejectModalDialogs();
    }

    void failingLoadsAndReads()
    {
        QTemporaryDir tmp;
        const QString d = tmp.path();
        QVERIFY(writeTestFile(d + "/notes.tif", "these are notes, not an image\n"));
        QVERIFY(writeTestFile(d + "/bad.emp", "no header at all\n1 2 3\n"));
        QVERIFY(startLogFile(d + "/debug.log"));
        const auto stop = qScopeGuard([] { stopLogFile(); });

        // Each row: a script line, and its one failure line, which names the file and, for a
        // file that cannot be opened, the system's reason.
        const QString noFile = QString::fromLocal8Bit(std::strerror(ENOENT));
        const QList<QPair<QString, QString>> cases = {
            {QStringLiteral("load_I1_files_of_pattern NEW \"%1/nodir/\" *.tif"), QStringLiteral("Can not open folder %1/nodir/")},
            {QStringLiteral("load_I1_files NEW \"%1/missing.tif\""), QStringLiteral("Can not open (1) %1/missing.tif : ") + noFile},
            {QStringLiteral("load_I0_files NEW \"%1/notes.tif\""), QStringLiteral("Not an image file: %1/notes.tif")},
            {QStringLiteral("eng_by_ref_i1 \"%1/noref.txt\""), QStringLiteral("Can't open ref file \"%1/noref.txt\" : ") + noFile},
            {QStringLiteral("analyzer_set_LCF_std 0 1 0 \"%1/noref.dat\" 0"), QStringLiteral("Can't open :  \"%1/noref.dat\" : ") + noFile},
            {QStringLiteral("calib_load_std \"%1/nostd.dat\""), QStringLiteral("Can't open :  \"%1/nostd.dat\" : ") + noFile},
            {QStringLiteral("calib_load_map \"%1/nomap.emp\""), QStringLiteral("Can not open \"%1/nomap.emp\" : ") + noFile},
            {QStringLiteral("calib_load_map \"%1/bad.emp\""), QStringLiteral("Invalid Energy Map Data File :  \"%1/bad.emp\"")},
            {QStringLiteral("load_l1_files NEW \"%1/a.tif\""), QStringLiteral("Err: load_l1_files NEW \"%1/a.tif\"")},
        };
        QStringList script;
        QStringList expected;
        for (const auto &c : cases) {
            script << c.first.arg(d);
            expected << c.second.arg(d);
        }
        script << QStringLiteral(":echo \"script done\"");

        Body b(nullptr);
        BatchCtrl *w = b.batchCtrl;
        QVERIFY(!w->isVisible());
        w->BatchCmds->setPlainText(script.join(QLatin1Char('\n')));
        w->execBatchSlot();
        QTRY_VERIFY_WITH_TIMEOUT(w->BatchLogs->toPlainText().contains(QLatin1String("script done")), 30000);

        QCOMPARE(redLines(w->BatchLogs), expected);
        QVERIFY(w->isVisible()); // a hidden batch window came up
        QCOMPARE(w->tabWidget->currentWidget(), w->tab_2);

        stopLogFile();
        QFile f(d + "/debug.log");
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString file = QString::fromUtf8(f.readAll());
        for (const QString &line : qAsConst(expected))
            QVERIFY2(file.count(QLatin1Char(' ') + line + QLatin1Char('\n')) == 1, qPrintable(line));
    }
};

QTEST_MAIN(TestFailureLog)
#include "tst_failurelog.moc"
