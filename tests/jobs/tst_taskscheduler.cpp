// The runner's rules on a stand-in starter that starts no program: how many tasks run at a
// time and in which order, which ends are run again and how often, and what a stop does.
#include "jobs/TaskScheduler.h"

#include <QtTest>

// The table in whichEndsRunAgain_data has a TaskStatus column, and Qt Test stores and fetches
// column values by metatype. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TaskStatus)

namespace {

// Starts nothing: remembers what it was told to start and ends tasks when the test says so,
// or at once with the end a task's `instant` gives.
class FakeStarter : public TaskStarter
{
public:
    struct Start
    {
        QString name;
        int attempt;
    };
    // Grows with each start and is never trimmed, so a retried task appears once for each attempt.
    QVector<Start> starts;
    // Names started and not yet ended, in start order. Tests compare it to see which tasks hold
    // the places.
    QStringList running;
    QStringList stopsAsked;
    // Ends given at once for these tasks, attempt by attempt (the last one repeats).
    QHash<QString, QVector<TaskRecord>> instant;
    // Set by start(), so end() can be called only after a first start.
    TaskScheduler *scheduler = nullptr;
    // When false, stop() only notes the request, and the test must end the task itself.
    bool stopEndsAtOnce = true;

    // With an `instant` end the scheduler's ended() is called before this start returns, so the
    // scheduler is re-entered from its own call and a whole run can finish inside
    // TaskScheduler::start().
    void start(TaskScheduler *s, const TaskEntry &task, int attempt) override
    {
        scheduler = s;
        starts.append({task.name, attempt});
        // Must come before an instant end, since end() insists on finding the name here.
        running.append(task.name);
        if (instant.contains(task.name)) {
            const QVector<TaskRecord> &ends = instant.value(task.name);
            // Attempts count from 1 and the list from 0. With two ends listed, attempt 1 takes
            // index 0, attempt 2 index 1, and attempt 3 min(1, 2) = 1 again. The list must hold at
            // least one end.
            TaskRecord r = ends.at(std::min(int(ends.size()) - 1, attempt - 1));
            // The listed ends carry an empty name and no attempt of their own, so both are filled
            // in for this start.
            r.name = task.name;
            r.attempt = attempt;
            end(r);
        }
    }
    void stop(const TaskEntry &task) override
    {
        stopsAsked.append(task.name);
        if (stopEndsAtOnce)
            end(record(task.name, TaskStatus::Stopped));
    }

    // Leaves the attempt at the record's default; only the instant path in start() sets it.
    static TaskRecord record(const QString &name, TaskStatus status, int code = 0, const QString &slurm = QString())
    {
        TaskRecord r;
        r.name = name;
        r.status = status;
        r.exitCode = code;
        r.slurmState = slurm;
        return r;
    }
    void end(const TaskRecord &r)
    {
        // The name goes before the scheduler hears of the end, because ended() may start the next
        // task and append it: a, b becomes a, then a, c. An end for a task that isn't running
        // fails the test and returns without telling the scheduler.
        QVERIFY2(running.removeOne(r.name), qPrintable(r.name));
        scheduler->ended(r);
    }
    QStringList startedNames() const
    {
        QStringList names;
        for (const Start &s : starts)
            names << QStringLiteral("%1#%2").arg(s.name).arg(s.attempt);
        return names;
    }
};

// Numbers the tasks from 0 by their place in the list.
QVector<TaskEntry> entries(const QStringList &names)
{
    QVector<TaskEntry> tasks;
    for (const QString &n : names)
        tasks.append({int(tasks.size()), n, -1});
    return tasks;
}

} // namespace

class TestTaskScheduler : public QObject
{
    Q_OBJECT

private slots:
    void atMostSomeAtATimeInListOrder()
    {
        FakeStarter fake;
        // Two at a time and no retries, so the failures below are final.
        TaskScheduler s(&fake, {2, 0});
        QStringList ended;
        int idle = 0;
        s.setEndHandler([&](const TaskRecord &r) { ended << r.name; });
        s.setIdleHandler([&] { ++idle; });
        s.start(entries(
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
        QCOMPARE(fake.running, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
        // The second task ends first: its place goes to c, the next in the list, while a keeps
        // running.
        fake.end(FakeStarter::record(QStringLiteral("b"), TaskStatus::Succeeded));
        QCOMPARE(fake.running, (QStringList {QStringLiteral("a"), QStringLiteral("c")}));
        // A failed task stops nothing.
        fake.end(FakeStarter::record(QStringLiteral("a"), TaskStatus::Failed, 1));
        fake.end(FakeStarter::record(QStringLiteral("c"), TaskStatus::Failed, 2));
        QCOMPARE(fake.running, (QStringList {QStringLiteral("d"), QStringLiteral("e")}));
        QCOMPARE(s.runningCount(), 2);
        // Nothing is waiting by now, but d still runs, so the scheduler must not report idle yet.
        fake.end(FakeStarter::record(QStringLiteral("e"), TaskStatus::Succeeded));
        QCOMPARE(idle, 0);
        QVERIFY(!s.idle());
        fake.end(FakeStarter::record(QStringLiteral("d"), TaskStatus::Succeeded));
        QCOMPARE(idle, 1);
        QVERIFY(s.idle());
        // Ends are told in the order they happen, not in list order.
        QCOMPARE(ended,
                 (QStringList {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("e"),
                               QStringLiteral("d")}));
        QCOMPARE(fake.startedNames(),
                 (QStringList {QStringLiteral("a#1"), QStringLiteral("b#1"), QStringLiteral("c#1"),
                               QStringLiteral("d#1"), QStringLiteral("e#1")}));
    }

    void nothingToRunIsIdleAtOnce()
    {
        FakeStarter fake;
        TaskScheduler s(&fake, {4, 1});
        int idle = 0;
        s.setIdleHandler([&] { ++idle; });
        s.start({});
        // No event loop runs here, so the idle handler must have been called within start()
        // itself.
        QCOMPARE(idle, 1);
        QVERIFY(fake.starts.isEmpty());
    }

    // A task whose every attempt ends the same way.
    void whichEndsRunAgain_data()
    {
        QTest::addColumn<TaskStatus>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("slurm");
        QTest::addColumn<int>("retries");
        // Total starts expected: retries + 1 for an end that is run again, otherwise 1 whatever
        // the retries.
        QTest::addColumn<int>("attempts");
        QTest::newRow("a signal, twice again") << TaskStatus::Crashed << 0 << QString() << 2 << 3;
        QTest::newRow("a signal, no retries") << TaskStatus::Crashed << 0 << QString() << 0 << 1;
        QTest::newRow("the time limit") << TaskStatus::Timeout << 0 << QString() << 1 << 2;
        QTest::newRow("a lost node") << TaskStatus::SlurmEnded << 0 << QStringLiteral("NODE_FAIL") << 1 << 2;
        QTest::newRow("Slurm's time limit") << TaskStatus::SlurmEnded << 0 << QStringLiteral("TIMEOUT") << 3 << 4;
        // Same status as the two rows above but another Slurm state: the state decides whether the
        // task is run again.
        QTest::newRow("cancelled by its user") << TaskStatus::SlurmEnded << 0 << QStringLiteral("CANCELLED") << 3 << 1;
        QTest::newRow("a bad stack fails once") << TaskStatus::Failed << 1 << QString() << 3 << 1;
        QTest::newRow("a bad script fails once") << TaskStatus::Failed << 2 << QString() << 3 << 1;
        QTest::newRow("no program") << TaskStatus::NotStarted << 0 << QString() << 3 << 1;
        QTest::newRow("a success") << TaskStatus::Succeeded << 0 << QString() << 3 << 1;
    }
    void whichEndsRunAgain()
    {
        QFETCH(TaskStatus, status);
        QFETCH(int, code);
        QFETCH(QString, slurm);
        QFETCH(int, retries);
        QFETCH(int, attempts);
        FakeStarter fake;
        // One end is enough for all attempts, since the fake repeats the last one.
        fake.instant.insert(QStringLiteral("a"), {FakeStarter::record(QString(), status, code, slurm)});
        TaskScheduler s(&fake, {1, retries});
        QVector<TaskRecord> ends;
        int idle = 0;
        s.setEndHandler([&](const TaskRecord &r) { ends << r; });
        s.setIdleHandler([&] { ++idle; });
        s.start(entries({QStringLiteral("a")}));
        // Checked before the loop, which indexes the starts up to this count.
        QCOMPARE(fake.starts.size(), attempts);
        for (int k = 0; k < attempts; ++k)
            QCOMPARE(fake.starts.at(k).attempt, k + 1);
        // Only the last end is told, with its attempt.
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first().attempt, attempts);
        QCOMPARE(ends.first().status, status);
        QCOMPARE(idle, 1);
    }

    void aRetriedTaskWaitsBehindTheOthersAndMaySucceed()
    {
        FakeStarter fake;
        fake.instant.insert(QStringLiteral("a"),
                            {FakeStarter::record(QString(), TaskStatus::Crashed),
                             FakeStarter::record(QString(), TaskStatus::Succeeded)});
        fake.instant.insert(QStringLiteral("b"), {FakeStarter::record(QString(), TaskStatus::Succeeded)});
        fake.instant.insert(QStringLiteral("c"), {FakeStarter::record(QString(), TaskStatus::Succeeded)});
        // One at a time makes the queue order visible; of the five retries allowed, one is used.
        TaskScheduler s(&fake, {1, 5});
        QVector<TaskRecord> ends;
        s.setEndHandler([&](const TaskRecord &r) { ends << r; });
        s.start(entries({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // The crash of a#1 puts a at the back of the queue, so b and c run before a#2.
        QCOMPARE(
            fake.startedNames(),
            (QStringList {QStringLiteral("a#1"), QStringLiteral("b#1"), QStringLiteral("c#1"), QStringLiteral("a#2")}));
        // Four starts give three ends, because the crash that led to a retry is not reported.
        QCOMPARE(ends.size(), 3);
        QCOMPARE(ends.last().name, QStringLiteral("a"));
        QVERIFY(ends.last().succeeded());
        QCOMPARE(ends.last().attempt, 2);
    }

    // A task that ran before (a run of the failed ones) counts on from its last attempt.
    void earlierAttemptsCountOn()
    {
        FakeStarter fake;
        fake.instant.insert(QStringLiteral("a"), {FakeStarter::record(QString(), TaskStatus::Crashed)});
        TaskScheduler s(&fake, {1, 1});
        // Two earlier attempts make this start number 3. They don't use up the one retry allowed
        // now, so a crash still leads to number 4.
        s.start(entries({QStringLiteral("a")}), {{QStringLiteral("a"), 2}});
        QCOMPARE(fake.startedNames(), (QStringList {QStringLiteral("a#3"), QStringLiteral("a#4")}));
    }

    void aStopEndsTheRunningAndStartsNoMore()
    {
        FakeStarter fake;
        TaskScheduler s(&fake, {2, 3});
        QVector<TaskRecord> ends;
        int idle = 0;
        s.setEndHandler([&](const TaskRecord &r) { ends << r; });
        s.setIdleHandler([&] { ++idle; });
        s.start(entries({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
        // Frees a place for c, which leaves d as the one task still waiting when the stop comes.
        fake.end(FakeStarter::record(QStringLiteral("a"), TaskStatus::Succeeded));
        QCOMPARE(fake.running, (QStringList {QStringLiteral("b"), QStringLiteral("c")}));
        // The fake ends each task inside its stop(), so places come free while the scheduler is
        // still asking the others to stop. Both must be asked all the same, and d must not slip
        // into a free place.
        s.stop();
        QVERIFY(s.stopping());
        QCOMPARE(fake.stopsAsked, (QStringList {QStringLiteral("b"), QStringLiteral("c")}));
        QVERIFY(fake.running.isEmpty());
        QCOMPARE(idle, 1);
        // One end each for a, b and c; the task that never started gets no record.
        QCOMPARE(ends.size(), 3);
        QCOMPARE(ends.at(1).status, TaskStatus::Stopped);
        QCOMPARE(fake.starts.size(), 3); // d never started
        // A second stop after everything ended must not report idle again.
        s.stop();
        QCOMPARE(idle, 1);
    }

    // A program killed while the runner stops (a SIGINT from the terminal reaches both) may end
    // "crashed" rather than "stopped": it is not run again.
    void noRetryOnceStopping()
    {
        FakeStarter fake;
        fake.stopEndsAtOnce = false;
        // With three retries left a crash would normally be run again, so a single start shows
        // that the stop takes precedence.
        TaskScheduler s(&fake, {1, 3});
        int idle = 0;
        QVector<TaskRecord> ends;
        s.setIdleHandler([&] { ++idle; });
        s.setEndHandler([&](const TaskRecord &r) { ends << r; });
        s.start(entries({QStringLiteral("a"), QStringLiteral("b")}));
        s.stop();
        QCOMPARE(fake.stopsAsked, QStringList {QStringLiteral("a")});
        // Stopping isn't idle: the scheduler waits for the end of the task it asked to stop.
        QCOMPARE(idle, 0);
        fake.end(FakeStarter::record(QStringLiteral("a"), TaskStatus::Crashed));
        // Neither a second attempt of a nor a first one of b.
        QCOMPARE(fake.startedNames(), QStringList {QStringLiteral("a#1")});
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first().status, TaskStatus::Crashed);
        QCOMPARE(idle, 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTaskScheduler)
#include "tst_taskscheduler.moc"
