#ifndef SORBENTINE_LOADTIFF_H
#define SORBENTINE_LOADTIFF_H

#include "image/StackFile.h"
#include "image/TiffData.h"

#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// Reads a list of image files into TiffData images in its own thread and hands each one over
// as it is read: a TIFF image once its extremes are taken, which other threads do while the next
// file is read; the signals and the lines still come in the order of the files. Create it
// without a parent and move it to its QThread.
//
// Calls of loadTiffs are numbered 1, 2, 3, ... as they arrive in the loader's thread. A call
// told to stop (cancelBefore, requestStop) ends at the next file boundary and, like every call,
// still emits finishLoadFiles exactly once; so a receiver that counts the finishes knows which
// call every loaded image belongs to, and can drop those of a call it has superseded that were
// already on their way.
class LoadTiff : public QObject
{
    Q_OBJECT

public:
    explicit LoadTiff(QObject *parent = nullptr);
    ~LoadTiff() override;

    // True from the start to the end of a loadTiffs call; read by the GUI thread.
    std::atomic<bool> busy {false};

    // Any thread: the calls numbered below callNo, running or not yet started, emit no further
    // loaded. Lowering the number later takes nothing back.
    void cancelBefore(quint64 callNo);
    // Any thread: the running call and every later one emit no further loaded; for shutting
    // down, so that the thread can be quit and waited for without reading the rest of a list.
    void requestStop();
    // Any thread, before the calls it is to hold for: from then on at most n images are handed
    // over and not yet taken; the loader waits for taken() before it reads the next file, so
    // that the receiver's queue never holds more than n of them. 0 (the default) sets no bound.
    void limitHandedOver(int n);
    // The receiver's thread: one image handed over has been dealt with (kept or deleted).
    void taken();
    // Which part of a stack file (HDF5, ".hdr") this loader reads: the I1 loader its sample
    // images, the I0 loader its flat images or I0 spectrum. Set before the thread starts.
    void setStackPart(StackPart part) { stackPart = part; }

signals:
    // One image read from files[fNo]; the receiver owns it.
    void loaded(TiffData *data, int fNo);
    // Once at the end of every loadTiffs call, after busy has become false.
    void finishLoadFiles();
    // During a loadTiffs call: `done` of the `total` files it reads are read; done 0 when it
    // starts. A call of one stack file counts each of its images twice, read and handed over
    // (total is twice its images), so that the steps follow the whole of its time.
    void progressed(qint64 done, qint64 total);
    // The points of an I0 spectrum (an ".xsp" file, read by the I0 loader), in order of
    // energy: not images, but what the I0 of each I1 image is taken from.
    void spectrumLoaded(const QString &file, const QVector<QPointF> &points);

public slots:
    // The request slot of each build; its signature differs, so each build declares its own.
#if SORBENTINE_BUILD >= 1
    // The earlier builds have no 'Live' filter: every file between the cuts, whatever its name.
    void loadTiffs(QStringList files, int skip, int cutFirst, int cutLast)
    {
        loadList(files, false, skip, cutFirst, cutLast);
    }
#else
    // ignoreLive passes over the files whose names contain "Live".
    void loadTiffs(QStringList files, bool ignoreLive, int skip, int cutFirst, int cutLast)
    {
        loadList(files, ignoreLive, skip, cutFirst, cutLast);
    }
#endif

private:
    // The whole of one loadTiffs call: every skip-th file from cutFirst on, up to cutLast
    // files before the end, less the "Live" files when ignoreLive is set.
    void loadList(const QStringList &files, bool ignoreLive, int skip, int cutFirst, int cutLast);
    // Its files, read and handed over.
    void readList(const QStringList &files, quint64 callNo, bool ignoreLive, int skip, int cutFirst, int cutLast);
    bool dropped(quint64 callNo) const;
    // Waits until an image may be handed over or the call is dropped; false when dropped.
    bool waitForRoom(quint64 callNo);
    void wake();
    // The images of one stack file, all or none: a file that fails part way, or whose images
    // would not fit in memory, is refused whole. Every step-th image from first on, up to last
    // before the end, in order of rising energy; each is numbered base + its place in the file.
    // An I0 spectrum is handed over whole (spectrumLoaded).
    // wholeCall: the file is the call's whole list, and its images are the progress's steps.
    void loadStack(const QString &file, quint64 callNo, int base, qint64 step, qint64 first, qint64 last,
                   bool wholeCall);

    StackPart stackPart = StackPart::Images;

    // The threads that take the extremes of the images read (a stack file's, a TIFF file's);
    // started at the first such image, kept until the loader goes.
    class Finishers;
    std::unique_ptr<Finishers> finishers; // loader thread only

    quint64 calls = 0; // loader thread only
    std::atomic<quint64> firstKept {0};
    std::atomic<bool> stopped {false};
    std::mutex handOver;
    std::condition_variable room;
    int handOverLimit = 0; // guarded by handOver
    int handedOver = 0;    // handed over, not yet taken; guarded by handOver
};

#endif
