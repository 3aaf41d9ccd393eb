/*
 * Checks how command-line options and config.cfg become start-up state, how the Japanese
 * translators come and go, and which exit status a script run leaves behind. The option tests go
 * through run, which initialises the globals, parses the arguments and returns the options; paths
 * and flags land in globals that the tests read afterwards. The working directory is a temporary
 * one for the whole run, so config files can be named without a path. The forced-end test starts
 * this same executable as a child, steered by an environment variable, because the ending it
 * checks takes the process with it.
 */
#include "app/Globals.h"
#include "app/Log.h"
#include "app/ParamStore.h"
#include "app/Startup.h"
#include "batch/BatchDispatcher.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {
// Holds the mode, "script" or "interactive", in the child process. It is unset in an ordinary run,
// and forcedEndChild then skips itself.
const char *const forcedEndVariable = "SORBENTINE_FORCED_END_CHILD";
}

class TestStartup : public QObject
{
    Q_OBJECT

private:
    // Deleted with its contents when the test object goes; cleanupTestCase has moved the working
    // directory out of it by then.
    QTemporaryDir tmp;
    QString oldCwd;

    void writeFile(const QString &name, const QByteArray &text)
    {
        // QVERIFY returns from this helper only: after a failed write the calling test is marked
        // as failed but still runs its remaining lines.
        QVERIFY(writeTestFile(tmp.filePath(name), text));
    }

    StartupOptions run(const QStringList &args)
    {
        // The results live in globals that outlast a run, so they are initialised again before
        // each parse. batchOptions relies on this when it calls run three times.
        initGlobals();
        ParamStore store;
        // Stands where argv[0] stands on a real command line; the options follow from index 1.
        QList<QByteArray> bytes{"Sorbentine"};
        for (const QString &a : args)
            bytes << a.toUtf8();
        parseTestArgs(store, bytes);
        return readStartupOptions(store);
    }

private slots:
    void initTestCase()
    {
        initTestGlobals();
        QVERIFY(tmp.isValid());
        oldCwd = QDir::currentPath();
        // Names such as "a.cfg" resolve against the current directory, which therefore has to be
        // the one writeFile writes to.
        QDir::setCurrent(tmp.path());
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }
    // Runs after each test function and each data row, so a config.cfg written for one case cannot
    // change the next. a.cfg and b.cfg may stay, as the test that uses them names them on its
    // command line.
    void cleanup() { QFile::remove(tmp.filePath(QStringLiteral("config.cfg"))); }

    void defaultsWithoutConfig()
    {
        const StartupOptions opt = run({});
        QCOMPARE(DataRoot, QStringLiteral("C:/Data"));
        QCOMPARE(BatchRoot, QStringLiteral("C:/Data"));
        QCOMPARE(ShowAnalyzer2Button, false);
        QCOMPARE(opt.noTranslation, false);
        QVERIFY(opt.batchFile.isEmpty());
        QCOMPARE(opt.runBatch, false);
        QCOMPARE(DebugFlag, false);
    }

    // Precedence is decided key by key: -d replaces DataRoot from the file, while BatchRoot, for
    // which no option is given, still comes from it.
    void optionBeatsConfigKey()
    {
        writeFile(QStringLiteral("config.cfg"), "DataRoot /from/config\nBatchRoot /batch/config\n");
        run({QStringLiteral("-d"), QStringLiteral("/from/option")});
        QCOMPARE(DataRoot, QStringLiteral("/from/option"));
        QCOMPARE(BatchRoot, QStringLiteral("/batch/config"));
    }

    // -c and -config name the same option, and both files are read in the order given, so /b
    // replaces /a.
    void configOverConfig()
    {
        writeFile(QStringLiteral("a.cfg"), "DataRoot /a\n");
        writeFile(QStringLiteral("b.cfg"), "DataRoot /b\n");
        run({QStringLiteral("-c"), QStringLiteral("a.cfg"), QStringLiteral("-config"), QStringLiteral("b.cfg")});
        QCOMPARE(DataRoot, QStringLiteral("/b"));
    }

    void showAnalyzer2Button_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("shown");
        // The button is shown for the value "1" alone: a missing value, a word and even "1.0"
        // leave it hidden.
        QTest::newRow("bare option") << QStringList{QStringLiteral("-showA2B")} << QByteArray() << false;
        QTest::newRow("word") << QStringList{QStringLiteral("-showA2B"), QStringLiteral("yes")} << QByteArray()
                              << false;
        QTest::newRow("1.0") << QStringList{QStringLiteral("-showA2B"), QStringLiteral("1.0")} << QByteArray()
                             << false;
        QTest::newRow("1") << QStringList{QStringLiteral("-showA2B"), QStringLiteral("1")} << QByteArray() << true;
        QTest::newRow("config key") << QStringList() << QByteArray("ShowAnalyzer2Button 1\n") << true;
        // An explicit 0 on the command line must also beat a 1 in the file, so "option given" and
        // "option true" are separate questions.
        QTest::newRow("option wins over key")
            << QStringList{QStringLiteral("-showA2B"), QStringLiteral("0")} << QByteArray("ShowAnalyzer2Button 1\n")
            << false;
    }
    void showAnalyzer2Button()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, config);
        QFETCH(bool, shown);
        // A row without config text leaves the file absent rather than empty.
        if (!config.isEmpty())
            writeFile(QStringLiteral("config.cfg"), config);
        run(args);
        QCOMPARE(ShowAnalyzer2Button, shown);
    }

    void batchOptions()
    {
        // -x takes no value, so the name after it does not become the batch file; only -b sets
        // that.
        StartupOptions opt = run({QStringLiteral("-x"), QStringLiteral("script.bat")});
        QVERIFY(opt.batchFile.isEmpty());
        QVERIFY(opt.runBatch);

        opt = run({QStringLiteral("-b"), QStringLiteral("script.bat"), QStringLiteral("-x")});
        QCOMPARE(opt.batchFile, QStringLiteral("script.bat"));
        QVERIFY(opt.runBatch);

        // An argument that is itself an option is not taken as a value: -d ends up empty,
        // replacing the default C:/Data, and -x still counts.
        opt = run({QStringLiteral("-d"), QStringLiteral("-x")});
        QCOMPARE(DataRoot, QString());
        QVERIFY(opt.runBatch);
    }

    // No arguments are passed here: lines of config.cfg that begin with a dash are read as if they
    // stood on the command line, with or without a value.
    void configLinesActAsOptions()
    {
        writeFile(QStringLiteral("config.cfg"), "-b from_config.bat\n-e\n-dbg\n");
        const StartupOptions opt = run({});
        QCOMPARE(opt.batchFile, QStringLiteral("from_config.bat"));
        QVERIFY(opt.noTranslation);
        QVERIFY(DebugFlag);
    }

    void translationInstalls()
    {
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        QCOMPARE(QCoreApplication::translate("BatchCtrl", "Stop"), QStringLiteral("停止"));
        QCoreApplication::removeTranslator(&translator);
        // Without a translator the lookup gives back the source text, which shows that the removal
        // worked.
        QCOMPARE(QCoreApplication::translate("BatchCtrl", "Stop"), QStringLiteral("Stop"));
    }

    // One Japanese term for one thing across the panels, and no label left half in English
    // where a Japanese word fits.
    void japaneseTerms_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("japanese");
        // A bare literal streamed into a row becomes a QString, so the context has to be wrapped
        // in QByteArray to match its column's type.
        QTest::newRow("ratio, element row") << QByteArray("ElemCtrl") << "Ratio" << QStringLiteral("比率");
        QTest::newRow("ratio, panel") << QByteArray("Analyzer") << "Ratio" << QStringLiteral("比率");
        QTest::newRow("ratio, show") << QByteArray("Analyzer") << "Show Ratio" << QStringLiteral("比率を表示");
        QTest::newRow("ratio, standard") << QByteArray("ElemCtrl") << "Std. Ratio" << QStringLiteral("標準比率");
        QTest::newRow("ratio, background") << QByteArray("AElemsConds") << "dmut-Ratio" << QStringLiteral("dmut 比率");
        QTest::newRow("sum up, panel") << QByteArray("Analyzer") << "Sum Up" << QStringLiteral("積算");
        QTest::newRow("sum up, ranges") << QByteArray("SumUpCtrl") << "Sum Up Control" << QStringLiteral("積算制御");
        QTest::newRow("sum up, from") << QByteArray("SumUpCtrl")
                                      << "Sum Up Img No. From:" << QStringLiteral("積算画像番号 開始:");
        QTest::newRow("residual, formula")
            << QByteArray("Analyzer") << "Res = mut(" << QStringLiteral("残留吸収 = mut(");
        // Lookup goes by the exact source text, so the leading blank and the missing blank before
        // the minus sign are part of the key.
        QTest::newRow("residual, factor")
            << QByteArray("Analyzer") << " [eV])- dmut x" << QStringLiteral(" [eV]) − dmut ×");
        QTest::newRow("residual, show") << QByteArray("Analyzer") << "Show the Rest"
                                        << QStringLiteral("残留吸収を表示");
        QTest::newRow("threshold, Pre/Post") << QByteArray("ElemCtrl") << "[eV] Th" << QStringLiteral("[eV] 閾値");
        QTest::newRow("threshold, dmut") << QByteArray("ElemCtrl") << "Th dmut" << QStringLiteral("dmut 閾値");
        QTest::newRow("threshold, correlation") << QByteArray("Analyzer") << "Cor. Th" << QStringLiteral("相関閾値");
        QTest::newRow("above the edge") << QByteArray("Analyzer") << "Mut+" << QStringLiteral("吸収端後 mut");
        QTest::newRow("below the edge") << QByteArray("Analyzer") << "Mut-" << QStringLiteral("吸収端前 mut");
        QTest::newRow("second analyser") << QByteArray("Analyzer2") << "Analyzer2" << QStringLiteral("アナライザ2");
    }
    void japaneseTerms()
    {
        QFETCH(QByteArray, context);
        QFETCH(QString, source);
        QFETCH(QString, japanese);
        // Its destructor takes it out of the application, also when a failed check returns early,
        // so the next row starts untranslated.
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        QCOMPARE(QCoreApplication::translate(context.constData(), source.toUtf8().constData()), japanese);
    }

    // Qt's own texts, those of the file dialogs above all, come from Qt's catalogue, which is
    // installed with the program's and leaves with it. The expected texts are read from the
    // catalogue file itself.
    void qtCatalogueInstalls_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QString>("source");
        QTest::newRow("look in") << QByteArray("QFileDialog") << QStringLiteral("Look in:");
        QTest::newRow("file name") << QByteArray("QFileDialog") << QStringLiteral("File &name:");
        QTest::newRow("files of type") << QByteArray("QFileDialog") << QStringLiteral("Files of type:");
        QTest::newRow("open button") << QByteArray("QFileDialog") << QStringLiteral("&Open");
        QTest::newRow("save button") << QByteArray("QFileDialog") << QStringLiteral("&Save");
        // The context is the class in which Qt looks the text up, which for this button is not
        // QFileDialog.
        QTest::newRow("cancel button") << QByteArray("QPlatformTheme") << QStringLiteral("Cancel");
        QTest::newRow("name column") << QByteArray("QFileSystemModel") << QStringLiteral("Name");
    }
    void qtCatalogueInstalls()
    {
        QFETCH(QByteArray, context);
        QFETCH(QString, source);
        const QString file = QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm");
        QVERIFY2(QFile::exists(file),
                 "Qt's Japanese catalogue is missing: install qttranslations5-l10n (tools/setup.sh)");
        // Loaded but not installed: it answers only when asked directly and so gives the expected
        // text without affecting QCoreApplication::translate.
        QTranslator direct;
        QVERIFY(direct.load(file));
        const QString japanese = direct.translate(context.constData(), source.toUtf8().constData());
        QVERIFY(!japanese.isEmpty());
        // Without these two checks, a text absent from the catalogue could let the comparison
        // below pass untranslated.
        QVERIFY(japanese != source);

        {
            QTranslator translator;
            QVERIFY(installTranslation(translator));
            QCOMPARE(QCoreApplication::translate(context.constData(), source.toUtf8().constData()), japanese);
            QCOMPARE(QCoreApplication::translate("BatchCtrl", "Stop"), QStringLiteral("停止"));
        }
        // The block's end has destroyed the translator. Both Qt's text and the program's own must
        // be English again, so neither catalogue may stay installed without the other.
        QCOMPARE(QCoreApplication::translate(context.constData(), source.toUtf8().constData()), source);
        QCOMPARE(QCoreApplication::translate("BatchCtrl", "Stop"), QStringLiteral("Stop"));
    }

    // A file dialog built after the translation is installed shows Qt's Japanese texts.
    void fileDialogInJapanese()
    {
        QTranslator direct;
        QVERIFY(direct.load(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")));
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        QFileDialog d(nullptr);
        // Only Qt's own dialog is built from child widgets; a native one would offer no
        // "lookInLabel" to find.
        d.setOption(QFileDialog::DontUseNativeDialog);
        const QLabel *lookIn = d.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text(), direct.translate("QFileDialog", "Look in:"));
    }

    // Only in the child of forcedEndOfAScriptRun: a "-x" run going on while the interpreter's
    // thread is held longer than the main window waits for it at the end.
    void forcedEndChild()
    {
        // The test runner calls this slot in an ordinary run as well, where ending the process
        // would cut off the remaining tests.
        if (qEnvironmentVariableIsEmpty(forcedEndVariable))
            QSKIP("runs in the child process of forcedEndOfAScriptRun");
        auto *body = new Body(nullptr);
        // The only difference between the two modes; everything else in the child is the same.
        if (qEnvironmentVariable(forcedEndVariable) == QLatin1String("script"))
            scriptRunStarted();
        QVERIFY(holdThreadOf(body->parts().dispatcher));
        // The process is expected to end inside this destructor. If it returns, the failure below
        // makes the exit code 1, which matches neither expected status.
        delete body;
        QFAIL("the process went on after the main window was destroyed");
    }

    // A process ended at once during a "-x" run ends with status 2; interactively with 0.
    void forcedEndOfAScriptRun_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status");
        QTest::newRow("script run") << "script" << 2;
        QTest::newRow("interactive") << "interactive" << 0;
    }
    void forcedEndOfAScriptRun()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(forcedEndVariable), mode);
        // Lets the child create its window without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // With both channels merged, the message is found whichever of them it was written to.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // A test function's name as argument makes the child run that function alone, besides the
        // init and cleanup slots.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("forcedEndChild")});
        // On a timeout the test returns here, and the destructor of QProcess kills the child.
        QVERIFY(child.waitForFinished(25000));
        const QByteArray out = child.readAll();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // The exit code alone proves little for the interactive row, since a skipped or passed
        // child also returns 0. The message shows that the forced end was reached.
        QVERIFY2(out.contains("A worker thread did not stop within"), out.constData());
        QCOMPARE(child.exitCode(), status);
    }

    // The status main returns: a "-x" run that has not ended when the program is closed is cut
    // short (2); its end, with or without a failure line written while it ran, gives 0 or 1;
    // a failure before the run and the ends of later runs by hand change nothing.
    void statusOfAScriptRun()
    {
        QCOMPARE(scriptRunExitStatus(0), 0);
        logFailure(QStringLiteral("before the run"));
        scriptRunStarted();
        QCOMPARE(scriptRunExitStatus(0), 2);
        scriptRunEnded();
        QCOMPARE(scriptRunExitStatus(0), 0);
        logFailure(QStringLiteral("after its end"));
        // An end without a matching start, as after a later run by hand: the failure just logged
        // must not turn the 0 into 1.
        scriptRunEnded();
        QCOMPARE(scriptRunExitStatus(0), 0);
        scriptRunStarted();
        recordFailure(QStringLiteral("Err: typo\n"));
        scriptRunEnded();
        QCOMPARE(scriptRunExitStatus(0), 1);
        // The forced status stays 2 even though the run has ended and the ordinary status is 1.
        QCOMPARE(forcedExitStatus(), 2);
    }
};

// Creates a full QApplication, which Body and QFileDialog need as widgets.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
