#include "app/Log.h"
#include "app/WidgetSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {
QStringList captured;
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
