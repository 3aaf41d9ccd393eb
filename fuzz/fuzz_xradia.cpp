// Feeds arbitrary bytes to the Xradia reader through a file: the compound file's tables, its
// directory and the streams it claims, then every image and the flat field it holds.

#include "fuzz/FuzzSupport.h"
#include "image/TiffData.h"
#include "image/XradiaStack.h"

namespace {
QString inputPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::quiet);
    inputPath = fuzz::scratchPath("fuzz_xradia", "txrm");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzz::writeScratch(inputPath, data, size))
        return 0;
    XradiaStack stack;
    QString error;
    if (stack.open(inputPath, &error)) {
        // What opens claims images of one size; an image that cannot be read after all (a
        // stream the library gives up on) is refused naming the file, and the loader drops the
        // whole stack. What is read is of the size claimed.
        for (int i = 0; i < stack.count(); ++i) {
            TiffData image;
            if (!stack.read(i, image, &error)) {
                if (!error.contains(QLatin1String("fuzz_xradia")))
                    __builtin_trap();
                break;
            }
            if (image.width != stack.width() || image.height != stack.height()
                || image.rows.size() != int(image.height))
                __builtin_trap();
            image.finishPixels();
        }
        if (stack.hasReference()) {
            TiffData flat;
            if (!stack.readReference(flat, 1.0, &error) && !error.contains(QLatin1String("fuzz_xradia")))
                __builtin_trap();
        }
    } else if (error.isEmpty() || !error.contains(QLatin1String("fuzz_xradia"))) {
        __builtin_trap(); // a refusal names the file
    }
    QFile::remove(inputPath);
    return 0;
}
