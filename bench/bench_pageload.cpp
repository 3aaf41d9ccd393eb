// Stacks of many small images through the main window, each timed from the request to the end
// of its load (the stack listed, the view and the spectrum at the cursor shown):
//  (1) one TIFF file of `pages` pages of side x side uint16 against a TIFF series of the same
//      images, one file each (their energies from a side file and from the names alike);
//  (2) an HDF5 stack of `images` images of hside x hside uint16 chunked along the energies
//      (chunks of all energies x 1 x 1) against the same images chunked one image a chunk.
// Prints the medians of `runs` loads, their spread (lowest to highest) and the ratios, with the
// cores and the load average.
//
//   bench_pageload [pages=2500,10000] [runs=3] [side=16] [images=200] [hside=128]

#include "../tests/support/Hdf5Writer.h"
#include "../tests/support/TiffPages.h"
#include "bench/BenchKit.h"
#include "image/MultiPageTiff.h"

#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
quint16 pixelOf(int k, int x, int y)
{
    return quint16(1000 + (x * 7 + y * 13 + k * 31) % 20000);
}

// Seconds from the request of a new I1 list to the end of its load; -1 when not every image
// arrived.
double loadSeconds(QApplication &app, Body &body, const QStringList &files, int expected)
{
    bool ended = false;
    const QMetaObject::Connection c = QObject::connect(body.parts().stacks.loader(ImageStacks::Stack::I1),
                                                       &LoadTiff::finishLoadFiles, &body, [&ended] { ended = true; });
    QElapsedTimer t;
    t.start();
    body.readI1Files(files, true);
    while (!ended)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    app.processEvents();
    const double s = t.nsecsElapsed() * 1e-9;
    QObject::disconnect(c);
    const int got = body.parts().stacks.images(ImageStacks::Stack::I1).size();
    if (got != expected) {
        std::fprintf(stderr, "%d of %d images loaded\n", got, expected);
        return -1;
    }
    return s;
}

struct Figures
{
    std::vector<double> seconds;
    double median() const { return BenchKit::median(seconds); }
    double low() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double high() const { return *std::max_element(seconds.begin(), seconds.end()); }
};

void print(const char *what, const Figures &f)
{
    std::printf("  %-34s median %8.3f s  (%.3f to %.3f)\n", what, f.median(), f.low(), f.high());
}

// Both loads of a pair in turns, each going first in every other run.
bool timePair(QApplication &app, Body &body, int runs, const QStringList &a, const QStringList &b, int expected,
              Figures &fa, Figures &fb)
{
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool first = (turn == 0) == (run % 2 == 0);
            const double s = loadSeconds(app, body, first ? a : b, expected);
            if (s < 0)
                return false;
            (first ? fa : fb).seconds.push_back(s);
        }
    }
    return true;
}

bool writeHdf5(const QString &path, int images, int side, bool energyChunks)
{
    hdf5fixture::Writer w(path);
    std::vector<double> values(size_t(images) * side * side);
    for (int k = 0; k < images; ++k)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                values[(size_t(k) * side + y) * side + x] = pixelOf(k, x, y);
    const std::vector<hsize_t> dims = {hsize_t(images), hsize_t(side), hsize_t(side)};
    const std::vector<hsize_t> chunk = energyChunks ? std::vector<hsize_t> {hsize_t(images), 1, 1}
                                                    : std::vector<hsize_t> {1, hsize_t(side), hsize_t(side)};
    w.chunked("/exchange/data", dims, H5T_STD_U16LE, values, chunk);
    std::vector<double> e;
    for (int k = 0; k < images; ++k)
        e.push_back(8000 + k);
    w.energies("/exchange/energy", e, "eV");
    return w.close();
}
} // namespace

int main(int argc, char **argv)
{
    BenchProgram program(argc, argv);
    // Each figure as soon as it is known, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication &app = program.app;
    qInstallMessageHandler(BenchKit::quiet);
    std::vector<int> pageCounts = {2500, 10000};
    if (argc > 1) {
        pageCounts.clear();
        for (const QString &n : QString::fromLocal8Bit(argv[1]).split(QLatin1Char(',')))
            pageCounts.push_back(n.toInt());
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const int side = argc > 3 ? std::atoi(argv[3]) : 16;
    const int images = argc > 4 ? std::atoi(argv[4]) : 200;
    const int hside = argc > 5 ? std::atoi(argv[5]) : 128;

    Body body;
    body.resize(1400, 1100);
    body.show();
    app.processEvents();
    std::printf("cores %d, load average %s\n", QThread::idealThreadCount(), BenchKit::loadAverage().constData());

    for (int pages : pageCounts) {
        const QString folder = program.dir.filePath(QStringLiteral("p%1").arg(pages));
        QDir().mkpath(folder);
        const QString paged = folder + QStringLiteral("/pages.tif");
        auto pixel = [](int k, int x, int y) { return pixelOf(k, x, y); };
        if (!writeTiffPages(paged, side, side, pages, pixel, side))
            return 1;
        QByteArray energies;
        QStringList series;
        TiffWriter writer;
        std::vector<quint16> data(size_t(side) * side);
        for (int k = 0; k < pages; ++k) {
            energies += QByteArray::number(8000 + k) + '\n';
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    data[size_t(y) * side + x] = pixelOf(k, x, y);
            // Listed at 8000 + k eV by the panel's default pattern.
            const QString name = folder + QStringLiteral("/s_%1_0000.tif").arg(8000 + k);
            if (!writer.write(name, side, side, data.data()))
                return 1;
            series << name;
        }
        QFile side_(MultiPageTiff::sideFileName(paged));
        if (!side_.open(QIODevice::WriteOnly) || side_.write(energies) != energies.size())
            return 1;
        side_.close();
        Figures onePaged, aSeries;
        if (!timePair(app, body, runs, {paged}, series, pages, onePaged, aSeries))
            return 1;
        std::printf("%d images of %d x %d:\n", pages, side, side);
        print("one multi-page TIFF", onePaged);
        print("a TIFF series", aSeries);
        std::printf("  ratio multi-page / series %.2f\n", onePaged.median() / aSeries.median());
    }

    const QString energyChunked = program.dir.filePath(QStringLiteral("energychunks.h5"));
    const QString imageChunked = program.dir.filePath(QStringLiteral("imagechunks.h5"));
    if (!writeHdf5(energyChunked, images, hside, true) || !writeHdf5(imageChunked, images, hside, false))
        return 1;
    Figures byEnergy, byImage;
    if (!timePair(app, body, runs, {energyChunked}, {imageChunked}, images, byEnergy, byImage))
        return 1;
    std::printf("HDF5, %d images of %d x %d:\n", images, hside, hside);
    print("chunks of all energies x 1 x 1", byEnergy);
    print("chunks of one image", byImage);
    std::printf("  ratio energy-chunked / image-chunked %.2f\n", byEnergy.median() / byImage.median());
    std::printf("load average after %s\n", BenchKit::loadAverage().constData());
    return 0;
}
