// The run engine: bins in the order of AnalyzeCond::next, records in region order whatever the
// thread count, each pool thread with its own kernel, cancel and stop, passes ended or started
// from a record callback or meeting an event loop run inside one, no pass after shutDown, and
// the bounded thread count from the environment.
#include "analysis/AnalyzeCond.h"
#include "app/Log.h"
#include "runs/RunEngine.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {
struct Visit
{
    int cx, cy;
    bool newRow;
};

std::vector<Visit> walk(AnalyzeCond ac)
{
    std::vector<Visit> v;
    ac.begin();
    do {
        v.push_back({ac.cx, ac.cy, ac.newRow});
    } while (ac.next());
    return v;
}

AnalyzeCond regionOf(int W, int H, int bx, int by, const QRectF &area)
{
    AnalyzeCond ac;
    ac.init(W, H, bx, by, area, -1, -1);
    return ac;
}

struct Rec
{
    int cx = -1, cy = -1;
    double value = 0;
    Qt::HANDLE thread = nullptr;
    int kernel = -1;
};

// A little work per bin, so that the threads overlap.
double busy(int cx, int cy)
{
    double s = 0;
    for (int i = 0; i < 2000; ++i)
        s += double((cx * 31 + cy * 17 + i) % 97) * 1e-3;
    return s;
}

bool waitIdle(const RunEngine &engine, int ms = 20000)
{
    return QTest::qWaitFor([&] { return !engine.isActive(); }, ms);
}
} // namespace

class TestRunEngine : public QObject
{
    Q_OBJECT

private slots:
    void regionMatchesTheWalk_data();
    void regionMatchesTheWalk();
    void recordsInRegionOrder_data();
    void recordsInRegionOrder();
    void debugLinesInRegionOrder();
    void cancelEndsAtOnce();
    void stopCallsStoppedOnce();
    void recordMayEndOrRestart();
    void startStopsThePassUnderWay();
    void gateHoldsThePass();
    void runAheadWhileRecordingWaits_data();
    void runAheadWhileRecordingWaits();
    void sliceDoneAtMostEverySlice();
    void nestedEventLoopInRecord();
    void noPassAfterShutDown();
    void recordsFreedAfterThePass_data();
    void recordsFreedAfterThePass();
    void threadCountFromEnvironment_data();
    void threadCountFromEnvironment();
};

void TestRunEngine::regionMatchesTheWalk_data()
{
    QTest::addColumn<int>("bx");
    QTest::addColumn<int>("by");
    QTest::addColumn<QRectF>("area");
    QTest::newRow("pixels") << 0 << 0 << QRectF(0, 0, 7, 5);
    QTest::newRow("bins 2x1") << 2 << 1 << QRectF(1, 2, 13, 9);
    QTest::newRow("bins 2x1 exact") << 2 << 1 << QRectF(0, 0, 10, 6);
    QTest::newRow("smaller than a bin") << 3 << 3 << QRectF(4, 4, 2, 2);
    QTest::newRow("empty area") << 0 << 0 << QRectF(3, 3, 0, 0);
    QTest::newRow("reversed") << 1 << 0 << QRectF(9, 8, -6, -4);
    QTest::newRow("fractional") << 0 << 1 << QRectF(10.5, 2.7, 30.2, 7.6);
}

void TestRunEngine::regionMatchesTheWalk()
{
    QFETCH(int, bx);
    QFETCH(int, by);
    QFETCH(QRectF, area);
    const AnalyzeCond ac = regionOf(64, 64, bx, by, area);
    const std::vector<Visit> expected = walk(ac);
    const RunRegion region(ac);
    QCOMPARE(region.count(), qint64(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const RunBin b = region.bin(qint64(i));
        QCOMPARE(b.index, qint64(i));
        QCOMPARE(b.cx, expected[i].cx);
        QCOMPARE(b.cy, expected[i].cy);
        QCOMPARE(b.newRow, expected[i].newRow);
    }
}

void TestRunEngine::recordsInRegionOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("four threads") << 4;
    QTest::newRow("seven threads") << 7;
}

// Every bin once, recorded in the walk's order, on the main thread; every pool thread made
// its own kernel and only its own kernel computed its bins.
void TestRunEngine::recordsInRegionOrder()
{
    QFETCH(int, threads);
    const AnalyzeCond ac = regionOf(80, 60, 0, 0, QRectF(0, 0, 80, 60));
    const std::vector<Visit> expected = walk(ac);

    RunEngine engine;
    engine.setThreadCount(threads);
    QCOMPARE(engine.threadCount(), threads);
    std::vector<Rec> got;
    std::atomic<int> kernels{0};
    QMutex kernelMutex;
    QSet<Qt::HANDLE> kernelThreads;
    bool wrongThread = false, finished = false, stopped = false;

    RunEngine::Pass<Rec> pass;
    pass.region = ac;
    pass.makeKernel = [&]() -> RunEngine::Pass<Rec>::Kernel {
        const int id = kernels++;
        const Qt::HANDLE self = QThread::currentThreadId();
        {
            QMutexLocker lock(&kernelMutex);
            kernelThreads.insert(self);
        }
        return [id, self](const RunBin &b, Rec &r) {
            r.cx = b.cx;
            r.cy = b.cy;
            r.value = busy(b.cx, b.cy);
            r.thread = QThread::currentThreadId();
            r.kernel = id;
            Q_ASSERT(r.thread == self);
        };
    };
    pass.record = [&](const RunBin &b, Rec &r) {
        if (QThread::currentThread() != qApp->thread())
            wrongThread = true;
        QCOMPARE(r.cx, b.cx);
        QCOMPARE(r.cy, b.cy);
        got.push_back(r);
    };
    pass.finished = [&] { finished = true; };
    pass.stopped = [&] { stopped = true; };
    engine.start(std::move(pass));
    QVERIFY(engine.isActive());
    QVERIFY(waitIdle(engine));
    QVERIFY(finished);
    QVERIFY(!stopped);
    QVERIFY(!wrongThread);
    QCOMPARE(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(got[i].cx, expected[i].cx);
        QCOMPARE(got[i].cy, expected[i].cy);
        QCOMPARE(got[i].value, busy(expected[i].cx, expected[i].cy));
    }
    QVERIFY(kernels.load() >= 1 && kernels.load() <= threads);
    QCOMPARE(kernelThreads.size(), kernels.load()); // one kernel a thread
    QCOMPARE(engine.recordedBins(), qint64(0));     // nothing under way
}

namespace {
QStringList *messages = nullptr;
void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (messages)
        messages->append(msg);
}
} // namespace

// The kernel's debug lines come out on the main thread, each bin's right before its record.
void TestRunEngine::debugLinesInRegionOrder()
{
    RunEngine engine;
    engine.setThreadCount(4);
    QStringList got;
    int slices = 0;
    RunEngine::Pass<Rec> pass;
    pass.region = regionOf(30, 20, 0, 0, QRectF(0, 0, 30, 20));
    pass.makeKernel = []() -> RunEngine::Pass<Rec>::Kernel {
        return [](const RunBin &b, Rec &) {
            debugLine(QStringLiteral("bin %1").arg(b.index));
            if (b.index % 7 == 0)
                debugLine(QStringLiteral("seventh %1").arg(b.index));
        };
    };
    pass.record = [](const RunBin &b, Rec &) { qDebug().noquote() << QStringLiteral("rec %1").arg(b.index); };
    pass.sliceDone = [&] { ++slices; };
    messages = &got;
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    engine.start(std::move(pass));
    const bool idle = waitIdle(engine);
    qInstallMessageHandler(previous);
    messages = nullptr;
    QVERIFY(idle);
    QStringList expected;
    for (int i = 0; i < 600; ++i) {
        expected << QStringLiteral("bin %1").arg(i);
        if (i % 7 == 0)
            expected << QStringLiteral("seventh %1").arg(i);
        expected << QStringLiteral("rec %1").arg(i);
    }
    QCOMPARE(got, expected);
    QVERIFY(slices >= 1);
    debugLine(QStringLiteral("outside a pass: written at once"));
}

// Bins that take long: a cancel waits only for the bins being computed, records nothing more
// and calls neither callback.
void TestRunEngine::cancelEndsAtOnce()
{
    RunEngine engine;
    engine.setThreadCount(4);
    std::atomic<int> computed{0};
    int recorded = 0;
    bool called = false;
    RunEngine::Pass<Rec> pass;
    pass.region = regionOf(100, 100, 0, 0, QRectF(0, 0, 100, 100));
    pass.makeKernel = [&]() -> RunEngine::Pass<Rec>::Kernel {
        return [&](const RunBin &, Rec &) {
            QThread::msleep(5);
            ++computed;
        };
    };
    pass.record = [&](const RunBin &, Rec &) { ++recorded; };
    pass.finished = [&] { called = true; };
    pass.stopped = [&] { called = true; };
    engine.start(std::move(pass));
    QTRY_VERIFY(recorded > 10);
    QElapsedTimer t;
    t.start();
    engine.cancel();
    const qint64 took = t.elapsed();
    QVERIFY2(took < 100, qPrintable(QString::number(took)));
    QVERIFY(!engine.isActive());
    const int atCancel = computed.load();
    const int recordedAtCancel = recorded;
    QTest::qWait(50);
    QCOMPARE(computed.load(), atCancel);
    QCOMPARE(recorded, recordedAtCancel);
    QVERIFY(!called);
    QVERIFY(atCancel < 10000);
    engine.cancel(); // nothing under way: nothing happens
}

void TestRunEngine::stopCallsStoppedOnce()
{
    RunEngine engine;
    int stopped = 0, finished = 0;
    RunEngine::Pass<Rec> pass;
    pass.region = regionOf(50, 50, 0, 0, QRectF(0, 0, 50, 50));
    pass.makeKernel = []() -> RunEngine::Pass<Rec>::Kernel {
        return [](const RunBin &, Rec &) { QThread::msleep(1); };
    };
    pass.record = [](const RunBin &, Rec &) {};
    pass.finished = [&] { ++finished; };
    pass.stopped = [&] {
        ++stopped;
        engine.stop(); // a stopped callback that stops again finds nothing under way
    };
    engine.start(std::move(pass));
    engine.stop();
    engine.stop();
    QCOMPARE(stopped, 1);
    QTest::qWait(20);
    QCOMPARE(finished, 0);
}

// A record callback that cancels its own pass, and one that starts the next pass: the
// recording ends there, and the new pass runs whole.
void TestRunEngine::recordMayEndOrRestart()
{
    RunEngine engine;
    engine.setThreadCount(3);
    const AnalyzeCond ac = regionOf(20, 20, 0, 0, QRectF(0, 0, 20, 20));
    auto kernel = []() -> RunEngine::Pass<Rec>::Kernel {
        return [](const RunBin &b, Rec &r) { r.cx = b.cx; };
    };
    int first = 0;
    RunEngine::Pass<Rec> ends;
    ends.region = ac;
    ends.makeKernel = kernel;
    ends.record = [&](const RunBin &b, Rec &) {
        ++first;
        if (b.index == 57)
            engine.cancel();
    };
    engine.start(std::move(ends));
    QVERIFY(waitIdle(engine));
    QCOMPARE(first, 58);

    int second = 0;
    bool secondDone = false;
    int firstAgain = 0;
    RunEngine::Pass<Rec> restarts;
    restarts.region = ac;
    restarts.makeKernel = kernel;
    restarts.record = [&](const RunBin &b, Rec &) {
        ++firstAgain;
        if (b.index != 9)
            return;
        RunEngine::Pass<Rec> next;
        next.region = ac;
        next.makeKernel = kernel;
        next.record = [&](const RunBin &, Rec &) { ++second; };
        next.finished = [&] { secondDone = true; };
        engine.start(std::move(next));
    };
    engine.start(std::move(restarts));
    QVERIFY(waitIdle(engine));
    QCOMPARE(firstAgain, 10);
    QVERIFY(secondDone);
    QCOMPARE(second, 400);
}

void TestRunEngine::startStopsThePassUnderWay()
{
    RunEngine engine;
    bool stopped = false;
    RunEngine::Pass<Rec> a;
    a.region = regionOf(30, 30, 0, 0, QRectF(0, 0, 30, 30));
    a.makeKernel = []() -> RunEngine::Pass<Rec>::Kernel { return [](const RunBin &, Rec &) { QThread::msleep(1); }; };
    a.record = [](const RunBin &, Rec &) {};
    a.stopped = [&] { stopped = true; };
    engine.start(std::move(a));
    RunEngine::Pass<Rec> b = RunEngine::Pass<Rec>();
    bool done = false;
    b.region = regionOf(4, 4, 0, 0, QRectF(0, 0, 4, 4));
    b.makeKernel = []() -> RunEngine::Pass<Rec>::Kernel { return [](const RunBin &, Rec &) {}; };
    b.record = [](const RunBin &, Rec &) {};
    b.finished = [&] { done = true; };
    engine.start(std::move(b));
    QVERIFY(stopped);
    QVERIFY(waitIdle(engine));
    QVERIFY(done);
}

// A gated pass records the blocks below the gate and no more, however long the event loop runs;
// lifted, the pass ends whole; a held pass stops at once.
void TestRunEngine::gateHoldsThePass()
{
    RunEngine engine;
    engine.setThreadCount(4);
    const AnalyzeCond ac = regionOf(40, 40, 0, 0, QRectF(0, 0, 40, 40)); // 1600 bins, blocks of 25
    int recorded = 0, finished = 0, stopped = 0;
    auto passOf = [&] {
        RunEngine::Pass<Rec> pass;
        pass.region = ac;
        pass.makeKernel = []() -> RunEngine::Pass<Rec>::Kernel { return [](const RunBin &, Rec &) {}; };
        pass.record = [&](const RunBin &, Rec &) { ++recorded; };
        pass.finished = [&] { ++finished; };
        pass.stopped = [&] { ++stopped; };
        return pass;
    };
    engine.setBlockGate(2);
    engine.start(passOf());
    QTRY_COMPARE(recorded, 50);
    QTest::qWait(50);
    QCOMPARE(recorded, 50);
    QVERIFY(engine.isActive());
    engine.setBlockGate(-1);
    QVERIFY(waitIdle(engine));
    QCOMPARE(recorded, 1600);
    QCOMPARE(finished, 1);

    engine.setBlockGate(0);
    recorded = 0;
    engine.start(passOf());
    QTest::qWait(20);
    QCOMPARE(recorded, 0);
    QElapsedTimer t;
    t.start();
    engine.stop();
    QVERIFY(t.elapsed() < 1000);
    QCOMPARE(stopped, 1);
    QCOMPARE(finished, 1);
    QVERIFY(!engine.isActive());
}

// What only the latest bin shows is shown at most once every sliceMs while the pass goes on,
// shows the records that came sooner a little later, and always shows the last record before
// the pass finishes.
// While the main thread is held in the first record callback, the pool threads of a pass that
// sets mostBinsAhead go on computing far past the first window of a few thousand bins; those of
// a pass that does not stop there. Either way every bin is recorded once, in region order.
void TestRunEngine::runAheadWhileRecordingWaits_data()
{
    QTest::addColumn<qint64>("mostAhead");
    QTest::addColumn<bool>("farAhead");
    QTest::newRow("first window only") << qint64(0) << false;
    QTest::newRow("up to 65536 bins") << qint64(65536) << true;
}

void TestRunEngine::runAheadWhileRecordingWaits()
{
    QFETCH(qint64, mostAhead);
    QFETCH(bool, farAhead);
    const AnalyzeCond ac = regionOf(200, 160, 0, 0, QRectF(0, 0, 200, 160)); // 32000 bins
    const std::vector<Visit> expected = walk(ac);
    RunEngine engine;
    engine.setThreadCount(4);
    std::atomic<qint64> computed {0};
    std::vector<Rec> got;
    qint64 computedWhileHeld = -1;
    RunEngine::Pass<Rec> pass;
    pass.region = ac;
    pass.mostBinsAhead = mostAhead;
    pass.makeKernel = [&computed]() -> RunEngine::Pass<Rec>::Kernel {
        return [&computed](const RunBin &b, Rec &r) {
            r.cx = b.cx;
            r.cy = b.cy;
            computed.fetch_add(1);
        };
    };
    pass.record = [&](const RunBin &b, Rec &r) {
        if (b.index == 0) {
            // Held until the pool threads have computed well past 8192 bins, or have stood
            // still for a while (they wait for the recording).
            qint64 last = -1;
            QElapsedTimer still;
            still.start();
            while (computed.load() < 20000 && still.elapsed() < 1500) {
                const qint64 now = computed.load();
                if (now != last) {
                    last = now;
                    still.restart();
                }
                QThread::msleep(5);
            }
            computedWhileHeld = computed.load();
        }
        got.push_back(r);
    };
    engine.start(std::move(pass));
    QVERIFY(waitIdle(engine));
    QCOMPARE(computedWhileHeld >= 20000, farAhead);
    QVERIFY(computedWhileHeld <= 8192 || farAhead);
    QCOMPARE(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(got[i].cx, expected[i].cx);
        QCOMPARE(got[i].cy, expected[i].cy);
    }
}

void TestRunEngine::sliceDoneAtMostEverySlice()
{
    // One pool thread, whose blocks of 256 bins come far more often than every sliceMs.
    RunEngine engine;
    engine.setThreadCount(1);
    const AnalyzeCond ac = regionOf(100, 64, 0, 0, QRectF(0, 0, 100, 64));
    qint64 recorded = 0;
    std::vector<qint64> shown; // the records done at each call of sliceDone
    qint64 shownAtFinish = -1;
    RunEngine::Pass<Rec> pass;
    pass.region = ac;
    pass.makeKernel = []() -> RunEngine::Pass<Rec>::Kernel {
        return [](const RunBin &b, Rec &r) {
            for (int i = 0; i < 5; ++i)
                r.value += busy(b.cx + i, b.cy);
        };
    };
    pass.record = [&](const RunBin &, Rec &) { ++recorded; };
    pass.sliceDone = [&] { shown.push_back(recorded); };
    // The progress follows the same rule.
    std::vector<qint64> reported; // `done` of each progressed
    connect(&engine, &RunEngine::progressed, this, [&](qint64 done, qint64 total) {
        QCOMPARE(total, qint64(6400));
        reported.push_back(done);
    });
    // An event loop that wakes for every posted drain, as the program's does (QTest's waits
    // sleep between their rounds and so gather the blocks).
    QEventLoop loop;
    pass.finished = [&] {
        shownAtFinish = shown.empty() ? -1 : shown.back();
        loop.quit();
    };

    // Held after two blocks: their records are shown although no record follows.
    engine.setBlockGate(2);
    QElapsedTimer t;
    t.start();
    engine.start(std::move(pass));
    QTRY_VERIFY(recorded > 0 && !shown.empty() && shown.back() == recorded);
    QTRY_COMPARE(reported.back(), recorded);
    QTest::qWait(3 * RunEngine::sliceMs);
    QCOMPARE(shown.back(), recorded);
    QCOMPARE(reported.back(), recorded);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    engine.setBlockGate(-1);
    loop.exec();
    QVERIFY(!engine.isActive());
    const qint64 ms = t.elapsed();
    QCOMPARE(recorded, qint64(6400));
    QCOMPARE(shownAtFinish, recorded);
    // Each call but the first and the last comes at least sliceMs after the one before.
    QVERIFY2(qint64(shown.size()) <= ms / RunEngine::sliceMs + 2,
             qPrintable(QStringLiteral("%1 calls in %2 ms").arg(shown.size()).arg(ms)));
    // The progress starts at 0, only grows, ends with the last record and comes as seldom
    // (the start is one report more).
    QCOMPARE(reported.front(), qint64(0));
    QVERIFY(std::is_sorted(reported.begin(), reported.end()));
    QVERIFY(std::adjacent_find(reported.begin(), reported.end()) == reported.end());
    QCOMPARE(reported.back(), recorded);
    QVERIFY2(qint64(reported.size()) <= ms / RunEngine::sliceMs + 3,
             qPrintable(QStringLiteral("%1 reports in %2 ms").arg(reported.size()).arg(ms)));
}

// A record callback that runs an event loop of its own: the drain that arrives meanwhile
// records nothing (the recording stays in order, once per bin), and the drain under way, which
// then runs out of computed blocks, still leaves the engine posting: the blocks computed later
// are recorded and the pass ends whole.
void TestRunEngine::nestedEventLoopInRecord()
{
    RunEngine engine;
    engine.setThreadCount(4);
    const AnalyzeCond ac = regionOf(40, 40, 0, 0, QRectF(0, 0, 40, 40)); // 1600 bins, blocks of 25
    std::vector<qint64> order;
    int finished = 0;
    bool nested = false, reentered = false;
    RunEngine::Pass<Rec> pass;
    pass.region = ac;
    pass.makeKernel = []() -> RunEngine::Pass<Rec>::Kernel { return [](const RunBin &b, Rec &r) { r.cx = b.cx; }; };
    pass.record = [&](const RunBin &b, Rec &) {
        if (nested)
            reentered = true;
        order.push_back(b.index);
        if (b.index != 24)
            return;
        // The last bin of block 0: block 1 is let through, computed and posted while this
        // callback runs its loop (well within one slice); block 2 stays held.
        engine.setBlockGate(2);
        nested = true;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 8)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        nested = false;
    };
    pass.finished = [&] { ++finished; };
    engine.setBlockGate(1);
    engine.start(std::move(pass));
    QTRY_COMPARE(order.size(), size_t(50));
    QTest::qWait(30);
    QCOMPARE(order.size(), size_t(50));
    engine.setBlockGate(-1);
    QVERIFY(waitIdle(engine, 5000));
    QCOMPARE(finished, 1);
    QVERIFY(!reentered);
    QCOMPARE(order.size(), size_t(1600));
    for (size_t i = 0; i < order.size(); ++i)
        QCOMPARE(order[i], qint64(i));

    // The engine goes on posting for the next pass.
    int second = 0;
    RunEngine::Pass<Rec> next;
    next.region = ac;
    next.makeKernel = []() -> RunEngine::Pass<Rec>::Kernel { return [](const RunBin &, Rec &) {}; };
    next.record = [&](const RunBin &, Rec &) { ++second; };
    engine.start(std::move(next));
    QVERIFY(waitIdle(engine, 5000));
    QCOMPARE(second, 1600);
}

// Once shut down, the pass under way ends without a callback, and a pass started afterwards
// (as an event delivered during the owner's destruction would) never runs: no kernel, no
// record, no callback.
void TestRunEngine::noPassAfterShutDown()
{
    RunEngine engine;
    engine.setThreadCount(2);
    std::atomic<int> kernels{0};
    int callbacks = 0;
    auto passOf = [&] {
        RunEngine::Pass<Rec> pass;
        pass.region = regionOf(20, 20, 0, 0, QRectF(0, 0, 20, 20));
        pass.makeKernel = [&]() -> RunEngine::Pass<Rec>::Kernel {
            ++kernels;
            return [](const RunBin &, Rec &) {};
        };
        pass.record = [&](const RunBin &, Rec &) { ++callbacks; };
        pass.finished = [&] { ++callbacks; };
        pass.stopped = [&] { ++callbacks; };
        return pass;
    };
    engine.setBlockGate(0);
    engine.start(passOf());
    QVERIFY(engine.isActive());
    engine.shutDown();
    QVERIFY(!engine.isActive());
    QCOMPARE(callbacks, 0);
    engine.setBlockGate(-1);
    const int kernelsBefore = kernels.load();
    engine.start(passOf());
    QVERIFY(!engine.isActive());
    QTest::qWait(50);
    QCOMPARE(kernels.load(), kernelsBefore);
    QCOMPARE(callbacks, 0);
    engine.stop(); // nothing under way
    QCOMPARE(callbacks, 0);
}

void TestRunEngine::threadCountFromEnvironment_data()
{
    const int cores = std::max(1, QThread::idealThreadCount());
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("unset") << QByteArray() << cores;
    QTest::newRow("one") << QByteArray("1") << 1;
    QTest::newRow("four per core") << QByteArray::number(4 * cores) << 4 * cores;
    QTest::newRow("one above the bound") << QByteArray::number(4 * cores + 1) << 4 * cores;
    QTest::newRow("thousand") << QByteArray("1000") << std::min(1000, 4 * cores);
    QTest::newRow("beyond int") << QByteArray("99999999999") << cores;
    QTest::newRow("zero") << QByteArray("0") << cores;
    QTest::newRow("negative") << QByteArray("-3") << cores;
    QTest::newRow("no number") << QByteArray("many") << cores;
}

// SORBENTINE_RUN_THREADS within 1 … 4 × the cores; anything else gives the default. A count
// set by the program is taken as it is.
void TestRunEngine::threadCountFromEnvironment()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    const QByteArray old = qgetenv("SORBENTINE_RUN_THREADS");
    const bool had = qEnvironmentVariableIsSet("SORBENTINE_RUN_THREADS");
    if (value.isNull())
        qunsetenv("SORBENTINE_RUN_THREADS");
    else
        qputenv("SORBENTINE_RUN_THREADS", value);
    RunEngine engine;
    const int fromEnvironment = engine.threadCount();
    engine.setThreadCount(3);
    const int set = engine.threadCount();
    if (had)
        qputenv("SORBENTINE_RUN_THREADS", old);
    else
        qunsetenv("SORBENTINE_RUN_THREADS");
    QCOMPARE(fromEnvironment, expected);
    QCOMPARE(set, 3);
}

// Whichever way a pass ends, the records it computed are freed: soon after, and at the latest
// when the engine goes.
void TestRunEngine::recordsFreedAfterThePass_data()
{
    QTest::addColumn<QString>("end");
    for (const char *e : {"finished", "stopped", "cancelled", "engine deleted", "next pass"})
        QTest::newRow(e) << QString::fromLatin1(e);
}

void TestRunEngine::recordsFreedAfterThePass()
{
    QFETCH(QString, end);
    struct Held
    {
        std::shared_ptr<int> token;
        QVector<double> values;
    };
    const auto token = std::make_shared<int>(0);
    auto engine = std::make_unique<RunEngine>();
    engine->setThreadCount(4);
    int recorded = 0;
    const auto passOf = [&](const std::shared_ptr<int> &held) {
        RunEngine::Pass<Held> pass;
        pass.region = regionOf(64, 64, 0, 0, QRectF(0, 0, 64, 64));
        pass.mostBinsAhead = 4096;
        pass.makeKernel = [held]() -> RunEngine::Pass<Held>::Kernel {
            return [held](const RunBin &b, Held &r) {
                r.token = held;
                r.values = QVector<double>(3, busy(b.cx, b.cy));
            };
        };
        pass.record = [&](const RunBin &, Held &) { ++recorded; };
        return pass;
    };
    if (end == QLatin1String("finished")) {
        engine->start(passOf(token));
        QVERIFY(waitIdle(*engine));
        QCOMPARE(recorded, 64 * 64);
    } else {
        engine->setBlockGate(40); // some blocks computed, the pass still under way
        engine->start(passOf(token));
        QTRY_VERIFY(token.use_count() > 1);
        if (end == QLatin1String("stopped"))
            engine->stop();
        else if (end == QLatin1String("cancelled"))
            engine->cancel();
        else if (end == QLatin1String("engine deleted"))
            engine.reset();
        else
            engine->start(passOf(std::make_shared<int>(1)));
    }
    QTRY_COMPARE(token.use_count(), 1L);
    engine.reset();
    QCOMPARE(token.use_count(), 1L);
}

QTEST_GUILESS_MAIN(TestRunEngine)
#include "tst_runengine.moc"
