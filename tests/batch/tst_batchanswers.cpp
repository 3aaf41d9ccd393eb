// The batch answers: every line is answered once, naming itself, when its work is done; a line
// waiting for a load or a run is answered by the end of that very work and never by other work;
// lines that arrive during a holding pass are kept and carried out after it, in order, from the
// event loop; a closed window takes no line.
#include "analysis/AnalyzeCond.h"
#include "batch/BatchAnswers.h"
#include "runs/RunEngine.h"

#include <QTest>

#include <functional>

using Answer = BatchAnswers::Answer;
using Wait = BatchAnswers::Wait;

namespace {

CmdLine line(const QString &word, quint64 serial)
{
    CmdLine c;
    c.cmd = word;
    c.serial = serial;
    return c;
}

// A window stand-in: its handler logs each line it carries out and answers by the line's word
// ("now", "later", "never"); "pass" starts a holding pass and asks for its end, "ask" asks for
// a pass end without starting one. onLine runs inside the handler, as a load or run would.
struct Window
{
    RunEngine engine;
    QStringList log;
    std::function<void()> onLine;
    BatchAnswers batch{engine, hooks()};

    BatchAnswers::Hooks hooks()
    {
        BatchAnswers::Hooks h;
        h.carryOut = [this](const CmdLine &c) {
            log.append(QStringLiteral("carry %1").arg(c.serial));
            if (onLine)
                onLine();
            if (c.cmd == QLatin1String("pass")) {
                startPass();
                return batch.answerAtPassEnd() ? Answer::Later : Answer::Now;
            }
            if (c.cmd == QLatin1String("ask"))
                return batch.answerAtPassEnd() ? Answer::Later : Answer::Now;
            if (c.cmd == QLatin1String("later"))
                return Answer::Later;
            if (c.cmd == QLatin1String("never"))
                return Answer::Never;
            return Answer::Now;
        };
        h.answered = [this](quint64 l) { log.append(QStringLiteral("answer %1").arg(l)); };
        return h;
    }

    // A pass over 8 × 8 bins, held by the block gate until the test lifts it.
    void startPass(const QString &name = QStringLiteral("pass"))
    {
        AnalyzeCond ac;
        ac.init(8, 8, 0, 0, QRectF(0, 0, 8, 8), -1, -1);
        RunEngine::Pass<int> pass;
        pass.region = ac;
        pass.makeKernel = [] { return [](const RunBin &, int &r) { r = 1; }; };
        pass.record = [](const RunBin &, int &) {};
        pass.finished = [this, name] { log.append(name + QStringLiteral(" finished")); };
        pass.stopped = [this, name] { log.append(name + QStringLiteral(" stopped")); };
        batch.startHoldingPass(std::move(pass));
    }

    bool waitIdle() { return QTest::qWaitFor([this] { return !engine.isActive(); }, 20000); }
};

Wait waitOf(const QString &kind)
{
    if (kind == QLatin1String("I1"))
        return Wait::I1Load;
    if (kind == QLatin1String("I0"))
        return Wait::I0Load;
    return Wait::Run;
}

} // namespace

class TestBatchAnswers : public QObject
{
    Q_OBJECT

private slots:
    void answersWhenTheHandlerSays_data();
    void answersWhenTheHandlerSays();
    void waitingLineAnsweredByItsOwnWork_data();
    void waitingLineAnsweredByItsOwnWork();
    void holdingPassKeepsLinesForItsEnd_data();
    void holdingPassKeepsLinesForItsEnd();
    void passStartedMeanwhileTakesOverTheHolding();
    void closedWindowTakesNoLine();
};

void TestBatchAnswers::answersWhenTheHandlerSays_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("inRem");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("now") << "now" << false << QStringList{"carry 7", "answer 7"};
    QTest::newRow("later") << "later" << false << QStringList{"carry 7"};
    QTest::newRow("never (quit)") << "never" << false << QStringList{"carry 7"};
    QTest::newRow("in a comment block") << "later" << true << QStringList{"answer 7"};
    QTest::newRow("pass end asked, no pass under way") << "ask" << false << QStringList{"carry 7", "answer 7"};
}

void TestBatchAnswers::answersWhenTheHandlerSays()
{
    QFETCH(QString, word);
    QFETCH(bool, inRem);
    QFETCH(QStringList, log);
    Window w;
    w.batch.execute(line(word, 7), inRem);
    QCOMPARE(w.log, log);
    QCOMPARE(w.batch.currentLine(), quint64(7));
}

void TestBatchAnswers::waitingLineAnsweredByItsOwnWork_data()
{
    // wait: what line 5 waits for ("I1 call flats", "I0 call", "Run n", "Phase n", or nothing);
    // ends: the loader calls ("I1 call i0Ended"), runs ("Run n") and phase-analysis steps
    // ("Phase n") that end, in order;
    // answeredAt: the end that answers line 5, -1 when none does.
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QString>("ends");
    QTest::addColumn<int>("answeredAt");
    QTest::newRow("its own load call") << "I1 2 0" << "I1 1 0;I1 2 0" << 1;
    QTest::newRow("a superseded call does not answer") << "I1 3 0" << "I1 1 0;I1 2 0" << -1;
    QTest::newRow("the other stack's call of that number") << "I0 1 0" << "I1 1 0;I0 1 1" << 1;
    QTest::newRow("flats in before the images") << "I1 1 1" << "I0 1 1;I1 1 1" << 1;
    QTest::newRow("flats in after the images") << "I1 1 2" << "I1 1 1;I0 1 1;I0 2 2" << 2;
    QTest::newRow("answered once") << "I0 1 0" << "I0 1 1;I0 1 1" << 0;
    QTest::newRow("its own run") << "Run 3" << "Run 3;Run 3" << 0;
    QTest::newRow("a run started by hand") << "Run 3" << "Run 4" << -1;
    QTest::newRow("no line waits") << "" << "Run 1;I1 1 0;I0 1 1" << -1;
    QTest::newRow("its own phase step") << "Phase 2" << "Phase 2;Phase 2" << 0;
    QTest::newRow("an earlier phase step") << "Phase 2" << "Phase 1;Phase 2" << 1;
    QTest::newRow("a phase step started by hand") << "Phase 2" << "Phase 3" << -1;
    QTest::newRow("a run of the phase step's number") << "Phase 2" << "Run 2;I1 2 0" << -1;
    QTest::newRow("a phase step of the run's number") << "Run 2" << "Phase 2;Run 2" << 1;
}

void TestBatchAnswers::waitingLineAnsweredByItsOwnWork()
{
    QFETCH(QString, wait);
    QFETCH(QString, ends);
    QFETCH(int, answeredAt);
    Window w;
    const QStringList waitFor = wait.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    w.onLine = [&] {
        if (waitFor.isEmpty())
            return;
        if (waitFor.at(0) == QLatin1String("Run"))
            w.batch.awaitRun(waitFor.at(1).toULongLong());
        else if (waitFor.at(0) == QLatin1String("Phase"))
            w.batch.awaitPhaseStep(waitFor.at(1).toULongLong());
        else
            w.batch.awaitLoad(waitOf(waitFor.at(0)), waitFor.at(1).toULongLong(), waitFor.value(2).toULongLong());
    };
    w.batch.execute(line(QStringLiteral("later"), 5), false);
    // A line carried out meanwhile does not take the wait over.
    w.onLine = nullptr;
    w.batch.execute(line(QStringLiteral("later"), 6), false);
    QCOMPARE(w.log, (QStringList{"carry 5", "carry 6"}));
    w.log.clear();

    const QStringList events = ends.split(QLatin1Char(';'));
    for (int i = 0; i < events.size(); ++i) {
        const QStringList e = events.at(i).split(QLatin1Char(' '));
        if (e.at(0) == QLatin1String("Run"))
            w.batch.runEnded(e.at(1).toULongLong());
        else if (e.at(0) == QLatin1String("Phase"))
            w.batch.phaseStepEnded(e.at(1).toULongLong());
        else
            w.batch.loadEnded(waitOf(e.at(0)), e.at(1).toULongLong(), e.at(2).toULongLong());
        const QStringList expected = (answeredAt >= 0 && i >= answeredAt) ? QStringList{"answer 5"} : QStringList();
        QVERIFY2(w.log == expected, qPrintable(QStringLiteral("after end %1: %2").arg(i).arg(w.log.join(", "))));
    }
    if (answeredAt >= 0)
        QCOMPARE(w.batch.waiting(), Wait::None);
}

void TestBatchAnswers::holdingPassKeepsLinesForItsEnd_data()
{
    QTest::addColumn<bool>("completes");
    QTest::newRow("the pass completes") << true;
    QTest::newRow("the pass is stopped") << false;
}

void TestBatchAnswers::holdingPassKeepsLinesForItsEnd()
{
    QFETCH(bool, completes);
    Window w;
    w.engine.setBlockGate(0);
    w.batch.execute(line(QStringLiteral("pass"), 1), false);
    QVERIFY(w.batch.holding());
    w.batch.execute(line(QStringLiteral("now"), 2), false);
    w.batch.execute(line(QStringLiteral("later"), 3), true);
    w.batch.execute(line(QStringLiteral("later"), 4), false);
    // Kept, not carried out; the pass's own line waits for its end.
    QCOMPARE(w.log, QStringList{"carry 1"});
    QCOMPARE(w.batch.currentLine(), quint64(1));

    if (completes) {
        w.engine.setBlockGate(-1);
        QVERIFY(w.waitIdle());
    } else {
        w.engine.stop();
        // The kept lines come from the event loop, after the code that stopped the pass.
        QCOMPARE(w.log, (QStringList{"carry 1", "pass stopped"}));
    }
    QVERIFY(!w.batch.holding());
    QVERIFY(QTest::qWaitFor([&] { return w.log.contains(QStringLiteral("carry 4")); }, 20000));
    QCoreApplication::processEvents();
    QStringList expected{"carry 1"};
    if (completes)
        expected << "pass finished"
                 << "answer 1";
    else
        expected << "pass stopped";
    expected << "carry 2"
             << "answer 2"
             << "answer 3"
             << "carry 4";
    QCOMPARE(w.log, expected);
    QCOMPARE(w.batch.currentLine(), quint64(4));
}

void TestBatchAnswers::passStartedMeanwhileTakesOverTheHolding()
{
    // A pass started by hand while a script's pass holds stops it (its line stays unanswered);
    // the kept line waits for the new pass too.
    Window w;
    w.engine.setBlockGate(0);
    w.batch.execute(line(QStringLiteral("pass"), 1), false);
    w.batch.execute(line(QStringLiteral("now"), 2), false);
    w.startPass(QStringLiteral("by hand"));
    QVERIFY(w.batch.holding());
    QCoreApplication::processEvents();
    QCOMPARE(w.log, (QStringList{"carry 1", "pass stopped"}));
    w.engine.setBlockGate(-1);
    QVERIFY(w.waitIdle());
    QVERIFY(QTest::qWaitFor([&] { return w.log.contains(QStringLiteral("answer 2")); }, 20000));
    QCOMPARE(w.log, (QStringList{"carry 1", "pass stopped", "by hand finished", "carry 2", "answer 2"}));
}

void TestBatchAnswers::closedWindowTakesNoLine()
{
    Window w;
    w.engine.setBlockGate(0);
    w.batch.execute(line(QStringLiteral("pass"), 1), false);
    w.batch.execute(line(QStringLiteral("now"), 2), false);
    w.batch.close();
    w.engine.stop();
    w.batch.execute(line(QStringLiteral("now"), 3), false);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(w.log, (QStringList{"carry 1", "pass stopped"}));
}

QTEST_GUILESS_MAIN(TestBatchAnswers)
#include "tst_batchanswers.moc"
