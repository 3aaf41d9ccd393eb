// Feeds arbitrary bytes to the "#RVNQ-CTImg" text-image reader, TiffData::loadText, through a
// file (the header with its ranges, then one pixel per line), and displays what it read.

#include "fuzz/FuzzSupport.h"
#include "image/TiffData.h"
#include "widgets/ColorTables.h"

namespace {
QString inputPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    buildColorTables();
    qInstallMessageHandler(fuzz::quiet);
    inputPath = fuzz::scratchPath("fuzz_textimage", "txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeScratch(inputPath, data, size))
        return 0;
    {
        TiffData image;
        QString error;
        if (image.loadText(inputPath, &error)) {
            image.boxSum(int(image.width / 2), int(image.height / 2), 2, 2);
            image.makeImage();
        }
    }
    QFile::remove(inputPath);
    return 0;
}
