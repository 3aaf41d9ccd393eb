// Failures a user meets while loading and reading files: run as a batch script through the
// batch window, each leaves one red line in the Progress Log that names its file, and the same
// line in the log file.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "app/Log.h"
#include "mainwindow/Body.h"
#include "panels/BatchCtrl.h"
#include "panels/SelectDataFiles.h"
#include "panels/SelectImgDialog.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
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

private:
    // Runs the script lines of `cases` (with %1 for the folder d) through the batch window of a
    // new main window and checks that each left exactly its one red line in the Progress Log
    // and in the log file at d/debug.log.
    void checkFailureLines(const QString &d, const QList<QPair<QString, QString>> &cases)
    {
        QStringList script;
        QStringList expected;
        for (const auto &c : cases) {
            script << c.first.arg(d);
            expected << c.second.arg(d);
        }
        script << QStringLiteral(":echo \"script done\"");

        Body b(nullptr);
        BatchCtrl *w = b.parts().batchCtrl;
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
        const QString noFile = QStringLiteral("No such file or directory");
        const QList<QPair<QString, QString>> cases = {
            {QStringLiteral("load_I1_files_of_pattern NEW \"%1/nodir/\" *.tif"),
             QStringLiteral("Can not open folder %1/nodir/")},
            {QStringLiteral("load_I1_files NEW \"%1/missing.tif\""),
             QStringLiteral("Can not open (1) %1/missing.tif : ") + noFile},
            {QStringLiteral("load_I0_files NEW \"%1/notes.tif\""), QStringLiteral("Not an image file: %1/notes.tif")},
            {QStringLiteral("eng_by_ref_i1 \"%1/noref.txt\""),
             QStringLiteral("Can't open ref file \"%1/noref.txt\" : ") + noFile},
            {QStringLiteral("analyzer_set_LCF_std 0 1 0 \"%1/noref.dat\" 0"),
             QStringLiteral("Can't open :  \"%1/noref.dat\" : ") + noFile},
            {QStringLiteral("calib_load_std \"%1/nostd.dat\""),
             QStringLiteral("Can't open :  \"%1/nostd.dat\" : ") + noFile},
            {QStringLiteral("calib_load_map \"%1/nomap.emp\""),
             QStringLiteral("Can not open \"%1/nomap.emp\" : ") + noFile},
            {QStringLiteral("calib_load_map \"%1/bad.emp\""),
             QStringLiteral("Invalid Energy Map Data File :  \"%1/bad.emp\"")},
            {QStringLiteral("load_l1_files NEW \"%1/a.tif\""), QStringLiteral("Err: load_l1_files NEW \"%1/a.tif\"")},
            {QStringLiteral("save_data \"%1/out/data3\""), QStringLiteral("No map to write to %1/out/data3")},
        };
        checkFailureLines(d, cases);
    }

    // In the Japanese interface the lines that are the program's own read in Japanese, the
    // system's reason too; the fixed texts that name a failure stay as they are.
    void failureLinesInJapanese()
    {
        QTemporaryDir tmp;
        const QString d = tmp.path();
        QVERIFY(writeTestFile(d + "/notes.tif", "these are notes, not an image\n"));
        QVERIFY(writeTestFile(d + "/bad.emp", "no header at all\n1 2 3\n"));
        QVERIFY(writeTestFile(d + "/bad.xsp", "energy and I0\n"));
        QVERIFY(writeTestFile(d + "/empty.dat", "# a header line and no points\n"));
        Language japanese(true);
        QVERIFY(japanese.ok());
        QVERIFY(startLogFile(d + "/debug.log"));
        const auto stop = qScopeGuard([] { stopLogFile(); });

        const QString noFile = QStringLiteral("ファイルまたはフォルダがありません");
        const QList<QPair<QString, QString>> cases = {
            {QStringLiteral("load_I1_files_of_pattern NEW \"%1/nodir/\" *.tif"),
             QStringLiteral("フォルダ %1/nodir/ を開けません")},
            {QStringLiteral("load_I1_files NEW \"%1/missing.tif\""),
             QStringLiteral("Can not open (1) %1/missing.tif : ") + noFile},
            {QStringLiteral("load_I0_files NEW \"%1/notes.tif\""),
             QStringLiteral("画像ファイルではありません: %1/notes.tif")},
            {QStringLiteral("load_I0_files NEW \"%1/bad.xsp\""),
             QStringLiteral("I0 スペクトルではありません (1 行目が 2 つの数値ではありません): %1/bad.xsp")},
            {QStringLiteral("eng_by_ref_i1 \"%1/noref.txt\""),
             QStringLiteral("Can't open ref file \"%1/noref.txt\" : ") + noFile},
            {QStringLiteral("calib_load_std \"%1/empty.dat\""),
             QStringLiteral("ファイルにデータ点がありません: \"%1/empty.dat\"")},
            {QStringLiteral("calib_load_map \"%1/bad.emp\""),
             QStringLiteral("Invalid Energy Map Data File :  \"%1/bad.emp\"")},
            {QStringLiteral("save_data \"%1/out/data3\""), QStringLiteral("%1/out/data3 に書き出すマップがありません")},
            {QStringLiteral("load_l1_files NEW \"%1/a.tif\""), QStringLiteral("Err: load_l1_files NEW \"%1/a.tif\"")},
        };
        checkFailureLines(d, cases);
    }

    // Files from outside whose names hold control characters (a folder a script loads by
    // pattern, a name on a script line): each failure line still names its file on one line,
    // the controls escaped, in the Progress Log and in the log file.
    void namesWithControlsOnOneLine()
    {
        QTemporaryDir tmp;
        const QString d = tmp.path();
        QVERIFY(QDir().mkpath(d + "/lf"));
        QVERIFY(QDir().mkpath(d + "/esc"));
        QVERIFY(writeTestFile(d + "/lf/a\n2026-12-17 07:00:00.000 Loaded.tif", "these are notes, not an image\n"));
        QVERIFY(writeTestFile(d + "/esc/c\x1b[2K.txt", "#RVNQ-CTImg\n# RANGE_X1 = 1e99\n"));
        QVERIFY(startLogFile(d + "/debug.log"));
        const auto stop = qScopeGuard([] { stopLogFile(); });

        const QList<QPair<QString, QString>> cases = {
            {QStringLiteral("load_I1_files_of_pattern NEW \"%1/lf/\" *.tif"),
             QStringLiteral("Not an image file: %1/lf/a\\n2026-12-17 07:00:00.000 Loaded.tif")},
            {QStringLiteral("load_I0_files_of_pattern NEW \"%1/esc/\" *.txt"),
             QStringLiteral("Number out of range in the header: RANGE_X1 1e99 %1/esc/c\\x1b[2K.txt")},
            {QStringLiteral("save_data \"%1/out/tab\there\""), QStringLiteral("No map to write to %1/out/tab\\there")},
        };
        checkFailureLines(d, cases);
    }

    // A name typed into an image dialog for a folder or file that does not exist: one failure
    // line naming it, no message box, and the dialog stays open with nothing chosen.
    void missingNameInImageDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named"); // within the dialog's folder
        QTest::newRow("folder") << "nodir/" << "nodir/";
        QTest::newRow("file") << "missing.tif" << "missing.tif";
        QTest::newRow("file in a missing folder") << "nodir/a.tif" << "nodir/a.tif";
    }

    void missingNameInImageDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, named);
        QTemporaryDir tmp;
        Body b(nullptr);
        SelectImgDialog *dialog = formWidget<SelectDataFiles>(b, "SelectI1Files")->dialog();
        QVERIFY(dialog);
        dialog->setDirectory(tmp.path());
        QSignalSpy chosen(dialog, &QFileDialog::filesSelected);
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        dialog->open();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        dialog->accept();
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == dialog);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("Can't open %1/%2: No such file or directory").arg(tmp.path(), named));
        QVERIFY(chosen.isEmpty());
        QVERIFY(dialog->isVisible());
        dialog->reject();
    }

    // A new load whose files are all refused leaves the stack, its list and its picture as they
    // were.
    void failedNewLoadKeepsTheStack()
    {
        QTemporaryDir tmp;
        const QString image = tmp.filePath(QStringLiteral("a.tif"));
        const QString notes = tmp.filePath(QStringLiteral("notes.tif"));
        QVERIFY(writeImage(image, 16, 16, [](int, int) { return 40000; }));
        QVERIFY(writeTestFile(notes, "these are notes, not an image\n"));
        Body b(nullptr);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QVERIFY(loadI1Stack(b, {image}));
        // A grey pixel of the image is left: the view is not white but for the coloured lines
        // of its frames, which do not depend on the image.
        const auto isWhite = [](const QImage &picture) {
            for (int y = 0; y < picture.height(); y += 7) {
                for (int x = 0; x < picture.width(); x += 7) {
                    const QColor c = picture.pixelColor(x, y);
                    if (c != QColor(Qt::white) && c.red() == c.green() && c.green() == c.blue())
                        return false;
                }
            }
            return true;
        };
        const auto viewIsWhite = [&] {
            auto *view = formWidget<ImgDispA>(b, "dispA");
            return isWhite(view->grab().toImage().copy(view->rect().adjusted(4, 4, -4, -4)));
        };
        QTRY_VERIFY(!viewIsWhite());
        const QVector<TiffData *> before = b.parts().stacks.images(ImageStacks::Stack::I1);
        QCOMPARE(before.size(), 1);
        LoadWatch watch(b.parts().stacks.loader(ImageStacks::Stack::I1));
        b.readI1Files({notes}, true);
        QVERIFY(watch.waitFor(1));
        QCOMPARE(b.parts().stacks.images(ImageStacks::Stack::I1), before);
        QCOMPARE(formWidget<SelectDataFiles>(b, "SelectI1Files")->Selected->count(), 1);
        QCOMPARE(formWidget<ImgDispA>(b, "dispA")->data, before.first());
        QVERIFY(!viewIsWhite());
    }
};

QTEST_MAIN(TestFailureLog)
#include "tst_failurelog.moc"
