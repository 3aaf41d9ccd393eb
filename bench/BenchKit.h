#ifndef SORBENTINE_BENCHKIT_H
#define SORBENTINE_BENCHKIT_H

// Shared by the benchmarks: a stack loaded as the I1 panel loads it, the event loop run until the
// load has ended; the median of timings, the resident memory of the process, a message handler
// that drops the passes' own debug lines, a generated edge stack and a two-reference stack with
// its references.

#include "../tests/e2e/LcfReferences.h"
#include "../tests/support/BodyForm.h"
#include "app/Globals.h"
#include "app/Log.h"
#include "batch/CmdLine.h"
#include "image/LoadTiff.h"
#include "image/PixelMemory.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "panels/EOFSetup.h"
#include "panels/SelectDataFiles.h"
#include "spectrum/ElementTable.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The program a benchmark drives: headless unless a platform is given, the globals, resources
// and edge table set up, and a temporary folder as the data root.
class BenchProgram
{
    struct Globals
    {
        Globals()
        {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            initGlobals();
            buildColorTables();
            initBatchWords();
        }
    };
    Globals globals;

public:
    BenchProgram(int &argc, char **argv)
        : app(argc, argv)
    {
        initSorbentineResources();
        loadVictoreenTable();
        DataRoot = dir.path();
    }
    QApplication app;
    QTemporaryDir dir;
};

// One side x side image of a two-reference stack at an energy where the references read r1
// and r2: the fraction of the first goes from 0 to 1 across the image and the thickness from 1
// to 2 down it, so that no two bins are fitted alike.
inline void twoReferenceImage(std::vector<quint16> &data, int side, double r1, double r2)
{
    data.resize(size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double a = double(x) / (side - 1), t = 1 + double(y) / side;
            const double mu = t * (a * r1 + (1 - a) * r2);
            data[size_t(y) * side + x] = quint16(std::lround(60000 * std::exp(-mu)));
        }
    }
}

// True when every file arrived in the I1 stack. The form is then set for one-pixel bins whose
// beam is their pixel count (no I0).
inline bool loadI1Stack(QApplication &app, Body &body, const QStringList &files)
{
    bool ended = false;
    QObject::connect(body.parts().stacks.loader(ImageStacks::Stack::I1), &LoadTiff::finishLoadFiles, &body,
                     [&ended] { ended = true; });
    body.readI1Files(files, true);
    while (!ended)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    app.processEvents();
    formWidget<QCheckBox>(body, "UseI0")->setChecked(false);
    formWidget<QLineEdit>(body, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(body, "VWidth")->setText(QStringLiteral("0"));
    if (body.parts().stacks.images(ImageStacks::Stack::I1).size() == files.size())
        return true;
    std::fprintf(stderr, "%d of %d images loaded\n", int(body.parts().stacks.images(ImageStacks::Stack::I1).size()),
                 int(files.size()));
    return false;
}

// Median seconds of `runs` passes started by start() (a 2D run of the body), each until it ends.
template<class Start>
double medianRunSeconds(QApplication &app, Body &body, int runs, Start start)
{
    std::vector<double> t;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        start();
        while (body.parts().runFrame.running())
            app.processEvents(QEventLoop::WaitForMoreEvents);
        t.push_back(timer.nsecsElapsed() * 1e-9);
    }
    std::sort(t.begin(), t.end());
    const size_t n = t.size();
    return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

namespace BenchKit {

// Runs an anchor and reads "<name>: <seconds> s" from its output; -1 when it fails (said why).
inline double anchorSeconds(const QString &program, const QStringList &args, const QString &name,
                            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(1800000)) {
        p.kill();
        p.waitForFinished();
        std::fprintf(stderr, "%s: did not end\n", qPrintable(name));
        return -1;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(name + QStringLiteral(": ([0-9.]+) s")).match(out);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "%s: %s %s\n", qPrintable(name), qPrintable(out), p.readAllStandardError().constData());
        return -1;
    }
    return m.captured(1).toDouble();
}

// The images' energies of the benchmarks' stacks: 8900, 8902, … eV (where the step-edge
// references lcfR1 and lcfR2 are given).
inline std::vector<int> stackEnergies(int images)
{
    std::vector<int> e;
    for (int k = 0; k < images; ++k)
        e.push_back(8900 + 2 * k);
    return e;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A "Vm...:  <n> kB" line of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes; 0 without it.
inline qint64 statusBytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Starts a new peak: VmHWM falls back to the present resident size.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The work's own debug lines (row counters, "Res" lines) are not what is measured.
inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

// The machine's load averages over 1, 5 and 15 minutes, as the kernel gives them.
inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    return f.readAll().split(' ').mid(0, 3).join(' ');
}

// images files of side x side pixels, image k at firstE + k eV, with an edge near 9000 eV that
// moves by up to 8 eV across the image and a little texture.
inline QStringList writeEdgeStack(const QString &dir, int images, int side, double firstE)
{
    QStringList files;
    TiffWriter writer;
    std::vector<quint16> data(size_t(side) * side);
    for (int k = 0; k < images; ++k) {
        const double E = firstE + k;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double E0 = 9000 + 8.0 * x / side + 0.5 * std::sin(y * 0.1);
                const double mu = 0.2 + 0.4 * (1 + std::tanh((E - E0) / 2)) + 1e-3 * ((x * 7 + y * 13 + k) % 5);
                data[size_t(y) * side + x] = quint16(std::lround(30000 * std::exp(-mu)));
            }
        const QString name = dir + QStringLiteral("/i%1.tif").arg(k, 4, 10, QLatin1Char('0'));
        writer.write(name, side, side, data.data());
        files.append(name);
    }
    return files;
}

// The edge stack loaded with its energies from the file numbers (firstE, 1 eV apart), the
// beam taken as the pixel count, bins of one pixel and the whole image selected.
inline void loadEdgeStack(QApplication &app, Body &body, const QStringList &files, double firstE, int side)
{
    formWidget<QCheckBox>(body, "UseI0")->setChecked(false);
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->FromFileNum->setChecked(true);
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->Start->setText(QString::number(firstE));
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->newStart();
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->Delta->setText(QStringLiteral("1"));
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->newDelta();
    loadI1Stack(app, body, files);
    formWidget<ImgDispA>(body, "dispA")->setSelectedArea(0, 0, side, side);
}

// A reference spectrum as the analysis panel reads it: "E value" lines at the given energies
// (eV) of the reference r.
inline bool writeReference(const QString &file, double (*r)(int), const std::vector<int> &energies)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    for (int e : energies)
        out << e << ' ' << r(e) << '\n';
    return true;
}

// A side x side two-reference stack (twoReferenceImage) of one TIFF image per energy, named
// s_<E>_0000.tif; with raw, the same pixels one image after the other into that file as well.
// Empty when a file cannot be written.
inline QStringList writeTwoReferenceStack(const QString &dir, const std::vector<int> &energies, int side,
                                          double (*r1)(int), double (*r2)(int), QFile *raw = nullptr)
{
    QStringList files;
    TiffWriter writer;
    std::vector<quint16> data(size_t(side) * side);
    for (int e : energies) {
        twoReferenceImage(data, side, r1(e), r2(e));
        const QString name = QStringLiteral("%1/s_%2_0000.tif").arg(dir).arg(e);
        if (!writer.write(name, unsigned(side), side, data.data()))
            return {};
        if (raw)
            raw->write(reinterpret_cast<const char *>(data.data()), qint64(data.size() * sizeof(quint16)));
        files << name;
    }
    return files;
}

// The stack of writeTwoReferenceStack over stackEnergies(images) in dir, with its raw copy
// dir/stack.u16 and the two references dir/r1.dat and dir/r2.dat: what the script benchmarks
// give the program and their anchors. Empty when a file cannot be written.
inline QStringList writeScriptStack(const QString &dir, int images, int side, double (*r1)(int), double (*r2)(int))
{
    QFile raw(dir + QStringLiteral("/stack.u16"));
    if (!raw.open(QIODevice::WriteOnly))
        return {};
    const std::vector<int> energies = stackEnergies(images);
    const QStringList files = writeTwoReferenceStack(dir, energies, side, r1, r2, &raw);
    raw.close();
    if (files.isEmpty() || !writeReference(dir + QStringLiteral("/r1.dat"), r1, energies)
        || !writeReference(dir + QStringLiteral("/r2.dat"), r2, energies))
        return {};
    return files;
}

// The anchor of a TIFF series load: each file opened as LoadTiff opens it (no memory map), its
// strips decoded in place into one block of its own from PixelMemory, of the size the loader
// allocates for the rows (the scanlines rounded up to 64 bytes) and prefaulted as the loader
// prefaults it (up to the file's size); the blocks are kept until the load ends, as the stack
// keeps its images. It takes neither the extremes nor anything else a loaded image keeps.
// Seconds taken.
inline double bareTiffInBlocks(const QStringList &files)
{
    struct Block
    {
        unsigned char *p;
        size_t bytes;
    };
    std::vector<Block> blocks;
    blocks.reserve(size_t(files.size()));
    QElapsedTimer t;
    t.start();
    for (const QString &file : files) {
        TIFF *tif = TIFFOpen(nativeFileName(file).constData(), "rm");
        if (!tif)
            continue;
        uint32_t h = 0, perStrip = 0;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
        perStrip = std::max<uint32_t>(1, std::min(perStrip, h));
        const size_t line = size_t(TIFFScanlineSize(tif));
        const size_t bytes = (line * h + 63) / 64 * 64;
        const toff_t fileBytes = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
        unsigned char *block = PixelMemory::allocate(bytes);
        PixelMemory::prefault(block, bytes, 0, std::min<size_t>(line * h, fileBytes));
        for (uint32_t r = 0, s = 0; r < h; r += perStrip, ++s) {
            const uint32_t n = std::min(perStrip, h - r);
            TIFFReadEncodedStrip(tif, s, block + size_t(r) * line, tmsize_t(n * line));
        }
        TIFFClose(tif);
        blocks.push_back({block, bytes});
    }
    const double s = t.nsecsElapsed() / 1e9;
    for (const Block &b : blocks)
        PixelMemory::release(b.p, b.bytes);
    return s;
}

} // namespace BenchKit

#endif
