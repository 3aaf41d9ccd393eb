#include "image/LoadTiff.h"

#include "app/Log.h"
#include "app/FailureLineHook.h"
#include "app/MemoryBudget.h"
#include "image/I0Spectrum.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// The most threads that take extremes while a stack file is read.
constexpr unsigned maxFinishers = 4;
} // namespace

// Takes the extremes of the images handed to it (TiffData::finishPixels), in a few threads
// that wait for work from one queue, while the loader reads the next images. The hand-over
// runs through a standard mutex and condition variables, which the thread checker sees.
class LoadTiff::Finishers
{
public:
    ~Finishers()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            stopping = true;
        }
        work.notify_all();
        for (std::thread &t : threads)
            t.join();
    }

    // The image's extremes in a worker; here, when no thread can be had.
    void add(TiffData *image)
    {
        if (threads.empty() && !startThreads()) {
            image->finishPixels();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m);
            queue.push_back(image);
            ++pending;
        }
        work.notify_one();
    }

    // Until every image added is finished; the caller takes the images still queued itself
    // rather than wait for a worker to come to them.
    void waitAll()
    {
        std::unique_lock<std::mutex> lock(m);
        while (!queue.empty())
            finishFirst(lock);
        idle.wait(lock, [this] { return pending == 0; });
    }

private:
    bool startThreads()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned n = std::max(1u, std::min(maxFinishers, cores > 1 ? cores - 1 : 1u));
        try {
            while (threads.size() < n)
                threads.emplace_back([this] { run(); });
        } catch (const std::system_error &) { // fewer threads, or none: the loader's own then
        }
        return !threads.empty();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            work.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            finishFirst(lock);
        }
    }

    // The first image of the queue, finished with the lock let go meanwhile.
    void finishFirst(std::unique_lock<std::mutex> &lock)
    {
        TiffData *image = queue.front();
        queue.pop_front();
        lock.unlock();
        image->finishPixels();
        lock.lock();
        if (--pending == 0)
            idle.notify_all();
    }

    std::mutex m;
    std::condition_variable work; // an image is queued, or the workers are to end
    std::condition_variable idle; // every image added is finished
    std::deque<TiffData *> queue; // guarded by m
    size_t pending = 0;           // added, not yet finished; guarded by m
    bool stopping = false;        // guarded by m
    std::vector<std::thread> threads;
};

LoadTiff::LoadTiff(QObject *parent)
    : QObject(parent)
{
    // loaded() crosses threads through a queued connection, which drops unregistered types.
    qRegisterMetaType<TiffData *>("TiffData*");
    qRegisterMetaType<QVector<QPointF>>("QVector<QPointF>");
}

LoadTiff::~LoadTiff() = default;

void LoadTiff::cancelBefore(quint64 callNo)
{
    // Only ever raised, whichever thread gets here first; a failed exchange reloads current.
    quint64 current = firstKept.load();
    while (current < callNo && !firstKept.compare_exchange_weak(current, callNo)) { }
    wake();
}

void LoadTiff::requestStop()
{
    stopped = true;
    wake();
}

void LoadTiff::wake()
{
    // Taken under the lock, so that a waiter between its test and its wait cannot miss it.
    std::lock_guard<std::mutex> lock(handOver);
    room.notify_all();
}

void LoadTiff::limitHandedOver(int n)
{
    std::lock_guard<std::mutex> lock(handOver);
    handOverLimit = qMax(n, 0);
    room.notify_all();
}

void LoadTiff::taken()
{
    std::lock_guard<std::mutex> lock(handOver);
    if (handedOver > 0)
        --handedOver;
    room.notify_all();
}

bool LoadTiff::waitForRoom(quint64 callNo)
{
    std::unique_lock<std::mutex> lock(handOver);
    room.wait(lock, [&] { return dropped(callNo) || handOverLimit <= 0 || handedOver < handOverLimit; });
    if (dropped(callNo))
        return false;
    ++handedOver;
    return true;
}

bool LoadTiff::dropped(quint64 callNo) const
{
    return stopped.load() || callNo < firstKept.load();
}

void LoadTiff::loadList(const QStringList &files, bool ignoreLive, int skip, int cutFirst, int cutLast)
{
    const quint64 callNo = ++calls;
    busy = true;
    {
        // The memory figures are read once for the whole call, not once per image.
        const MemoryBudget::LoadScope budget;
        readList(files, callNo, ignoreLive, skip, cutFirst, cutLast);
    }
    busy = false;
    emit finishLoadFiles();
}

void LoadTiff::readList(const QStringList &files, quint64 callNo, bool ignoreLive, int skip, int cutFirst,
                        int cutLast)
{
    // The requester should already have mended these; a bad request must not loop forever
    // or index outside the list.
    const qint64 step = qMax(skip, 1);
    const qint64 first = qMax(cutFirst, 0);
    const qint64 last = qMax(cutLast, 0);
    // A single stack file is the list: the thinning and trimming apply to its images.
    if (files.size() == 1 && (isStackFile(files.first()) || isI0SpectrumName(files.first()))) {
        loadStack(files.first(), callNo, 0, step, first, last, true);
        return;
    }
    const qint64 end = qint64(files.size()) - last;
    const qint64 total = end > first ? (end - first + step - 1) / step : 0;
    emit progressed(0, total);
    // A TIFF image read is held, its extremes taken by the finishers, while the next file is
    // read, and handed over once that read has ended, or before it writes its first line. The
    // progress of the files read meanwhile waits for it, so that the signals and the lines keep
    // the order they have when each image is handed over as soon as it is read.
    if (!finishers)
        finishers = std::make_unique<Finishers>();
    TiffData *held = nullptr; // its room already taken (waitForRoom)
    int heldNo = 0;
    qint64 owedProgress = -1;
    const std::function<void()> handOverHeld = [&] {
        if (held) {
            finishers->waitAll();
            // A stop that came while the next file was read holds for it too: it goes, and so
            // does the room it had taken.
            if (dropped(callNo)) {
                delete held;
                taken();
            } else {
                emit loaded(held, heldNo);
            }
            held = nullptr;
        }
        if (owedProgress >= 0) {
            emit progressed(owedProgress, total);
            owedProgress = -1;
        }
    };
    for (qint64 i = first; i < end && !dropped(callNo); i += step) {
        if (i > first) {
            if (held)
                owedProgress = (i - first) / step;
            else
                emit progressed((i - first) / step, total);
        }
        const QString &file = files.at(int(i));
        if (ignoreLive && file.contains(QLatin1String("Live"))) {
            handOverHeld();
            continue;
        }
        // A named pipe or a device would block the read, perhaps for ever, and a folder has
        // nothing to read: only regular files are loaded.
        const QFileInfo info(file);
        if (info.exists() && !info.isFile()) {
            handOverHeld();
            logFailure(QCoreApplication::translate("Failure", "Not a regular file, not loaded : %1").arg(file));
            continue;
        }
        if (isStackFile(file) || isI0SpectrumName(file)) {
            handOverHeld();
            loadStack(file, callNo, int(i), 1, 0, 0, false);
            continue;
        }
        auto *image = new TiffData;
        bool read = false;
        {
            // The hook refers to this frame: it goes when the read ends, however it ends.
            struct Unhook
            {
                ~Unhook() { beforeNextFailureLine(nullptr); }
            } unhook;
            if (held)
                beforeNextFailureLine(handOverHeld);
            QString error;
            read = image->read(file, &error, true);
            if (!read && !error.isEmpty())
                logFailure(error);
        }
        handOverHeld();
        // A stop that came while the file was read already holds for it.
        if (read && waitForRoom(callNo)) {
            if (image->rangePending())
                finishers->add(image);
            held = image;
            heldNo = int(i);
        } else {
            delete image;
        }
    }
    handOverHeld();
}

void LoadTiff::loadStack(const QString &file, quint64 callNo, int base, qint64 step, qint64 first, qint64 last,
                         bool wholeCall)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isFile()) {
        logFailure(QCoreApplication::translate("Failure", "Not a regular file, not loaded : %1").arg(file));
        return;
    }
    QString error;
    if (isI0SpectrumName(file) && stackPart == StackPart::Flats) {
        if (wholeCall)
            emit progressed(0, 1);
        QVector<QPointF> points;
        if (!I0Spectrum::read(file, points, &error))
            logFailure().noquote() << error;
        else if (!dropped(callNo))
            emit spectrumLoaded(file, points);
        return;
    }
    std::unique_ptr<StackFile> stack = openStackFile(file, stackPart, &error);
    if (!stack) {
        logFailure().noquote() << error;
        return;
    }
    QVector<TiffData *> images;
    QVector<int> numbers;
    bool ok = true;
    const qint64 end = qint64(stack->count()) - last;
    const qint64 total = end > first ? (end - first + step - 1) / step : 0;
    // A file may declare far more than it holds (a sparse dataset): the whole is asked for
    // before the first image is read.
    const qint64 bytes = stack->imageBytes();
    if (bytes > 0 && total > 0
        && !MemoryBudget::enoughForAll(total > std::numeric_limits<qint64>::max() / bytes
                                           ? std::numeric_limits<qint64>::max()
                                           : total * bytes,
                                       file))
        return;
    // The extremes of the images read are taken by the finishers while the next images are
    // read, so that a load takes about as long as the reading alone.
    if (!finishers)
        finishers = std::make_unique<Finishers>();
    // As the whole call, the file's images are the steps, each twice: read, and then handed
    // over, which waits for the receiver to take it and may take longer than the reading.
    // Within a list, the list's files are the steps.
    for (qint64 k = first; k < end && !dropped(callNo); k += step) {
        if (wholeCall)
            emit progressed((k - first) / step, 2 * total);
        auto *image = new TiffData;
        images.append(image);
        numbers.append(base + stack->fileIndex(int(k)));
        if (k == first)
            image->unitClause = stack->unitClause;
        if (!stack->readPixels(int(k), *image, &error)) {
            logFailure().noquote() << error;
            ok = false;
            break;
        }
        if (image->rangePending())
            finishers->add(image);
    }
    finishers->waitAll();
    stack.reset();
    for (int j = 0; j < images.size(); ++j) {
        if (wholeCall && ok && !dropped(callNo))
            emit progressed(total + j, 2 * total);
        // A stop that came while the file was read already holds for it.
        if (ok && waitForRoom(callNo))
            emit loaded(images.at(j), numbers.at(j));
        else
            delete images.at(j);
    }
}
