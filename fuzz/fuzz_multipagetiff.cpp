// Feeds arbitrary bytes to the multi-page TIFF reader through a file, as the loaders see it:
// the look at its first directories, then its pages' tags and energies, then every page (up to
// a few dozen) as the loader reads them.

#include "fuzz/FuzzSupport.h"
#include "image/MultiPageTiff.h"
#include "image/TiffData.h"

#include <QFile>

#include <tiffio.h>

namespace {
QString inputPath;
// Enough pages for every shape of file; a forged count of thousands costs time, not coverage.
constexpr int maxPagesRead = 40;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::quiet);
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    inputPath = fuzz::scratchPath("fuzz_multipagetiff", "tif");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeScratch(inputPath, data, size))
        return 0;
    if (MultiPageTiff::isMultiPage(inputPath)) {
        MultiPageTiff tiff;
        QString error;
        if (tiff.open(inputPath, &error)) {
            // What opens is a stack of at least two pages of one size, with an energy for every
            // page or none.
            if (tiff.count() < 2 || tiff.width == 0 || tiff.height == 0
                || (!tiff.energies.isEmpty() && tiff.energies.size() != tiff.count()))
                __builtin_trap();
            for (int i = 0; i < tiff.count() && i < maxPagesRead; ++i) {
                TiffData page;
                if (!tiff.read(i, page, &error))
                    break;
                if (page.width != tiff.width || page.height != tiff.height || !page.rangePending())
                    __builtin_trap();
                page.finishPixels();
                page.boxSum(int(page.width) / 2, int(page.height) / 2, 2, 2);
            }
        } else if (error.isEmpty() || error.contains(QLatin1Char('\n'))) {
            __builtin_trap(); // every refusal is one line with its reason
        }
    }
    // Removed after every input, so that runs do not leave one scratch file each in the
    // temporary folder; an input that crashes the reader is saved by libFuzzer itself.
    QFile::remove(inputPath);
    return 0;
}
