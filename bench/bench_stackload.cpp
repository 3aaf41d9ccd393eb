// Loads a stack of 16-bit side x side images from one HDF5 file, gzip-compressed in one chunk
// per image and uncompressed (contiguous), as a TIFF series and as one TIFF file of as many
// pages, through LoadTiff as the I1 loader reads them, against a bare loop for each: the HDF5 C
// calls that read the same hyperslabs, for the series the libtiff calls that read the same
// files as the loader opens and reads them (no memory map, the strips decoded in place;
// BenchKit::bareTiffInBlocks, the anchor of bench_imageload too), and for the pages the same
// calls on one file, from one directory to the next; timed in turns with their loads as the
// HDF5 loads are with theirs. The anchors do the same reading
// under the same conditions: every image into a block of its own from PixelMemory, of the size a
// TiffData allocates for its rows, prefaulted as the loader prefaults it, memory handed back to
// the kernel before each load, and the blocks kept until the load ends as the stack keeps its
// images; they take neither the extremes nor anything else the loader keeps. A loaded image has
// no display image until it is shown. Prints the medians of several runs, the ratio of each load
// to the anchor of its files, and the peak resident memory of each load against the stack as it
// is kept plus one display image. With tiff=0 the TIFF series is neither written nor loaded (for
// large sides); with gzip=0 the compressed file is neither read nor loaded (for profiling the
// others alone). Each load and its bare loop take turns going first within each run, so that
// what else runs on the machine meets them alike. The Xradia ".txrm" of the same images (4096-byte
// sectors) is timed against libolecf's calls reading the same streams into the same blocks; with
// txrm=0 it is neither written nor loaded.
//
// With tiff=0 the multi-page TIFF is neither written nor loaded either.
//
// Stacks chunked along the energies (chunks of all energies x 16 x 16, gzip): 100 and 200
// images of 128 x 128 uint16 loaded through LoadTiff against the same images chunked one image
// per chunk (gzip alike), loaded the same way: the anchor does the same work under the same
// conditions, only the chunks differ. With before=1 the energy-chunked file is also read by
// HDF5's calls alone with its default chunk cache, as the reader did without a cache of its own
// (slow: tens of seconds). With energychunks=0 neither is written nor loaded.
//
//   bench_stackload [images=200] [runs=3] [folder] [side=1024] [tiff=1] [gzip=1] [txrm=1]
//                   [energychunks=1] [before=0]

#include "bench/BenchKit.h"
#include "app/Log.h"
#include "../tests/support/TiffPages.h"
#include "image/Hdf5.h"
#include "image/LoadTiff.h"
#include "image/PixelMemory.h"
#include "image/TiffData.h"
#include "image/TiffWriter.h"
#include "support/OleWriter.h"
#include "widgets/ColorTables.h"

#include <libolecf/features.h>
#undef LIBOLECF_HAVE_BFIO // its file handles are not used here
#include <libolecf.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
int side = 1024;

using BenchKit::median;
using BenchKit::resetPeak;
using BenchKit::statusBytes;

void pixelsOf(int i, std::vector<quint16> &pixels)
{
    for (size_t k = 0; k < pixels.size(); ++k)
        pixels[k] = quint16(((k * 2654435761u + quint64(i) * 40503u) >> 20) & 0x0fff);
}

bool writeHdf5(const QString &path, int count, bool gzip)
{
    Hdf5Lock lock;
    hid_t f = H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (f < 0)
        return false;
    hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(lcpl, 1);
    const hsize_t dims[3] = {hsize_t(count), hsize_t(side), hsize_t(side)};
    hid_t space = H5Screate_simple(3, dims, nullptr);
    hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    if (gzip) {
        const hsize_t chunk[3] = {1, hsize_t(side), hsize_t(side)};
        H5Pset_chunk(dcpl, 3, chunk);
        H5Pset_deflate(dcpl, 1);
    }
    hid_t set = H5Dcreate2(f, "/exchange/data", H5T_STD_U16LE, space, lcpl, dcpl, H5P_DEFAULT);
    std::vector<quint16> pixels(size_t(side) * side);
    const hsize_t one[2] = {hsize_t(side), hsize_t(side)};
    hid_t mem = H5Screate_simple(2, one, nullptr);
    for (int i = 0; i < count; ++i) {
        pixelsOf(i, pixels);
        const hsize_t start[3] = {hsize_t(i), 0, 0};
        const hsize_t n[3] = {1, hsize_t(side), hsize_t(side)};
        H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, n, nullptr);
        H5Dwrite(set, H5T_NATIVE_UINT16, mem, space, H5P_DEFAULT, pixels.data());
    }
    std::vector<double> e(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        e[size_t(i)] = 8000 + i;
    const hsize_t ne = hsize_t(count);
    hid_t espace = H5Screate_simple(1, &ne, nullptr);
    hid_t eset = H5Dcreate2(f, "/exchange/energy", H5T_NATIVE_DOUBLE, espace, lcpl, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(eset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, e.data());
    H5Dclose(eset);
    H5Sclose(espace);
    H5Sclose(mem);
    H5Dclose(set);
    H5Pclose(dcpl);
    H5Sclose(space);
    H5Pclose(lcpl);
    H5Fclose(f);
    return true;
}

// The block a TiffData of a side x side 16-bit image allocates: its rows.
size_t imageBlockBytes()
{
    return (size_t(side) * side * 2 + 63) / 64 * 64;
}

// One display image of a side x side image, as the view makes it for the image shown.
size_t displayImageBytes()
{
    return size_t(bytesPerLine(GrayFormat, side)) * side;
}

// count pages of pixelsOf(i), one strip each, as a series' files hold them.
bool writePages(const QString &path, int count)
{
    std::vector<quint16> pixels(size_t(side) * side);
    int made = -1;
    return writeTiffPages(
        path, side, side, count,
        [&](int k, int x, int y) {
            if (k != made)
                pixelsOf(made = k, pixels);
            return pixels[size_t(y) * side + x];
        },
        side);
}

// The pages of one file read as bareTiffInBlocks reads a series' files, but opened as the
// multi-page reader opens its file (strips not chopped): every page's strips decoded in place
// into a block of its own, prefaulted, the blocks kept to the end.
double barePagesInBlocks(const QString &path)
{
    std::vector<unsigned char *> blocks;
    QElapsedTimer t;
    t.start();
    const size_t bytes = imageBlockBytes();
    // As the reader opens it: no memory map, no chopping of large strips.
    TIFF *tif = TIFFOpen(nativeFileName(path).constData(), "rmc");
    for (bool more = tif != nullptr; more; more = TIFFReadDirectory(tif) != 0) {
        uint32_t h = 0, perStrip = 0;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
        perStrip = std::max<uint32_t>(1, std::min(perStrip, h));
        const size_t line = size_t(TIFFScanlineSize(tif));
        unsigned char *block = PixelMemory::allocate(bytes);
        PixelMemory::prefault(block, bytes, 0, line * h);
        for (uint32_t r = 0, s = 0; r < h; r += perStrip, ++s) {
            const uint32_t n = std::min(perStrip, h - r);
            TIFFReadEncodedStrip(tif, s, block + size_t(r) * line, tmsize_t(n * line));
        }
        blocks.push_back(block);
    }
    if (tif)
        TIFFClose(tif);
    const double s = t.nsecsElapsed() / 1e9;
    for (unsigned char *b : blocks)
        PixelMemory::release(b, bytes);
    return s;
}

double bareLoop(const QString &path, int count)
{
    std::vector<unsigned char *> blocks;
    blocks.reserve(size_t(count));
    QElapsedTimer t;
    t.start();
    {
        Hdf5Lock lock;
        Hid f(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
        Hid set(H5Dopen2(f, "/exchange/data", H5P_DEFAULT));
        const hsize_t one[2] = {hsize_t(side), hsize_t(side)};
        Hid mem(H5Screate_simple(2, one, nullptr));
        for (int i = 0; i < count; ++i) {
            Hid space(H5Dget_space(set));
            const hsize_t start[3] = {hsize_t(i), 0, 0};
            const hsize_t n[3] = {1, hsize_t(side), hsize_t(side)};
            H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, n, nullptr);
            unsigned char *block = PixelMemory::allocate(imageBlockBytes());
            PixelMemory::prefault(block, imageBlockBytes(), 0, size_t(side) * side * 2);
            H5Dread(set, H5T_NATIVE_UINT16, mem, space, H5P_DEFAULT, block);
            blocks.push_back(block);
        }
    }
    const double s = t.nsecsElapsed() / 1e9;
    for (unsigned char *b : blocks)
        PixelMemory::release(b, imageBlockBytes());
    return s;
}

bool writeTxrm(const QString &path, int count)
{
    XradiaFixture f;
    f.width = quint32(side);
    f.height = quint32(side);
    f.dataType = 5;
    std::vector<quint16> pixels(size_t(side) * side);
    for (int i = 0; i < count; ++i) {
        pixelsOf(i, pixels);
        f.images.append(QByteArray(reinterpret_cast<const char *>(pixels.data()), int(pixels.size() * 2)));
        f.energyStream.append(float(8000 + i));
    }
    return f.write(path);
}

// libolecf's calls that read the same image streams into the same blocks as the loader.
double bareTxrm(const QString &path, int count)
{
    std::vector<unsigned char *> blocks;
    blocks.reserve(size_t(count));
    QElapsedTimer t;
    t.start();
    libolecf_file_t *file = nullptr;
    libolecf_file_initialize(&file, nullptr);
    libolecf_file_open(file, QFile::encodeName(path).constData(), LIBOLECF_OPEN_READ, nullptr);
    for (int i = 1; i <= count; ++i) {
        const QByteArray name = QStringLiteral("\\ImageData%1\\Image%2").arg((i + 99) / 100).arg(i).toUtf8();
        libolecf_item_t *item = nullptr;
        libolecf_file_get_item_by_utf8_path(file, reinterpret_cast<const uint8_t *>(name.constData()),
                                            size_t(name.size()), &item, nullptr);
        unsigned char *block = PixelMemory::allocate(imageBlockBytes());
        PixelMemory::prefault(block, imageBlockBytes(), 0, size_t(side) * side * 2);
        if (!item || libolecf_stream_read_buffer_at_offset(item, block, size_t(side) * side * 2, 0, nullptr)
                         != ssize_t(size_t(side) * side * 2))
            std::fprintf(stderr, "bare loop: can't read %s\n", name.constData());
        libolecf_item_free(&item, nullptr);
        blocks.push_back(block);
    }
    libolecf_file_close(file, nullptr);
    libolecf_file_free(&file, nullptr);
    const double s = t.nsecsElapsed() / 1e9;
    for (unsigned char *b : blocks)
        PixelMemory::release(b, imageBlockBytes());
    return s;
}

// n images of s x s uint16 (pixelsOf of the side s), gzip level 1, in chunks of c0 x c1 x c2.
bool writeChunked(const QString &path, int n, int s, const hsize_t chunk[3])
{
    Hdf5Lock lock;
    Hid f(H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
    if (!f)
        return false;
    Hid lcpl(H5Pcreate(H5P_LINK_CREATE));
    H5Pset_create_intermediate_group(lcpl, 1);
    const hsize_t dims[3] = {hsize_t(n), hsize_t(s), hsize_t(s)};
    Hid space(H5Screate_simple(3, dims, nullptr));
    Hid dcpl(H5Pcreate(H5P_DATASET_CREATE));
    H5Pset_chunk(dcpl, 3, chunk);
    H5Pset_deflate(dcpl, 1);
    Hid set(H5Dcreate2(f, "/exchange/data", H5T_STD_U16LE, space, lcpl, dcpl, H5P_DEFAULT));
    std::vector<quint16> all(size_t(n) * s * s), one(size_t(s) * s);
    for (int i = 0; i < n; ++i) {
        pixelsOf(i, one);
        std::copy(one.begin(), one.end(), all.begin() + ptrdiff_t(i) * s * s);
    }
    H5Dwrite(set, H5T_NATIVE_UINT16, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data());
    std::vector<double> e(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        e[size_t(i)] = 8000 + i;
    const hsize_t ne = hsize_t(n);
    Hid espace(H5Screate_simple(1, &ne, nullptr));
    Hid eset(H5Dcreate2(f, "/exchange/energy", H5T_NATIVE_DOUBLE, espace, lcpl, H5P_DEFAULT, H5P_DEFAULT));
    H5Dwrite(eset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, e.data());
    return true;
}

// HDF5's calls alone reading the n images of s x s one hyperslab each, with the default chunk
// cache.
double bareDefaultCache(const QString &path, int n, int s)
{
    std::vector<quint16> pixels(size_t(s) * s);
    QElapsedTimer t;
    t.start();
    Hdf5Lock lock;
    Hid f(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
    Hid set(H5Dopen2(f, "/exchange/data", H5P_DEFAULT));
    const hsize_t one[2] = {hsize_t(s), hsize_t(s)};
    Hid mem(H5Screate_simple(2, one, nullptr));
    Hid space(H5Dget_space(set));
    for (int i = 0; i < n; ++i) {
        const hsize_t start[3] = {hsize_t(i), 0, 0};
        const hsize_t c[3] = {1, hsize_t(s), hsize_t(s)};
        H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, c, nullptr);
        H5Dread(set, H5T_NATIVE_UINT16, mem, space, H5P_DEFAULT, pixels.data());
    }
    return t.nsecsElapsed() / 1e9;
}

struct Load
{
    double seconds = 0;
    qint64 peak = 0;
    int images = 0;
};

Load loadThrough(const QStringList &files)
{
    malloc_trim(0);
    resetPeak();
    const qint64 before = statusBytes("VmRSS:");
    QVector<TiffData *> stack;
    LoadTiff loader;
    QObject::connect(&loader, &LoadTiff::loaded, [&](TiffData *d, int) { stack << d; });
    QElapsedTimer t;
    t.start();
    loader.loadTiffs(files, false, 1, 0, 0);
    Load l;
    l.seconds = t.nsecsElapsed() / 1e9;
    l.peak = statusBytes("VmHWM:") - before;
    l.images = stack.size();
    deleteStack(stack);
    return l;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    buildColorTables();
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 200;
    const int runs = args.size() > 2 ? args[2].toInt() : 3;
    QTemporaryDir tmp;
    const QString folder = args.size() > 3 && !args[3].isEmpty() ? args[3] : tmp.path();
    side = args.size() > 4 ? args[4].toInt() : 1024;
    const bool withTiff = args.size() > 5 ? args[5].toInt() != 0 : true;
    const bool withGzip = args.size() > 6 ? args[6].toInt() != 0 : true;
    const bool withTxrm = args.size() > 7 ? args[7].toInt() != 0 : true;
    const bool withEnergyChunks = args.size() > 8 ? args[8].toInt() != 0 : true;
    const bool before = args.size() > 9 ? args[9].toInt() != 0 : false;

    const QString gz = folder + QStringLiteral("/stack_gzip_%1_%2.h5").arg(side).arg(count);
    const QString plain = folder + QStringLiteral("/stack_plain_%1_%2.h5").arg(side).arg(count);
    const QString paged = folder + QStringLiteral("/stack_pages_%1_%2.tif").arg(side).arg(count);
    const QString txrm = folder + QStringLiteral("/stack_%1_%2.txrm").arg(side).arg(count);
    QStringList tiffs;
    {
        std::vector<quint16> pixels(size_t(side) * side);
        TiffWriter writer;
        for (int i = 0; i < count && withTiff; ++i) {
            pixelsOf(i, pixels);
            const QString f = folder + QStringLiteral("/img%1_%2.tif").arg(side).arg(i, 4, 10, QLatin1Char('0'));
            if (!QFile::exists(f) && !writer.write(f, side, side, pixels.data()))
                return 1;
            tiffs << f;
        }
        if ((withTiff && !QFile::exists(paged) && !writePages(paged, count))
            || (withGzip && !QFile::exists(gz) && !writeHdf5(gz, count, true))
            || (!QFile::exists(plain) && !writeHdf5(plain, count, false))
            || (withTxrm && !QFile::exists(txrm) && !writeTxrm(txrm, count)))
            return 1;
    }
    // Warm the page cache for every reader alike.
    if (withGzip)
        loadThrough({gz});
    loadThrough({plain});
    if (withTiff) {
        loadThrough(tiffs);
        loadThrough({paged});
    }
    if (withTxrm)
        loadThrough({txrm});

    // One file's bare loop and load, each after the other as often: what a load finds in the
    // kernel depends on what ran before it (memory just handed back in small pages or in huge
    // ones).
    struct Timings
    {
        std::vector<double> bare, load, ratio;
        qint64 peak = 0;
        void run(const QStringList &files, const std::function<double()> &bareLoop, bool loadFirst)
        {
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == loadFirst) {
                    const Load l = loadThrough(files);
                    load.push_back(l.seconds);
                    peak = qMax(peak, l.peak);
                } else {
                    malloc_trim(0);
                    bare.push_back(bareLoop());
                }
            }
            ratio.push_back(load.back() / bare.back());
        }
    };
    Timings gzip, uncompressed, series, pages, xradia;
    for (int run = 0; run < runs; ++run) {
        const bool loadFirst = run % 2 == 1;
        if (withGzip)
            gzip.run({gz}, [&] { return bareLoop(gz, count); }, loadFirst);
        uncompressed.run({plain}, [&] { return bareLoop(plain, count); }, loadFirst);
        if (withTiff) {
            series.run(tiffs, [&] { return BenchKit::bareTiffInBlocks(tiffs); }, loadFirst);
            pages.run({paged}, [&] { return barePagesInBlocks(paged); }, loadFirst);
        }
        if (withTxrm)
            xradia.run({txrm}, [&] { return bareTxrm(txrm, count); }, loadFirst);
    }
    const double mb = double(count) * side * side * 2 / 1e6;
    const double kept = double(count) * imageBlockBytes() / 1e6;
    const double one = double(displayImageBytes()) / 1e6;
    // The machine may be shared: its load average tells how many cores others took.
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readLine().trimmed() : QByteArray("?");
    std::printf("%d images of %d x %d uint16, %d runs, %d cores, load average %s (medians)\n", count, side, side,
                runs, QThread::idealThreadCount(), load.constData());
    auto print = [&](const char *what, const Timings &t) {
        std::printf("  %-13s load %.3f s (%.0f MB/s), bare loop %.3f s, ratio %.2f (of the runs %.2f), peak %.0f MB\n",
                    what, median(t.load), mb / median(t.load), median(t.bare), median(t.load) / median(t.bare),
                    median(t.ratio), t.peak / 1e6);
    };
    if (withGzip)
        print("HDF5 gzip:", gzip);
    print("HDF5 plain:", uncompressed);
    if (withTiff) {
        print("TIFF series:", series);
        print("TIFF pages:", pages);
    }
    if (withTxrm)
        print("Xradia txrm:", xradia);
    std::printf("  the stack as kept: %.0f MB, plus one display image: %.0f MB\n", kept, kept + one);

    // Energy-chunked stacks against the same images one per chunk; both gzip, both loaded
    // through LoadTiff, in turns.
    for (int n : {100, 200}) {
        if (!withEnergyChunks)
            break;
        const int s = 128;
        const QString across = folder + QStringLiteral("/stack_energychunks_%1.h5").arg(n);
        const QString perImage = folder + QStringLiteral("/stack_imagechunks_%1.h5").arg(n);
        const hsize_t acrossChunk[3] = {hsize_t(n), 16, 16};
        const hsize_t imageChunk[3] = {1, hsize_t(s), hsize_t(s)};
        const int savedSide = side;
        side = s; // pixelsOf's pattern does not depend on it; the writers take s
        if (!writeChunked(across, n, s, acrossChunk) || !writeChunked(perImage, n, s, imageChunk))
            return 1;
        side = savedSide;
        loadThrough({across});
        loadThrough({perImage});
        std::vector<double> tAcross, tImage;
        int loaded = 0;
        qint64 peakAcross = 0, peakImage = 0;
        for (int run = 0; run < runs; ++run) {
            for (int k = 0; k < 2; ++k) {
                const bool acrossNow = (k == 0) == (run % 2 == 0);
                const Load l = loadThrough({acrossNow ? across : perImage});
                (acrossNow ? tAcross : tImage).push_back(l.seconds);
                (acrossNow ? peakAcross : peakImage) = qMax(acrossNow ? peakAcross : peakImage, l.peak);
                loaded = acrossNow ? l.images : loaded;
            }
        }
        std::printf("%d images of %d x %d uint16, gzip: chunked (%d, 16, 16) load %.3f s (peak %.1f MB), chunked one "
                    "image a chunk load %.3f s (peak %.1f MB), ratio %.2f (%d images loaded, the stack %.1f MB)\n",
                    n, s, s, n, median(tAcross), peakAcross / 1e6, median(tImage), peakImage / 1e6,
                    median(tAcross) / median(tImage), loaded, double(n) * s * s * 2 / 1e6);
        if (before && n == 100)
            std::printf("  the (%d, 16, 16) file read by HDF5's calls with the default chunk cache: %.3f s\n", n,
                        bareDefaultCache(across, n, s));
    }
    return 0;
}
