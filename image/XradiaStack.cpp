/*
 * Opens a compound file that holds an image stack and reads its images one at a time. open comes
 * first: allocationHolds checks the container's tables with plain file reads, then libolecf opens
 * the file, Ole::walk indexes the streams by path, and the sizes, types and per-image values are
 * taken from them. The Ole stays open afterwards, so read and readReference can fetch pixels on
 * demand through readImage. Absent angles, exposures or energies end up as NaN in the image,
 * whereas a missing size, data type or image stream makes open fail.
 */
#include "image/XradiaStack.h"

#include "app/TextUtils.h"
#include "image/ReadLimits.h"
#include "image/TiffData.h"

// Debian's libolecf says it has the file I/O handles of libbfio, whose headers come in another
// package; nothing here uses them, so their declarations are left out.
#include <libolecf/features.h>
#undef LIBOLECF_HAVE_BFIO
#include <libolecf.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// A walk of the container's tree stops at this depth or this many items: the files hold two
// levels and a few hundred streams, a damaged directory could claim any number.
constexpr int maxDepth = 8;
constexpr int maxItems = 200000;
// The Energy stream of some files holds one value every 40 bytes.
constexpr int energyStride = 10;

// Keeps the last line of the chain. text starts as zeros, so the reason is empty if libolecf
// writes nothing into it; the error remains the caller's to free.
QString oleReason(libolecf_error_t *error)
{
    if (!error)
        return QString();
    char text[512] = {};
    libolecf_error_sprint(error, text, sizeof text);
    QString reason = QString::fromUtf8(text).trimmed();
    // libolecf's message is a chain of lines, the innermost last.
    const QStringList lines = reason.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        reason = lines.last().trimmed();
    return escapeControls(reason);
}

// Owns one libolecf error for the length of a scope. operator& gives the address of the inner
// pointer, so &e fits the library's error parameters and what is stored there is freed on leaving.
// A copy would free the same error twice.
struct ErrorHolder
{
    libolecf_error_t *error = nullptr;
    ~ErrorHolder() { clear(); }
    void clear()
    {
        if (error)
            libolecf_error_free(&error);
        error = nullptr;
    }
    libolecf_error_t **operator&() { return &error; }
};

// Bytes per element of a data type, 0 for a type the reader does not know.
int elementBytes(int dataType)
{
    switch (dataType) {
    case 3: // uint8
        return 1;
    case 4: // int16
    case 5: // uint16
        return 2;
    case 6: // int32
    case 7: // uint32
    case 10: // float32
        return 4;
    case 11: // float64
        return 8;
    default:
        return 0;
    }
}

// Signed and floating types become float pixels, as the integer pixels are unsigned and would lose
// a minus sign. The price is rounding: large int32 values and float64 keep only float precision.
// uint8 widens to 16 bits with its values unchanged.
int pixelTypeOf(int dataType)
{
    switch (dataType) {
    case 3:
    case 5:
        return TiffData::Img16;
    case 7:
        return TiffData::Img32;
    default:
        return TiffData::Float32;
    }
}

// p needs no alignment. A double holds each of these types exactly, so any rounding waits for the
// final conversion in readImage.
double elementAt(const uchar *p, int dataType)
{
    switch (dataType) {
    case 3:
        return *p;
    case 4:
        return qFromLittleEndian<qint16>(p);
    case 5:
        return qFromLittleEndian<quint16>(p);
    case 6:
        return qFromLittleEndian<qint32>(p);
    case 7:
        return qFromLittleEndian<quint32>(p);
    case 10:
        return qFromLittleEndian<float>(p);
    case 11:
        return qFromLittleEndian<double>(p);
    default:
        return 0;
    }
}

// This mark lies above lastRegular, so a test for an allocated sector has to name it separately.
constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 lastRegular = 0xFFFFFFFA; // above: free, end of chain, table sectors

// The chains of an allocation table (next[i] for each of `count` sectors) must be paths that
// end in an end of chain: a chain that leads past the last sector, into a free sector, into
// another chain or back into itself is refused. libolecf would follow such a chain as far as
// the stream's size asks, reading other sectors' bytes as pixels.
bool chainsHold(const std::vector<quint32> &next, quint32 count, const char *table, QString *reason)
{
    // First pass: count the links into each sector. Refusing the second link keeps the 8-bit
    // counters from wrapping. next must hold at least count entries, which the caller ensures by
    // resizing its table.
    std::vector<quint8> into(count, 0);
    for (quint32 i = 0; i < count; ++i) {
        const quint32 n = next[i];
        if (n > lastRegular || n == endOfChain)
            continue;
        if (n >= count) {
            *reason = QStringLiteral("the %1 chain at sector %2 runs past the end of the file")
                          .arg(QLatin1String(table))
                          .arg(i);
            return false;
        }
        if (++into[n] > 1) {
            *reason = QStringLiteral("two %1 chains run into sector %2").arg(QLatin1String(table)).arg(n);
            return false;
        }
    }
    // Second pass: walk from each head, an allocated sector that nothing points to. With at most
    // one link into a sector, a walk can neither run into another nor come back to itself, so all
    // walks together visit a sector at most once.
    std::vector<bool> seen(count, false);
    for (quint32 i = 0; i < count; ++i) {
        if (into[i] != 0 || (next[i] > lastRegular && next[i] != endOfChain))
            continue;
        for (quint32 k = i; k != endOfChain; k = next[k]) {
            // The previous entry held a free or table mark instead of a sector number, so the
            // chain stops without its end mark.
            if (k > lastRegular || k >= count) {
                *reason = QStringLiteral("a %1 chain ends in a free sector").arg(QLatin1String(table));
                return false;
            }
            seen[k] = true;
            if (next[k] == endOfChain)
                break;
        }
    }
    // Third pass: an allocated sector that is pointed to but was reached by no walk lies on a
    // ring. With next = {1, 2, end, 4, 3} the walk from 0 sees 0, 1 and 2; sectors 3 and 4 point
    // at each other, and 3 is reported.
    for (quint32 i = 0; i < count; ++i) {
        if (!seen[i] && (next[i] <= lastRegular || next[i] == endOfChain) && into[i] != 0) {
            *reason = QStringLiteral("the %1 chain through sector %2 loops").arg(QLatin1String(table)).arg(i);
            return false;
        }
    }
    return true;
}

// The compound file's allocation tables, read and checked before libolecf opens the file.
bool allocationHolds(const QString &name, QString *reason)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        *reason = f.errorString();
        return false;
    }
    const QByteArray header = f.read(512);
    // Both readers take fixed offsets without a range test, so the length of header has to be
    // checked before they are first called.
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(header.constData() + at); };
    const auto u32 = [&](const QByteArray &b, qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    if (header.size() < 512 || !header.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        *reason = QStringLiteral("no compound file signature");
        return false;
    }
    // Sectors have 512 (2^9) or 4096 (2^12) bytes and mini sectors 64 (2^6); the mini stream's
    // arithmetic below counts on the 64.
    const int shift = u16(30);
    if ((shift != 9 && shift != 12) || u16(32) != 6) {
        *reason = QStringLiteral("sector size 2^%1 unknown").arg(shift);
        return false;
    }
    const qint64 sector = qint64(1) << shift;
    const qint64 size = f.size();
    if (size < sector) {
        *reason = QStringLiteral("shorter than its header");
        return false;
    }
    // Sectors after the header, which takes up one itself, with a cut-off last one counted: 1636
    // bytes in sectors of 512 leave 1124 after the header, which makes 3. Sector numbers read from
    // the file are held against this count.
    const quint32 count = quint32(std::min<qint64>((size - sector + sector - 1) / sector, 0x7FFFFFFF));
    // Sector 0 follows the header, hence s + 1. out comes back a full sector long, so u32 can read
    // any entry in it.
    const auto readSector = [&](quint32 s, QByteArray &out) {
        if (s >= count || !f.seek((qint64(s) + 1) * sector))
            return false;
        out = f.read(sector);
        out.append(QByteArray(int(sector) - out.size(), '\0')); // the last sector may be cut short
        return true;
    };
    // Bounded by count before the table is reserved, which keeps the memory taken in proportion to
    // the file.
    const quint32 fatSectors = u32(header, 44);
    if (fatSectors > count) {
        *reason = QStringLiteral("it claims more table sectors than it holds");
        return false;
    }
    // The counts of the other tables' sectors: libolecf sizes its tables by them before it
    // reads a sector, so a count beyond the file would have it take gigabytes.
    if (u32(header, 72) > count || u32(header, 64) > count || (shift == 12 && u32(header, 40) > count)) {
        *reason = QStringLiteral("it claims more sectors of its tables than it holds");
        return false;
    }
    // The table's sectors: 109 in the header, the rest in a chain of further sectors.
    std::vector<quint32> fatAt;
    for (int k = 0; k < 109 && fatAt.size() < fatSectors; ++k)
        fatAt.push_back(u32(header, 76 + 4 * k));
    quint32 more = u32(header, 68);
    // Runs while entries are missing, so a file with at most 109 table sectors never enters it. A
    // further sector of 512 bytes holds 127 entries and, in its last four bytes, the number of the
    // next such sector.
    for (quint32 steps = 0; fatAt.size() < fatSectors; ++steps) {
        QByteArray b;
        if (steps > count || !readSector(more, b)) {
            *reason = QStringLiteral("its table of table sectors is broken");
            return false;
        }
        const int per = int(sector / 4) - 1;
        for (int k = 0; k < per && fatAt.size() < fatSectors; ++k)
            fatAt.push_back(u32(b, 4 * k));
        more = u32(b, 4 * per);
    }
    std::vector<quint32> fat;
    fat.reserve(size_t(fatSectors) * size_t(sector / 4));
    for (quint32 s : fatAt) {
        QByteArray b;
        if (!readSector(s, b)) {
            *reason = QStringLiteral("a table sector lies past the end of the file");
            return false;
        }
        for (qint64 k = 0; k < sector / 4; ++k)
            fat.push_back(u32(b, 4 * k));
    }
    // Sectors beyond the table are not allocated.
    fat.resize(std::max<size_t>(fat.size(), count), 0xFFFFFFFF);
    // Once this holds, the chains in fat are paths with an end, and the walks below depend on
    // that.
    if (!chainsHold(fat, count, "sector", reason))
        return false;
    // The mini stream's table, and the root entry that gives the mini stream's size.
    const auto chain = [&](quint32 first, quint64 atMost, std::vector<quint32> &out) {
        // Collects the sectors of one chain. k is held against count before it indexes fat, which
        // also refuses a chain whose first sector is out of range or free.
        for (quint32 k = first; k != endOfChain && out.size() <= atMost; k = fat[k]) {
            if (k >= count)
                return false;
            out.push_back(k);
        }
        return out.size() <= atMost;
    };
    std::vector<quint32> dirSectors;
    QByteArray root;
    if (!chain(u32(header, 48), count, dirSectors) || dirSectors.empty() || !readSector(dirSectors.front(), root)) {
        *reason = QStringLiteral("its directory is broken");
        return false;
    }
    // The root entry is the first of the directory, and even the smallest sector, 512 bytes,
    // reaches past this field.
    const quint64 miniSize = qFromLittleEndian<quint64>(root.constData() + 120);
    const quint32 miniFatFirst = u32(header, 60);
    // Without a mini table or a mini stream there is no second set of chains to check.
    if (miniFatFirst == endOfChain || miniSize == 0)
        return true;
    std::vector<quint32> miniFatSectors;
    if (!chain(miniFatFirst, count, miniFatSectors)) {
        *reason = QStringLiteral("its mini table is broken");
        return false;
    }
    // One is added for a part sector: a size of 1000 gives 15 + 1 = 16. miniSize is a 64-bit
    // number from the file, so the second term caps it at what the file's sectors could hold.
    const quint64 miniCount = std::min<quint64>(miniSize / 64 + 1, quint64(count) * quint64(sector / 64));
    std::vector<quint32> miniFat;
    for (quint32 s : miniFatSectors) {
        QByteArray b;
        readSector(s, b);
        for (qint64 k = 0; k < sector / 4; ++k)
            miniFat.push_back(u32(b, 4 * k));
    }
    miniFat.resize(std::max<size_t>(miniFat.size(), size_t(miniCount)), 0xFFFFFFFF);
    return chainsHold(miniFat, quint32(std::min<quint64>(miniCount, miniFat.size())), "mini sector", reason);
}
} // namespace

// The container and its streams by their lower-case paths ("imageinfo/imagewidth").
struct XradiaStack::Ole
{
    libolecf_file_t *file = nullptr;
    // These pointers are borrowed from items, so they hold as long as this Ole lives.
    QHash<QString, libolecf_item_t *> streams;
    std::vector<libolecf_item_t *> items; // every item held, freed with the file
    // Counts over the whole tree, not per level.
    int walked = 0;

    ~Ole()
    {
        for (libolecf_item_t *item : items)
            libolecf_item_free(&item, nullptr);
        if (file) {
            libolecf_file_close(file, nullptr);
            libolecf_file_free(&file, nullptr);
        }
    }

    // False when the tree is deeper or larger than any such file's.
    bool walk(libolecf_item_t *item, const QString &path, int depth)
    {
        // Files each stream under its path and descends into everything else. The root's own name
        // is left out: from an empty path ImageInfo becomes "imageinfo", and ImageWidth inside it
        // "imageinfo/imagewidth". An item whose children cannot be counted is passed over as if it
        // had none.
        int subItems = 0;
        if (libolecf_item_get_number_of_sub_items(item, &subItems, nullptr) != 1)
            return true;
        if (depth >= maxDepth && subItems > 0)
            return false;
        for (int k = 0; k < subItems; ++k) {
            if (++walked > maxItems)
                return false;
            libolecf_item_t *sub = nullptr;
            if (libolecf_item_get_sub_item(item, k, &sub, nullptr) != 1 || !sub)
                continue;
            // Recorded before anything further can fail, so the destructor frees it whichever way
            // walk ends.
            items.push_back(sub);
            size_t nameSize = 0;
            QString name;
            if (libolecf_item_get_utf8_name_size(sub, &nameSize, nullptr) == 1 && nameSize > 0 && nameSize < 4096) {
                std::vector<uint8_t> utf8(nameSize + 1, 0);
                if (libolecf_item_get_utf8_name(sub, utf8.data(), utf8.size(), nullptr) == 1)
                    name = QString::fromUtf8(reinterpret_cast<const char *>(utf8.data()));
            }
            const QString subPath = path.isEmpty() ? name.toLower() : path + QLatin1Char('/') + name.toLower();
            uint8_t type = 0;
            libolecf_item_get_type(sub, &type, nullptr);
            if (type == LIBOLECF_ITEM_TYPE_STREAM) {
                // Paths that differ only in case fall together, and the first one met is kept.
                if (!streams.contains(subPath))
                    streams.insert(subPath, sub);
            } else if (!walk(sub, subPath, depth + 1)) {
                return false;
            }
        }
        return true;
    }

    libolecf_item_t *stream(const QString &path) const { return streams.value(path.toLower(), nullptr); }

    // The -1 of a missing stream is below any length asked for, so one comparison catches both an
    // absent and a short stream.
    qint64 size(const QString &path) const
    {
        libolecf_item_t *s = stream(path);
        uint32_t n = 0;
        if (!s || libolecf_item_get_size(s, &n, nullptr) != 1)
            return -1;
        return n;
    }

    // The first `bytes` bytes of the stream into out; false when it is missing or shorter.
    bool read(const QString &path, void *out, size_t bytes, QString *reason) const
    {
        libolecf_item_t *s = stream(path);
        if (!s) {
            *reason = QStringLiteral("missing");
            return false;
        }
        ErrorHolder error;
        size_t done = 0;
        auto *to = static_cast<uint8_t *>(out);
        // In pieces: one read call takes at most SSIZE_MAX bytes, and a piece that comes back
        // short ends the read.
        while (done < bytes) {
            const size_t piece = std::min<size_t>(bytes - done, size_t(1) << 30);
            // done is the offset in the stream and in out alike. A return of 0 before all bytes
            // are in means that the stream ended early; out may be partly filled by then.
            const ssize_t r = libolecf_stream_read_buffer_at_offset(s, to + done, piece, off64_t(done), &error);
            if (r <= 0) {
                *reason = r < 0 ? oleReason(error.error) : QStringLiteral("shorter than it claims");
                return false;
            }
            done += size_t(r);
        }
        return true;
    }

    // A stream longer than four bytes is accepted. On failure value keeps what the caller put
    // there, which open uses for its defaults.
    bool u32(const QString &path, quint32 &value) const
    {
        uchar b[4];
        QString reason;
        if (size(path) < 4 || !read(path, b, 4, &reason))
            return false;
        value = qFromLittleEndian<quint32>(b);
        return true;
    }

    // Leaves value alone on failure, as u32 does. On success it may still be NaN or infinite, as
    // nothing is filtered here.
    bool f32(const QString &path, double &value) const
    {
        uchar b[4];
        QString reason;
        if (size(path) < 4 || !read(path, b, 4, &reason))
            return false;
        value = qFromLittleEndian<float>(b);
        return true;
    }

    // The whole stream as floats (its length cut to whole floats); empty when missing.
    QVector<double> floats(const QString &path, qint64 atMost = 1 << 24) const
    {
        // Ten bytes give two floats, and a stream of more than atMost floats is cut to that many.
        // The length need not match the image count, so callers compare it before use.
        const qint64 bytes = size(path);
        if (bytes < 4)
            return {};
        const qint64 n = std::min(bytes / 4, atMost);
        std::vector<uchar> b(size_t(n) * 4);
        QString reason;
        if (!read(path, b.data(), b.size(), &reason))
            return {};
        QVector<double> out(static_cast<int>(n));
        for (qint64 k = 0; k < n; ++k)
            out[int(k)] = qFromLittleEndian<float>(b.data() + 4 * k);
        return out;
    }
};

XradiaStack::XradiaStack() = default;
XradiaStack::~XradiaStack() = default;

// Goes by the suffix alone, in upper or lower case; the content is judged in open.
bool XradiaStack::isXradiaName(const QString &file)
{
    const QString s = QFileInfo(file).suffix().toLower();
    return s == QLatin1String("xrm") || s == QLatin1String("txrm");
}

bool XradiaStack::hasReference() const
{
    // 0 is no known data type, and open sets referenceType only after the reference stream has
    // passed its checks.
    return referenceType != 0;
}

bool XradiaStack::open(const QString &name, QString *error)
{
    file = name;
    const QString shown = escapeControls(name);
    QString broken;
    if (!allocationHolds(name, &broken)) {
        *error
            = QCoreApplication::translate("Failure", "Not an Xradia file (%2) : %1").arg(shown, escapeControls(broken));
        return false;
    }
    ole = std::make_unique<Ole>();
    ErrorHolder e;
    if (libolecf_file_initialize(&ole->file, &e) != 1) {
        *error = QCoreApplication::translate("Failure", "Out of memory reading %1").arg(shown);
        return false;
    }
    const QByteArray local = QFile::encodeName(name);
    if (libolecf_file_open(ole->file, local.constData(), LIBOLECF_OPEN_READ, &e) != 1) {
        *error = QCoreApplication::translate("Failure", "Not an Xradia file (%2) : %1").arg(shown, oleReason(e.error));
        // The file did not open, so it is freed here and the pointer cleared; otherwise ~Ole would
        // go on to close it.
        libolecf_file_free(&ole->file, nullptr);
        ole->file = nullptr;
        return false;
    }
    libolecf_item_t *root = nullptr;
    if (libolecf_file_get_root_item(ole->file, &root, &e) != 1 || !root) {
        *error = QCoreApplication::translate("Failure", "Not an Xradia file (%2) : %1").arg(shown, oleReason(e.error));
        return false;
    }
    // Handed over at once, so that the root is freed on every return below.
    ole->items.push_back(root);
    if (!ole->walk(root, QString(), 0)) {
        *error = QCoreApplication::translate(
                     "Failure", "Not an Xradia file (its directory is deeper or larger than any such file's) : %1")
                     .arg(shown);
        return false;
    }
    quint32 width = 0, height = 0, type = 0, taken = 0;
    if (!ole->u32(QStringLiteral("ImageInfo/ImageWidth"), width)
        || !ole->u32(QStringLiteral("ImageInfo/ImageHeight"), height)
        || !ole->u32(QStringLiteral("ImageInfo/DataType"), type)) {
        *error = QCoreApplication::translate(
                     "Failure", "Not an Xradia file (no ImageInfo/ImageWidth, ImageHeight or DataType) : %1")
                     .arg(shown);
        return false;
    }
    if (!ole->u32(QStringLiteral("ImageInfo/ImagesTaken"), taken)) {
        // Single images may leave the count out: there is one when its stream is there.
        taken = ole->stream(QStringLiteral("ImageData1/Image1")) ? 1 : 0;
    }
    // Has to come before the length checks: with 0 bytes per element any stream would seem long
    // enough.
    if (elementBytes(int(type)) == 0) {
        *error = QCoreApplication::translate("Failure", "Unknown data type %2 in %1").arg(shown).arg(type);
        return false;
    }
    if (width == 0 || height == 0 || width > maxOleImageSide || height > maxOleImageSide) {
        *error = QCoreApplication::translate("Failure", "Implausible image size %2 x %3 in %1")
                     .arg(shown)
                     .arg(width)
                     .arg(height);
        return false;
    }
    if (taken == 0) {
        *error
            = QCoreApplication::translate("Failure", "No image in %1 (ImagesTaken is 0: an aborted frame)").arg(shown);
        return false;
    }
    // Each image is a stream of its own: a count beyond the streams there are is refused
    // before anything is allocated for it.
    if (qint64(taken) > ole->streams.size()) {
        *error = QCoreApplication::translate("Failure", "%1 claims %2 images but holds fewer streams")
                     .arg(shown)
                     .arg(taken);
        return false;
    }
    w = width;
    h = height;
    dataType = int(type);
    images = int(taken);
    // A version-3 mosaic is one stitched image, stored as one stream.
    quint32 columns = 0, rows = 0;
    if (ole->u32(QStringLiteral("ImageInfo/MosiacColumns"), columns)
        && ole->u32(QStringLiteral("ImageInfo/MosiacRows"), rows) && columns * quint64(rows) > 1) {
        const qint64 bytes = ole->size(QStringLiteral("ImageData1/Image1"));
        const qint64 tile = qint64(w) * h * elementBytes(dataType);
        // A stream long enough for all tiles means that the sides read above are those of one
        // tile, so they are multiplied: 1024 x 1024 in 3 columns and 2 rows becomes 3072 x 2048.
        // Otherwise they stand as read. Either way the file then counts as one image, whatever
        // ImagesTaken said.
        if (bytes >= tile * columns * rows && qint64(w) * columns <= maxOleImageSide
            && qint64(h) * rows <= maxOleImageSide) {
            w *= columns;
            h *= rows;
        }
        images = 1;
    }
    // Computed after the mosaic step, so a stitched image is measured as a whole.
    const qint64 imageBytes = qint64(w) * h * elementBytes(dataType);
    for (int i = 1; i <= images; ++i) {
        // Streams count from 1 and are grouped by hundreds: image 100 gives (100 + 99) / 100 = 1
        // and lies in ImageData1, image 101 in ImageData2.
        const QString stream = QStringLiteral("ImageData%1/Image%2").arg((i + 99) / 100).arg(i);
        const qint64 bytes = ole->size(stream);
        if (bytes < 0) {
            *error = QCoreApplication::translate("Failure", "%1 claims %2 images but has no stream %3")
                         .arg(shown)
                         .arg(images)
                         .arg(stream);
            return false;
        }
        if (bytes < imageBytes) {
            *error
                = QCoreApplication::translate("Failure", "Stream %2 of %1 is shorter than it claims (%3 of %4 bytes)")
                      .arg(shown, stream)
                      .arg(bytes)
                      .arg(imageBytes);
            return false;
        }
    }
    // A list shorter than the image count is dropped whole, so that no image is paired with a
    // value from a partial list; a longer one is cut.
    const auto perImage = [this](QVector<double> v) {
        if (v.size() < images)
            return QVector<double>();
        v.resize(images);
        return v;
    };
    angles = perImage(ole->floats(QStringLiteral("ImageInfo/Angles")));
    exposures = perImage(ole->floats(QStringLiteral("ImageInfo/ExpTimes")));
    // The single ExpTime stands in only when the file has one image. In a stack without usable
    // ExpTimes the list stays empty and read reports NaN.
    if (exposures.isEmpty()) {
        double t = qQNaN();
        if (ole->f32(QStringLiteral("ImageInfo/ExpTime"), t) && images == 1)
            exposures = {t};
    }
    double size = qQNaN();
    if (ole->f32(QStringLiteral("ImageInfo/PixelSize"), size) && std::isfinite(size) && size > 0)
        pixelSize = size;
    // Needs the final image count, which the mosaic step may have set to 1.
    readEnergies();

    quint32 refType = 0;
    if (ole->stream(QStringLiteral("ReferenceData/Image"))) {
        // A reference that states no type of its own is taken to have that of the images.
        if (!ole->u32(QStringLiteral("ReferenceData/DataType"), refType))
            refType = type;
        if (elementBytes(int(refType)) == 0) {
            *error = QCoreApplication::translate("Failure", "Unknown data type %2 of ReferenceData/Image in %1")
                         .arg(shown)
                         .arg(refType);
            return false;
        }
        const qint64 bytes = ole->size(QStringLiteral("ReferenceData/Image"));
        // The reference must cover the same sides as an image, but is measured with its own
        // element size.
        if (bytes < qint64(w) * h * elementBytes(int(refType))) {
            *error
                = QCoreApplication::translate("Failure", "Stream %2 of %1 is shorter than it claims (%3 of %4 bytes)")
                      .arg(shown, QStringLiteral("ReferenceData/Image"))
                      .arg(bytes)
                      .arg(qint64(w) * h * elementBytes(int(refType)));
            return false;
        }
        // Set after the checks above, since this is what makes hasReference true.
        referenceType = int(refType);
        referenceWidth = w;
        referenceHeight = h;
        double t = qQNaN();
        if (ole->f32(QStringLiteral("ReferenceData/ExpTime"), t) && std::isfinite(t) && t > 0)
            referenceExposure = t;
    }
    return true;
}

// Tries the motor table first and the Energy stream second. It ends with either one energy per
// image or an empty list, and then energyNote says why; neither outcome makes open fail.
void XradiaStack::readEnergies()
{
    energies.clear();
    energyNote.clear();
    const auto allEqual = [](const QVector<double> &v) {
        for (double e : v) {
            if (e != v.first())
                return false;
        }
        return true;
    };
    // 1. The motor named Energy.
    quint32 axes = 0;
    if (ole->u32(QStringLiteral("PositionInfo/TotalAxis"), axes) && axes > 0 && axes < 4096) {
        const qint64 namesBytes = ole->size(QStringLiteral("PositionInfo/AxisNames"));
        if (namesBytes >= qint64(axes) * 25) {
            QByteArray names(int(axes) * 25, '\0');
            QString reason;
            if (ole->read(QStringLiteral("PositionInfo/AxisNames"), names.data(), size_t(names.size()), &reason)) {
                int energyAxis = -1;
                for (int a = 0; a < int(axes) && energyAxis < 0; ++a) {
                    // Names are fixed fields of 25 bytes. One that fills its field has no zero
                    // byte, and then all 25 are taken.
                    const QByteArray field = names.mid(a * 25, 25);
                    const QString axis
                        = QString::fromLatin1(field.left(field.indexOf('\0') < 0 ? 25 : field.indexOf('\0')));
                    if (axis.trimmed().compare(QLatin1String("Energy"), Qt::CaseInsensitive) == 0)
                        energyAxis = a;
                }
                const QVector<double> motors
                    = ole->floats(QStringLiteral("PositionInfo/MotorPositions"), qint64(images) * axes);
                if (energyAxis >= 0 && motors.size() >= qint64(images) * axes) {
                    QVector<double> e(images);
                    bool usable = true;
                    for (int i = 0; i < images; ++i) {
                        // Positions are stored in rows, one per image: with 10 axes and Energy at
                        // index 3, image 2 has its energy at 2 * 10 + 3 = 23.
                        e[i] = motors.at(int(qint64(i) * axes + energyAxis));
                        usable = usable && std::isfinite(e[i]) && e[i] != 0;
                    }
                    // A single zero or non-finite value discards the whole column, and the Energy
                    // stream is tried instead.
                    if (usable) {
                        energies = e;
                    }
                }
            }
        }
    }
    // 2. and 3. The Energy stream: one non-zero value per image, in a row or strided.
    if (energies.isEmpty()) {
        const QVector<double> stream = ole->floats(QStringLiteral("ImageInfo/Energy"));
        QVector<int> at;
        // Collects the places of the non-zero values and stops at one more than images, which is
        // enough to know that there are too many.
        for (int k = 0; k < stream.size() && at.size() <= images; ++k) {
            if (stream.at(k) != 0 && std::isfinite(stream.at(k)))
                at.append(k);
        }
        if (at.size() == images) {
            bool inRow = true, strided = true;
            // The places must fit one of two patterns exactly: for 3 images 0, 1, 2 or 0, 10, 20.
            // Any other spread leaves energies empty.
            for (int i = 0; i < images; ++i) {
                inRow = inRow && at.at(i) == i;
                strided = strided && at.at(i) == i * energyStride;
            }
            if (inRow || strided) {
                for (int k : qAsConst(at))
                    energies.append(stream.at(k));
            }
        }
    }
    if (energies.isEmpty()) {
        energyNote = QStringLiteral("the file gives no energies");
    } else if (images > 1 && allEqual(energies)) {
        // The note quotes the first energy, so it is made before the list is cleared. A lone image
        // keeps its energy.
        energyNote = QStringLiteral("all its images have one energy (%1 eV): no energy stack").arg(energies.first());
        energies.clear();
    }
}

bool XradiaStack::readImage(const QString &stream, int type, quint32 iw, quint32 ih, TiffData &out, double scale,
                            bool asFloat, QString *error) const
{
    const QString shown = escapeControls(file);
    const int pixelType = asFloat ? int(TiffData::Float32) : pixelTypeOf(type);
    if (!out.preparePixels(pixelType, iw, ih)) {
        *error = QCoreApplication::translate("Failure", "Out of memory reading %1 of %2").arg(stream, shown);
        return false;
    }
    const int eb = elementBytes(type);
    const size_t bytes = size_t(iw) * ih * size_t(eb);
    QString reason;
    bool ok;
    // For these types the stream has the layout of the pixels, so no second buffer is needed.
    // scale is not applied on this path; a caller that scales has to pass asFloat, as
    // readReference does.
    if (!asFloat && (type == 5 || type == 7 || type == 10) && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // Stored as kept: straight into the rows.
        ok = ole->read(stream, out.pixelStart(), bytes, &reason);
    } else {
        // Holds the whole raw stream beside the pixels until this block ends.
        std::vector<uchar> raw(bytes);
        ok = ole->read(stream, raw.data(), bytes, &reason);
        if (ok) {
            const size_t n = size_t(iw) * ih;
            if (pixelType == TiffData::Img16) {
                auto *p = static_cast<quint16 *>(out.pixelStart());
                for (size_t k = 0; k < n; ++k)
                    p[k] = quint16(elementAt(raw.data() + k * eb, type));
            } else if (pixelType == TiffData::Img32) {
                auto *p = static_cast<quint32 *>(out.pixelStart());
                for (size_t k = 0; k < n; ++k)
                    p[k] = quint32(elementAt(raw.data() + k * eb, type));
            } else {
                auto *p = static_cast<float *>(out.pixelStart());
                for (size_t k = 0; k < n; ++k)
                    p[k] = float(elementAt(raw.data() + k * eb, type) * scale);
            }
        }
    }
    // A failed read may leave the rows partly filled, so the pixels are given up and out is marked
    // as holding none.
    if (!ok) {
        *error = QCoreApplication::translate("Failure", "Can't read stream %2 of %1 : %3").arg(shown, stream, reason);
        out.freePixels();
        out.pixelType = TiffData::NoPixels;
        return false;
    }
    out.fileName = file;
    return true;
}

bool XradiaStack::read(int i, TiffData &out, QString *error) const
{
    if (i < 0 || i >= images) {
        *error = QCoreApplication::translate("Failure", "No image %2 in %1").arg(escapeControls(file)).arg(i);
        return false;
    }
    // Forms the names that open checked, from an index that begins at 0: i = 99 is Image100 in
    // ImageData1, i = 100 is Image101 in ImageData2.
    const QString stream = QStringLiteral("ImageData%1/Image%2").arg((i + 100) / 100).arg(i + 1);
    if (!readImage(stream, dataType, w, h, out, 1.0, false, error))
        return false;
    // energies is either empty or has one value per image, so NaN here means a file without usable
    // energies.
    out.fileEnergy = i < energies.size() ? energies.at(i) : qQNaN();
    out.pixelSizeX = out.pixelSizeY = pixelSize;
    out.angle = angles.value(i, qQNaN());
    out.exposure = exposures.value(i, qQNaN());
    return true;
}

bool XradiaStack::readReference(TiffData &out, double scale, QString *error) const
{
    if (!hasReference()) {
        *error = QCoreApplication::translate("Failure", "No reference image in %1").arg(escapeControls(file));
        return false;
    }
    // Asks for float pixels, so that a fractional scale works on a reference stored as integers
    // too.
    if (!readImage(QStringLiteral("ReferenceData/Image"), referenceType, referenceWidth, referenceHeight, out, scale,
                   true, error))
        return false;
    // The reference takes the energy of the first image, or NaN when there is none.
    out.fileEnergy = energies.value(0, qQNaN());
    return true;
}
