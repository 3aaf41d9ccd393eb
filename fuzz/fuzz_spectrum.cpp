// Feeds arbitrary bytes to the spectrum readers through a file: the plain two-column reader and
// the "9809" angle reader, chosen by the first line as XafsSpectrum::load chooses them, then the
// normalisation every caller runs on what was read.

#include "fuzz/FuzzSupport.h"
#include "spectrum/XafsSpectrum.h"

namespace {
QString inputPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::quiet);
    inputPath = fuzz::scratchPath("fuzz_spectrum", "dat");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeScratch(inputPath, data, size))
        return 0;
    {
        XafsSpectrum s;
        // Every caller normalises what it read: the reference rows and the standard with the
        // line kind of their box, the background spectrum with Victoreen lines.
        if (s.load(inputPath))
            s.normalize(size % 2 ? 1 : 0);
    }
    QFile::remove(inputPath);
    return 0;
}
