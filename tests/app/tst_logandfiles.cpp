#include "app/FailureText.h"
#include "app/Log.h"
#include "gui/WidgetSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QStringList captured;
const char *const logChildVariable = "SORBENTINE_LOG_WRITER_CHILD";
constexpr qint64 sharedBound = 20000;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool appendBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(bytes) == bytes.size();
}

void captureHandler(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    captured << msg;
}
} // namespace

class TestLogAndFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void logFormat()
    {
        captured.clear();
        QtMessageHandler old = qInstallMessageHandler(captureHandler);
        logWithTime(QStringLiteral("2da 1:"));
        qInstallMessageHandler(old);
        QCOMPARE(captured.size(), 1);
        const QRegularExpression re(QStringLiteral("^\"2da 1:\" \"\\d{6} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\"$"));
        QVERIFY2(re.match(captured.first()).hasMatch(), qPrintable(captured.first()));
    }

    // A failure line is written on the debug output exactly as qDebug() with the same items
    // writes it, and the same text reaches the failure log's listeners.
    void failureLineAsTheDebugLine()
    {
        const QString file = QStringLiteral("dir/a \"b\".dat");
        QSignalSpy spy(failureLog(), &FailureLog::failed);
        captured.clear();
        QtMessageHandler old = qInstallMessageHandler(captureHandler);
        qDebug() << "Can't open : " << file;
        logFailure() << "Can't open : " << file;
        qDebug().noquote() << "Can not open" << file << "[" << 5 << "]";
        logFailure().noquote() << "Can not open" << file << "[" << 5 << "]";
        logFailure(QStringLiteral("Save Flat Dark: no image loaded"));
        qInstallMessageHandler(old);
        QCOMPARE(captured.size(), 5);
        QCOMPARE(captured.at(1), captured.at(0));
        QCOMPARE(captured.at(1), QStringLiteral("Can't open :  \"dir/a \\\"b\\\".dat\""));
        QCOMPARE(captured.at(3), captured.at(2));
        QCOMPARE(captured.at(4), QStringLiteral("Save Flat Dark: no image loaded"));
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.at(0).at(0).toString(), captured.at(1));
        QCOMPARE(spy.at(1).at(0).toString(), captured.at(3));
        QCOMPARE(spy.at(2).at(0).toString(), captured.at(4));
    }

    // A reader hands its failure to the caller as text (failureText); written with
    // logFailure(text), the line reads exactly as the items streamed into logFailure() read,
    // whatever the names hold: quotes, a trailing blank, a line break, a control character.
    void failureTextAsTheStreamedLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("/data/a.img");
        QTest::newRow("quotes and blanks") << QStringLiteral("dir/a \"b\" .dat ");
        QTest::newRow("line break at the end") << QStringLiteral("c.txt\n");
        QTest::newRow("escape inside") << QStringLiteral("\x1b[31md.tif");
        QTest::newRow("empty") << QString();
    }
    void failureTextAsTheStreamedLine()
    {
        QFETCH(QString, name);
        QSignalSpy spy(failureLog(), &FailureLog::failed);
        captured.clear();
        QtMessageHandler old = qInstallMessageHandler(captureHandler);
        const QFileDevice::FileError code = QFileDevice::OpenError;
        logFailure().noquote() << "Can not open" << name << "[" << code << "]"
                               << ":"
                               << "No such file or directory";
        logFailure(failureText("Can not open", name, "[", code, "]", ":", "No such file or directory"));
        logFailure().noquote() << "Error on reading (4)" << name;
        logFailure(failureText("Error on reading (4)", name));
        qInstallMessageHandler(old);
        QCOMPARE(captured.size(), 4);
        QCOMPARE(captured.at(1), captured.at(0));
        QCOMPARE(captured.at(3), captured.at(2));
        QCOMPARE(spy.size(), 4);
        QCOMPARE(spy.at(1).at(0).toString(), spy.at(0).at(0).toString());
        QCOMPARE(spy.at(3).at(0).toString(), spy.at(2).at(0).toString());
        if (name == QLatin1String("/data/a.img")) {
            QCOMPARE(captured.at(0), QStringLiteral("Can not open /data/a.img [ 5 ] : No such file or directory"));
            QCOMPARE(failureText("Error on reading (4)", name), QStringLiteral("Error on reading (4) /data/a.img"));
        }
    }

    // A name from outside that holds a line break or another control character leaves every
    // line whole: the failure line, its listeners' copy, the recorded failure and the log
    // file's record, where it would otherwise start a line that reads as a record of its own.
    void namesStayOnOneLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line break that forges a record")
            << QStringLiteral("a.tif\n2026-12-17 07:00:00.000 Loaded 12 images")
            << QStringLiteral("a.tif\\n2026-12-17 07:00:00.000 Loaded 12 images");
        QTest::newRow("carriage return") << QStringLiteral("a\rb.h5") << QStringLiteral("a\\rb.h5");
        QTest::newRow("terminal escape") << QStringLiteral("\x1b[2K\x1b[31mb.img")
                                         << QStringLiteral("\\x1b[2K\\x1b[31mb.img");
        QTest::newRow("line separator") << QStringLiteral("c") + QChar(0x2028) + QStringLiteral("d")
                                        << QStringLiteral("c\\x2028d");
        QTest::newRow("plain, with a backslash")
            << QStringLiteral("C:\\data\\n1.tif") << QStringLiteral("C:\\data\\n1.tif");
    }
    void namesStayOnOneLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("debug.log"));
        QSignalSpy spy(failureLog(), &FailureLog::failed);
        captured.clear();
        // The capture first: the log file passes every message on to it.
        QtMessageHandler old = qInstallMessageHandler(captureHandler);
        QVERIFY(startLogFile(path));
        logFailure(QStringLiteral("Not an image file: %1").arg(name));
        logFailure().noquote() << "Can not open" << name << ":" << "No such file or directory";
        recordFailure(QStringLiteral("Err: load_I1_files NEW \"%1\"\n").arg(name));
        qDebug().noquote() << "loading" << name;
        stopLogFile();
        qInstallMessageHandler(old);

        const QStringList lines
            = {QStringLiteral("Not an image file: ") + shown,
               QStringLiteral("Can not open ") + shown + QStringLiteral(" : No such file or directory"),
               QStringLiteral("Err: load_I1_files NEW \"") + shown + QStringLiteral("\""),
               QStringLiteral("loading ") + shown};
        QCOMPARE(captured.mid(0, 2), lines.mid(0, 2));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), lines.at(0));
        QCOMPARE(spy.at(1).at(0).toString(), lines.at(1));
        QStringList records = QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'));
        QCOMPARE(records.takeLast(), QString());
        QCOMPARE(records.size(), lines.size());
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} "));
        for (int i = 0; i < lines.size(); ++i) {
            QVERIFY2(stamp.match(records.at(i)).hasMatch(), qPrintable(records.at(i)));
            QCOMPARE(records.at(i).mid(24), lines.at(i));
        }
    }

    // A failure line written with a line break at its end is one line without it.
    void failureLineEndDropped()
    {
        QSignalSpy spy(failureLog(), &FailureLog::failed);
        captured.clear();
        QtMessageHandler old = qInstallMessageHandler(captureHandler);
        logFailure() << QStringLiteral("Cannot open [%1]\n").arg(QStringLiteral("edges.txt")).toUtf8().constData();
        logFailure(QStringLiteral("Refused: x\n\n"));
        qInstallMessageHandler(old);
        const QStringList lines = {QStringLiteral("Cannot open [edges.txt]"), QStringLiteral("Refused: x")};
        QCOMPARE(captured, lines);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), lines.at(0));
        QCOMPARE(spy.at(1).at(0).toString(), lines.at(1));
    }

    // The log file holds every debug line after its time and the failures recorded for it;
    // past its size it starts again, keeping the one before as ".1", so at most two files of
    // the bound remain.
    void logFileIsBounded()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("sub/debug.log"));
        const qint64 bound = 2000;
        QVERIFY(startLogFile(path, bound));
        qDebug() << QStringLiteral("first line") << 1;
        recordFailure(QStringLiteral("Err: typo\n"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        f.close();
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} "));
        QCOMPARE(lines.size(), 3);
        QVERIFY(stamp.match(lines.at(0)).hasMatch());
        QCOMPARE(lines.at(0).mid(24), QStringLiteral("\"first line\" 1"));
        QCOMPARE(lines.at(1).mid(24), QStringLiteral("Err: typo"));
        for (int i = 0; i < 200; ++i)
            qDebug().noquote() << QStringLiteral("line %1 of the long run").arg(i);
        stopLogFile();
        qDebug() << "after the file was closed";
        QVERIFY(QFileInfo(path).size() <= bound);
        QVERIFY(QFileInfo(path + QStringLiteral(".1")).size() <= bound);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".2")));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString last = QString::fromUtf8(f.readAll());
        QVERIFY(last.endsWith(QLatin1String("line 199 of the long run\n")));
        QVERIFY(!last.contains(QLatin1String("after the file")));
        f.close();

        // A file already past the bound when the program starts is moved aside first.
        QVERIFY(startLogFile(path, 100));
        stopLogFile();
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    // Only in a child process of sharedLogFileKeepsTheBound: another program logging to the file.
    void logWriterChild()
    {
        const QString path = qEnvironmentVariable(logChildVariable);
        if (path.isEmpty())
            QSKIP("runs in the child processes of sharedLogFileKeepsTheBound");
        QVERIFY(startLogFile(path, sharedBound));
        for (int i = 0; i < 1500; ++i)
            qDebug().noquote() << QStringLiteral("line %1 of process %2, the rest to fill it out")
                                      .arg(i)
                                      .arg(QCoreApplication::applicationPid());
        stopLogFile();
    }

    // Two programs writing to one file at once: each takes the other's lines into account, so
    // both files stay within the bound and every line is whole. When another program has
    // rotated the file, the log goes on in the new file at the path, not in ".1".
    void sharedLogFileKeepsTheBound()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("debug.log"));
        QProcess writers[2];
        for (QProcess &p : writers) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(logChildVariable), path);
            p.setProcessEnvironment(env);
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("logWriterChild")});
        }
        for (QProcess &p : writers) {
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
        }
        const QRegularExpression whole(QStringLiteral(
            "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} line \\d+ of process \\d+, the rest to fill it out$"));
        for (const QString &file : {path, path + QStringLiteral(".1")}) {
            const QByteArray text = fileBytes(file);
            QVERIFY2(text.size() <= sharedBound, qPrintable(QStringLiteral("%1: %2").arg(file).arg(text.size())));
            if (file != path) // rotated only once the next line would not fit
                QVERIFY(text.size() > sharedBound - 200);
            QVERIFY(text.endsWith('\n'));
            for (const QByteArray &line : text.left(text.size() - 1).split('\n'))
                QVERIFY2(whole.match(QString::fromUtf8(line)).hasMatch(), line.constData());
        }
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".2")));

        QVERIFY(startLogFile(path, sharedBound));
        QVERIFY(QFile::remove(path + QStringLiteral(".1")));
        QVERIFY(QFile::rename(path, path + QStringLiteral(".1")));
        QVERIFY(appendBytes(path, "rotated by the other program\n"));
        qDebug().noquote() << QStringLiteral("after the other rotation");
        stopLogFile();
        QVERIFY(fileBytes(path).endsWith(" after the other rotation\n"));
        QVERIFY(fileBytes(path).startsWith("rotated by the other program\n"));
        QVERIFY(!fileBytes(path + QStringLiteral(".1")).contains("after the other rotation"));
    }

    // A ".1" that cannot be replaced (here a folder with a file in it; a read-only log folder
    // does the same): reported once, then the file is written no more and stays in its bound.
    void failedRotationIsReportedOnceAndStopsTheFile()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("debug.log"));
        QVERIFY(QDir().mkpath(path + QStringLiteral(".1")));
        QVERIFY(writeTestFile(path + QStringLiteral(".1/keep"), "x"));
        const qint64 bound = 1000;
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        QVERIFY(startLogFile(path, bound));
        for (int i = 0; i < 100; ++i)
            qDebug().noquote() << QStringLiteral("line %1 that fills the file").arg(i);
        recordFailure(QStringLiteral("Err: late\n"));
        stopLogFile();
        const QByteArray text = fileBytes(path);
        QVERIFY2(text.size() <= bound, text.constData());
        // Ten lines of 51 bytes (24 of time, 26 of text, the line end) and nine of 52: 978 bytes;
        // the twentieth would pass the bound.
        QCOMPARE(text.size(), 978);
        QVERIFY(text.endsWith(" line 18 that fills the file\n"));
        QVERIFY(!text.contains("Err: late"));
        int reports = 0;
        for (const QList<QVariant> &signal : failed)
            if (signal.at(0).toString().startsWith(QStringLiteral("Can't rotate log file, no more lines are written "
                                                                  "to it : ")
                                                   + path))
                ++reports;
        QCOMPARE(reports, 1);
    }

    // Single lines are cut at logLineMaxBytes (65536) bytes, at a character boundary, with a
    // mark giving where and the line's length; a line of exactly that many bytes is whole.
    void longLinesAreCut_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("keptBytes"); // -1: not cut
        QTest::newRow("16 M characters") << QString(16 * 1024 * 1024, QLatin1Char('x')) << 65536;
        QTest::newRow("exactly 65536 bytes") << QString(65536, QLatin1Char('y')) << -1;
        QTest::newRow("65537 bytes") << QString(65537, QLatin1Char('y')) << 65536;
        // 30000 three-byte characters, 90000 bytes: 21845 whole characters fit, 65535 bytes.
        QTest::newRow("three-byte characters") << QString(30000, QChar(0x20AC)) << 65535;
        // 40000 two-byte characters: fewer characters than the bound, yet 80000 bytes.
        QTest::newRow("two-byte characters") << QString(40000, QChar(0xE9)) << 65536;
    }
    void longLinesAreCut()
    {
        QFETCH(QString, message);
        QFETCH(int, keptBytes);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("debug.log"));
        QVERIFY(startLogFile(path));
        qDebug().noquote() << message;
        qDebug().noquote() << message;
        stopLogFile();
        const QList<QByteArray> lines = fileBytes(path).split('\n');
        QCOMPARE(lines.size(), 3);
        for (int i = 0; i < 2; ++i) {
            const QByteArray text = lines.at(i).mid(24);
            if (keptBytes < 0) {
                QCOMPARE(text, message.toUtf8());
                continue;
            }
            const QByteArray mark = QStringLiteral(" [line cut at %1 bytes, %2 characters in all]")
                                        .arg(keptBytes)
                                        .arg(message.size())
                                        .toUtf8();
            QVERIFY2(text.endsWith(mark), text.right(100).constData());
            QCOMPARE(text.left(keptBytes), message.toUtf8().left(keptBytes));
            QCOMPARE(text.size(), keptBytes + mark.size());
        }
    }

    // Writes that fail (the file may grow no further, as on a full disk) count for nothing: the
    // file is not rotated over lines it never held, and the older ".1" stays.
    void failedWritesCountForNothing()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("debug.log"));
        QVERIFY(writeTestFile(path + QStringLiteral(".1"), "older lines\n"));
        QVERIFY(startLogFile(path, 20000));
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit old
        {
        };
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        struct rlimit small = old;
        small.rlim_cur = 3000;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        for (int i = 0; i < 1000; ++i)
            qDebug().noquote() << QStringLiteral("line %1 on a full disk").arg(i);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &old) == 0);
        std::signal(SIGXFSZ, oldHandler);
        qDebug().noquote() << QStringLiteral("room again");
        stopLogFile();
        QCOMPARE(fileBytes(path + QStringLiteral(".1")), QByteArray("older lines\n"));
        const QByteArray text = fileBytes(path);
        QVERIFY(text.size() <= 3000 + 100);
        QVERIFY(text.endsWith(" room again\n"));
    }

    // A named pipe at the log's path: without a reader the log says so at once and goes on
    // without the file; with one, the lines go to it.
    void namedPipeAsTheLogFile()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("debug.log"));
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        QVERIFY(!startLogFile(path));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Can't open log file, no reader : ") + path);

        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        QVERIFY(startLogFile(path, 100));
        for (int i = 0; i < 5; ++i)
            qDebug().noquote() << QStringLiteral("through the pipe %1").arg(i);
        stopLogFile();
        QByteArray got(4096, '\0');
        const ssize_t n = ::read(reader, got.data(), size_t(got.size()));
        ::close(reader);
        QVERIFY(n > 0);
        got.truncate(int(n));
        QCOMPARE(got.count("through the pipe"), 5);
        QCOMPARE(QFileInfo(path).isFile(), false);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".1")));
    }

    void logFileInTheDataFolder()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCOMPARE(defaultLogFilePath(),
                 QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/debug.log"));
        QVERIFY(defaultLogFilePath().contains(QCoreApplication::applicationName()));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("defaultSuffix");
        QTest::addColumn<QString>("tagged");
        QTest::newRow("no suffix") << "sub/spec" << "sub/spec.dat" << "sub/spec-T.";
        QTest::newRow("own suffix") << "sub/map.tif" << "sub/map.tif" << "sub/map-T.tif";
        QTest::newRow("two points") << "a.b.txt" << "a.b.txt" << "a.b-T.txt";
        QTest::newRow("ends with point") << "name." << "name.dat" << "name-T.";
    }
    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, defaultSuffix);
        QFETCH(QString, tagged);
        const QDir cwd = QDir::current();
        QCOMPARE(withDefaultSuffix(path, QStringLiteral("dat")), cwd.absoluteFilePath(defaultSuffix));
        QCOMPARE(withTag(path, QStringLiteral("T")), cwd.absoluteFilePath(tagged));
    }
    void tagThenSuffix()
    {
        // The spectrum view's save: tag first, then the default suffix.
        QCOMPARE(withDefaultSuffix(withTag(QStringLiteral("/x/spec"), QStringLiteral("N")), QStringLiteral("dat")),
                 QStringLiteral("/x/spec-N.dat"));
    }

    void valueAfterKey_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("delimited") << QByteArray("Prop_ImageWidth=640,Prop_ImageHeight=480") << "640";
        QTest::newRow("to the end") << QByteArray("x Prop_ImageWidth=12") << "12";
        QTest::newRow("delimiter right after") << QByteArray("Prop_ImageWidth=,") << "";
        QTest::newRow("absent") << QByteArray("nothing here") << "0";
        QTest::newRow("stops at NUL") << QByteArray("Prop_ImageWidth=64\0junk,", 25) << "64";
    }
    void valueAfterKey()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        QCOMPARE(::valueAfterKey(text, QStringLiteral("Prop_ImageWidth="), ',', QStringLiteral("0")), value);
    }

    void nonLatin1FileName()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("測定データ_é.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        FILE *c = fopen(nativeFileName(path).constData(), "rb");
        QVERIFY(c != nullptr);
        fclose(c);
    }

    void geometryRoundTrip()
    {
        QSettings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication)).clear();
        QWidget w;
        bool popUp = false;
        restoreWidgetGeometry(&w, QStringLiteral("neverSaved"), popUp);
        QCOMPARE(w.size(), QSize(400, 400));
        QCOMPARE(w.pos(), QPoint(200, 200));
        QVERIFY(w.isVisible());
        QVERIFY(popUp);

        w.resize(321, 234);
        w.move(17, 29);
        w.hide();
        saveWidgetGeometry(&w, QStringLiteral("panel"), false);
        QWidget other;
        popUp = true;
        restoreWidgetGeometry(&other, QStringLiteral("panel"), popUp);
        QCOMPARE(other.size(), QSize(321, 234));
        QCOMPARE(other.pos(), QPoint(17, 29));
        QVERIFY(!other.isVisible());
        QVERIFY(!popUp);
    }

    void backgroundStyles()
    {
        const QString light = QStringLiteral("background-color: rgb(255, 255, 232);");
        QVERIFY(hasBackgroundColor(light));
        QCOMPARE(parseBackgroundColor(light), QList<int>({255, 255, 232}));
        QCOMPARE(scaledBackgroundStyle(light, 0.9), QStringLiteral("background-color: rgb(229, 229, 208);"));
        QCOMPARE(scaledBackgroundStyle(QStringLiteral("background-color: rgb(200, 100, 50);"), 2.0),
                 QStringLiteral("background-color: rgb(255, 200, 100);"));
        QCOMPARE(scaledBackgroundStyle(QStringLiteral("color: red;"), 0.5), QStringLiteral("color: red;"));
        QCOMPARE(backgroundColorStyleFromRgb({1, 2}), QStringLiteral("background-color: rgb(1, 2, 0);"));
        QCOMPARE(backgroundColorStyleFromColor(QColor(10, 20, 30)),
                 QStringLiteral("background-color: rgb(10, 20, 30);"));
        QCOMPARE(clampByte(-3), 0);
        QCOMPARE(clampByte(300), 255);
        QCOMPARE(clampByte(77), 77);
        QWidget w;
        applyStyleSheet(&w, light);
        QCOMPARE(w.styleSheet(), light);
    }
};

QTEST_MAIN(TestLogAndFiles)
#include "tst_logandfiles.moc"
