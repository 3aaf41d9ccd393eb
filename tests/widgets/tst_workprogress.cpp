// The progress bar of long work in a main window's status line: the estimate of the time left,
// its text, the bar appearing with a task and going with the last one, the window keeping its
// size; and the run engine's passes as tasks.
#include "runs/RunEngine.h"
#include "support/TestSupport.h"
#include "widgets/WindowFit.h"
#include "widgets/WorkProgress.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

class TestWorkProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void secondsLeft_data()
    {
        QTest::addColumn<qint64>("firstDone");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("left");
        QTest::newRow("a quarter in 10 s") << qint64(0) << qint64(25) << qint64(100) << qint64(10000) << qint64(30);
        QTest::newRow("from a later start") << qint64(50) << qint64(75) << qint64(100) << qint64(5000) << qint64(5);
        QTest::newRow("rounded") << qint64(0) << qint64(3) << qint64(10) << qint64(1000) << qint64(2); // 2.33 s
        QTest::newRow("all done") << qint64(0) << qint64(10) << qint64(10) << qint64(4000) << qint64(0);
        QTest::newRow("nothing done yet") << qint64(0) << qint64(0) << qint64(10) << qint64(4000) << qint64(-1);
        QTest::newRow("amount unknown") << qint64(0) << qint64(5) << qint64(0) << qint64(4000) << qint64(-1);
    }

    void secondsLeft()
    {
        QFETCH(qint64, firstDone);
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, left);
        QCOMPARE(WorkProgress::secondsLeft(firstDone, done, total, elapsedMs), left);
    }

    void timeLeftText_data()
    {
        addLanguageRows();
    }

    void timeLeftText()
    {
        QFETCH(bool, japanese);
        Language language(japanese);
        QVERIFY(language.ok());
        const QStringList expected = japanese
            ? QStringList {QStringLiteral("45 秒"), QStringLiteral("2 分 5 秒"), QStringLiteral("1 時間 1 分")}
            : QStringList {QStringLiteral("45 s"), QStringLiteral("2 min 5 s"), QStringLiteral("1 h 1 min")};
        QCOMPARE(QStringList({WorkProgress::timeLeftText(45), WorkProgress::timeLeftText(125),
                              WorkProgress::timeLeftText(3661)}),
                 expected);
    }

    // The part done is written with two decimals and a point, as the panels write their own
    // progress beside the bar, in both languages and whatever the locale.
    void barText_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 of 16") << false << qint64(3) << qint64(16) << qint64(-1) << QStringLiteral("18.75%");
        QTest::newRow("none done") << false << qint64(0) << qint64(7) << qint64(-1) << QStringLiteral("0.00%");
        QTest::newRow("all done") << false << qint64(7) << qint64(7) << qint64(0)
                                  << QStringLiteral("100.00%, about 0 s left");
        QTest::newRow("1 of 3, time left")
            << false << qint64(1) << qint64(3) << qint64(125) << QStringLiteral("33.33%, about 2 min 5 s left");
        QTest::newRow("ja 3 of 16, time left")
            << true << qint64(3) << qint64(16) << qint64(45) << QStringLiteral("18.75%、残り約 45 秒");
    }

    void barText()
    {
        QFETCH(bool, japanese);
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(qint64, left);
        QFETCH(QString, text);
        Language language(japanese);
        QVERIFY(language.ok());
        QCOMPARE(WorkProgress::barText(done, total, left), text);
        // What the bar shows of it: the bar puts nothing of its own in.
        QProgressBar bar;
        bar.setRange(0, 1000);
        bar.setValue(int(done * 1000 / total));
        bar.setFormat(WorkProgress::barText(done, total, left));
        QCOMPARE(bar.text(), text);
    }

    // The bar comes with the first task, follows the task that started last, and goes with the
    // last one; the window, smaller than its contents or not, keeps its size.
    void barFollowsTheTasks()
    {
        QMainWindow window;
        auto *contents = new QLabel(QStringLiteral("contents"));
        contents->setMinimumSize(400, 300);
        window.setCentralWidget(contents);
        makeCentralScrollable(&window);
        WorkProgress progress(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize size = window.size();
        QVERIFY(!progress.bar());

        QObject load, run;
        progress.report(&load, 0, 10);
        QVERIFY(progress.bar());
        QTRY_VERIFY(window.statusBar()->isVisible());
        progress.report(&load, 4, 10);
        QCOMPARE(progress.bar()->value(), 400);
        QCOMPARE(progress.bar()->maximum(), 1000);
        QVERIFY2(progress.bar()->text().startsWith(QLatin1String("40.00%")), qPrintable(progress.bar()->text()));

        progress.report(&run, 0, 0); // an amount not known: a busy bar
        QCOMPARE(progress.bar()->maximum(), 0);
        progress.end(&run);
        QCOMPARE(progress.bar()->value(), 400);
        QVERIFY(window.statusBar()->isVisible());
        progress.end(&load);
        QVERIFY(!window.statusBar()->isVisible());
        QTest::qWait(50);
        QCOMPARE(window.size(), size);
        progress.end(&load); // twice: nothing
        QVERIFY(!window.statusBar()->isVisible());

        // A line that shows something else stays when the work ends; only the bar goes.
        auto *other = new QLabel(QStringLiteral("Pixel 0.03 µm"));
        window.statusBar()->addPermanentWidget(other);
        progress.report(&load, 1, 10);
        QTRY_VERIFY(window.statusBar()->isVisible());
        QVERIFY(progress.bar()->isVisible());
        progress.end(&load);
        QVERIFY(window.statusBar()->isVisible());
        QVERIFY(!progress.bar()->isVisible());
        QVERIFY(other->isVisible());
    }

    // The Stop beside the bar asks for the task the bar follows, and goes with the bar; it is
    // no taller than the bar, so that the line keeps its height.
    void stopAsksForTheShownTask()
    {
        QMainWindow window;
        window.setCentralWidget(new QLabel(QStringLiteral("contents")));
        WorkProgress progress(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVector<const QObject *> asked;
        connect(&progress, &WorkProgress::stopRequested, this, [&asked](const QObject *task) { asked.append(task); });
        QObject load, run;
        progress.report(&load, 0, 10);
        QVERIFY(progress.stopButton());
        QTRY_VERIFY(progress.stopButton()->isVisible());
        QVERIFY(progress.stopButton()->height() <= progress.bar()->sizeHint().height());
        progress.report(&run, 0, 5);
        progress.stopButton()->click();
        progress.end(&run);
        QCOMPARE(progress.shownTask(), &load);
        progress.stopButton()->click();
        QCOMPARE(asked, QVector<const QObject *>({&run, &load}));
        progress.end(&load);
        QVERIFY(!progress.stopButton()->isVisible());
        QVERIFY(!progress.shownTask());
    }

    // A run engine's pass reports from its start to its last bin, and its end ends the task.
    void runEnginePass()
    {
        QMainWindow window;
        WorkProgress progress(&window);
        RunEngine engine;
        connect(&engine, &RunEngine::progressed, &progress, &WorkProgress::progressed);
        connect(&engine, &RunEngine::ended, &progress, &WorkProgress::ended);
        QSignalSpy reports(&engine, &RunEngine::progressed);
        QSignalSpy ends(&engine, &RunEngine::ended);
        bool barShown = true;
        AnalyzeCond region;
        region.init(8, 6, 0, 0, QRectF(0, 0, 8, 6), 1, 1); // 8 x 6 bins of one pixel
        RunEngine::Pass<int> pass;
        pass.region = region;
        pass.makeKernel = [] { return [](const RunBin &, int &r) { r = 1; }; };
        pass.record = [&](const RunBin &, int &) { barShown = barShown && !window.statusBar()->isHidden(); };
        engine.start(std::move(pass));
        QTRY_COMPARE(ends.count(), 1);
        QVERIFY(!reports.isEmpty());
        QCOMPARE(reports.first(), QVariantList({qint64(0), qint64(48)}));
        QCOMPARE(reports.last(), QVariantList({qint64(48), qint64(48)}));
        QVERIFY(barShown); // while every bin was recorded
        QVERIFY(progress.bar());
        QVERIFY(window.statusBar()->isHidden());
    }
};

QTEST_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
