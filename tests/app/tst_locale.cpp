// The decimal-comma runs of the number tests are real: under de_DE.UTF-8 the C library writes a
// comma, while the means the program writes and reads numbers with keep the point.
#include <QTextStream>
#include <QtTest>

#include <clocale>
#include <cstdio>

class TestLocale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pointWhateverTheLocale_data();
    void pointWhateverTheLocale();

private:
    bool comma = false;
};

void TestLocale::initTestCase()
{
    // QCoreApplication has set the C library's locale from the environment.
    comma = qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("de_DE"));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    if (comma) {
        QVERIFY2(QByteArray(buf) == "0,5", "the decimal-comma locale is not installed: run tools/setup.sh");
        QCOMPARE(QLocale().decimalPoint(), QChar(','));
    } else {
        QCOMPARE(QByteArray(buf), QByteArray("0.5"));
    }
}

void TestLocale::pointWhateverTheLocale_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");
    QTest::newRow("QString::number") << QString::number(-9.70351, 'g', 6) << "-9.70351";
    QTest::newRow("QString::asprintf") << QString::asprintf("%5.2f", 1.5) << " 1.50";
    QTest::newRow("arg") << QStringLiteral("%1").arg(0.25) << "0.25";
    QString streamed;
    QTextStream(&streamed) << 2.5 << ' ' << 1e-7;
    QTest::newRow("QTextStream") << streamed << "2.5 1e-07";
    double read = 0;
    QString text = QStringLiteral("8979.5");
    QTextStream(&text) >> read;
    QTest::newRow("QTextStream read") << QString::number(read, 'g', 6) << "8979.5";
    QTest::newRow("toDouble") << QString::number(QStringLiteral("0.125").toDouble(), 'g', 6) << "0.125";
    QTest::newRow("toDouble of a comma") << QString::number(QStringLiteral("0,125").toDouble(), 'g', 6) << "0";
}

void TestLocale::pointWhateverTheLocale()
{
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
}

QTEST_GUILESS_MAIN(TestLocale)
#include "tst_locale.moc"
