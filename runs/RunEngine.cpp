#include "runs/RunEngine.h"

#include "app/Log.h"

#include <QByteArray>
#include <QDebug>
#include <QThread>

#include <algorithm>

namespace {
// The largest block; the bins the pool threads may run ahead of the recording at first, and,
// once their blocks' pace is known, as many as they compute in aheadNs (up to the pass's
// mostBinsAhead), so that a main thread that another program's work keeps off its core for a
// while does not stall them.
constexpr qint64 maxBinsPerBlock = 256;
constexpr qint64 firstBinsAhead = 4096;
constexpr qint64 aheadNs = 100000000;

// Centres after the first one that stay below the end: k·step < end − first for k ≥ 1.
int centresAfterFirst(int first, int end, int step)
{
    const qint64 room = qint64(end) - first;
    return room <= 0 ? 0 : int((room - 1) / step);
}
} // namespace

double rowProgress(const AnalyzeCond &region, int cy)
{
    return region.y1 != region.y0 ? double(cy - region.y0) / (region.y1 - region.y0) * 100 : 100;
}

RunRegion::RunRegion(const AnalyzeCond &ac)
    : firstX(ac.x0 + ac.bx)
    , firstY(ac.y0 + ac.by)
    , dx(std::max(1, ac.dx))
    , dy(std::max(1, ac.dy))
    , columns(1 + centresAfterFirst(firstX, ac.x1, dx))
    , rows(1 + centresAfterFirst(firstY, ac.y1, dy))
{
}

RunBin RunRegion::bin(qint64 index) const
{
    RunBin b;
    b.index = index;
    const qint64 row = index / columns;
    const qint64 column = index % columns;
    b.cx = int(firstX + column * dx);
    b.cy = int(firstY + row * dy);
    b.newRow = column == 0;
    return b;
}

RunEngine::RunEngine(QObject *parent)
    : QObject(parent)
    , sliceTimer(new QTimer(this))
    , progressTimer(new QTimer(this))
{
    sliceTimer->setSingleShot(true);
    sliceTimer->setTimerType(Qt::PreciseTimer);
    connect(sliceTimer, &QTimer::timeout, this, &RunEngine::showSliceLater);
    progressTimer->setSingleShot(true);
    connect(progressTimer, &QTimer::timeout, this, &RunEngine::reportProgressLater);
    releases.setMaxThreadCount(1);
}

void RunEngine::reportProgress(bool now)
{
    if (!job || recorded == reportedDone)
        return;
    const qint64 since = sinceProgress.isValid() ? sinceProgress.elapsed() : sliceMs;
    if (!now && since < sliceMs) {
        if (!progressTimer->isActive())
            progressTimer->start(int(sliceMs - since));
        return;
    }
    progressTimer->stop();
    sinceProgress.start();
    reportedDone = recorded;
    emit progressed(recorded, region->count());
}

void RunEngine::reportProgressLater()
{
    // A drain under way reports when it ends.
    if (!draining)
        reportProgress(false);
}

bool RunEngine::showSlice(bool now)
{
    if (!slicePending || !job || !job->sliceDone)
        return true;
    const qint64 since = sinceSlice.isValid() ? sinceSlice.elapsed() : sliceMs;
    if (!now && since < sliceMs) {
        if (!sliceTimer->isActive())
            sliceTimer->start(int(sliceMs - since));
        return true;
    }
    sliceTimer->stop();
    slicePending = false;
    sinceSlice.start();
    const quint64 pass = serial;
    job->sliceDone();
    return serial == pass;
}

void RunEngine::showSliceLater()
{
    // A drain under way shows its slice itself when it ends; a timer that came early waits
    // again.
    if (!draining)
        showSlice(false);
}

RunEngine::~RunEngine()
{
    cancel();
}

void RunEngine::setThreadCount(int n)
{
    threads = n > 0 ? n : 0;
}

int RunEngine::threadCount() const
{
    if (threads > 0)
        return threads;
    const int cores = std::max(1, QThread::idealThreadCount());
    bool ok = false;
    const int fromEnv = qEnvironmentVariableIntValue("SORBENTINE_RUN_THREADS", &ok);
    if (ok && fromEnv > 0)
        return std::min(fromEnv, maxThreadsPerCore * cores);
    return cores;
}

void RunEngine::setBlockGate(qint64 newGate)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        gate = newGate < 0 ? -1 : newGate;
    }
    moved.notify_all();
}

void RunEngine::shutDown()
{
    cancel();
    shutdown = true;
}

void RunEngine::launch(std::unique_ptr<Job> newJob, const AnalyzeCond &ac)
{
    stop();
    if (shutdown)
        return; // the pass goes with newJob, unstarted
    job = std::move(newJob);
    region = std::make_unique<RunRegion>(ac);
    ++serial;
    const int n = threadCount();
    const qint64 count = region->count();
    // Blocks small enough that every thread gets many, large enough that handing them out
    // and waking the main thread for each costs nothing next to the bins. The bins that wait
    // to be recorded stay under firstBinsAhead until the blocks' pace is known, and under the
    // pass's mostBinsAhead however many threads run.
    binsPerBlock = std::clamp<qint64>(count / (qint64(n) * 16), 1, maxBinsPerBlock);
    blocks = (count + binsPerBlock - 1) / binsPerBlock;
    const qint64 firstAhead = std::min<qint64>(4 * qint64(n), std::max<qint64>(8, firstBinsAhead / binsPerBlock));
    const int firstWindow = int(std::max<qint64>(1, std::min<qint64>(blocks, std::max<qint64>(8, firstAhead))));
    window = int(std::max<qint64>(firstWindow, std::min<qint64>(blocks, job->mostBinsAhead / binsPerBlock)));
    job->prepare(window, int(binsPerBlock));
    job->notes.assign(size_t(window) * size_t(binsPerBlock), QStringList());
    const int threadsOfPass = int(std::min<qint64>(n, blocks));
    {
        // Everything above reaches the pool threads through this lock.
        std::lock_guard<std::mutex> lock(mutex);
        cancelled = false;
        nextBlock = 0;
        blockDone.assign(size_t(window), 0);
        ahead = firstWindow;
        poolThreads = threadsOfPass;
        recordedBlocks = 0;
        recordedInBlock = 0;
        recorded = 0;
        runners = threadsOfPass;
    }
    // The pool hands a runner to a thread through locks of its own; the engine reaches the
    // thread through an atomic, so that everything written above is seen there (and a thread
    // checker, which does not see the pool's locks, sees it too).
    struct Runner : QRunnable
    {
        explicit Runner(RunEngine *e) { engine.store(e, std::memory_order_release); }
        void run() override { engine.load(std::memory_order_acquire)->work(); }
        std::atomic<RunEngine *> engine{nullptr};
    };
    pool.setMaxThreadCount(std::max(1, threadsOfPass));
    for (int t = 0; t < threadsOfPass; ++t)
        pool.start(new Runner(this));
    reportedDone = 0;
    sinceProgress.start();
    emit progressed(0, count);
}

void RunEngine::work()
{
    Job *pass;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pass = job.get();
    }
    void *kernel = pass->newKernel();
    for (;;) {
        qint64 b;
        {
            std::unique_lock<std::mutex> lock(mutex);
            const auto mayGoOn = [this] {
                return cancelled || nextBlock >= blocks
                    || (nextBlock < recordedBlocks + ahead && (gate < 0 || nextBlock < gate));
            };
            if (!mayGoOn()) {
                ++waiting;
                moved.wait(lock, mayGoOn);
                --waiting;
            }
            if (cancelled || nextBlock >= blocks)
                break;
            b = nextBlock++;
            // The threads that wait for a block leave once none is left.
            if (nextBlock == blocks && waiting > 0)
                moved.notify_all();
        }
        const int slot = int(b % window);
        const qint64 first = b * binsPerBlock;
        const qint64 n = std::min(binsPerBlock, region->count() - first);
        bool whole = true;
        QElapsedTimer took;
        took.start();
        for (qint64 i = 0; i < n; ++i) {
            if (cancelled.load(std::memory_order_relaxed)) {
                whole = false;
                break;
            }
            QStringList &notes = pass->notes[size_t(slot * binsPerBlock + i)];
            notes.clear();
            debugSinkOfThisThread() = &notes;
            pass->compute(kernel, slot, int(i), region->bin(first + i));
            debugSinkOfThisThread() = nullptr;
        }
        if (!whole)
            break;
        const qint64 ns = std::max<qint64>(1, took.nsecsElapsed());
        {
            std::lock_guard<std::mutex> lock(mutex);
            blockDone[size_t(slot)] = 1;
            // The window grows to what the threads compute in aheadNs at this block's pace; it
            // never shrinks during a pass.
            const qint64 wanted = aheadNs / ns * poolThreads;
            if (wanted > ahead)
                ahead = int(std::min<qint64>(wanted, window));
        }
        postDrain();
    }
    pass->deleteKernel(kernel);
    {
        // The last this thread does with the pass: close() waits for it.
        std::lock_guard<std::mutex> lock(mutex);
        --runners;
    }
    retreat.notify_all();
}

void RunEngine::postDrain()
{
    if (!drainPosted.exchange(true))
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void RunEngine::drain()
{
    if (draining) {
        // A callback of the drain under way runs an event loop. That drain goes on from where
        // it is and posts again for what is left; drainPosted stays set until then, so no pool
        // thread posts in between.
        drainTurnedAway = true;
        return;
    }
    drainPosted = false;
    if (!job)
        return;
    draining = true;
    const quint64 pass = serial;
    const qint64 recordedBefore = recorded;
    QElapsedTimer slice;
    slice.start();
    // The clock is read every few records, as many as fit a quarter of what is left of the
    // slice at the pace so far: a slice keeps to sliceMs without a clock read per record.
    constexpr qint64 sliceNs = qint64(sliceMs) * 1000000;
    qint64 sinceClock = 0, clockEvery = 1;
    const auto sliceUsedUp = [&] {
        if (++sinceClock < clockEvery)
            return false;
        sinceClock = 0;
        const qint64 ns = slice.nsecsElapsed();
        if (ns >= sliceNs)
            return true;
        const qint64 perRecord = std::max<qint64>(1, ns / std::max<qint64>(1, recorded - recordedBefore));
        clockEvery = std::clamp<qint64>((sliceNs - ns) / perRecord / 4, 1, 256);
        return false;
    };
    bool more = true;
    while (more) {
        int slot;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (recordedBlocks >= blocks)
                break;
            slot = int(recordedBlocks % window);
            if (!blockDone[size_t(slot)])
                break;
        }
        const qint64 first = recordedBlocks * binsPerBlock;
        const qint64 n = std::min(binsPerBlock, region->count() - first);
        while (recordedInBlock < n) {
            const qint64 i = recordedInBlock++;
            ++recorded;
            for (const QString &line : qAsConst(job->notes[size_t(slot * binsPerBlock + i)]))
                qDebug().noquote() << line;
            job->record(slot, int(i), region->bin(first + i));
            if (serial != pass) {
                // The callback ended the pass, or started another one.
                leaveDrain(false);
                retired.clear();
                return;
            }
            if (sliceUsedUp() && recordedInBlock < n) {
                more = false;
                break;
            }
        }
        if (recordedInBlock == n) {
            bool wake;
            {
                std::lock_guard<std::mutex> lock(mutex);
                blockDone[size_t(slot)] = 0;
                ++recordedBlocks;
                recordedInBlock = 0;
                wake = waiting > 0;
            }
            // One more block may be taken: one waiting thread takes it (waking them all would
            // have them contend for the lock the recording needs, for one block).
            if (wake)
                moved.notify_one();
        }
        if (slice.elapsed() >= sliceMs)
            more = false;
    }
    reportProgress(recordedBlocks >= blocks);
    if (recorded > recordedBefore)
        slicePending = true;
    if (!showSlice(recordedBlocks >= blocks)) {
        leaveDrain(false);
        retired.clear();
        return;
    }
    if (recordedBlocks >= blocks) {
        leaveDrain(false);
        const std::function<void()> finished = job->finished;
        close();
        if (finished)
            finished();
        return;
    }
    leaveDrain(!more); // a used-up slice leaves the rest for after the event loop ran
}

void RunEngine::leaveDrain(bool moreLater)
{
    draining = false;
    const bool turnedAway = drainTurnedAway;
    drainTurnedAway = false;
    if (turnedAway)
        drainPosted = false; // the drain it stood for was taken by the nested call
    if (job && (moreLater || turnedAway))
        postDrain();
}

void RunEngine::close()
{
    if (!job)
        return;
    {
        std::unique_lock<std::mutex> lock(mutex);
        cancelled = true;
        moved.notify_all();
        retreat.wait(lock, [this] { return runners == 0; });
    }
    pool.waitForDone();
    ++serial;
    slicePending = false;
    sinceSlice.invalidate();
    sliceTimer->stop();
    progressTimer->stop();
    sinceProgress.invalidate();
    if (draining)
        retired.push_back(std::move(job));
    else
        job->dropRecords(releases);
    job.reset();
    region.reset();
    recorded = 0;
    emit ended();
}

void RunEngine::cancel()
{
    close();
}

void RunEngine::stop()
{
    if (!job)
        return;
    const std::function<void()> stopped = job->stopped;
    close();
    if (stopped)
        stopped();
}
