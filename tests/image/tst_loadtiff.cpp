// The stack loader in its own thread, as the main window runs it: which indices arrive, in
// which order, with skip, cuts and 'Live' files, and the end signal after busy is cleared;
// a series with a file that fails, in the order of hand-overs, progress and lines; then calls
// that are superseded or stopped. Where a test must act at a given point of a
// call, the loader's thread is held on a semaphore, so nothing depends on timing.

#include "image/FloatTiffWriter.h"
#include "image/LoadTiff.h"
#include "image/TiffData.h"
#include "image/TiffWriter.h"
#include "support/CoreTestSupport.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <tiffio.h>

#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <vector>

// Collects what the loader hands over, in the GUI thread.
class Receiver : public QObject
{
    Q_OBJECT

public:
    QVector<int> indices;
    QVector<int> calls; // the call each image came from: one more than the finishes before it
    QStringList names;
    QVector<TiffData *> images;
    int finished = 0;
    bool busyAtFinish = true;
    LoadTiff *loader = nullptr;

public slots:
    void loaded(TiffData *data, int fNo)
    {
        indices << fNo;
        calls << finished + 1;
        names << data->fileName;
        images << data;
    }
    void finish()
    {
        ++finished;
        busyAtFinish = loader->busy;
    }
};

namespace {
// Long enough that the tests hold the watchdog of a semaphore only when something is wrong.
constexpr int watchdogMs = 60000;

// What a loader does, in the order it does it, as seen from its own thread: the lines written
// (a message handler) and the signals (direct connections).
std::mutex eventsMutex;
QStringList events;
QtMessageHandler previousHandler = nullptr;

void keepEvent(const QString &event)
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    events << event;
}

void keepLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    keepEvent(QStringLiteral("line ") + message);
}

// A file that starts as a TIFF file and holds no image.
const QByteArray garbageTiff("II*\0\xff\xff\xff\x7f garbage and more", 26);

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A loader of its own in a thread of its own, for the tests that number calls or stop it.
struct Worker
{
    QThread thread;
    LoadTiff *loader = new LoadTiff;
    Receiver receiver;

    Worker()
    {
        receiver.loader = loader;
        loader->moveToThread(&thread);
        QObject::connect(loader, &LoadTiff::loaded, &receiver, &Receiver::loaded);
        QObject::connect(loader, &LoadTiff::finishLoadFiles, &receiver, &Receiver::finish);
        thread.start();
    }
    ~Worker()
    {
        thread.quit();
        thread.wait();
        delete loader;
        deleteStack(receiver.images);
    }
    void request(const QStringList &files)
    {
        QMetaObject::invokeMethod(loader, "loadTiffs", Qt::QueuedConnection, Q_ARG(QStringList, files),
                                  Q_ARG(bool, false), Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(int, 0));
    }
    // Holds the loader's thread until gate is released, so the requests queued meanwhile have
    // not started.
    void hold(QSemaphore &gate)
    {
        QMetaObject::invokeMethod(
            loader, [&gate]() { gate.tryAcquire(1, watchdogMs); }, Qt::QueuedConnection);
    }
};
} // namespace

class TestLoadTiff : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void selection_data();
    void selection();
    void liveDirectory();
    void failingFilesAndQueuedRequests();
    void onlyRegularFiles();
    void failingFileInSeries_data();
    void failingFileInSeries();
    void busyWhileLoading();
    void cancelRunningCall_data();
    void cancelRunningCall();
    void cancelFromAnotherThread();
    void cancelWhileNextFileIsRead();
    void cancelQueuedCalls_data();
    void cancelQueuedCalls();
    void stopRunningAndLaterCalls();
    void stopBeforeShutdown();

private:
    void request(const QStringList &files, bool ignoreLive, int skip, int cutFirst, int cutLast);

    QTemporaryDir dir;
    QStringList files; // ten images, index 4 named with "Live", index 6 with "live"
    QThread thread;
    LoadTiff *loader = nullptr;
    Receiver *receiver = nullptr;
};

void TestLoadTiff::initTestCase()
{
    initCoreTestGlobals();
    installBufferOnlyDisplayPainter();
    QVERIFY(dir.isValid());
    TiffWriter writer;
    for (int i = 0; i < 10; ++i) {
        const QString tag = i == 4 ? QStringLiteral("Live") : i == 6 ? QStringLiteral("live") : QString();
        const QString f = dir.filePath(QStringLiteral("img%1%2.tif").arg(i).arg(tag));
        const std::vector<quint16> px {quint16(i), quint16(100 + i)};
        QVERIFY(writer.write(f, 2, 1, px.data()));
        files << f;
    }
    // As the program does it: a worker without parent, moved to its own thread.
    loader = new LoadTiff;
    loader->moveToThread(&thread);
    thread.start();
}

void TestLoadTiff::init()
{
    receiver = new Receiver;
    receiver->loader = loader;
    connect(loader, &LoadTiff::loaded, receiver, &Receiver::loaded);
    connect(loader, &LoadTiff::finishLoadFiles, receiver, &Receiver::finish);
}

void TestLoadTiff::cleanup()
{
    deleteStack(receiver->images);
    delete receiver;
    receiver = nullptr;
}

void TestLoadTiff::cleanupTestCase()
{
    thread.quit();
    thread.wait();
    delete loader;
}

void TestLoadTiff::request(const QStringList &list, bool ignoreLive, int skip, int cutFirst, int cutLast)
{
    // The text form, as a queued call by name needs the registered argument types.
    QVERIFY(QMetaObject::invokeMethod(loader, "loadTiffs", Qt::QueuedConnection, Q_ARG(QStringList, list),
                                      Q_ARG(bool, ignoreLive), Q_ARG(int, skip), Q_ARG(int, cutFirst),
                                      Q_ARG(int, cutLast)));
}

void TestLoadTiff::selection_data()
{
    QTest::addColumn<bool>("ignoreLive");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("cutFirst");
    QTest::addColumn<int>("cutLast");
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("all") << false << 1 << 0 << 0 << QVector<int> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("skip 2") << false << 2 << 0 << 0 << QVector<int> {0, 2, 4, 6, 8};
    QTest::newRow("cuts 1 and 2") << false << 1 << 1 << 2 << QVector<int> {1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("skip 3 from 1") << false << 3 << 1 << 0 << QVector<int> {1, 4, 7};
    QTest::newRow("Live at 4 dropped, step kept") << true << 2 << 0 << 0 << QVector<int> {0, 2, 6, 8};
    QTest::newRow("lower-case live kept") << true << 1 << 5 << 2 << QVector<int> {5, 6, 7};
    QTest::newRow("cuts cover the list") << false << 1 << 6 << 4 << QVector<int> {};
    QTest::newRow("cuts beyond the list") << false << 1 << 20 << 20 << QVector<int> {};
    QTest::newRow("skip 0 taken as 1") << false << 0 << 7 << 0 << QVector<int> {7, 8, 9};
    QTest::newRow("negative skip taken as 1") << false << -3 << 8 << 0 << QVector<int> {8, 9};
    QTest::newRow("negative cuts taken as 0") << false << 4 << -5 << -5 << QVector<int> {0, 4, 8};
    QTest::newRow("huge skip") << false << INT_MAX << 9 << 0 << QVector<int> {9};
}

void TestLoadTiff::selection()
{
    QFETCH(bool, ignoreLive);
    QFETCH(int, skip);
    QFETCH(int, cutFirst);
    QFETCH(int, cutLast);
    QFETCH(QVector<int>, expected);
    request(files, ignoreLive, skip, cutFirst, cutLast);
    QTRY_COMPARE(receiver->finished, 1);
    QCOMPARE(receiver->indices, expected);
    QVERIFY(!receiver->busyAtFinish);
    for (int k = 0; k < expected.size(); ++k) {
        const int i = expected[k];
        TiffData *d = receiver->images[k];
        QCOMPARE(receiver->names[k], files[i]);
        QCOMPARE(d->pixelValue(0, 0), double(i));
        QCOMPARE(d->pixelValue(1, 0), double(100 + i));
        QVERIFY(!d->image && !d->displayBuffer); // a display image only when shown
    }
    // Shown, a record has its display buffer: the check above can fail.
    if (!expected.isEmpty()) {
        receiver->images.first()->ensureImage();
        QVERIFY(receiver->images.first()->displayBuffer);
    }
}

void TestLoadTiff::liveDirectory()
{
    QDir(dir.path()).mkdir(QStringLiteral("LiveRun"));
    QStringList list;
    for (int i = 0; i < 3; ++i) {
        const QString f = dir.filePath(QStringLiteral("LiveRun/frame%1.tif").arg(i));
        QVERIFY(QFile::copy(files[i], f));
        list << f;
    }
    request(list + QStringList {files[9]}, true, 1, 0, 0);
    QTRY_COMPARE(receiver->finished, 1);
    QCOMPARE(receiver->indices, QVector<int> {3});
}

void TestLoadTiff::failingFilesAndQueuedRequests()
{
    const QString bad = dir.filePath(QStringLiteral("bad.tif"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("II*\0 this is not really a TIFF file", 35);
    f.close();
    const QStringList broken {bad, dir.filePath(QStringLiteral("missing.tif")), bad};
    // Two requests back to back are served one after the other, each with its own end.
    request(broken, false, 1, 0, 0);
    request(QStringList {bad, files[3], bad, files[5]}, false, 1, 0, 0);
    request(QStringList(), false, 1, 0, 0);
    QTRY_COMPARE(receiver->finished, 3);
    QCOMPARE(receiver->indices, (QVector<int> {1, 3}));
    QCOMPARE(receiver->names, (QStringList {files[3], files[5]}));
    QVERIFY(!loader->busy);
}

void TestLoadTiff::onlyRegularFiles()
{
    // A named pipe nobody writes to would block the read for ever; a device or a folder holds
    // no image. Each is refused with a line naming it, and the files after it still load.
    const QString fifo = dir.filePath(QStringLiteral("pipe.tif"));
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QStringList others {fifo, QStringLiteral("/dev/zero"), dir.path()};
    for (const QString &f : others)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Not a regular file, not loaded : %1").arg(f)));
    request(others + QStringList {files[2]}, false, 1, 0, 0);
    QTRY_COMPARE(receiver->finished, 1);
    QCOMPARE(receiver->indices, QVector<int> {3});
    QFile::remove(fifo);
}

void TestLoadTiff::failingFileInSeries_data()
{
    QTest::addColumn<int>("bad"); // the index of the file that fails
    QTest::addColumn<QString>("kind");
    QTest::newRow("first, TIFF magic then garbage") << 0 << "garbage";
    QTest::newRow("middle, TIFF magic then garbage") << 2 << "garbage";
    QTest::newRow("middle, missing") << 3 << "missing";
    QTest::newRow("last, text image of no pixels") << 4 << "text";
    QTest::newRow("middle, text image of no pixels") << 1 << "text";
}

void TestLoadTiff::failingFileInSeries()
{
    // Five 40 x 90 images in three strips, image 3 of floats; image i holds 100 i + x + 40 y + 1
    // (16-bit) or y / 4 - x / 2 - i (floats), so its extremes are known without reading it.
    QFETCH(int, bad);
    QFETCH(QString, kind);
    constexpr int w = 40, h = 90, n = 5;
    QTemporaryDir series;
    QVERIFY(series.isValid());
    QStringList list;
    QVector<double> lows, highs;
    TiffWriter writer;
    for (int i = 0; i < n; ++i) {
        const QString f = series.filePath(QStringLiteral("frame%1.tif").arg(i));
        list << f;
        lows << (i == 3 ? -(w - 1) / 2.0 - i : 100.0 * i + 1);
        highs << (i == 3 ? (h - 1) / 4.0 - i : 100.0 * i + w * h);
        if (i == bad) {
            if (kind == QLatin1String("missing"))
                continue;
            QVERIFY(writeBytes(f, kind == QLatin1String("garbage") ? garbageTiff
                                                                   : QByteArray("#RVNQ-CTImg only a tag line\n")));
            continue;
        }
        if (i == 3) {
            std::vector<float> v;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    v.push_back(float(y / 4.0 - x / 2.0 - i));
            QVERIFY(writeFloatTiff(f, w, h, v.data()));
        } else {
            std::vector<quint16> v;
            for (int k = 0; k < w * h; ++k)
                v.push_back(quint16(100 * i + k + 1));
            QVERIFY(writer.write(f, w, h, v.data()));
        }
    }
    // What the loader must do when each image is handed over as soon as it is read.
    QStringList expected {QStringLiteral("progress 0 of 5")};
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            expected << QStringLiteral("progress %1 of 5").arg(i);
        const QString &f = list[i];
        if (i != bad) {
            expected << QStringLiteral("loaded %1 %2 %3").arg(i).arg(lows[i]).arg(highs[i]);
        } else if (kind == QLatin1String("garbage")) {
            expected << QStringLiteral("line Unsupported TIFF image (not readable) ") + f;
        } else if (kind == QLatin1String("missing")) {
            expected << QStringLiteral("line Can not open (1) %1 : No such file or directory").arg(f);
        } else {
            expected << QStringLiteral("line ksv only a tag") << QStringLiteral("line rrr 0 0 0 0 0 0")
                     << QStringLiteral("line Empty image: 0 x 0 ") + f;
        }
    }

    Worker worker;
    QObject::connect(
        worker.loader, &LoadTiff::loaded, worker.loader,
        [](TiffData *d, int fNo) { keepEvent(QStringLiteral("loaded %1 %2 %3").arg(fNo).arg(d->min).arg(d->max)); },
        Qt::DirectConnection);
    QObject::connect(
        worker.loader, &LoadTiff::progressed, worker.loader,
        [](qint64 done, qint64 total) { keepEvent(QStringLiteral("progress %1 of %2").arg(done).arg(total)); },
        Qt::DirectConnection);
    events.clear();
    previousHandler = qInstallMessageHandler(keepLine);
    worker.request(list);
    const bool ended = QTest::qWaitFor([&] { return worker.receiver.finished == 1; }, watchdogMs);
    qInstallMessageHandler(previousHandler);
    QVERIFY(ended);
    std::lock_guard<std::mutex> lock(eventsMutex);
    QCOMPARE(events, expected);
    QVector<int> kept;
    for (int i = 0; i < n; ++i) {
        if (i != bad)
            kept << i;
    }
    QCOMPARE(worker.receiver.indices, kept);
    for (TiffData *d : qAsConst(worker.receiver.images))
        QVERIFY(!d->rangePending() && !d->image && !d->displayBuffer);
}

void TestLoadTiff::busyWhileLoading()
{
    // Seen from the loader's thread, busy is set while an image is handed over.
    std::atomic<int> busyCount {0};
    const auto c = connect(
        loader, &LoadTiff::loaded, loader, [&](TiffData *, int) { busyCount += loader->busy ? 1 : 0; },
        Qt::DirectConnection);
    request(files, false, 5, 0, 0);
    QTRY_COMPARE(receiver->finished, 1);
    disconnect(c);
    QCOMPARE(busyCount.load(), 2);
    QCOMPARE(receiver->indices, (QVector<int> {0, 5}));
}

void TestLoadTiff::cancelRunningCall_data()
{
    QTest::addColumn<int>("at"); // the index whose loaded makes the call
    QTest::addColumn<quint64>("bound"); // cancelBefore(bound), from inside the loader's thread
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("call 1 cancelled at index 3") << 3 << quint64(2) << QVector<int> {0, 1, 2, 3};
    QTest::newRow("cancelled at its first image") << 0 << quint64(5) << QVector<int> {0};
    QTest::newRow("bound 1 spares call 1") << 3 << quint64(1) << QVector<int> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("cancelled at its last image") << 9 << quint64(2) << QVector<int> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

void TestLoadTiff::cancelRunningCall()
{
    QFETCH(int, at);
    QFETCH(quint64, bound);
    QFETCH(QVector<int>, expected);
    Worker w;
    LoadTiff *loader = w.loader;
    QObject::connect(
        loader, &LoadTiff::loaded, loader,
        [=](TiffData *, int fNo) {
            if (fNo == at)
                loader->cancelBefore(bound);
        },
        Qt::DirectConnection);
    w.request(files);
    QTRY_COMPARE(w.receiver.finished, 1);
    QCOMPARE(w.receiver.indices, expected);
    QVERIFY(!w.receiver.busyAtFinish);
    // A later call numbered at the bound runs whole.
    w.request(files.mid(0, 3));
    QTRY_COMPARE(w.receiver.finished, 2);
    const QVector<int> second = w.receiver.indices.mid(expected.size());
    QCOMPARE(second, bound <= 2 ? (QVector<int> {0, 1, 2}) : QVector<int> {});
}

void TestLoadTiff::cancelFromAnotherThread()
{
    // The loader stops in its first loaded until the GUI thread has cancelled it.
    Worker w;
    QSemaphore inLoaded, cancelled;
    QObject::connect(
        w.loader, &LoadTiff::loaded, w.loader,
        [&](TiffData *, int fNo) {
            if (fNo == 0) {
                inLoaded.release();
                cancelled.tryAcquire(1, watchdogMs);
            }
        },
        Qt::DirectConnection);
    w.request(files);
    QVERIFY(inLoaded.tryAcquire(1, watchdogMs));
    QVERIFY(w.loader->busy);
    w.loader->cancelBefore(2);
    cancelled.release();
    QTRY_COMPARE(w.receiver.finished, 1);
    QCOMPARE(w.receiver.indices, QVector<int> {0});
    QVERIFY(!w.loader->busy);
    QVERIFY(!w.receiver.busyAtFinish);
}

namespace {
LoadTiff *cancelledByLibtiff = nullptr;
} // namespace

void TestLoadTiff::cancelWhileNextFileIsRead()
{
    // Call 1 is cancelled from libtiff's error handler, in the loader's thread, while the
    // garbage file after image 1 is read: image 1, read but not yet handed over, is not handed
    // over, and the room it had taken is given back, so that call 2, under a bound of one image
    // the receiver has not taken, still loads all of its images.
    const QString bad = dir.filePath(QStringLiteral("garbage.tif"));
    QVERIFY(writeBytes(bad, garbageTiff));
    Worker w;
    LoadTiff *loader = w.loader;
    loader->limitHandedOver(1);
    QObject::connect(loader, &LoadTiff::loaded, &w.receiver, [loader] { loader->taken(); });
    cancelledByLibtiff = loader;
    const TIFFErrorHandler previous
        = TIFFSetErrorHandler([](const char *, const char *, va_list) { cancelledByLibtiff->cancelBefore(2); });
    w.request(QStringList {files[0], files[1], bad, files[3]});
    w.request(files.mid(0, 3));
    const bool ended = QTest::qWaitFor([&] { return w.receiver.finished == 2; }, watchdogMs);
    TIFFSetErrorHandler(previous);
    QVERIFY(ended);
    QCOMPARE(w.receiver.indices, (QVector<int> {0, 0, 1, 2}));
    QCOMPARE(w.receiver.calls, (QVector<int> {1, 2, 2, 2}));
}

void TestLoadTiff::cancelQueuedCalls_data()
{
    QTest::addColumn<QVector<quint64>>("bounds"); // cancelBefore of each, in order
    QTest::addColumn<QVector<int>>("calls"); // the call of every image that arrives
    const QVector<int> three {3, 3, 3};
    QTest::newRow("calls 1 and 2 superseded") << QVector<quint64> {3} << three;
    QTest::newRow("a lower bound takes nothing back") << QVector<quint64> {3, 1} << three;
    QTest::newRow("call 1 superseded") << QVector<quint64> {2} << QVector<int> {2, 2, 2, 3, 3, 3};
    QTest::newRow("all three superseded") << QVector<quint64> {4} << QVector<int> {};
    QTest::newRow("bound 1 drops nothing") << QVector<quint64> {1} << QVector<int> {1, 1, 1, 2, 2, 2, 3, 3, 3};
}

void TestLoadTiff::cancelQueuedCalls()
{
    QFETCH(QVector<quint64>, bounds);
    QFETCH(QVector<int>, calls);
    Worker w;
    QSemaphore gate;
    w.hold(gate);
    const QStringList three = files.mid(0, 3);
    for (int k = 0; k < 3; ++k)
        w.request(three);
    for (quint64 b : bounds)
        w.loader->cancelBefore(b);
    gate.release();
    // Every call, superseded or not, still ends with its own finish.
    QTRY_COMPARE(w.receiver.finished, 3);
    QCOMPARE(w.receiver.calls, calls);
    QVector<int> indices;
    for (int k = 0; k < calls.size(); ++k)
        indices << k % 3;
    QCOMPARE(w.receiver.indices, indices);
    QVERIFY(!w.loader->busy);
}

void TestLoadTiff::stopRunningAndLaterCalls()
{
    Worker w;
    LoadTiff *loader = w.loader;
    QObject::connect(
        loader, &LoadTiff::loaded, loader,
        [=](TiffData *, int fNo) {
            if (fNo == 2)
                loader->requestStop();
        },
        Qt::DirectConnection);
    w.request(files);
    w.request(files);
    QTRY_COMPARE(w.receiver.finished, 2);
    QCOMPARE(w.receiver.indices, (QVector<int> {0, 1, 2}));
    // A call that arrives after the stop reads nothing either.
    w.request(files);
    QTRY_COMPARE(w.receiver.finished, 3);
    QCOMPARE(w.receiver.indices.size(), 3);
    QVERIFY(!w.receiver.busyAtFinish);
}

void TestLoadTiff::stopBeforeShutdown()
{
    // Long requests queued when the program closes: each only emits its finish, and the
    // thread can then be quit and waited for.
    QStringList many;
    for (int k = 0; k < 50; ++k)
        many << files;
    auto *w = new Worker;
    QSemaphore gate;
    w->hold(gate);
    for (int k = 0; k < 3; ++k)
        w->request(many);
    w->loader->requestStop();
    gate.release();
    QTRY_COMPARE(w->receiver.finished, 3);
    QVERIFY(w->receiver.indices.isEmpty());
    w->thread.quit();
    QVERIFY(w->thread.wait(watchdogMs));
    delete w;
}

QTEST_GUILESS_MAIN(TestLoadTiff)
#include "tst_loadtiff.moc"
