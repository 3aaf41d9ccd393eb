#include "ExecutorStandIn.h"

#include "app/LineReader.h"
#include "app/TextUtils.h"

#include "app/Log.h"
#include "batch/BatchDispatcher.h"
#include "batch/CmdLine.h"
#include "panels/BatchCtrl.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

class TestBatchCtrl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        rejectModalDialogs();
        qRegisterMetaType<CmdLine>("CmdLine");
    }

    // The window and the interpreter in its thread, as the main window links them: Exec sends
    // the script, Stop ends the run after the line in flight, the interpreter's texts reach the log.
    void connectDispatcherDrivesTheInterpreter()
    {
        BatchCtrl w;
        QVERIFY(!w.dispatcher);
        QThread thread;
        auto *d = new BatchDispatcher;
        d->moveToThread(&thread);
        connect(&thread, &QThread::finished, d, &QObject::deleteLater);
        thread.start();
        const auto stopThread = qScopeGuard([&thread] {
            thread.quit();
            thread.wait();
        });
        ExecutorStandIn exec(d);
        w.connectDispatcher(d);
        QCOMPARE(w.dispatcher, d);

        exec.holdIf = [](const SentLine &s) { return s.args.value(0) == QLatin1String("hold"); };
        w.BatchCmds->setPlainText(QStringLiteral("save_image a\n:echo hi\nsave_image hold\nsave_image c"));
        QTest::mouseClick(w.Exec, Qt::LeftButton);
        exec.settle();
        QCOMPARE(exec.briefs(), QStringList({"save_image|a", ":echo|hi", "save_image|hold"}));
        QCOMPARE(w.BatchLogs->toPlainText(), QStringLiteral("save_image : a\necho hisave_image : hold\n"));

        QTest::mouseClick(w.Stop, Qt::LeftButton);
        exec.release();
        exec.settle();
        QCOMPARE(exec.sent.size(), 3);

        exec.holdIf = nullptr;
        QTest::mouseClick(w.Exec, Qt::LeftButton); // starts again from the first line
        exec.settle();
        QCOMPARE(exec.briefs().mid(3), QStringList({"save_image|a", ":echo|hi", "save_image|hold", "save_image|c"}));
        QCOMPARE(w.BatchLogs->toPlainText(),
                 QStringLiteral("save_image : a\necho hisave_image : hold\n"
                                "save_image : a\necho hisave_image : hold\n"
                                "save_image : c\n"));
    }

    void execSendsEditorLines()
    {
        BatchCtrl w;
        QSignalSpy spy(&w, &BatchCtrl::doDispatchCmds);
        w.execBatchSlot();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList({QString()})); // empty editor: one empty line

        w.BatchCmds->setPlainText(QStringLiteral("a\n\nb"));
        QTest::mouseClick(w.Exec, Qt::LeftButton);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toStringList(), QStringList({"a", "", "b"}));
        QCOMPARE(w.lines, QStringList({"a", "", "b"}));
    }

    void loadSaveRoundTrip()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("script.bat"));
        BatchCtrl w;
        w.BatchCmds->setPlainText(QStringLiteral("load_I1_files NEW \"a b.tif\"\nquit"));
        w.save(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("load_I1_files NEW \"a b.tif\"\nquit"));
        f.close();

        BatchCtrl other;
        other.setBatchFile(path);
        // every line read is inserted followed by a line break
        QCOMPARE(other.BatchCmds->toPlainText(), QStringLiteral("load_I1_files NEW \"a b.tif\"\nquit\n"));
        QSignalSpy spy(&other, &BatchCtrl::doDispatchCmds);
        other.execBatchSlot();
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList({"load_I1_files NEW \"a b.tif\"", "quit", ""}));

        other.setBatchFile(tmp.filePath(QStringLiteral("missing.bat"))); // keeps the text
        QCOMPARE(other.BatchCmds->toPlainText(), QStringLiteral("load_I1_files NEW \"a b.tif\"\nquit\n"));
        const QString nowhere = tmp.filePath(QStringLiteral("no/such/dir/x.bat"));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^Can't write ") + QRegularExpression::escape(nowhere)));
        other.save(nowhere);
        QVERIFY(!QFile::exists(nowhere));
    }

    // A save that fails part way (no room beyond 8 bytes) keeps the old script and names it.
    void failedSaveKeepsOldScript()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("script.bat"));
        QVERIFY(writeTestFile(path, "GOOD"));
        BatchCtrl w;
        w.BatchCmds->setPlainText(QStringLiteral("zoom_in\nzoom_out\nquit"));
        CapturedMessages messages;
        {
            FileSizeLimit limit(8);
            w.save(path);
        }
        QCOMPARE(readTestFile(path), QByteArray("GOOD"));
        QCOMPARE(messages.startingWith(QStringLiteral("Can't write ") + path + QStringLiteral(": ")).size(), 1);
    }

    void logInsertsAtCursorThenAppends()
    {
        BatchCtrl w;
        w.Log(QStringLiteral("one\n"));
        w.Log(QStringLiteral("two\n"));
        QCOMPARE(w.BatchLogs->toPlainText(), QStringLiteral("one\ntwo\n"));
        QTextCursor c = w.BatchLogs->textCursor();
        c.setPosition(0);
        w.BatchLogs->setTextCursor(c);
        w.Log(QStringLiteral("A"));
        w.Log(QStringLiteral("B"));
        QCOMPARE(w.BatchLogs->toPlainText(), QStringLiteral("Aone\ntwo\nB"));
        CmdLine bad;
        bad.parse(QStringLiteral("nonsense 1 # r"));
        w.clearLog();
        w.showCmdErr(bad);
        QCOMPARE(w.BatchLogs->toPlainText(), QStringLiteral("Err: nonsense 1 \n"));
        w.clear();
        QVERIFY(w.BatchCmds->toPlainText().isEmpty());
    }

    // Failure lines: each on a line of its own and red, the ordinary lines around them not;
    // the hidden window comes up on its Progress Log, a visible one on another page marks the
    // Progress Log's tab until that is shown.
    void failuresAreMarkedAndBringTheWindowUp()
    {
        BatchCtrl w;
        QVERIFY(!w.isVisible());
        w.Log(QStringLiteral("echo without end"));
        failureLog()->post(QStringLiteral("Can not open (1) /data/a.tif"));
        w.Log(QStringLiteral("load_I1_files : NEW b.tif\n"));
        CmdLine bad;
        bad.parse(QStringLiteral("nonsense 1"));
        w.showCmdErr(bad);
        w.Log(QStringLiteral("done\n"));
        QCOMPARE(w.BatchLogs->toPlainText(), QStringLiteral("echo without end\nCan not open (1) /data/a.tif\n"
                                                            "load_I1_files : NEW b.tif\nErr: nonsense 1\ndone\n"));
        QStringList red;
        for (QTextBlock b = w.BatchLogs->document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().foreground().color() == QColor(Qt::red))
                    red << it.fragment().text();
            }
        }
        QCOMPARE(red, QStringList({"Can not open (1) /data/a.tif", "Err: nonsense 1"}));

        QTRY_VERIFY(w.isVisible());
        QCOMPARE(w.tabWidget->currentWidget(), w.tab_2);
        QTabBar *tabs = w.tabWidget->tabBar();
        const int logTab = w.tabWidget->indexOf(w.tab_2);
        w.tabWidget->setCurrentWidget(w.tab);
        failureLog()->post(QStringLiteral("Can't open : x.dat"));
        QCOMPARE(w.tabWidget->currentWidget(), w.tab); // the user's page stays
        QCOMPARE(tabs->tabTextColor(logTab), QColor(Qt::red));
        QCOMPARE(tabs->tabText(logTab), QStringLiteral("Progress Log"));
        w.tabWidget->setCurrentWidget(w.tab_2);
        QVERIFY(!tabs->tabTextColor(logTab).isValid());
    }

    // Failures from other threads arrive queued, in order; those posted before any window
    // listens wait for the first one.
    void failuresFromAWorkerThreadAndBeforeTheWindow()
    {
        failureLog()->post(QStringLiteral("Can't open config file :  \"x.cfg\""));
        BatchCtrl w;
        QCOMPARE(w.BatchLogs->toPlainText(), QStringLiteral("Can't open config file :  \"x.cfg\"\n"));
        w.clearLog();
        QThread *t = QThread::create([] {
            for (int i = 0; i < 3; ++i)
                logFailure().noquote() << "Can not open" << QStringLiteral("f%1.tif").arg(i);
        });
        t->start();
        t->wait();
        delete t;
        QTRY_COMPARE(w.BatchLogs->toPlainText(),
                     QStringLiteral("Can not open f0.tif\nCan not open f1.tif\nCan not open f2.tif\n"));
    }

    // The log keeps its last lines only; the failures among the dropped ones are still in the
    // log file.
    void logKeepsItsLastLines()
    {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("debug.log"));
        QVERIFY(startLogFile(file));
        const auto stop = qScopeGuard([] { stopLogFile(); });
        BatchCtrl w;
        CmdLine bad;
        bad.parse(QStringLiteral("first_typo"));
        w.showCmdErr(bad);
        logFailure(QStringLiteral("Can not open early.tif"));
        const int n = BatchCtrl::logBlocks + 500;
        for (int i = 0; i < n; ++i)
            w.Log(QStringLiteral("line %1\n").arg(i));
        QCOMPARE(w.BatchLogs->blockCount(), BatchCtrl::logBlocks);
        QVERIFY(w.BatchLogs->toPlainText().endsWith(QStringLiteral("line %1\n").arg(n - 1)));
        QVERIFY(!w.BatchLogs->toPlainText().contains(QLatin1String("first_typo")));
        stopLogFile();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString kept = QString::fromUtf8(f.readAll());
        QVERIFY2(kept.contains(QLatin1String(" Err: first_typo\n")), qPrintable(kept));
        QVERIFY(kept.contains(QLatin1String(" Can not open early.tif\n")));
    }

    void commandLineParsing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("colon");
        QTest::newRow("comment only") << "# x y" << "" << "" << QStringList() << false;
        QTest::newRow("remark dropped") << "seek_image 5 # r" << "seek_image 5 " << "seek_image" << QStringList{"5"}
                                        << false;
        QTest::newRow("hash inside quotes") << "load_I1_files NEW \"a#b.tif\"" << "load_I1_files NEW \"a"
                                            << "load_I1_files" << QStringList{"NEW", "a"} << false;
        QTest::newRow("blanks and quoted") << "cmd   \"a b\"  c \"\"" << "cmd   \"a b\"  c \"\"" << "cmd"
                                           << QStringList{"a b", "c"} << false;
        QTest::newRow("blanks only") << "   " << "   " << "" << QStringList() << false;
        QTest::newRow("colon word") << ":for i 1 3" << ":for i 1 3" << ":for" << QStringList{"i", "1", "3"} << true;
    }
    void commandLineParsing()
    {
        QFETCH(QString, line);
        QFETCH(QString, text);
        QFETCH(QString, cmd);
        QFETCH(QStringList, args);
        QFETCH(bool, colon);
        CmdLine c;
        c.line = QStringLiteral("kept");
        if (text.count(QLatin1Char('"')) % 2 == 1) // an unclosed quote is reported
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("not ended by quote"));
        c.parse(line);
        QCOMPARE(c.line, QStringLiteral("kept"));
        QCOMPARE(c.text, text);
        QCOMPARE(c.cmd, cmd);
        QCOMPARE(c.args, args);
        QCOMPARE(c.colonCmd, colon);
        QCOMPARE(c.arg(-1), QString());
        QCOMPARE(c.arg(args.size()), QString());
    }

    // Split by position, the items are those of splitting the rest again after every item.
    void parsingByPositionKeepsTheItems_data()
    {
        QTest::addColumn<QString>("line");
        for (const char *line : {"", " ", "a", "  a  ", "a b  c", "\"a b\" c", "a \"\" b", "\"\"", "a\"b c",
                                 "a \"b", "\"a\"b c", "a\tb\nc", "x \"y\"z\" w", "cmd a\" \"b c\" d", "\" lead"})
            QTest::newRow(line) << QString::fromLatin1(line);
    }
    void parsingByPositionKeepsTheItems()
    {
        QFETCH(QString, line);
        QString cmd;
        QStringList args;
        QString rest = takeItem(line, cmd);
        while (!rest.isEmpty()) {
            QString item;
            rest = takeItem(rest, item);
            if (!item.isEmpty())
                args << item;
        }
        CmdLine c;
        c.parse(line);
        QCOMPARE(c.cmd, cmd);
        QCOMPARE(c.args, args);
        QCOMPARE(c.text, line);
    }

    // Two million items: copying the rest after each one would take hours.
    void longLineParsedInLinearTime()
    {
        const int n = 2000000;
        QString line = QStringLiteral("seek_image");
        line.reserve(n * 8);
        for (int i = 0; i < n; ++i)
            line += QStringLiteral(" %1").arg(i % 1000);
        CmdLine c;
        c.parse(line);
        QCOMPARE(c.cmd, QStringLiteral("seek_image"));
        QCOMPARE(c.args.size(), n);
        QCOMPARE(c.args.first(), QStringLiteral("0"));
        QCOMPARE(c.args.last(), QStringLiteral("999"));
    }

    // A script with a line longer than the cap is refused whole; the editor keeps its text.
    void scriptWithTooLongLineRefused()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("long.bat"));
        QVERIFY(writeLongLineFile(path, "zoom_in\n", maxLineLength + 1));
        BatchCtrl w;
        w.BatchCmds->setPlainText(QStringLiteral("kept"));
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression("^A line of more than 16777216 characters, file refused : .*long\\.bat$"));
        w.setBatchFile(path);
        QCOMPARE(w.BatchCmds->toPlainText(), QStringLiteral("kept"));
    }

    // Files that are there but are refused keep the editor's text, with a failure line naming
    // them: a named pipe nobody writes to (refused at once), a folder, a file above 64 MB. A
    // missing file is reported only when asked (the "-x" start).
    void refusedScriptFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reportUnopened");
        QTest::addColumn<QString>("failure"); // empty: none; %1 stands for the path
        QTest::newRow("named pipe") << "pipe.bat" << false << "Can't open batch file : %1 (not a regular file)";
        QTest::newRow("folder") << "folder.bat" << false << "Can't open batch file : %1 (Is a directory)";
        QTest::newRow("above 64 MB") << "big.bat" << false << "A file of more than 67108864 bytes, file refused : %1";
        QTest::newRow("missing, by hand") << "missing.bat" << false << "";
        QTest::newRow("missing, reported")
            << "missing.bat" << true << "Can't open batch file : %1 (No such file or directory)";
    }
    void refusedScriptFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, reportUnopened);
        QFETCH(QString, failure);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(name);
        QVERIFY(mkfifo(QFile::encodeName(tmp.filePath("pipe.bat")).constData(), 0600) == 0);
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("folder.bat")));
        QFile big(tmp.filePath(QStringLiteral("big.bat")));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(maxTextFileBytes + 1));
        big.close();
        BatchCtrl w;
        w.BatchCmds->setPlainText(QStringLiteral("kept"));
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        QVERIFY(!w.readScript(path, reportUnopened));
        QCOMPARE(w.BatchCmds->toPlainText(), QStringLiteral("kept"));
        QCOMPARE(failed.size(), failure.isEmpty() ? 0 : 1);
        if (!failure.isEmpty())
            QCOMPARE(failed.at(0).at(0).toString(), failure.arg(path));
    }

    // A script of a million empty lines goes into the editor whole and is sent line for line.
    void scriptOfManyEmptyLines()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("empty.bat"));
        QVERIFY(writeTestFile(path, QByteArray(1000000, '\n') + "quit\n"));
        BatchCtrl w;
        QVERIFY(w.setBatchFile(path));
        QCOMPARE(w.BatchCmds->document()->blockCount(), 1000002);
        QCOMPARE(w.BatchCmds->document()->lastBlock().previous().text(), QStringLiteral("quit"));
        QSignalSpy spy(&w, &BatchCtrl::doDispatchCmds);
        w.execBatchSlot();
        const QStringList lines = spy.at(0).at(0).toStringList();
        QCOMPARE(lines.size(), 1000002);
        QCOMPARE(lines.at(1000000), QStringLiteral("quit"));
        QVERIFY(lines.at(999999).isEmpty());
    }

    void wordLookup()
    {
        QCOMPARE(cmdWordTable.size(), 160); // the 121 common words and this build's thirty-nine
        QCOMPARE(ctlWordTable.size(), 6);
        // Filling the tables again leaves them as they are.
        const QVector<CmdWord> words = cmdWordTable;
        initBatchWords();
        QCOMPARE(cmdWordTable.size(), 160);
        QCOMPARE(ctlWordTable.size(), 6);
        for (int i = 0; i < words.size(); ++i)
            QVERIFY(cmdWordTable.at(i).code == words.at(i).code && cmdWordTable.at(i).word == words.at(i).word);
        CmdLine c;
        c.cmd = QStringLiteral("LOAD_i1_FILES");
        QCOMPARE(cmdWordCode(c), 4);
        c.cmd = QStringLiteral(":FOR");
        QCOMPARE(ctlWordCode(c), 0);
        QVERIFY(c.isCtlWord());
        c.cmd = QStringLiteral("load_I1");
        QCOMPARE(cmdWordCode(c), 121);
        c.cmd = QString();
        QCOMPARE(ctlWordCode(c), 6);
        QCOMPARE(cmdWordCode(c), 121);
        c.cmd = QStringLiteral("Suggesting_Post_Start_eV");
        QCOMPARE(cmdWordCode(c), 120);
        c.cmd = QStringLiteral("tavrinel_enerugy_correction");
        QCOMPARE(cmdWordCode(c), 58);
        // storage order of the table
        QCOMPARE(cmdWordTable.at(8).code, 114);
        QCOMPARE(cmdWordTable.at(9).code, 8);
        QCOMPARE(cmdWordTable.at(120).code, 113); // the common words end there
        QCOMPARE(cmdWordTable.at(121).code, 122);
        QCOMPARE(cmdWordTable.at(122).code, 123);
        QCOMPARE(cmdWordTable.at(123).code, LoadI0SpectrumCode);
        QCOMPARE(cmdWordTable.at(124).code, FirstPhaseCode); // the phase words follow in code order
        QCOMPARE(cmdWordTable.at(136).code, LastPhaseCode);
        QCOMPARE(cmdWordTable.at(137).code, AnalyzerRemoveLCFStdCode);
        QCOMPARE(cmdWordTable.at(139).code, SaveWeightsTableCode);
        QCOMPARE(cmdWordTable.at(140).code, ViewSquarePixelsCode);
        QCOMPARE(cmdWordTable.at(141).code, PcaSetJumpThresholdCode);
        QCOMPARE(cmdWordTable.at(142).code, PcaSetScoreCountCode);
        QCOMPARE(cmdWordTable.at(143).code, FirstEdgeCode); // the edge words follow in code order
        QCOMPARE(cmdWordTable.at(149).code, LastEdgeCode);
        QCOMPARE(cmdWordTable.at(150).code, 180); // then the non-negative components' words
        QCOMPARE(cmdWordTable.last().code, 189);
    }

    // The dialogs read folders in threads of their own that must not outlive the process's
    // end: they go with the window and, since the program keeps its window to the end, when
    // the application quits. Last, because it runs the application's event loop to its end.
    void dialogsGoWithTheWindowAndAtQuit()
    {
        QPointer<QFileDialog> save;
        QPointer<QFileDialog> load;
        {
            BatchCtrl w;
            save = w.saveDialog();
            load = w.loadDialog();
            QVERIFY(save && load);
        }
        QVERIFY(!save && !load);

        BatchCtrl kept;
        save = kept.saveDialog();
        load = kept.loadDialog();
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        QCoreApplication::exec();
        QVERIFY(!save && !load);
        QVERIFY(!kept.saveDialog() && !kept.loadDialog());
        QTest::mouseClick(kept.Save, Qt::LeftButton); // no dialog left to show: nothing happens
    }
};

QTEST_MAIN(TestBatchCtrl)
#include "tst_batchctrl.moc"
