#include "app/Log.h"
#include "app/WidgetSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
