// The windows fit their screen with a title bar, in both languages: the main window comes up no
// taller than the screen, can be made smaller and then scrolls its contents, which keep their own
// size; the analysis panel stays within 1000 pixels and scrolls its element rows instead of
// growing with them. Built for each of the three programs.
#include "panels/Analyzer.h"
#include "support/BodyForm.h"
#include "panels/ElemCtrl.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"
#include "widgets/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void fittedSize_data()
    {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("free");
        QTest::addColumn<QSize>("fitted");
        // A 1920 x 1080 screen with a 40-pixel panel leaves 1040: the window stays within it
        // with its title bar, and widens by the scroll bar it then needs.
        QTest::newRow("taller than the free area") << QSize(990, 1045) << QSize(1920, 1040) << QSize(1005, 1010);
        // The whole screen of 1920 x 1080: contents of 1500 x 1040 come up whole.
        QTest::newRow("full HD") << QSize(1500, 1040) << QSize(1920, 1080) << QSize(1500, 1040);
        QTest::newRow("full HD, one pixel too tall") << QSize(1500, 1051) << QSize(1920, 1080) << QSize(1515, 1050);
        QTest::newRow("fits") << QSize(990, 900) << QSize(1920, 1040) << QSize(990, 900);
        QTest::newRow("just fits") << QSize(990, 970) << QSize(1920, 1040) << QSize(990, 970);
        QTest::newRow("small screen") << QSize(990, 1045) << QSize(1024, 768) << QSize(1005, 738);
        QTest::newRow("narrow screen") << QSize(990, 1045) << QSize(800, 600) << QSize(800, 570);
        QTest::newRow("narrow, fits in height") << QSize(990, 500) << QSize(800, 600) << QSize(800, 500);
    }

    void fittedSize()
    {
        QFETCH(QSize, natural);
        QFETCH(QSize, free);
        QFETCH(QSize, fitted);
        QCOMPARE(fittedWindowSize(natural, free, 15), fitted);
    }

    void mainWindow_data() { addLanguageRows(); }

    void mainWindow()
    {
        QFETCH(bool, japanese);
        DesktopFont font;
        Language language(japanese);
        QVERIFY(language.ok());
        Body body(nullptr);
        auto *area = qobject_cast<QScrollArea *>(body.centralWidget());
        QVERIFY(area);
        QCOMPARE(area->widget(), formWidget<QWidget>(body, "centralwidget"));
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        const int free = QGuiApplication::primaryScreen()->availableGeometry().height();
        QVERIFY2(body.height() + titleBarHeight <= free, qPrintable(QString::number(body.height())));
        // The contents keep their natural size and scroll.
        const QSize natural = formWidget<QWidget>(body, "centralwidget")->minimumSizeHint();
        QTRY_VERIFY(formWidget<QWidget>(body, "centralwidget")->height() >= natural.height());
        QVERIFY(formWidget<QWidget>(body, "centralwidget")->width() >= natural.width());

        // The user may make the window much smaller; the contents still keep their size.
        QVERIFY(body.minimumSizeHint().height() < 300);
        QVERIFY(body.minimumSizeHint().width() < 300);
        body.resize(500, 400);
        QTRY_COMPARE(body.size(), QSize(500, 400));
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
        QVERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(formWidget<QWidget>(body, "centralwidget")->height() >= natural.height());
        QVERIFY(formWidget<QWidget>(body, "centralwidget")->width() >= natural.width());
        body.close();
    }

    void analyserRows_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("scrolls");
        for (bool japanese : {false, true}) {
            const char *language = japanese ? "Japanese" : "English";
            QTest::addRow("%s, 3 rows", language) << japanese << 3 << false;
            QTest::addRow("%s, 20 rows", language) << japanese << 20 << true;
            QTest::addRow("%s, 30 rows", language) << japanese << 30 << true;
        }
    }

    // The analysis panel with many element rows stays within a 1000-pixel screen: the rows
    // scroll, each at its own height, and never sideways.
    void analyserRows()
    {
        QFETCH(bool, japanese);
        QFETCH(int, rows);
        QFETCH(bool, scrolls);
        static const char *const symbols[] = {"Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga",
                                              "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb",
                                              "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb"};
        QStringList names;
        for (int i = 0; i < rows; ++i)
            names << QString::fromLatin1(symbols[i]);
        DesktopFont font;
        Language language(japanese);
        QVERIFY(language.ok());
        Analyzer a;
        a.setTargetElements(names.join(QLatin1Char(' ')));
        QCOMPARE(a.elems.size(), rows);
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        QTRY_VERIFY(a.height() >= a.minimumSizeHint().height());
        QVERIFY2(a.height() + titleBarHeight <= tallestFramedWindow, qPrintable(QString::number(a.height())));
        auto *area = a.findChild<QScrollArea *>(QStringLiteral("AElemBaseFrameScroll"));
        QVERIFY(area);
        QCOMPARE(area->widget(), a.AElemBaseFrame);
        QTRY_COMPARE(area->verticalScrollBar()->isVisible(), scrolls);
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        for (const ElemCtrl *row : qAsConst(a.elems))
            QVERIFY(row->height() >= row->minimumSizeHint().height());
        QVERIFY(a.AElemBaseFrame->width() >= a.AElemBaseFrame->minimumSizeHint().width());
    }
};

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
