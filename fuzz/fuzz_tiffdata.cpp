// Feeds arbitrary bytes to the image readers through a file, as the loaders see them.

#include "image/TiffData.h"
#include "widgets/ColorTables.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {
QString inputPath;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    buildColorTables();
    qInstallMessageHandler(quiet);
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    inputPath = QDir::temp().filePath(QStringLiteral("fuzz_tiffdata_%1.bin").arg(getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(inputPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    {
        TiffData image;
        if (image.load(inputPath)) {
            // Touch what the main window uses of a loaded image.
            image.boxSum(int(image.width / 2), int(image.height / 2), 2, 2);
            image.xOffset = 1;
            image.yOffset = -1;
            image.makeImage();
        }
    }
    // Removed after every input, so that runs do not leave one scratch file each in the
    // temporary folder; an input that crashes the reader is saved by libFuzzer itself.
    QFile::remove(inputPath);
    return 0;
}
