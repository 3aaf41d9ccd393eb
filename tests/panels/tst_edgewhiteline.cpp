// The panel "Edge and White Line" on its own: its settings handed out as a value (the windows'
// ends in order), Run and Stop, the map in its colours with its range and unit, the histogram,
// and the values of the bin under the pointer.
#include "analysis/MapData.h"
#include "app/Startup.h"
#include "panels/EdgeWhiteLine.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(EdgeFeatureSettings)

class TestEdgeWhiteLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        qRegisterMetaType<EdgeFeatureSettings>();
    }

    void settingsAsAValue()
    {
        EdgeWhiteLine p;
        EdgeFeatureSettings s = EdgeFeatureSettings::around(7112);
        s.method = WhiteLineMethod::Cubic;
        s.threshold = 2.5;
        p.setSettings(s);
        QCOMPARE(p.settings().edgeFrom, 7092.0);
        QCOMPARE(p.settings().lineTo, 7142.0);
        QVERIFY(p.settings().method == WhiteLineMethod::Cubic);
        QCOMPARE(p.settings().threshold, 2.5);
        // Ends entered the wrong way round are handed out in order.
        p.EdgeFrom->setValue(7130);
        p.EdgeTo->setValue(7100);
        QCOMPARE(p.settings().edgeFrom, 7100.0);
        QCOMPARE(p.settings().edgeTo, 7130.0);

        QSignalSpy run(&p, &EdgeWhiteLine::runRequested);
        QSignalSpy stop(&p, &EdgeWhiteLine::stopRequested);
        p.Run->click();
        QCOMPARE(run.count(), 1);
        QCOMPARE(run.at(0).at(0).value<EdgeFeatureSettings>().edgeTo, 7130.0);
        QVERIFY(!p.Stop->isEnabled());
        p.setRunning(true);
        QVERIFY(!p.Run->isEnabled());
        p.Stop->click();
        QCOMPARE(stop.count(), 1);
        p.setProgress(140);
        QCOMPARE(p.Progress->value(), 100);
    }

    void mapColoursRangeAndHistogram()
    {
        // A 4 x 2 map of one-pixel bins: 7100 … 7106 eV, one bin without a value.
        MapData map(QStringLiteral("edge"));
        AnalyzeCond ac;
        ac.init(4, 2, 0, 0, QRectF(0, 0, 4, 2), -1, -1);
        map.resetToRegion(ac);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                map.setData(x, y, 0, 0, x == 3 && y == 1 ? std::numeric_limits<double>::quiet_NaN() : 7100 + x + 3 * y);
        EdgeWhiteLine p;
        p.showMap(map, QStringLiteral("eV"));
        QCOMPARE(p.mapPicture().size(), QSize(4, 2));
        // The lowest value blue, the highest red, no value grey.
        QCOMPARE(QColor(p.mapPicture().pixel(0, 0)).hue(), QColor::fromHsvF(0.66, 1, 1).hue());
        QCOMPARE(QColor(p.mapPicture().pixel(2, 1)).hue(), 0);
        QCOMPARE(QColor(p.mapPicture().pixel(3, 1)), QColor(128, 128, 128));
        QCOMPARE(p.Range->text(), QStringLiteral("7100 to 7105 eV"));
        QVERIFY(!p.histogramPicture().isNull());
        QVERIFY(!p.ColourBar->pixmap(Qt::ReturnByValue).isNull());
        p.clearMap();
        QVERIFY(p.mapPicture().isNull());
        QVERIFY(p.Range->text().isEmpty());
    }

    void inJapanese()
    {
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        EdgeWhiteLine p;
        QCOMPARE(p.windowTitle(), QStringLiteral("吸収端とホワイトライン"));
        QCOMPARE(p.Run->text(), QStringLiteral("実行"));
        QCOMPARE(p.Method->itemText(1), QStringLiteral("三次式"));
        QCoreApplication::removeTranslator(&translator);
    }

    void binValues()
    {
        EdgeWhiteLine p;
        EdgeFeatures f;
        f.whiteLineEnergy = 7118.25;
        f.whiteLineHeight = 1.5;
        f.edgeHalfJump = 7110.5;
        f.edgeHalfWhiteLine = 7111;
        f.edgeDerivative = 7110.125;
        f.edgeArea = 7109.75;
        f.jump = 0.8;
        f.status = EdgeStatus::Clamped;
        p.showBin(&f);
        const QString t = p.BinValues->text();
        for (const char *v : {"7118.25", "7110.50", "7111.00", "7110.13", "7109.75", "status 2"})
            QVERIFY2(t.contains(QLatin1String(v)), qPrintable(t));
        p.showBin(nullptr);
        QVERIFY(p.BinValues->text().isEmpty());
    }
};

QTEST_MAIN(TestEdgeWhiteLine)
#include "tst_edgewhiteline.moc"
