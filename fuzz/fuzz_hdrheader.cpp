// Feeds arbitrary bytes to the ".hdr" stack-header parser and, since the same bytes may as
// well be an image, to the ".xim" text-image reader.

#include "fuzz/FuzzSupport.h"
#include "image/TiffData.h"
#include "widgets/ColorTables.h"
#include "image/XimStack.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::quiet);
    buildColorTables(); // the display image of what was read
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    XimStack::Header header;
    QString error;
    // A header is read only with its energies, and with no side larger than an image can be.
    if (XimStack::parseHeader(text, header, &error)
        && (header.energies.isEmpty() || header.width > 16384 || header.height > 16384))
        __builtin_trap();
    TiffData image;
    if (XimStack::parseXim(text, image, &error)) {
        // What was read is a whole image of the declared size.
        if (image.width == 0 || image.height == 0 || image.rows.size() != int(image.height))
            __builtin_trap();
        image.boxSum(int(image.width) / 2, int(image.height) / 2, 2, 2);
    }
    return 0;
}
