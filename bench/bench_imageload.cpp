// Loads a stack of 16-bit 1024 x 1024 TIFF images through LoadTiff in its own thread, with a
// receiver in the main thread that takes every image and appends it to a QVector as the main
// window does, and in the same run reads the same files with bare libtiff loops. Every timed
// load goes into memory that is new to the process (freed memory is handed back to the kernel
// before each one), as when a stack is first loaded. The anchor is the bare loop that reads as
// the loader reads and allocates as it allocates (BenchKit::bareTiffInBlocks): the same work under the
// same conditions, less what only the loader does (the extremes, the record, the hand-over).
// Prints the medians of several runs: MB/s and images per second of each, the ratio of
// LoadTiff to the anchor, the cost of the thread, and the peak resident memory of the loaded
// stack against its pixel rows plus one display image (a loaded image has none until it is
// shown). The loads and the bare loops take turns within each run, so that what else runs on
// the machine meets them alike.
//
//   bench_imageload [images=200] [runs=6] [folder]

#include "app/Log.h"
#include "bench/BenchKit.h"
#include "image/LoadTiff.h"
#include "image/PixelMemory.h"
#include "image/TiffData.h"
#include "image/TiffWriter.h"
#include "widgets/ColorTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <tiffio.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int side = 1024;

using BenchKit::median;
using BenchKit::resetPeak;
using BenchKit::statusBytes;

// Hands every freed block of every arena back to the kernel, so the next load starts fresh.
void freshMemory()
{
    malloc_trim(0);
}

// The reference for the reading alone: every scanline of every file into one buffer.
double bareRead(const QStringList &files)
{
    QElapsedTimer t;
    t.start();
    quint64 check = 0;
    for (const QString &file : files) {
        TIFF *tif = TIFFOpen(nativeFileName(file).constData(), "r");
        if (!tif)
            continue;
        uint32_t h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        std::vector<unsigned char> line(size_t(TIFFScanlineSize(tif)));
        for (uint32_t r = 0; r < h; ++r) {
            TIFFReadScanline(tif, line.data(), r, 0);
            check += line[r % line.size()];
        }
        TIFFClose(tif);
    }
    const double s = t.nsecsElapsed() / 1e9;
    if (check == 1) // keeps the reads from being optimised away
        std::printf(" ");
    return s;
}

// The target: the same loop keeping what a loaded image must keep, every row in a buffer of
// its own, in fresh memory. It does not find the extremes.
double bareReadKeeping(const QStringList &files)
{
    std::vector<void *> rows;
    rows.reserve(size_t(files.size()) * side);
    QElapsedTimer t;
    t.start();
    for (const QString &file : files) {
        TIFF *tif = TIFFOpen(nativeFileName(file).constData(), "r");
        if (!tif)
            continue;
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        const tmsize_t size = TIFFScanlineSize(tif);
        for (uint32_t r = 0; r < h; ++r) {
            void *line = _TIFFmalloc(size);
            TIFFReadScanline(tif, line, r, 0);
            rows.push_back(line);
        }
        TIFFClose(tif);
    }
    const double s = t.nsecsElapsed() / 1e9;
    for (void *line : rows)
        _TIFFfree(line);
    return s;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    buildColorTables();
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 200;
    const int runs = args.size() > 2 ? args[2].toInt() : 6;
    QTemporaryDir tmp;
    const QString folder = args.size() > 3 ? args[3] : tmp.path();

    QStringList files;
    {
        std::vector<quint16> pixels(size_t(side) * side);
        TiffWriter writer;
        for (int i = 0; i < count; ++i) {
            for (size_t k = 0; k < pixels.size(); ++k)
                pixels[k] = quint16((k * 2654435761u + quint64(i) * 40503u) >> 16);
            const QString f = folder + QStringLiteral("/img%1.tif").arg(i, 4, 10, QLatin1Char('0'));
            if (!QFile::exists(f) && !writer.write(f, side, side, pixels.data())) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(f));
                return 1;
            }
            files << f;
        }
    }
    bareRead(files); // warm the page cache for all readers alike

    // As the main window runs it: the loader in a thread of its own, the receiver in the GUI
    // thread taking each image through the queued signal.
    QThread thread;
    auto *loader = new LoadTiff;
    loader->moveToThread(&thread);
    thread.start();
    QVector<TiffData *> stack;
    QEventLoop loop;
    QObject::connect(loader, &LoadTiff::loaded, &app, [&](TiffData *d, int) { stack << d; });
    QObject::connect(loader, &LoadTiff::finishLoadFiles, &loop, &QEventLoop::quit);
    auto loadInThread = [&]() {
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(loader, "loadTiffs", Qt::QueuedConnection, Q_ARG(QStringList, files),
                                  Q_ARG(bool, false), Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(int, 0));
        loop.exec();
        return t.nsecsElapsed() / 1e9;
    };
    // The same reads in the main thread, to tell the thread's cost apart.
    LoadTiff direct;
    QObject::connect(&direct, &LoadTiff::loaded, &app, [&](TiffData *d, int) { stack << d; });
    auto loadHere = [&]() {
        QElapsedTimer t;
        t.start();
        direct.loadTiffs(files, false, 1, 0, 0);
        return t.nsecsElapsed() / 1e9;
    };

    const double stackBytes = double(side) * side * 2 * count + double(bytesPerLine(GrayFormat, side)) * side;
    std::vector<double> bare, keeping, blocks, threaded, here, ratio, ratioHere, threadCost, peak;
    for (int run = 0; run < runs; ++run) {
        bare.push_back(bareRead(files));
        freshMemory();
        keeping.push_back(bareReadKeeping(files));

        // What a load finds in the kernel depends on what ran before it (memory just handed
        // back in small pages, or in huge ones), so the anchor and the two loads take turns
        // going first, each after each as often.
        for (int k = 0; k < 3; ++k) {
            freshMemory();
            const int which = (run + k) % 3;
            if (which == 0) {
                blocks.push_back(BenchKit::bareTiffInBlocks(files));
                continue;
            }
            if (which == 1) {
                resetPeak();
                const qint64 before = statusBytes("VmRSS:");
                threaded.push_back(loadInThread());
                peak.push_back(double(statusBytes("VmHWM:") - before) / stackBytes);
            } else {
                here.push_back(loadHere());
            }
            if (stack.size() != count) {
                std::fprintf(stderr, "loaded %d of %d images\n", int(stack.size()), count);
                return 1;
            }
            deleteStack(stack);
        }

        ratio.push_back(threaded.back() / blocks.back());
        ratioHere.push_back(here.back() / blocks.back());
        threadCost.push_back(threaded.back() / here.back() - 1);
    }
    thread.quit();
    thread.wait();
    delete loader;

    const double megabytes = double(count) * side * side * 2 / 1e6;
    auto line = [&](const char *what, const std::vector<double> &seconds) {
        const double s = median(seconds);
        std::printf("%-44s %8.1f MB/s %8.1f images/s\n", what, megabytes / s, count / s);
    };
    // The machine may be shared: its load average tells how many cores others took.
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readLine().trimmed() : QByteArray("?");
    std::printf("cores: %ld, load average %s, images: %d of %d x %d x 16 bit, runs: %d (medians)\n",
                sysconf(_SC_NPROCESSORS_ONLN), load.constData(), count, side, side, runs);
    line("bare libtiff scanline loop, nothing kept:", bare);
    line("bare loop keeping the rows, fresh:", keeping);
    line("bare loop into blocks as the loader's, fresh:", blocks);
    line("LoadTiff in its thread, receiver, fresh:", threaded);
    line("LoadTiff in the main thread, fresh:", here);
    std::printf("ratio LoadTiff in its thread / bare loop into blocks: %.3f (target <= 1.1)\n", median(ratio));
    std::printf("ratio LoadTiff in the main thread / bare loop into blocks: %.3f\n", median(ratioHere));
    std::printf("cost of the thread against the main thread:      %+.1f %%\n", 100 * median(threadCost));
    std::printf("peak memory of the stack / (rows + one display):  %.3f (target <= 1.05)\n", median(peak));
    return 0;
}
