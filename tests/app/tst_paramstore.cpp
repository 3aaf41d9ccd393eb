#include "app/LineReader.h"
#include "app/Log.h"
#include "app/ParamStore.h"
#include "support/CoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestParamStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString oldCwd;

    void writeFile(const QString &name, const QByteArray &text)
    {
        QVERIFY(writeTestFile(tmp.filePath(name), text));
    }

    static void parse(ParamStore &store, const QList<QByteArray> &args) { parseTestArgs(store, args); }

    static void checkInvariants(const ParamStore &s)
    {
        QCOMPARE(s.values.size(), s.keys.size());
        QCOMPARE(s.rests.size(), s.keys.size());
        QCOMPARE(s.comments.size(), s.keys.size());
        QCOMPARE(s.upperValues.size(), s.upperKeys.size());
        QCOMPARE(s.upperRests.size(), s.upperKeys.size());
        QCOMPARE(s.upperComments.size(), s.upperKeys.size());
        QCOMPARE(s.histUpperKeys.size(), s.histKeys.size());
        QCOMPARE(s.histValues.size(), s.histKeys.size());
        QCOMPARE(s.histRests.size(), s.histKeys.size());
        QCOMPARE(s.histComments.size(), s.histKeys.size());
        QCOMPARE(s.used.size(), s.histKeys.size());
        QStringList distinct = s.keys;
        QCOMPARE(distinct.removeDuplicates(), 0);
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

    void arguments()
    {
        ParamStore s;
        parse(s, {"/path/prog", "-d", "/data", "-x", "-b", "one.bat", "two.bat", "-"});
        QCOMPARE(s.keys, QStringList({"-d", "-x", "-b", "-"}));
        QCOMPARE(s.values, QStringList({"/data", "", "one.bat", ""}));
        QCOMPARE(s.rests, QStringList({"/data", "", "one.bat two.bat", ""}));
        checkInvariants(s);
    }

    void repeatedKeysAndCase()
    {
        ParamStore s;
        parse(s, {"prog", "-d", "/first"});
        s.add("-d", "/second", "rest2", QString());
        s.add("DataRoot", "/A", " /A", QString());
        s.add("dataroot", "/b", " /b", QString());
        QCOMPARE(s.keys, QStringList({"-d", "DataRoot", "dataroot"}));
        QCOMPARE(s.value("-d"), QStringLiteral("/second"));
        QCOMPARE(s.value("DataRoot"), QStringLiteral("/A"));
        QCOMPARE(s.upperKeys, QStringList({"-D", "DATAROOT"}));
        QCOMPARE(s.upperValues, QStringList({"/second", "/b"}));
        QCOMPARE(s.histKeys, QStringList({"-d", "-d", "DataRoot", "dataroot"}));
        QCOMPARE(s.valuesOf("-d", s.histKeys, s.histValues), QStringList({"/first", "/second"}));
        QCOMPARE(s.value("missing", "dflt"), QStringLiteral("dflt"));
        QVERIFY(!s.contains("DATAROOT"));
        checkInvariants(s);
    }

    void configFile()
    {
        writeFile("main.cfg",
                  "# a comment line\n"
                  "\n"
                  "DataRoot \"C:/My Data\" trailing # comment\r\n"
                  "Hash \"a#b\" # dropped\n"
                  "Apos don't # kept\n"
                  "KeyOnly\n"
                  "include inc.cfg\n"
                  "After 1\n");
        writeFile("inc.cfg", "Included yes\nDataRoot /from/include\n");
        ParamStore s;
        QTest::ignoreMessage(QtDebugMsg, "Reading Cfg:  \"main.cfg\"");
        QTest::ignoreMessage(QtDebugMsg, "Reading Cfg:  \"inc.cfg\"");
        s.readConfigFile("main.cfg");
        QCOMPARE(s.keys, QStringList({"DataRoot", "Hash", "Apos", "KeyOnly", "Included", "After"}));
        QCOMPARE(s.histValues.first(), QStringLiteral("C:/My Data"));
        QCOMPARE(s.histRests.first(), QStringLiteral(" \"C:/My Data\" trailing "));
        QCOMPARE(s.value("DataRoot"), QStringLiteral("/from/include")); // the later line wins
        QCOMPARE(s.value("Hash"), QStringLiteral("a#b"));
        QCOMPARE(s.value("Apos"), QStringLiteral("don't"));
        QCOMPARE(s.rests.at(s.keys.indexOf("Apos")), QStringLiteral(" don't # kept"));
        QVERIFY(s.contains("KeyOnly"));
        QCOMPARE(s.value("KeyOnly", "x"), QString());
        QCOMPARE(s.rests.at(s.keys.indexOf("KeyOnly")), QString());
        QVERIFY(!s.contains("include"));
        checkInvariants(s);
    }

    void missingFiles()
    {
        ParamStore s;
        QTest::ignoreMessage(QtDebugMsg, "Reading Cfg:  \"nope.cfg\"");
        QTest::ignoreMessage(QtDebugMsg, "Can't open config file :  \"nope.cfg\"");
        s.readConfigFile("nope.cfg");
        QVERIFY(s.keys.isEmpty());

        writeFile("emptyinc.cfg", "INCLUDE\nA 1\n");
        QTest::ignoreMessage(QtDebugMsg, "Reading Cfg:  \"emptyinc.cfg\"");
        QTest::ignoreMessage(QtDebugMsg, "Reading Cfg:  \"\"");
        QTest::ignoreMessage(QtDebugMsg, "Can't open config file :  \"\"");
        s.readConfigFile("emptyinc.cfg");
        QCOMPARE(s.keys, QStringList({"A"}));
    }

    // An unreadable configuration is a failure the user sees, except the default file when
    // it does not exist: the configuration is optional. The debug lines are the same.
    void unreadableConfigurationIsAFailure()
    {
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        QVERIFY(!QFile::exists("config.cfg"));
        ParamStore s;
        s.readConfigFile("config.cfg");
        QCOMPARE(failed.count(), 0);
        s.readConfigFile("named.cfg");
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Can't open config file :  \"named.cfg\""));
        writeFile("withinc.cfg", "INCLUDE config.cfg\n");
        s.readConfigFile("withinc.cfg"); // named by an INCLUDE line, it is wanted
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("Can't open config file :  \"config.cfg\""));
    }

    // Each file includes the next one twice, 26 deep: read once each, not 2^25 times.
    void diamondIncludesReadOnce()
    {
        for (int i = 0; i < 26; ++i) {
            const QByteArray next = "d" + QByteArray::number(i + 1) + ".cfg";
            writeFile("d" + QString::number(i) + ".cfg",
                      "K" + QByteArray::number(i) + " " + QByteArray::number(i) + "\nINCLUDE " + next + "\ninclude "
                          + next + "\n");
        }
        writeFile("d26.cfg", "Last 1\n");
        ParamStore s;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("INCLUDE of a file already read, skipped :.*d1\\.cfg"));
        s.readConfigFile("d0.cfg");
        QCOMPARE(s.histKeys.size(), 27);
        QCOMPARE(s.keys.first(), QStringLiteral("K0"));
        QCOMPARE(s.keys.last(), QStringLiteral("Last"));
        checkInvariants(s);
    }

    // A file with a line longer than the cap adds nothing, not even the lines before it.
    void tooLongLineRefusesTheFile()
    {
        QVERIFY(writeLongLineFile(tmp.filePath("long.cfg"), "A 1\n", maxLineLength + 1));
        writeFile("withlong.cfg", "B 1\nINCLUDE long.cfg\nC 1\n");
        ParamStore s;
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression("^A line of more than 16777216 characters, file refused : long\\.cfg$"));
        s.readConfigFile("withlong.cfg");
        QCOMPARE(s.keys, QStringList({"B", "C"}));
    }

    void includeCycleEnds()
    {
        writeFile("a.cfg", "A 1\nINCLUDE b.cfg\nA2 2\n");
        writeFile("b.cfg", "B 1\nInclude a.cfg\nB2 2\n");
        ParamStore s;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("INCLUDE cycle.*a\\.cfg"));
        s.readConfigFile("a.cfg");
        QCOMPARE(s.keys, QStringList({"A", "B", "B2", "A2"}));
    }

    // A name with a NUL byte would open the file named by its part before the NUL while having
    // no canonical path for the cycle check: a file that includes itself so would be read again
    // until no file could be opened any more. Such a name opens nothing.
    void includeNameWithNulOpensNothing()
    {
        writeFile("self.cfg", QByteArray("S 1\nINCLUDE self.cfg") + '\0' + QByteArray("x\n"));
        ParamStore s;
        QTest::ignoreMessage(QtDebugMsg, "Reading Cfg:  \"self.cfg\"");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Reading Cfg:  \"self\\.cfg\\\\u0000x\"$"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Can't open config file :  \"self\\.cfg\\\\u0000x\"$"));
        s.readConfigFile("self.cfg");
        QCOMPARE(s.histKeys, QStringList({"S"}));
    }

    // A named pipe nobody writes to (at the top or behind INCLUDE) and a folder are refused at
    // once as files that cannot be opened, naming them; the including file reads on.
    void fileThatIsNoRegularFileIsRefused()
    {
        const QString fifo = tmp.filePath(QStringLiteral("pipe.cfg"));
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("folder.cfg")));
        writeFile("withpipe.cfg", "A 1\nINCLUDE pipe.cfg\nINCLUDE folder.cfg\nB 2\n");
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        ParamStore s;
        s.readConfigFile(fifo);
        s.readConfigFile("withpipe.cfg");
        QCOMPARE(s.keys, QStringList({"A", "B"}));
        QCOMPARE(failed.count(), 3);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Can't open config file :  \"%1\"").arg(fifo));
        QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("Can't open config file :  \"pipe.cfg\""));
        QCOMPARE(failed.at(2).at(0).toString(), QStringLiteral("Can't open config file :  \"folder.cfg\""));
        QFile::remove(fifo);
    }

    // A file larger than maxTextFileBytes is refused before it is read, whatever it holds; one
    // of exactly that size is read (here refused only for its one overlong line). Millions of
    // empty lines are passed over.
    void largeFiles()
    {
        const auto sized = [this](const QString &name, qint64 size) {
            QFile f(tmp.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.resize(size);
        };
        QVERIFY(sized("over.cfg", maxTextFileBytes + 1));
        QVERIFY(sized("limit.cfg", maxTextFileBytes));
        writeFile("blank.cfg", QByteArray(3000000, '\n') + "Key after blanks\n");
        writeFile("big.cfg", "A 1\nINCLUDE over.cfg\nINCLUDE limit.cfg\nINCLUDE blank.cfg\nB 2\n");
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        ParamStore s;
        s.readConfigFile("big.cfg");
        QCOMPARE(s.keys, QStringList({"A", "Key", "B"}));
        QCOMPARE(s.value("Key"), QStringLiteral("after"));
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("A file of more than 67108864 bytes, file refused : over.cfg"));
        QCOMPARE(failed.at(1).at(0).toString(),
                 QStringLiteral("A line of more than 16777216 characters, file refused : limit.cfg"));
        checkInvariants(s);
    }

    // Many keys: the later value of a key wins in both lists, a spelling in other letters is a
    // key of its own but the same upper-case key, and a lookup marks the newest addition.
    void manyKeysLastValueWins()
    {
        const int n = 50000;
        writeFile("many.cfg", numberedKeysConfig(n, "Key7 later\nKEY9 upper\nKey9 again rest\n"));
        ParamStore s;
        s.readConfigFile("many.cfg");
        QCOMPARE(s.keys.size(), n + 1);
        QCOMPARE(s.keys.at(n), QStringLiteral("KEY9"));
        QCOMPARE(s.upperKeys.size(), n);
        QCOMPARE(s.histKeys.size(), n + 3);
        QCOMPARE(s.value("Key7"), QStringLiteral("later"));
        QCOMPARE(s.value("Key8"), QStringLiteral("v8"));
        QCOMPARE(s.value("KEY9"), QStringLiteral("upper"));
        QCOMPARE(s.value("Key9"), QStringLiteral("again"));
        QCOMPARE(s.rests.at(9), QStringLiteral(" again rest"));
        QCOMPARE(s.upperValues.at(9), QStringLiteral("again"));
        QCOMPARE(s.upperValues.at(7), QStringLiteral("later"));
        QCOMPARE(s.value("Key49999"), QStringLiteral("v49999"));
        QCOMPARE(s.value("Key50000", "none"), QStringLiteral("none"));
        QVERIFY(!s.contains("key7"));
        QVERIFY(s.contains("Key0"));
        // The additions are Key0 … Key49999 (0 … 49999), Key7 (50000), KEY9, Key9 (50002).
        QCOMPARE(s.used.at(7), false);
        QCOMPARE(s.used.at(50000), true);
        QCOMPARE(s.used.at(9), false);
        QCOMPARE(s.used.at(50001), true);
        QCOMPARE(s.used.at(50002), true);
        QCOMPARE(s.used.at(8), true);
        checkInvariants(s);
    }
};

QTEST_GUILESS_MAIN(TestParamStore)
#include "tst_paramstore.moc"
