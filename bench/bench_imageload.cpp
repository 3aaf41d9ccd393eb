// Loads a stack of 16-bit 1024 x 1024 TIFF images through LoadTiff in its own thread and, in
// the same run, reads the same files with a bare libtiff scanline loop. Prints the medians of
// several runs: MB/s of both, their ratio, and the resident memory each loaded image adds
// against its pixel rows plus its display image.
//
//   bench_imageload [images=200] [runs=5] [folder]

#include "app/Log.h"
#include "image/LoadTiff.h"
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
#include <limits>
#include <vector>

namespace {
constexpr int side = 1024;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The reference: every scanline of every file into one buffer, nothing kept.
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
// The same loop keeping what a loaded image must keep: every row in a buffer of its own and
// a zeroed 8-bit buffer of the image's size. The cost of fresh memory, with no colouring.
double bareReadKeeping(const QStringList &files)
{
    std::vector<void *> kept;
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
            kept.push_back(line);
        }
        kept.push_back(new unsigned char[size_t(w) * h]());
        TIFFClose(tif);
    }
    const double s = t.nsecsElapsed() / 1e9;
    for (size_t i = 0; i < kept.size(); ++i) {
        if ((i + 1) % (side + 1) == 0)
            delete[] static_cast<unsigned char *>(kept[i]);
        else
            _TIFFfree(kept[i]);
    }
    return s;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    buildColorTables();
    // Freed image memory stays with the process until the explicit malloc_trim of a cold
    // run, so a warm run really reuses it.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 200;
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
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
    bareRead(files); // warm the page cache for both readers alike

    QThread thread;
    auto *loader = new LoadTiff;
    loader->moveToThread(&thread);
    thread.start();

    QVector<TiffData *> stack;
    QEventLoop loop;
    QObject::connect(loader, &LoadTiff::loaded, &app, [&](TiffData *d, int) { stack << d; });
    QObject::connect(loader, &LoadTiff::finishLoadFiles, &loop, &QEventLoop::quit);

    auto loadAll = [&]() {
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(loader, "loadTiffs", Qt::QueuedConnection, Q_ARG(QStringList, files),
                                  Q_ARG(bool, false), Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(int, 0));
        loop.exec();
        return t.nsecsElapsed() / 1e9;
    };

    // Cold: the memory of the images is new to the process, as when a stack is first loaded
    // (on a virtual machine the page faults of fresh memory can dominate). Warm: the same
    // loads into memory the process has used before, which shows the loader's own cost.
    const double megabytes = double(count) * side * side * 2 / 1e6;
    std::vector<double> bare, keeping, cold, warm, perImage;
    for (int run = 0; run < runs; ++run) {
        bare.push_back(megabytes / bareRead(files));
        malloc_trim(0);
        keeping.push_back(megabytes / bareReadKeeping(files));

        malloc_trim(0);
        const qint64 before = residentBytes();
        cold.push_back(megabytes / loadAll());
        if (stack.size() != count) {
            std::fprintf(stderr, "loaded %d of %d images\n", int(stack.size()), count);
            return 1;
        }
        perImage.push_back(double(residentBytes() - before) / count);
        deleteStack(stack);

        warm.push_back(megabytes / loadAll());
        deleteStack(stack);
    }
    thread.quit();
    thread.wait();
    delete loader;

    const double budget = (double(side) * side * 2 + double(side) * side) * 1.05;
    std::printf("cores: %d, images: %d of %d x %d x 16 bit, runs: %d (medians)\n", QThread::idealThreadCount(), count,
                side, side, runs);
    std::printf("bare libtiff scanline loop: %8.1f MB/s\n", median(bare));
    std::printf("bare loop keeping the rows: %8.1f MB/s, ratio %.3f (fresh memory)\n", median(keeping),
                median(keeping) / median(bare));
    std::printf("LoadTiff, fresh memory:     %8.1f MB/s, ratio %.3f\n", median(cold), median(cold) / median(bare));
    std::printf("LoadTiff, reused memory:    %8.1f MB/s, ratio %.3f (target >= 0.7)\n", median(warm),
                median(warm) / median(bare));
    std::printf("resident memory per image:  %8.0f bytes (rows + display image + 5 %% = %.0f)\n", median(perImage),
                budget);
    return 0;
}
