/*
 * Exercises the Analyzer2 panel by itself: its layout and texts, the signal behind its button, the
 * slot that logs, the Japanese texts and a rendered picture. Each test builds its own panel, so no
 * widget state carries over. The logging test swaps in a message handler that fills a list shared
 * by the whole file, then compares that list.
 */
#include "panels/Analyzer2.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {

// At file scope because a Qt message handler is a plain function and cannot capture a local list.
QStringList debugLines;

void collect(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    // Warnings and other message types are dropped, so they cannot upset the exact comparison of
    // lines.
    if (type == QtDebugMsg)
        debugLines << msg;
}

} // namespace

class TestAnalyzer2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void form()
    {
        Analyzer2 w;
        QCOMPARE(w.objectName(), QStringLiteral("Analyzer2"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Analyzer2"));
        QCOMPARE(w.size(), QSize(1463, 459));
        QCOMPARE(w.CollectQInfo->text(), QStringLiteral("Collect Q Info"));
        QCOMPARE(w.CollectQInfo->parentWidget(), w.frame);
        QCOMPARE(w.frame->parentWidget(), &w);
        QCOMPARE(w.frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(w.frame->frameShadow(), QFrame::Raised);
        QCOMPARE(w.gridLayout->itemAtPosition(0, 0)->widget(), w.frame);
        QCOMPARE(w.gridLayout_2->itemAtPosition(0, 0)->widget(), w.CollectQInfo);
        QCOMPARE(w.gridLayout_2->contentsMargins(), QMargins(0, 0, 0, 0));
    }

    void buttonEmitsOncePerClick()
    {
        Analyzer2 w;
        QSignalSpy spy(&w, &Analyzer2::startCollectQInfo);
        QTest::mouseClick(w.CollectQInfo, Qt::LeftButton);
        // The click is delivered synchronously, so the count is ready without waiting; a doubled
        // connection would already give 2 here.
        QCOMPARE(spy.count(), 1);
        QTest::mouseClick(w.CollectQInfo, Qt::LeftButton);
        QCOMPARE(spy.count(), 2);
    }

    void collectWritesOneDebugLine()
    {
        Analyzer2 w;
        AnalyzeCond ac;
        ac.init(10, 10, 1, 1, QRectF(0, 0, 10, 10), 0, 0);
        debugLines.clear();
        // Installed after the panel is built, so nothing logged during construction is counted.
        QtMessageHandler old = qInstallMessageHandler(collect);
        w.doCollectQInfo(ac);
        // the text-form connection the main window uses
        QVERIFY(QMetaObject::invokeMethod(&w, "doCollectQInfo", Q_ARG(AnalyzeCond, AnalyzeCond())));
        qInstallMessageHandler(old);
        // One line comes from the direct call, one from the call by name, which runs at once
        // because the panel lives in this thread.
        QCOMPARE(debugLines, QStringList({"do collect Q Info", "do collect Q Info"}));
    }

    void japanese()
    {
        QTranslator translator;
        // Installed before the panel is built, so texts set during construction are already
        // translated.
        QVERIFY(installTranslation(translator));
        Analyzer2 w;
        QCOMPARE(w.windowTitle(), QStringLiteral("アナライザ2"));
        QCOMPARE(w.CollectQInfo->text(), QStringLiteral("Q情報収集"));
        QCoreApplication::removeTranslator(&translator);
    }

    void grab()
    {
        Analyzer2 w;
        w.show();
        const QImage img = w.grab().toImage();
        QVERIFY(!img.isNull());
        const QString dir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
        // With the variable unset or empty, the test only checks that rendering gives an image.
        if (!dir.isEmpty())
            QVERIFY(img.save(dir + QStringLiteral("/Analyzer2.png")));
    }
};

QTEST_MAIN(TestAnalyzer2)
#include "tst_analyzer2.moc"
