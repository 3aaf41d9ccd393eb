// Feeds arbitrary bytes to the energy-shift map reader, Body::loadMap, through a file, into the
// main window's own map. The first byte chooses the setting: odd, no image loaded yet (the file's
// size is adopted); even, an 8 x 6 image whose size the file must match.

#include "app/Globals.h"
#include "fuzz/FuzzSupport.h"
#include "mainwindow/Body.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTextStream>

namespace {
QString inputPath;
Body *body = nullptr;

// Without an image, a file may declare any size the reader accepts; sizes far beyond a test
// image only make each run slow (the reader's limit is tested on its own).
constexpr qint64 maxAdoptedPixels = 1 << 16;

qint64 declaredPixels(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    QTextStream in(&f);
    const EMPHeader h = body->loadMapHeader(in);
    return qAbs(qint64(h.W) * qint64(h.H));
}
} // namespace

// fontconfig keeps what it allocates for each new font pattern (a colour scale label of new
// digits may need one) until the process ends; the leak check would blame the input.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startOffscreenApp("fuzz_shiftmap");
    initSorbentineResources();
    body = fuzz::keepToEnd(new Body(nullptr));
    inputPath = fuzz::scratchPath("fuzz_shiftmap", "emp");
    // One map read and shown before the first input, so that the fonts and caches set up on
    // first use do not count as a leak of that input.
    const QByteArray warmUp = "###SRBT\n"
                              "Std Edge Energy [eV]    : 9000\n"
                              "Spacing [nm]            : 3.13553\n"
                              "Width [pix]             : 8\n"
                              "Height [pix]            : 6\n"
                              "##-----------------\n"
                              "0.001\n";
    fuzz::writeScratch(inputPath, warmUp.constData(), size_t(warmUp.size()));
    EMPHeader h;
    body->loadMap(inputPath, body->parts().stacks.shiftMap(), h);
    QCoreApplication::processEvents();
    QFile::remove(inputPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool noImage = data[0] % 2;
    if (!fuzz::writeScratch(inputPath, data + 1, size - 1))
        return 0;
    // The size the window's stacks hold, as a loaded image would set it.
    ImageStacks::Size &imageSize = body->parts().stacks.imageSize();
    imageSize.w = noImage ? -1 : 8;
    imageSize.h = noImage ? -1 : 6;
    if (!noImage || declaredPixels(inputPath) <= maxAdoptedPixels) {
        EMPHeader h;
        body->loadMap(inputPath, body->parts().stacks.shiftMap(), h);
    }
    QFile::remove(inputPath);
    return 0;
}
