// Feeds arbitrary bytes to the energy reference reader, EOFSetup::refFileSelected, through a
// file: the simple angle list or the "9809" table, as the first line chooses, then the energies
// that images get from it.

#include "fuzz/FuzzSupport.h"
#include "panels/EOFSetup.h"

namespace {
QString inputPath;
EOFSetup *panel = nullptr;
} // namespace

// fontconfig keeps what it allocates for each new font pattern (the panel's first layout needs
// one) until the process ends; the leak check would blame the input.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startOffscreenApp("fuzz_energyref");
    panel = fuzz::keepToEnd(new EOFSetup);
    panel->FromRefFile->setChecked(true);
    inputPath = fuzz::scratchPath("fuzz_energyref", "dat");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeScratch(inputPath, data, size))
        return 0;
    panel->refFileSelected(inputPath);
    // The first and last reference energies, and one past the end, as the image list asks.
    const int n = panel->refEnergies.size();
    for (int i : {-1, 0, n - 1, n})
        panel->energyOf(inputPath, i);
    QFile::remove(inputPath);
    return 0;
}
