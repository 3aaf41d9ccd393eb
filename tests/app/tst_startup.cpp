#include "app/Globals.h"
#include "app/ParamStore.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString oldCwd;

    void writeFile(const QString &name, const QByteArray &text)
    {
        QVERIFY(writeTestFile(tmp.filePath(name), text));
    }

    StartupOptions run(const QStringList &args)
    {
        initGlobals();
        ParamStore store;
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
        QDir::setCurrent(tmp.path());
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }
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

    void optionBeatsConfigKey()
    {
        writeFile(QStringLiteral("config.cfg"), "DataRoot /from/config\nBatchRoot /batch/config\n");
        run({QStringLiteral("-d"), QStringLiteral("/from/option")});
        QCOMPARE(DataRoot, QStringLiteral("/from/option"));
        QCOMPARE(BatchRoot, QStringLiteral("/batch/config"));
    }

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
        QTest::newRow("bare option") << QStringList{QStringLiteral("-showA2B")} << QByteArray() << false;
        QTest::newRow("word") << QStringList{QStringLiteral("-showA2B"), QStringLiteral("yes")} << QByteArray()
                              << false;
        QTest::newRow("1.0") << QStringList{QStringLiteral("-showA2B"), QStringLiteral("1.0")} << QByteArray()
                             << false;
        QTest::newRow("1") << QStringList{QStringLiteral("-showA2B"), QStringLiteral("1")} << QByteArray() << true;
        QTest::newRow("config key") << QStringList() << QByteArray("ShowAnalyzer2Button 1\n") << true;
        QTest::newRow("option wins over key")
            << QStringList{QStringLiteral("-showA2B"), QStringLiteral("0")} << QByteArray("ShowAnalyzer2Button 1\n")
            << false;
    }
    void showAnalyzer2Button()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, config);
        QFETCH(bool, shown);
        if (!config.isEmpty())
            writeFile(QStringLiteral("config.cfg"), config);
        run(args);
        QCOMPARE(ShowAnalyzer2Button, shown);
    }

    void batchOptions()
    {
        StartupOptions opt = run({QStringLiteral("-x"), QStringLiteral("script.bat")});
        QVERIFY(opt.batchFile.isEmpty());
        QVERIFY(opt.runBatch);

        opt = run({QStringLiteral("-b"), QStringLiteral("script.bat"), QStringLiteral("-x")});
        QCOMPARE(opt.batchFile, QStringLiteral("script.bat"));
        QVERIFY(opt.runBatch);

        opt = run({QStringLiteral("-d"), QStringLiteral("-x")});
        QCOMPARE(DataRoot, QString());
        QVERIFY(opt.runBatch);
    }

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
        QCOMPARE(QCoreApplication::translate("BatchCtrl", "Stop"), QStringLiteral("Stop"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
