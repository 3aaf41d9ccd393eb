// The configuration reader of this build: the first value given for a key stays, INCLUDE is a
// key like any other, and nothing is logged before reading.
#include "app/Globals.h"
#include "app/ParamStore.h"
#include "app/Startup.h"
#include "support/CoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Collects the debug output of the reader while it lives.
class DebugLines
{
public:
    DebugLines()
    {
        lines().clear();
        previous = qInstallMessageHandler(&DebugLines::collect);
    }
    ~DebugLines() { qInstallMessageHandler(previous); }
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }

private:
    static void collect(QtMsgType, const QMessageLogContext &, const QString &msg) { lines() << msg; }
    QtMessageHandler previous;
};

} // namespace

class TestConfigC : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString oldCwd;

    void writeFile(const QString &name, const QByteArray &text) { QVERIFY(writeTestFile(tmp.filePath(name), text)); }

    // main's order: the command line first, then the configuration file, then the lookups.
    StartupOptions start(const QList<QByteArray> &args)
    {
        initGlobals();
        ParamStore store;
        QList<QByteArray> argv {"SorbentineC"};
        argv << args;
        parseTestArgs(store, argv);
        return readStartupOptions(store);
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

    void firstValueWins()
    {
        writeFile("first.cfg", "DataRoot D:/a\nOther 1\nDataRoot D:/b tail\n");
        ParamStore s;
        s.readConfigFile("first.cfg");
        QCOMPARE(s.keys, QStringList({"DataRoot", "Other"}));
        QCOMPARE(s.value("DataRoot"), QStringLiteral("D:/a"));
        QCOMPARE(s.rests.at(0), QStringLiteral(" D:/a"));
        QCOMPARE(s.upperKeys, QStringList({"DATAROOT", "OTHER"}));
        QCOMPARE(s.upperValues, QStringList({"D:/a", "1"}));
        // Both lines are in the history, the later one with its own rest.
        QCOMPARE(s.histKeys, QStringList({"DataRoot", "Other", "DataRoot"}));
        QCOMPARE(s.histValues, QStringList({"D:/a", "1", "D:/b"}));
        QCOMPARE(s.histRests.last(), QStringLiteral(" D:/b tail"));
        QCOMPARE(s.used.size(), 3);
    }

    void spellingsOfOneKey()
    {
        // Case-preserving lists keep both spellings; the upper-case lists keep the first.
        ParamStore s;
        s.add("Key", "a", " a", "c1");
        s.add("KEY", "b", " b", "c2");
        s.add("Key", "c", " c", "c3");
        QCOMPARE(s.keys, QStringList({"Key", "KEY"}));
        QCOMPARE(s.values, QStringList({"a", "b"}));
        QCOMPARE(s.comments, QStringList({"c1", "c2"}));
        QCOMPARE(s.upperKeys, QStringList({"KEY"}));
        QCOMPARE(s.upperValues, QStringList({"a"}));
        QCOMPARE(s.upperRests, QStringList({" a"}));
        QCOMPARE(s.upperComments, QStringList({"c1"}));
        QCOMPARE(s.histKeys, QStringList({"Key", "KEY", "Key"}));
        QCOMPARE(s.histUpperKeys, QStringList({"KEY", "KEY", "KEY"}));
        QCOMPARE(s.histValues, QStringList({"a", "b", "c"}));
        QCOMPARE(s.histComments, QStringList({"c1", "c2", "c3"}));
        QCOMPARE(s.used.size(), 3);
        QCOMPARE(s.value("Key"), QStringLiteral("a"));
    }

    void includeIsAKey_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("key");
        QTest::newRow("upper case") << QByteArray("INCLUDE other.cfg\n") << "INCLUDE";
        QTest::newRow("mixed case") << QByteArray("Include other.cfg\n") << "Include";
    }
    void includeIsAKey()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, key);
        writeFile("other.cfg", "FromOther 1\n");
        writeFile("inc.cfg", "A 1\n" + line + "B 2\n");
        ParamStore s;
        DebugLines log;
        s.readConfigFile("inc.cfg");
        QCOMPARE(s.keys, QStringList({"A", key, "B"}));
        QCOMPARE(s.value(key), QStringLiteral("other.cfg"));
        QVERIFY(!s.contains("FromOther"));
        QCOMPARE(DebugLines::lines(), QStringList());
    }

    void linesAndComments()
    {
        writeFile("lines.cfg",
                  "\n"
                  "   \t \n"
                  "# only a comment\n"
                  "   # indented comment\n"
                  "Hash \"a#b\" # dropped\n"
                  "Apos don't # kept\n"
                  "Quoted \"C:/My Data\" more\n"
                  "KeyOnly\n");
        ParamStore s;
        s.readConfigFile("lines.cfg");
        QCOMPARE(s.keys, QStringList({"Hash", "Apos", "Quoted", "KeyOnly"}));
        QCOMPARE(s.value("Hash"), QStringLiteral("a#b"));
        // The apostrophe opens a quote, so the "#" after it belongs to the line.
        QCOMPARE(s.value("Apos"), QStringLiteral("don't"));
        QCOMPARE(s.rests.at(1), QStringLiteral(" don't # kept"));
        QCOMPARE(s.value("Quoted"), QStringLiteral("C:/My Data"));
        QCOMPARE(s.value("KeyOnly", "x"), QString());
        QCOMPARE(s.histKeys.size(), 4);
    }

    void logLines()
    {
        writeFile("quiet.cfg", "A 1\n");
        {
            ParamStore s;
            DebugLines log;
            s.readConfigFile("quiet.cfg");
            QCOMPARE(DebugLines::lines(), QStringList());
            QCOMPARE(s.keys, QStringList({"A"}));
        }
        {
            ParamStore s;
            s.add("Kept", "1", " 1", QString());
            DebugLines log;
            s.readConfigFile("missing.cfg");
            QCOMPARE(DebugLines::lines(), QStringList({"Can't open config file :  \"missing.cfg\""}));
            QCOMPARE(s.keys, QStringList({"Kept"}));
            QCOMPARE(s.histKeys, QStringList({"Kept"}));
        }
    }

    void startUp_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<QString>("dataRoot");
        QTest::addColumn<QString>("batchRoot");
        QTest::newRow("no file") << QByteArray() << QList<QByteArray>() << "C:/Data"
                                 << "C:/Data";
        QTest::newRow("two DataRoot lines")
            << QByteArray("DataRoot /a\nBatchRoot /bat\nDataRoot /b\n") << QList<QByteArray>() << "/a"
            << "/bat";
        QTest::newRow("-d over the file") << QByteArray("DataRoot /a\n") << QList<QByteArray>({"-d", "/cli"}) << "/cli"
                                          << "C:/Data";
        // The command line is stored first, so the file cannot change an option's value.
        QTest::newRow("option key in the file")
            << QByteArray("-d /file\n-br /fileb\n") << QList<QByteArray>({"-d", "/cli", "-br", "/clib"}) << "/cli"
            << "/clib";
        QTest::newRow("option only in the file") << QByteArray("-br /fileb\n") << QList<QByteArray>() << "C:/Data"
                                                 << "/fileb";
    }
    void startUp()
    {
        QFETCH(QByteArray, config);
        QFETCH(QList<QByteArray>, args);
        QFETCH(QString, dataRoot);
        QFETCH(QString, batchRoot);
        if (!config.isEmpty())
            writeFile("config.cfg", config);
        start(args);
        QCOMPARE(DataRoot, dataRoot);
        QCOMPARE(BatchRoot, batchRoot);
    }

    // Many keys: the first value of a key stays in both lists; a later spelling in other
    // letters is a key of its own but not a new upper-case key; every line is in the history.
    void manyKeysFirstValueWins()
    {
        const int n = 50000;
        writeFile("many.cfg", numberedKeysConfig(n, "Key7 later\nKEY9 upper\n"));
        ParamStore s;
        s.readConfigFile("many.cfg");
        QCOMPARE(s.keys.size(), n + 1);
        QCOMPARE(s.keys.at(n), QStringLiteral("KEY9"));
        QCOMPARE(s.upperKeys.size(), n);
        QCOMPARE(s.histKeys.size(), n + 2);
        QCOMPARE(s.value("Key7"), QStringLiteral("v7"));
        QCOMPARE(s.value("KEY9"), QStringLiteral("upper"));
        QCOMPARE(s.value("Key9"), QStringLiteral("v9"));
        QCOMPARE(s.upperValues.at(9), QStringLiteral("v9"));
        QCOMPARE(s.value("Key49999"), QStringLiteral("v49999"));
        // The lookup of Key7 marks its newest addition, the 50001st line.
        QCOMPARE(s.used.at(n), true);
        QCOMPARE(s.used.at(7), false);
    }

    // "-c" naming a named pipe nobody writes to, or a file above the size limit: refused at
    // once, naming the file, and the defaults stay.
    void refusedConfigurationFiles()
    {
        const QString fifo = tmp.filePath(QStringLiteral("pipe.cfg"));
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QFile big(tmp.filePath(QStringLiteral("big.cfg")));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(64) * 1024 * 1024 + 1));
        big.close();
        DebugLines debug;
        start({"-c", QFile::encodeName(fifo)});
        start({"-c", "big.cfg"});
        QCOMPARE(DebugLines::lines(),
                 QStringList({QStringLiteral("Can't open config file :  \"%1\"").arg(fifo),
                              "A file of more than 67108864 bytes, file refused : big.cfg"}));
        QCOMPARE(DataRoot, QStringLiteral("C:/Data"));
        QFile::remove(fifo);
    }
};

QTEST_GUILESS_MAIN(TestConfigC)
#include "tst_configC.moc"
