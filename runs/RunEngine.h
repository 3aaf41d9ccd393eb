#ifndef SORBENTINE_RUNENGINE_H
#define SORBENTINE_RUNENGINE_H

// The run engine of the per-pixel passes: one region walked bin by bin, the bins computed in
// parallel on pool threads, the results recorded on the main thread in region order.
//
// A pass is
//   - a region and bin geometry: an AnalyzeCond as fillAnalyzeCond (or the pass) made it; the
//     bins are those AnalyzeCond::next visits, numbered 0 … count − 1 in that order;
//   - a Record type: what one bin gives (a few numbers, a line of text, …). The records of a
//     pass that has ended are freed soon after on a thread of the engine's own, so that the
//     main thread need not wait for many small frees: a record holds values (numbers, Qt's
//     containers, strings), nothing that belongs to the main thread;
//   - makeKernel: called once on every pool thread that takes part, it returns that thread's
//     kernel, a function (bin, record) → void that fills the bin's record. It captures the
//     thread's own scratch (a fit's matrices, a spectrum to reuse) by value or in a
//     shared_ptr it made itself. A kernel reads only value snapshots taken on the main thread
//     when the pass started: never a widget, never a member that the main thread may change;
//   - record: called on the main thread for every bin in region order, with the record the
//     kernel filled. Map writes, log lines, file writes and progress belong here; so they
//     happen in exactly the order of a one-bin-at-a-time walk;
//   - sliceDone (optional): on the main thread after a slice of records, for what only the
//     latest bin needs to show (a field, a curve): at most once every sliceMs while the pass
//     goes on (records that come sooner are shown by a call sliceMs after the last one), and
//     always after the last record;
//   - finished: on the main thread after the last bin was recorded (after its sliceDone);
//   - stopped: on the main thread when stop() ended the pass early (see below).
//
// Debug lines that the kernel writes through debugLine (app/Log.h) are kept with the bin and
// written on the main thread right before the bin's record callback, so the log reads as in a
// one-bin-at-a-time walk.
//
//   RunEngine::Pass<MyRecord> pass;
//   pass.region = cond;
//   pass.makeKernel = [snapshot]() { return [snapshot, scratch = Scratch()](const RunBin &b, MyRecord &r) mutable {
//       r.value = compute(snapshot, b.cx, b.cy, scratch); }; };
//   pass.record = [this](const RunBin &b, MyRecord &r) { map->setData(b.cx, b.cy, bx, by, r.value); };
//   pass.finished = [this] { … answer the batch … };
//   pass.stopped = [this] { … what Stop does … };
//   runEngine.start(std::move(pass));
//
// start() returns at once; the records arrive through the event loop. The main thread records
// in slices of a few milliseconds and lets the event loop run between them, so a window never
// stalls. The bins are cut into blocks of consecutive bins; pool threads take the blocks in
// order, each with its own kernel; only a bounded number of blocks runs ahead of the recording,
// so what waits to be recorded stays small: a few thousand bins at first; a pass that sets
// mostBinsAhead (one whose records are small) lets them run ahead by as many as they compute in
// a tenth of a second at the pace of their blocks, up to that many, so that a main thread kept
// off its core by other work for a while does not stall them.
//
// Ending a pass:
//   - cancel(): the blocks not started are dropped, the running ones end after their current
//     bin and are waited for; no record, finished or stopped is called afterwards. For a pass
//     that ends itself (from its record, or from its own stop slot).
//   - stop(): cancel() and then the pass's stopped callback. This is what everything that is
//     about to change the data a pass reads (a load, a clear, a new dark image, …) calls.
// Either returns within a bin's computing time. After either, nothing of the pass runs and no
// pool thread holds anything of it. Calling them without a pass under way does nothing; a
// record callback may call them (the recording stops there) and may start a new pass.
//
// Threads: the number of pool threads is idealThreadCount(), or SORBENTINE_RUN_THREADS when
// that is set to a positive number (at most maxThreadsPerCore × idealThreadCount(): more
// threads than that only wait for each other), or what setThreadCount() last set (1 forces a
// walk on one pool thread, for tests and benchmarks; the records are the same for any count).
//
// Shutting down: shutDown() cancels the pass under way, and every later start() drops its
// pass (nothing of it runs, no callback is called), so that nothing reads the data the owner
// deletes next, whatever its event queue still delivers.
//
// The engine's state shared with the pool threads is guarded by a std::mutex and its
// condition variables, which a thread checker sees: every pool thread takes the mutex before it
// reads the pass, and a pass ends only after each of its threads has said so under the mutex.

#include "analysis/AnalyzeCond.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <vector>

// One bin of a pass: its number in region order, its centre and whether it starts a row (the
// newRow flag of AnalyzeCond at that bin).
struct RunBin
{
    qint64 index = 0;
    int cx = 0;
    int cy = 0;
    bool newRow = false;
};

// Percent of a region's rows done once a row starts at cy: (cy − y0)/(y1 − y0)·100; a region of
// no height is one row, done once it starts.
double rowProgress(const AnalyzeCond &region, int cy);

// The bins of a region in the order AnalyzeCond::next visits them, by number.
struct RunRegion
{
    explicit RunRegion(const AnalyzeCond &ac);
    qint64 count() const { return qint64(columns) * rows; }
    RunBin bin(qint64 index) const;

    int firstX = 0, firstY = 0, dx = 1, dy = 1;
    int columns = 1, rows = 1;
};

class RunEngine : public QObject
{
    Q_OBJECT

public:
    template<class Record>
    struct Pass
    {
        using Kernel = std::function<void(const RunBin &, Record &)>;
        AnalyzeCond region;
        std::function<Kernel()> makeKernel;
        std::function<void(const RunBin &, Record &)> record;
        std::function<void()> sliceDone;
        std::function<void()> finished;
        std::function<void()> stopped;
        // The most bins the pool threads may run ahead of the recording once their pace is
        // known (see above); below the first window's few thousand, that window holds.
        qint64 mostBinsAhead = 0;
    };

    explicit RunEngine(QObject *parent = nullptr);
    ~RunEngine() override; // cancels a pass under way

    // Stops a pass under way first, as stop() does.
    template<class Record>
    void start(Pass<Record> pass);

    void cancel();
    void stop();
    bool isActive() const { return job != nullptr; }
    // The pass under way is being cancelled or stopped; any thread. A kernel whose one bin takes
    // long reads it to end that bin early (its record is then never recorded).
    bool cancelling() const { return cancelled.load(std::memory_order_relaxed); }
    // cancel(), and no pass starts any more (see above).
    void shutDown();

    // Pool threads of the next pass; n < 1 returns to the default.
    void setThreadCount(int n);
    int threadCount() const;

    // Bins recorded of the pass under way (for a progress that is not by rows).
    qint64 recordedBins() const { return recorded; }

    // For tests that must catch a pass under way: pool threads take no block numbered `gate`
    // or higher (blocks of binsPerBlock bins, from 0) until setBlockGate(-1) lifts the gate.
    // It holds for every pass until lifted; a held pass still stops and cancels at once.
    void setBlockGate(qint64 gate);

signals:
    // A pass started (done 0) or recorded slices: `done` of its `total` bins are recorded. At
    // most once every sliceMs while the pass goes on (records that come sooner are reported
    // sliceMs after the last report), and always once its last bin is recorded.
    void progressed(qint64 done, qint64 total);
    // The pass under way ended: finished, stopped or cancelled.
    void ended();

public:

    // Longest time one recording slice may take before the event loop runs again, ms.
    static constexpr int sliceMs = 20;
    // The bound of SORBENTINE_RUN_THREADS, per thread the machine runs at once.
    static constexpr int maxThreadsPerCore = 4;

private:
    // The part of a pass that does not depend on its record type.
    struct Job
    {
        virtual ~Job() = default;
        virtual void *newKernel() = 0;                    // pool thread
        virtual void deleteKernel(void *kernel) = 0;      // pool thread
        virtual void compute(void *kernel, int slot, int i, const RunBin &bin) = 0; // pool thread
        virtual void record(int slot, int i, const RunBin &bin) = 0;             // main thread
        // Slots for count blocks of binsPerBlock records; a slot's records are made by the pool
        // thread that first computes a block into it.
        virtual void prepare(int count, int binsPerBlock) = 0;
        // Hands the records and notes to `where`, which frees them on a thread of its own: a
        // large pass's records are many small allocations, and the main thread need not wait
        // for them to go before it goes on with the pass's end.
        virtual void dropRecords(QThreadPool &where) = 0;
        std::vector<QStringList> notes; // the debug lines of every bin in the buffers
        std::function<void()> sliceDone;
        std::function<void()> finished;
        std::function<void()> stopped;
        qint64 mostBinsAhead = 0;
    };
    template<class Record>
    struct TypedJob;

    void launch(std::unique_ptr<Job> newJob, const AnalyzeCond &region);
    void work();                // one pool thread
    Q_INVOKABLE void drain();   // main thread
    void postDrain();
    // The end of a drain that recorded (draining was set): posts the next drain when records
    // are left for later or a nested drain was turned away meanwhile.
    void leaveDrain(bool moreLater);
    // Calls sliceDone for the records since its last call: at once when that call is sliceMs
    // ago or `now` is set, else through sliceTimer when it is; false when the callback ended
    // the pass.
    bool showSlice(bool now);
    Q_INVOKABLE void showSliceLater();
    // Emits progressed for the records since the last report: at once when that was sliceMs
    // ago or `now` is set, else through progressTimer when it is.
    void reportProgress(bool now);
    Q_INVOKABLE void reportProgressLater();
    // Ends the pass under way: the pool threads are told and waited for, the job goes (later,
    // when its record callback is running).
    void close();

    QThreadPool pool;
    QThreadPool releases; // frees the records of ended passes (Job::dropRecords)
    int threads = 0; // 0: the default
    std::unique_ptr<Job> job;
    std::unique_ptr<RunRegion> region;
    qint64 binsPerBlock = 1;
    qint64 blocks = 0;
    int window = 1; // slots of blocks computed and not yet recorded

    // Shared with the pool threads, under `mutex`.
    std::mutex mutex;
    std::condition_variable moved;   // a block was recorded, the gate moved, or the pass is cancelled
    std::condition_variable retreat; // a pool thread left the pass
    std::atomic<bool> cancelled{false};
    // A drain is posted and has not begun; set by whoever posts it, cleared by the drain that
    // records (never by a nested one, which the drain under way stands for).
    std::atomic<bool> drainPosted{false};
    int runners = 0;              // pool threads in the pass
    int waiting = 0;              // pool threads waiting on `moved`
    qint64 nextBlock = 0;         // the next block a pool thread takes
    qint64 gate = -1;             // see setBlockGate
    std::vector<char> blockDone;  // per slot: the block in it is computed
    int ahead = 1; // blocks the pool threads may run ahead of the recording (≤ window)
    int poolThreads = 1; // pool threads of the pass
    qint64 recordedBlocks = 0;    // blocks wholly recorded
    qint64 recordedInBlock = 0;   // bins recorded of block recordedBlocks
    qint64 recorded = 0;

    // Main thread only.
    quint64 serial = 0; // counts the passes started and ended: a record callback that ended
                        // or replaced its pass is told by it
    bool draining = false;
    bool drainTurnedAway = false; // a drain arrived while one was recording
    bool slicePending = false;    // records since the last sliceDone
    QElapsedTimer sinceSlice;     // since the last sliceDone of the pass
    QTimer *sliceTimer = nullptr; // the call of sliceDone that waits for its time
    QElapsedTimer sinceProgress;  // since the last progressed of the pass
    QTimer *progressTimer = nullptr; // the progressed that waits for its time
    qint64 reportedDone = 0;      // the bins the last progressed gave
    bool shutdown = false;
    std::vector<std::unique_ptr<Job>> retired; // passes ended inside their own record callback
};

#ifndef Q_MOC_RUN
template<class Record>
struct RunEngine::TypedJob : RunEngine::Job
{
    Pass<Record> pass;
    std::vector<std::vector<Record>> buffers;
    size_t perBlock = 1;

    explicit TypedJob(Pass<Record> &&p) : pass(std::move(p)) {}
    void prepare(int n, int binsPerBlock) override
    {
        buffers.assign(size_t(n), {});
        perBlock = size_t(binsPerBlock);
    }
    void dropRecords(QThreadPool &where) override
    {
        auto *records = new std::vector<std::vector<Record>>(std::move(buffers));
        auto *lines = new std::vector<QStringList>(std::move(notes));
        buffers.clear();
        notes.clear();
        where.start(QRunnable::create([records, lines] {
            delete records;
            delete lines;
        }));
    }
    void *newKernel() override { return new typename Pass<Record>::Kernel(pass.makeKernel()); }
    void deleteKernel(void *kernel) override { delete static_cast<typename Pass<Record>::Kernel *>(kernel); }
    void compute(void *kernel, int slot, int i, const RunBin &bin) override
    {
        std::vector<Record> &records = buffers[size_t(slot)];
        if (records.empty())
            records.resize(perBlock);
        (*static_cast<typename Pass<Record>::Kernel *>(kernel))(bin, records[size_t(i)]);
    }
    void record(int slot, int i, const RunBin &bin) override { pass.record(bin, buffers[size_t(slot)][size_t(i)]); }
};

template<class Record>
void RunEngine::start(Pass<Record> pass)
{
    const AnalyzeCond region = pass.region;
    auto typed = std::make_unique<TypedJob<Record>>(std::move(pass));
    typed->sliceDone = typed->pass.sliceDone;
    typed->finished = typed->pass.finished;
    typed->stopped = typed->pass.stopped;
    typed->mostBinsAhead = typed->pass.mostBinsAhead;
    launch(std::move(typed), region);
}
#endif

#endif
