// The start-up defaults of this build: data and batch directory "C:¥Data" with the yen sign,
// replaced by the configuration file (its first DataRoot line) and by the options.
#include "app/Globals.h"
#include "app/ParamStore.h"
#include "app/Startup.h"
#include "batch/CmdLine.h"
#include "support/CoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// C : ¥ D a t a, the yen sign U+00A5 as its two UTF-8 bytes.
const QString yenRoot = QString::fromUtf8(QByteArray("\x43\x3A\xC2\xA5\x44\x61\x74\x61"));
} // namespace

class TestGlobalsD : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString oldCwd;

    void start(const QList<QByteArray> &args)
    {
        initGlobals();
        ParamStore store;
        QList<QByteArray> argv {"SorbentineD"};
        argv << args;
        parseTestArgs(store, argv);
        readStartupOptions(store);
    }

private slots:
    void initTestCase()
    {
        initCoreTestGlobals();
        QVERIFY(tmp.isValid());
        oldCwd = QDir::currentPath();
        QDir::setCurrent(tmp.path());
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }
    void cleanup() { QFile::remove(tmp.filePath(QStringLiteral("config.cfg"))); }

    void defaults()
    {
        QCOMPARE(yenRoot.size(), 7);
        QCOMPARE(yenRoot.at(2), QChar(0x00A5));
        // main's set-up: the defaults, then the batch words.
        initGlobals();
        initBatchWords();
        QCOMPARE(DataRoot, yenRoot);
        QCOMPARE(BatchRoot, yenRoot);
        QCOMPARE(DataRoot.toUtf8(),
                 QByteArray("C:\xC2\xA5"
                            "Data"));
        QVERIFY(!ShowAnalyzer2Button);
        // The batch words of this build, filled once however often this runs: 114 entries.
        QCOMPARE(cmdWordTable.size(), 114);
    }

    void startUp_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<QString>("dataRoot");
        QTest::addColumn<QString>("batchRoot");
        QTest::newRow("nothing given") << QByteArray() << QList<QByteArray>() << yenRoot << yenRoot;
        QTest::newRow("config lines, the first counts")
            << QByteArray("DataRoot /first\nBatchRoot /scripts\nDataRoot /second\n") << QList<QByteArray>() << "/first"
            << "/scripts";
        QTest::newRow("options") << QByteArray("DataRoot /cfg\n") << QList<QByteArray>({"-d", "/d", "-br", "/br"})
                                 << "/d"
                                 << "/br";
    }
    void startUp()
    {
        QFETCH(QByteArray, config);
        QFETCH(QList<QByteArray>, args);
        QFETCH(QString, dataRoot);
        QFETCH(QString, batchRoot);
        if (!config.isEmpty())
            QVERIFY(writeTestFile(tmp.filePath(QStringLiteral("config.cfg")), config));
        start(args);
        QCOMPARE(DataRoot, dataRoot);
        QCOMPARE(BatchRoot, batchRoot);
    }
};

QTEST_GUILESS_MAIN(TestGlobalsD)
#include "tst_globalsD.moc"
