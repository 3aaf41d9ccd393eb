#include "image/MultiPageTiff.h"

#include "app/InputFile.h"
#include "app/Log.h"
#include "app/TextUtils.h"
#include "image/ReadLimits.h"
#include "image/TiffData.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <tiffio.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <vector>

namespace {
// An energy list is a few kilobytes; a much larger side file is no energy list.
constexpr qint64 maxSideFileBytes = 16 * 1024 * 1024;
// ImageJ's kinds of metadata items, as big-endian numbers: the slice labels.
constexpr quint32 imageJLabelKind = 0x6c61626c; // "labl"
// ImageJ's own tags for its metadata.
constexpr ttag_t imageJMetadataCountsTag = 50838;
constexpr ttag_t imageJMetadataTag = 50839;

// Keeps libtiff's first error message (in the QString of `user`) for the failure line; warnings
// about tags it does not know (ImageJ's, for one) are passed over. Neither reaches stderr.
int keepError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *error = static_cast<QString *>(user);
    if (error->isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        *error = module && *module
            ? QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(module), QString::fromLocal8Bit(text))
            : QString::fromLocal8Bit(text);
    }
    return 1;
}

int passWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

// Reads `n` bytes at `offset`; false when the file has fewer there.
bool readAt(QFile &f, quint64 offset, char *to, qint64 n)
{
    return offset <= quint64(std::numeric_limits<qint64>::max()) && f.seek(qint64(offset)) && f.read(to, n) == n;
}

template<typename T>
T fromOrder(const char *p, bool big)
{
    return big ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
}

QString typeName(quint16 bits, quint16 format)
{
    if (format == SAMPLEFORMAT_IEEEFP)
        return QCoreApplication::translate("Failure", "%1-bit float").arg(bits);
    if (format == SAMPLEFORMAT_INT)
        return QCoreApplication::translate("Failure", "%1-bit signed").arg(bits);
    return QCoreApplication::translate("Failure", "%1-bit unsigned").arg(bits);
}

// The pixel type a page of this kind is kept as.
int keptType(quint16 bits, quint16 format)
{
    if (format == SAMPLEFORMAT_UINT && bits <= 16)
        return TiffData::Img16;
    if (format == SAMPLEFORMAT_UINT)
        return TiffData::Img32;
    return TiffData::Float32;
}

// n samples of a page's strip (bits wide, of format) widened into the kept type at `to`.
template<typename From, typename To>
void widen(const uchar *from, void *to, size_t n)
{
    const auto *f = reinterpret_cast<const From *>(from);
    auto *t = static_cast<To *>(to);
    for (size_t k = 0; k < n; ++k)
        t[k] = To(f[k]);
}

void convert(const uchar *from, void *to, size_t n, quint16 bits, quint16 format)
{
    if (format == SAMPLEFORMAT_UINT && bits == 8)
        widen<quint8, quint16>(from, to, n);
    else if (format == SAMPLEFORMAT_INT && bits == 8)
        widen<qint8, float>(from, to, n);
    else if (format == SAMPLEFORMAT_INT && bits == 16)
        widen<qint16, float>(from, to, n);
    else if (format == SAMPLEFORMAT_INT && bits == 32)
        widen<qint32, float>(from, to, n);
}

// True for the kinds whose samples are read straight into the kept rows.
bool keptAsStored(quint16 bits, quint16 format)
{
    return (format == SAMPLEFORMAT_UINT && (bits == 16 || bits == 32)) || format == SAMPLEFORMAT_IEEEFP;
}
} // namespace

MultiPageTiff::~MultiPageTiff()
{
    if (tif)
        TIFFClose(tif);
}

namespace {
// A TIFF's chain of directories as its header and links give it, read without libtiff: the
// whole file is walked before any directory is taken for a page, so that a file cut short or
// linked in a loop is told apart from one whose last page says it is the last.
class DirectoryChain
{
public:
    explicit DirectoryChain(QFile &file)
        : f(file)
    {
    }

    // The header; false when the file is no TIFF (classic or BigTIFF).
    bool readHeader()
    {
        size = quint64(f.size());
        char head[16];
        if (!readAt(f, 0, head, 16) || (memcmp(head, "II", 2) != 0 && memcmp(head, "MM", 2) != 0))
            return false;
        big = head[0] == 'M';
        const quint16 magic = fromOrder<quint16>(head + 2, big);
        bigTiff = magic == 43;
        if (magic != 42 && !(bigTiff && fromOrder<quint16>(head + 4, big) == 8))
            return false;
        first = bigTiff ? fromOrder<quint64>(head + 8, big) : fromOrder<quint32>(head + 4, big);
        return true;
    }
    quint64 firstDirectory() const { return first; }
    quint64 fileSize() const { return size; }

    enum class Read { Whole, Outside, CutEntries, CutLink };
    // The directory at `at`: its entry count and the offset of the next one (0 for none).
    Read directory(quint64 at, quint64 &next) const
    {
        const quint64 countBytes = bigTiff ? 8 : 2;
        const quint64 entryBytes = bigTiff ? 20 : 12;
        const quint64 linkBytes = bigTiff ? 8 : 4;
        char c[8];
        if (at < 8 || at >= size)
            return Read::Outside;
        if (!readAt(f, at, c, qint64(countBytes)))
            return Read::CutEntries;
        const quint64 n = bigTiff ? fromOrder<quint64>(c, big) : fromOrder<quint16>(c, big);
        if (n == 0 || n > (size - at) / entryBytes || at + countBytes + n * entryBytes > size)
            return Read::CutEntries;
        const quint64 linkAt = at + countBytes + n * entryBytes;
        if (linkAt + linkBytes > size || !readAt(f, linkAt, c, qint64(linkBytes)))
            return Read::CutLink;
        next = bigTiff ? fromOrder<quint64>(c, big) : fromOrder<quint32>(c, big);
        return Read::Whole;
    }

private:
    QFile &f;
    quint64 size = 0;
    quint64 first = 0;
    bool big = false;
    bool bigTiff = false;
};
} // namespace

bool MultiPageTiff::isMultiPage(const QString &file)
{
    QFile f(file);
    // Unbuffered: the few bytes asked for alone are read.
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    DirectoryChain chain(f);
    if (!chain.readHeader())
        return false;
    quint64 second = 0;
    quint64 third = 0;
    return chain.directory(chain.firstDirectory(), second) == DirectoryChain::Read::Whole && second != 0
        && second != chain.firstDirectory() && chain.directory(second, third) == DirectoryChain::Read::Whole;
}

bool MultiPageTiff::checkChain(const QString &file, int maxCount, int &pages, QString *why)
{
    pages = 0;
    QFile f(file);
    DirectoryChain chain(f);
    if (!f.open(QIODevice::ReadOnly) || !chain.readHeader()) {
        *why = QCoreApplication::translate("Failure", "Not a TIFF");
        return false;
    }
    // Where each page's directory stands, to find a link back to one of them.
    QHash<quint64, int> pageAt;
    for (quint64 at = chain.firstDirectory(); at != 0;) {
        const auto seen = pageAt.constFind(at);
        if (seen != pageAt.constEnd()) {
            *why = QCoreApplication::translate("Failure",
                                               "Page %1 can't be read (page %2 links back to page %3: "
                                               "the pages run in a loop)")
                       .arg(pages + 1)
                       .arg(pages)
                       .arg(seen.value() + 1);
            return false;
        }
        if (pages >= maxCount) {
            *why = QCoreApplication::translate("Failure", "More than %1 pages").arg(maxCount);
            return false;
        }
        quint64 next = 0;
        switch (chain.directory(at, next)) {
        case DirectoryChain::Read::Whole:
            break;
        case DirectoryChain::Read::Outside:
            if (pages == 0) {
                *why = QCoreApplication::translate("Failure",
                                                   "Page 1 can't be read (the header links to byte %1, "
                                                   "past the end of the file of %2 bytes)")
                           .arg(at)
                           .arg(chain.fileSize());
                return false;
            }
            *why = QCoreApplication::translate("Failure",
                                               "Page %1 can't be read (page %2 links to byte %3, past the end "
                                               "of the file of %4 bytes)")
                       .arg(pages + 1)
                       .arg(pages)
                       .arg(at)
                       .arg(chain.fileSize());
            return false;
        case DirectoryChain::Read::CutEntries:
            *why = QCoreApplication::translate("Failure",
                                               "Page %1 can't be read (truncated: the file ends inside "
                                               "its directory)")
                       .arg(pages + 1);
            return false;
        case DirectoryChain::Read::CutLink:
            *why = QCoreApplication::translate("Failure",
                                               "Truncated: the file ends inside page %1's link to the "
                                               "next page")
                       .arg(pages + 1);
            return false;
        }
        pageAt.insert(at, pages);
        ++pages;
        at = next;
    }
    return true;
}

QString MultiPageTiff::sideFileName(const QString &file)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? file : file.left(file.size() - suffix.size() - 1);
    return base + QStringLiteral(".energies.txt");
}

bool MultiPageTiff::parseEnergies(const QByteArray &text, int pages, QVector<double> &energies, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    energies.clear();
    QVector<double> list;
    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        bool ok = false;
        const double e = line.toDouble(&ok); // the C locale's numbers, whatever the user's
        if (!ok || !std::isfinite(e)) {
            *error = QCoreApplication::translate("Failure", "line %1 is not a number").arg(n + 1);
            return false;
        }
        list.append(e);
        if (list.size() > pages)
            break;
    }
    if (list.size() != pages) {
        *error = list.size() > pages
            ? QCoreApplication::translate("Failure", "more energies than the %1 pages").arg(pages)
            : QCoreApplication::translate("Failure", "%1 energies for %2 pages").arg(list.size()).arg(pages);
        return false;
    }
    energies = list;
    return true;
}

bool MultiPageTiff::imageJLabels(const QVector<quint32> &counts, const QByteArray &data, QStringList &labels)
{
    labels.clear();
    if (counts.isEmpty())
        return true;
    const quint32 headerBytes = counts.first();
    if (headerBytes < 4 || headerBytes > quint32(data.size()) || (headerBytes - 4) % 8 != 0)
        return false;
    const char *p = data.constData();
    bool big;
    if (memcmp(p, "IJIJ", 4) == 0)
        big = true;
    else if (memcmp(p, "JIJI", 4) == 0)
        big = false;
    else
        return false;
    // The items follow the header in the order of its (kind, count) pairs, each with a byte
    // count of its own after the header's.
    quint64 at = headerBytes;
    int item = 1;
    for (quint32 h = 4; h < headerBytes; h += 8) {
        const quint32 kind = fromOrder<quint32>(p + h, big);
        const quint32 n = fromOrder<quint32>(p + h + 4, big);
        if (n > quint32(counts.size() - item))
            return false;
        for (quint32 k = 0; k < n; ++k, ++item) {
            const quint32 bytes = counts.at(item);
            if (at + bytes > quint64(data.size()))
                return false;
            if (kind == imageJLabelKind) {
                // UTF-16 in the metadata's byte order.
                QString label(int(bytes / 2), Qt::Uninitialized);
                for (int c = 0; c < label.size(); ++c)
                    label[c] = QChar(fromOrder<quint16>(p + at + 2 * quint64(c), big));
                labels.append(label);
            }
            at += bytes;
        }
    }
    return true;
}

bool MultiPageTiff::imageJEnergies(const QByteArray &description, const QStringList &labels, int pages,
                                   QVector<double> &energies)
{
    energies.clear();
    if (!description.startsWith("ImageJ=") || labels.size() != pages)
        return false;
    qint64 images = -1;
    qint64 slices = -1;
    for (const QByteArray &line : description.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        bool ok = false;
        const qint64 v = line.mid(eq + 1).trimmed().toLongLong(&ok);
        if (ok && key == "images")
            images = v;
        else if (ok && key == "slices")
            slices = v;
    }
    if ((images >= 0 ? images : slices) != pages)
        return false;
    QVector<double> list;
    for (const QString &label : labels) {
        bool ok = false;
        const double e = label.toDouble(&ok); // the C locale's numbers, whatever the user's
        if (!ok || !std::isfinite(e))
            return false;
        list.append(e);
    }
    energies = list;
    return true;
}

QString MultiPageTiff::failure(const QString &what) const
{
    return QCoreApplication::translate("Failure", "%1 : %2").arg(what, escapeControls(file));
}

QString MultiPageTiff::libtiffReason() const
{
    return escapeControls(lastError.isEmpty() ? QCoreApplication::translate("Failure", "no reason given") : lastError);
}

bool MultiPageTiff::readLayout(Layout &layout, QString *why)
{
    uint32_t w = 0;
    uint32_t h = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
        *why = QCoreApplication::translate("Failure", "no image size");
        return false;
    }
    uint16_t bits = 0;
    uint16_t samples = 0;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (w == 0 || h == 0) {
        *why = QCoreApplication::translate("Failure", "empty image, %1 x %2").arg(w).arg(h);
        return false;
    }
    if (TIFFIsTiled(tif)) {
        *why = QCoreApplication::translate("Failure", "tiled");
        return false;
    }
    if (samples != 1) {
        *why = QCoreApplication::translate("Failure", "%1 samples per pixel").arg(samples);
        return false;
    }
    const bool integer
        = (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT) && (bits == 8 || bits == 16 || bits == 32);
    if (!integer && !(format == SAMPLEFORMAT_IEEEFP && bits == 32)) {
        *why = QCoreApplication::translate("Failure",
                                           "%1 bits of sample format %2, not 8, 16 or 32-bit integers or 32-bit floats")
                   .arg(bits)
                   .arg(format);
        return false;
    }
    if (!TIFFIsCODECConfigured(compression)) {
        *why = QCoreApplication::translate("Failure", "compression %1 is not available").arg(compression);
        return false;
    }
    if (quint64(w) * h > quint64(maxImagePixels)) {
        *why = QCoreApplication::translate("Failure", "image too large, %1 x %2").arg(w).arg(h);
        return false;
    }
    const tmsize_t line = TIFFScanlineSize(tif);
    if (line != tmsize_t(w) * (bits / 8)) {
        *why = QCoreApplication::translate("Failure", "scanline of %1 bytes for %2 pixels").arg(line).arg(w);
        return false;
    }
    layout.width = w;
    layout.height = h;
    layout.bits = bits;
    layout.format = format;
    return true;
}

bool MultiPageTiff::open(const QString &name, QString *error)
{
    file = name;
    QString reason;
    {
        QFile probe(name);
        if (!openInputFile(probe, QIODevice::ReadOnly, &reason)) {
            *error = QCoreApplication::translate("Failure", "Can't open %1 : %2").arg(escapeControls(name), reason);
            return false;
        }
    }
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &lastError);
    TIFFOpenOptionsSetWarningHandlerExtR(options, passWarning, nullptr);
    // Without a memory map libtiff reads uncompressed strips straight into the rows; without
    // chopping ("c") it reads a large strip in one call, not in pieces of 8 KB with a seek each,
    // which halves the time a page of one strip takes.
    tif = TIFFOpenExt(nativeFileName(name).constData(), "rmc", options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        *error = failure(QCoreApplication::translate("Failure", "Not a readable TIFF stack (%1)").arg(libtiffReason()));
        return false;
    }
    QByteArray description;
    QVector<quint32> counts;
    QByteArray metadata;
    {
        const char *text = nullptr;
        if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text) && text)
            description = QByteArray(text);
        // ImageJ's tags are none of libtiff's own: it keeps them as it found them, the byte
        // counts as 32-bit numbers and the items as bytes.
        const TIFFField *countsField = TIFFFindField(tif, imageJMetadataCountsTag, TIFF_ANY);
        const TIFFField *itemsField = TIFFFindField(tif, imageJMetadataTag, TIFF_ANY);
        uint32_t n = 0;
        const uint32_t *c = nullptr;
        const uchar *d = nullptr;
        uint32_t bytes = 0;
        if (countsField && itemsField && TIFFFieldDataType(countsField) == TIFF_LONG
            && (TIFFFieldDataType(itemsField) == TIFF_BYTE || TIFFFieldDataType(itemsField) == TIFF_UNDEFINED)
            && TIFFFieldPassCount(countsField) && TIFFFieldReadCount(countsField) == TIFF_VARIABLE2
            && TIFFFieldPassCount(itemsField) && TIFFFieldReadCount(itemsField) == TIFF_VARIABLE2
            && TIFFGetField(tif, imageJMetadataCountsTag, &n, &c) && c
            && TIFFGetField(tif, imageJMetadataTag, &bytes, &d) && d) {
            counts.resize(int(qMin<uint32_t>(n, maxStackPages + 16)));
            std::copy(c, c + counts.size(), counts.begin());
            metadata = QByteArray(reinterpret_cast<const char *>(d), int(qMin<uint32_t>(bytes, 1u << 30)));
        }
    }
    // The chain of pages whole, before libtiff follows it: libtiff takes a file cut inside a
    // link for one whose page there is the last, and stops at a loop without a reason.
    int chained = 0;
    QString why;
    if (!checkChain(name, maxStackPages, chained, &why)) {
        *error = failure(why);
        return false;
    }
    // Every page's tags, before any pixel is read: all pages as the first one.
    for (pageCount = 0;; ++pageCount) {
        if (pageCount >= maxStackPages) {
            *error = failure(QCoreApplication::translate("Failure", "More than %1 pages").arg(maxStackPages));
            return false;
        }
        Layout layout;
        QString why;
        if (!readLayout(layout, &why)) {
            *error = failure(
                QCoreApplication::translate("Failure", "Unsupported page %1 (%2)").arg(pageCount + 1).arg(why));
            return false;
        }
        if (pageCount == 0) {
            first = layout;
        } else if (layout != first) {
            *error = failure(
                QCoreApplication::translate(
                    "Failure", "Page %1 (%2 x %3, %4) differs in size or type from the first page (%5 x %6, %7)")
                    .arg(pageCount + 1)
                    .arg(layout.width)
                    .arg(layout.height)
                    .arg(typeName(layout.bits, layout.format))
                    .arg(first.width)
                    .arg(first.height)
                    .arg(typeName(first.bits, first.format)));
            return false;
        }
        if (TIFFLastDirectory(tif))
            break;
        lastError.clear();
        if (!TIFFReadDirectory(tif)) {
            *error = failure(QCoreApplication::translate("Failure", "Page %1 can't be read (%2)")
                                 .arg(pageCount + 2)
                                 .arg(libtiffReason()));
            return false;
        }
    }
    ++pageCount;
    width = first.width;
    height = first.height;
    pixelType = keptType(first.bits, first.format);
    QStringList labels;
    if (imageJLabels(counts, metadata, labels) && imageJEnergies(description, labels, pageCount, energies))
        return true;
    return readEnergies(error);
}

bool MultiPageTiff::readEnergies(QString *error)
{
    energies.clear();
    const QString side = sideFileName(file);
    if (!QFileInfo::exists(side))
        return true;
    QByteArray text;
    if (!readInputFile(side, maxSideFileBytes, text, error))
        return false;
    QString why;
    if (!parseEnergies(text, pageCount, energies, &why)) {
        *error = QCoreApplication::translate("Failure", "Not the energies of %1 (%2) : %3")
                     .arg(escapeControls(QFileInfo(file).fileName()), why, escapeControls(side));
        return false;
    }
    return true;
}

bool MultiPageTiff::read(int i, TiffData &out, QString *error)
{
    if (!tif || i < 0 || i >= pageCount) {
        *error = failure(QCoreApplication::translate("Failure", "No page %1").arg(i + 1));
        return false;
    }
    lastError.clear();
    // The loader reads the pages in order: each the one after the last one read, which is
    // libtiff's next directory; the step from the first directory to a page is taken only for
    // the first page read.
    const tdir_t current = TIFFCurrentDirectory(tif);
    const bool next = current + 1 == tdir_t(i) && !TIFFLastDirectory(tif);
    if (current != tdir_t(i) && !(next ? TIFFReadDirectory(tif) : TIFFSetDirectory(tif, tdir_t(i)))) {
        *error = failure(
            QCoreApplication::translate("Failure", "Page %1 can't be read (%2)").arg(i + 1).arg(libtiffReason()));
        return false;
    }
    // The file may have changed since its pages were read: what is read is checked again.
    Layout layout;
    QString why;
    if (!readLayout(layout, &why) || layout != first) {
        *error = failure(
            QCoreApplication::translate("Failure", "Page %1 has changed since the file was opened").arg(i + 1));
        return false;
    }
    if (!out.preparePixels(pixelType, width, height)) {
        *error = QCoreApplication::translate("Failure", "Out of memory reading %1").arg(escapeControls(file));
        return false;
    }
    uint32_t perStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    perStrip = qBound<uint32_t>(1, perStrip, height);
    const tmsize_t line = tmsize_t(width) * (first.bits / 8);
    const size_t keptLine = size_t(width) * (pixelType == TiffData::Img16 ? 2 : 4);
    const bool direct = keptAsStored(first.bits, first.format);
    std::vector<uchar> strip(direct ? 0 : size_t(perStrip) * size_t(line));
    auto *block = static_cast<uchar *>(out.pixelStart());
    const uint32_t strips = TIFFNumberOfStrips(tif);
    // Strip by strip, each decoded in place when it is kept as stored: the strips hold the rows
    // in order, one after the other, exactly as the block lays them out.
    for (uint32_t r = 0, s = 0; r < height; r += perStrip, ++s) {
        const uint32_t n = qMin(perStrip, height - r);
        const tmsize_t bytes = tmsize_t(n) * line;
        uchar *rows = block + size_t(r) * keptLine;
        if (s >= strips || TIFFReadEncodedStrip(tif, s, direct ? rows : strip.data(), bytes) != bytes) {
            *error = failure(QCoreApplication::translate("Failure", "Error on reading rows %1 to %2 of page %3 (%4)")
                                 .arg(r)
                                 .arg(r + n - 1)
                                 .arg(i + 1)
                                 .arg(libtiffReason()));
            out.freePixels();
            return false;
        }
        if (!direct)
            convert(strip.data(), rows, size_t(n) * width, first.bits, first.format);
    }
    out.fileName = file;
    out.fileEnergy = energies.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : energies.at(i);
    return true;
}
