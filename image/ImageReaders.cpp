// The readers that fill a TiffData from a file: TIFF through libtiff, the binary ".img"
// format and the "#RVNQ-CTImg" text image. Image files come from outside: every size a file
// declares is checked before anything is allocated for it, and a file that cannot be read
// whole leaves the record empty. As every reader of images and stacks, they write no failure
// line: they return false with the line's text in *error, and their caller writes it.

#include "image/TiffData.h"

#include "app/FailureLineHook.h"
#include "app/FailureText.h"
#include "app/InputFile.h"
#include "app/LineReader.h"
#include "app/Log.h"
#include "app/TextUtils.h"
#include "image/PixelMemory.h"
#include "image/ReadLimits.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>
#include <QtEndian>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>

namespace {
constexpr int sniffLength = 15;
constexpr int imgHeaderLength = 10;
constexpr int imgCommentOffset = 64;

// Opens an image file for reading; when it cannot be opened, false with the failure line in
// *error: the reader's own `line`, the file, the file error code (withCode), the system's reason
// (or the refusal of a file that is no regular file).
bool openImageFile(QFile &f, QIODevice::OpenMode mode, const char *line, QString *error, bool withCode = false)
{
    QString why;
    if (openInputFile(f, mode, &why))
        return true;
    *error = notRegularRefusal(f.fileName(), why);
    if (!error->isEmpty())
        return false;
    if (withCode) {
        // A file refused before Qt opened it has no error of Qt's own: it is an open error.
        QFileDevice::FileError code = f.error();
        if (code == QFileDevice::NoError)
            code = QFileDevice::OpenError;
        *error = failureText(line, f.fileName(), "[", code, "]", ":", why);
    } else {
        *error = failureText(line, f.fileName(), ":", why);
    }
    return false;
}

// An image without a pixel has nothing to show or to sum over; the readers refuse it as they
// refuse any other file they cannot use, with the reason in *error.
bool refusedAsEmpty(qint64 w, qint64 h, const QString &file, QString *error)
{
    if (w > 0 && h > 0)
        return false;
    *error = QCoreApplication::translate("Failure", "Empty image: %1 x %2 %3")
                 .arg(QString::number(w), QString::number(h), file);
    return true;
}

// A text-image header number: QString::toDouble (0 when not a number) truncated toward
// zero; false when the truncated value lies outside the int range.
bool headerInt(const QString &text, int &value)
{
    const double v = std::trunc(text.toDouble());
    if (!(v >= double(std::numeric_limits<int>::min()) && v <= double(std::numeric_limits<int>::max())))
        return false;
    value = int(v);
    return true;
}

// A text-image pixel: the third item times 500, 0 when negative or not a number, kept
// within the float range.
float textPixel(const QString &item)
{
    const double v = item.toDouble() * 500;
    if (!(v > 0))
        return 0.0f;
    if (v > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::max();
    return float(v);
}

template<typename T> void updateRange(const T *row, quint32 n, double &lo, double &hi)
{
    for (quint32 i = 0; i < n; ++i) {
        const double v = row[i];
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
}

// min/max of 16-bit samples in integers, 16 at a time with AVX2 where the processor has it,
// else 8 at a time with SSE2: with the sign bit flipped, unsigned order is signed order.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) quint64 scanRange16Avx2(const quint16 *row, quint64 n, quint16 &mn, quint16 &mx)
{
    quint64 i = 0;
    if (n < 16)
        return 0;
    const __m256i flip = _mm256_set1_epi16(short(0x8000));
    __m256i vmin = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(row)), flip);
    __m256i vmax = vmin;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + i)), flip);
        vmin = _mm256_min_epi16(vmin, v);
        vmax = _mm256_max_epi16(vmax, v);
    }
    alignas(32) quint16 a[16], b[16];
    _mm256_store_si256(reinterpret_cast<__m256i *>(a), _mm256_xor_si256(vmin, flip));
    _mm256_store_si256(reinterpret_cast<__m256i *>(b), _mm256_xor_si256(vmax, flip));
    for (int j = 0; j < 16; ++j) {
        mn = qMin(mn, a[j]);
        mx = qMax(mx, b[j]);
    }
    return i;
}

const bool haveAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

void updateRange16(const quint16 *row, quint64 n, double &lo, double &hi)
{
    if (n == 0)
        return;
    quint16 mn = row[0];
    quint16 mx = row[0];
    quint64 i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (haveAvx2)
        i = scanRange16Avx2(row, n, mn, mx);
#endif
#ifdef __SSE2__
    if (i == 0 && n >= 8) {
        const __m128i flip = _mm_set1_epi16(short(0x8000));
        __m128i vmin = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row)), flip);
        __m128i vmax = vmin;
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i)), flip);
            vmin = _mm_min_epi16(vmin, v);
            vmax = _mm_max_epi16(vmax, v);
        }
        alignas(16) quint16 a[8], b[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(a), _mm_xor_si128(vmin, flip));
        _mm_store_si128(reinterpret_cast<__m128i *>(b), _mm_xor_si128(vmax, flip));
        for (int j = 0; j < 8; ++j) {
            mn = qMin(mn, a[j]);
            mx = qMax(mx, b[j]);
        }
    }
#endif
    for (; i < n; ++i) {
        mn = qMin(mn, row[i]);
        mx = qMax(mx, row[i]);
    }
    if (mn < lo)
        lo = mn;
    if (mx > hi)
        hi = mx;
}
} // namespace

bool TiffData::load(const QString &file, bool rangeLater)
{
    QString error;
    if (read(file, &error, rangeLater))
        return true;
    if (!error.isEmpty())
        logFailure(error);
    return false;
}

bool TiffData::read(const QString &file, QString *error, bool rangeLater)
{
    QFile f(file);
    // Unbuffered: the first bytes alone are read, not a buffer's worth of the file.
    if (!openImageFile(f, QIODevice::Unbuffered, "Can not open (1)", error))
        return false;
    QByteArray head = f.read(sniffLength);
    if (head.size() < sniffLength) {
        *error = failureText("Error on reading file (1)", file);
        return false;
    }
    f.close();
    if (head.startsWith("II") || head.startsWith("MM"))
        return loadTiff(file, error, rangeLater);
    // The other readers write debug lines of their own, which must not come before what a
    // loader still holds for handing over.
    runBeforeNextFailureLine();
    if (head.startsWith("IM"))
        return loadImg(file, error);
    const int nul = head.indexOf('\0');
    if (nul >= 0)
        head.truncate(nul);
    if (head.startsWith("#RVNQ-CTImg"))
        return loadText(file, error);
    *error = QCoreApplication::translate("Failure", "Not an image file: %1").arg(file);
    return false;
}

bool TiffData::loadTiff(const QString &file, QString *error, bool rangeLater)
{
    freePixels();
    pixelType = NoPixels;
    // Without a memory map libtiff reads uncompressed strips straight into the rows.
    TIFF *tif = TIFFOpen(nativeFileName(file).constData(), "rm");
    if (!tif) {
        *error = QCoreApplication::translate("Failure", "Unsupported TIFF image (not readable) %1").arg(file);
        return false;
    }
    fileName = file;
    resetRange();

    auto refuse = [&](const char *why) {
        *error = QCoreApplication::translate("Failure", "Unsupported TIFF image (%1) %2")
                     .arg(QCoreApplication::translate("Failure", why), file);
        TIFFClose(tif);
        return false;
    };
    uint32_t h = 0;
    uint32_t w = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) || !TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w))
        return refuse(QT_TRANSLATE_NOOP("Failure", "no image size"));
    if (refusedAsEmpty(w, h, file, error)) {
        TIFFClose(tif);
        return false;
    }
    // Only one 16-bit integer or 32-bit float sample per pixel in strips is read; other
    // layouts would be read as garbage or past the scanline buffer.
    uint16_t bits = 0;
    uint16_t samples = 0;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (TIFFIsTiled(tif))
        return refuse(QT_TRANSLATE_NOOP("Failure", "tiled"));
    const bool isFloat = bits == 32 && sampleFormat == SAMPLEFORMAT_IEEEFP;
    if (bits != 16 && !isFloat)
        return refuse(QT_TRANSLATE_NOOP("Failure", "bits per sample is not 16"));
    if (samples != 1)
        return refuse(QT_TRANSLATE_NOOP("Failure", "more than one sample per pixel"));
    if (tooManyPixels(w, h))
        return refuse(QT_TRANSLATE_NOOP("Failure", "image too large"));
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    if (lineSize < tmsize_t(bits / 8) * w || lineSize > tmsize_t(std::numeric_limits<quint32>::max()))
        return refuse(QT_TRANSLATE_NOOP("Failure", "scanline shorter than the row"));
    uint32_t perStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    perStrip = qBound<uint32_t>(1, perStrip, qMax<uint32_t>(h, 1));

    height = h;
    width = w;
    scanlineSize = quint32(lineSize);
    pixelType = isFloat ? Float32 : Tiff16;
    if (!allocateRows(size_t(lineSize), h)) {
        *error = QCoreApplication::translate("Failure", "Out of memory reading %1").arg(file);
        pixelType = NoPixels;
        TIFFClose(tif);
        return false;
    }
    // The rows are about to be written whole; no more of them than the file has bytes, so a
    // forged size cannot make memory present that a failed read never needed.
    const toff_t fileBytes = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    PixelMemory::prefault(pixelBlock, pixelBlockBytes, 0, size_t(qMin<quint64>(rowBytes, fileBytes)));

    // Strip by strip, each decoded in place: the strips hold the rows in order, one after the
    // other, exactly as the block lays them out.
    bool ok = true;
    const uint32_t strips = TIFFNumberOfStrips(tif);
    for (uint32_t r = 0, s = 0; ok && r < h && rowBytes > 0; r += perStrip, ++s) {
        const uint32_t n = qMin(perStrip, h - r);
        const tmsize_t bytes = tmsize_t(n) * lineSize;
        if (s >= strips || TIFFReadEncodedStrip(tif, s, rows.at(int(r)), bytes) != bytes) {
            *error = QCoreApplication::translate("Failure", "Error on reading rows %1 to %2 of %3")
                         .arg(QString::number(r), QString::number(r + n - 1), file);
            ok = false;
            break;
        }
        if (rangeLater)
            continue;
        for (uint32_t k = r; k < r + n; ++k) {
            if (isFloat)
                updateRange(static_cast<const float *>(rows.at(int(k))), w, min, max);
            else
                updateRange16(static_cast<const quint16 *>(rows.at(int(k))), w, min, max);
        }
    }
    TIFFClose(tif);
    if (!ok) {
        freePixels();
        pixelType = NoPixels;
        return false;
    }
    if (rangeLater)
        pendingRange = true;
    else
        keepDisplayState();
    return true;
}

int TiffData::readImgHeader(const QString &file, QString *error)
{
    width = 0;
    height = 0;
    QFile f(file);
    if (!openImageFile(f, QIODevice::NotOpen, "Can not open", error, true))
        return 0;
    const QByteArray head = f.read(imgHeaderLength);
    if (head.size() < imgHeaderLength) {
        *error = failureText("Error on reading (4)", file);
        return 0;
    }
    const uchar *p = reinterpret_cast<const uchar *>(head.constData());
    const int commentLength = qFromLittleEndian<quint16>(p + 2);
    const quint32 w = qFromLittleEndian<quint16>(p + 4);
    const quint32 h = qFromLittleEndian<quint16>(p + 6);
    f.close();

    QFile t(file);
    if (!openImageFile(t, QIODevice::Text, "Can not open", error))
        return 0;
    // A comment that runs past the end of the file is a broken header, not a short comment.
    if (!t.seek(imgCommentOffset) || t.size() < qint64(imgCommentOffset) + commentLength) {
        *error = failureText("Error on reading (4)", file);
        return 0;
    }
    const QByteArray comment = t.read(commentLength);
    bool ok = false;
    const int bpp = valueAfterKey(comment, QStringLiteral("BytesPerPixel="), ',', QStringLiteral("2")).toInt(&ok);
    // A value outside the short range reads like one that is not a number.
    bytesPerPixel = (ok && bpp >= std::numeric_limits<short>::min() && bpp <= std::numeric_limits<short>::max())
        ? short(bpp)
        : short(0);
    width = w;
    height = h;
    return imgCommentOffset + commentLength;
}

bool TiffData::loadImg(const QString &file, QString *error)
{
    freePixels();
    pixelType = NoPixels;
    const int d = readImgHeader(file, error);
    if (d <= 0 || refusedAsEmpty(width, height, file, error))
        return false;
    fileName = file;
    resetRange();
    QFile f(file);
    if (!openImageFile(f, QIODevice::NotOpen, "Can not open (2)", error))
        return false;
    const bool wide = bytesPerPixel == 4;
    const qint64 lineBytes = qint64(width) * (wide ? 4 : 2);
    const qint64 dataBytes = lineBytes * height;
    pixelType = wide ? Img32 : Img16;
    // The size is checked against the file before anything is allocated for it.
    bool ok = f.seek(d) && f.size() - d >= dataBytes;
    if (ok && !allocateRows(size_t(lineBytes), height)) {
        *error = QCoreApplication::translate("Failure", "Out of memory reading %1").arg(file);
        pixelType = NoPixels;
        return false;
    }
    if (ok && dataBytes > 0) {
        PixelMemory::prefault(pixelBlock, pixelBlockBytes, 0, size_t(dataBytes));
        ok = f.read(reinterpret_cast<char *>(pixelBlock), dataBytes) == dataBytes;
    }
    for (quint32 r = 0; ok && r < height; ++r) {
        if (wide) {
            quint32 *q = static_cast<quint32 *>(rows.at(int(r)));
            qFromLittleEndian<quint32>(q, width, q);
            updateRange(q, width, min, max);
        } else {
            quint16 *q = static_cast<quint16 *>(rows.at(int(r)));
            qFromLittleEndian<quint16>(q, width, q);
            updateRange16(q, width, min, max);
        }
    }
    if (!ok) {
        qDebug().noquote() << "invalid file size. expected (h,w) = " << height << width;
        *error = failureText(wide ? "Error on reading (2)" : "Error on reading (3)", file);
        freePixels();
        pixelType = NoPixels;
        return false;
    }
    f.close();
    keepDisplayState();
    return true;
}

int TiffData::readTextHeader(const QString &file, QString *error)
{
    width = 0;
    height = 0;
    QFile f(file);
    if (!openImageFile(f, QIODevice::Text, "Can not open", error, true))
        return -1;
    QTextStream in(&f);
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int count = 0;
    QString line;
    while (!in.atEnd()) {
        if (!readCappedLine(in, line)) {
            *error = longLineMessage(file);
            return -1;
        }
        QString first;
        QString rest = takeItem(line, first);
        if (!first.startsWith(QLatin1Char('#')))
            break;
        QString key, unused, value;
        rest = takeItem(rest, key);
        rest = takeItem(rest, unused);
        takeItem(rest, value);
        qDebug().noquote() << "ksv" << key << unused << value;
        ++count;
        const QString k = key.toUpper();
        int *target = k == QLatin1String("RANGE_X0") ? &x0
            : k == QLatin1String("RANGE_X1")         ? &x1
            : k == QLatin1String("RANGE_Y0")         ? &y0
            : k == QLatin1String("RANGE_Y1")         ? &y1
                                                     : nullptr;
        if (target && !headerInt(value, *target)) {
            *error = QCoreApplication::translate("Failure", "Number out of range in the header: %1 %2 %3")
                         .arg(key, value, file);
            return -1;
        }
    }
    const qint64 fileBytes = f.size();
    f.close();
    const qint64 w = qint64(x1) - x0;
    const qint64 h = qint64(y1) - y0;
    qDebug().noquote() << "rrr" << x0 << x1 << y0 << y1 << w << h;
    if (refusedAsEmpty(w, h, file, error))
        return -1;
    // Every pixel line takes at least one byte, so a size beyond the file's bytes is forged.
    if (tooManyPixels(w, h) || w * h > fileBytes) {
        *error = QCoreApplication::translate("Failure", "Declared image size too large for the file: %1 %2 %3")
                     .arg(QString::number(w), QString::number(h), file);
        return -1;
    }
    width = quint32(w);
    height = quint32(h);
    pixelType = Float32;
    return count;
}

bool TiffData::loadText(const QString &file, QString *error)
{
    freePixels();
    pixelType = NoPixels;
    const int n = readTextHeader(file, error);
    if (n < 0)
        return false;
    fileName = file;
    resetRange();
    QFile f(file);
    if (!openImageFile(f, QIODevice::Text, "Can not open (2)", error))
        return false;
    QTextStream in(&f);
    QString line;
    for (int i = 0; i < n; ++i)
        readCappedLine(in, line); // read above within the cap
    pixelType = Float32;
    if (!allocateRows(size_t(width) * sizeof(float), height)) {
        *error = QCoreApplication::translate("Failure", "Out of memory reading %1").arg(file);
        pixelType = NoPixels;
        return false;
    }
    // Once the file has ended every further pixel is missing, so 0. The end is asked for only
    // until it is reached: at the end each question is a query to the file system, and an
    // image may declare far more pixels than it has lines.
    bool ended = false;
    for (quint32 r = 0; r < height; ++r) {
        float *row = static_cast<float *>(rows.at(int(r)));
        quint32 c = 0;
        while (c < width && !ended) {
            if (in.atEnd()) {
                ended = true;
                break;
            }
            if (!readCappedLine(in, line)) {
                *error = longLineMessage(file);
                f.close();
                freePixels();
                pixelType = NoPixels;
                return false;
            }
            QString item;
            QString rest = takeItem(line, item);
            rest = takeItem(rest, item);
            takeItem(rest, item);
            row[c++] = textPixel(item);
        }
        updateRange(row, c, min, max);
        if (c < width) {
            std::fill(row + c, row + width, 0.0f);
            const float missing = 0.0f;
            updateRange(&missing, 1, min, max);
        }
    }
    f.close();
    keepDisplayState();
    return true;
}

bool TiffData::preparePixels(int type, quint32 w, quint32 h)
{
    freePixels();
    pixelType = NoPixels;
    if (w == 0 || h == 0 || tooManyPixels(w, h) || (type != Img16 && type != Img32 && type != Float32))
        return false;
    width = w;
    height = h;
    resetRange();
    const size_t element = type == Img16 ? 2 : 4;
    if (!allocateRows(size_t(w) * element, h))
        return false;
    pixelType = type;
    PixelMemory::prefault(pixelBlock, pixelBlockBytes, 0, rowBytes);
    pendingRange = true;
    return true;
}

void TiffData::finishPixels()
{
    pendingRange = false;
    resetRange();
    // The readers' rows stand one after the other in the block: 16-bit ones without a gap between
    // them are scanned in one go, the others row by row in order, as the readers scan them.
    const bool is16 = pixelType == Img16 || pixelType == Tiff16;
    if (is16 && pixelBlock && rowBytes == size_t(width) * height * sizeof(quint16)) {
        updateRange16(reinterpret_cast<const quint16 *>(pixelBlock), quint64(width) * height, min, max);
        keepDisplayState();
        return;
    }
    for (quint32 r = 0; r < height && int(r) < rows.size(); ++r) {
        switch (pixelType) {
        case Tiff16:
        case Img16:
            updateRange16(static_cast<const quint16 *>(rows.at(int(r))), width, min, max);
            break;
        case Img32:
            updateRange(static_cast<const quint32 *>(rows.at(int(r))), width, min, max);
            break;
        case Float32:
            updateRange(static_cast<const float *>(rows.at(int(r))), width, min, max);
            break;
        default:
            break;
        }
    }
    keepDisplayState();
}
