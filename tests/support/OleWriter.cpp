/*
 * Builds a compound file in memory from streams filed under slash-separated paths, and fills such
 * a file with the streams of an image fixture. The path goes from XradiaFixture::write through
 * writeInto, which adds the streams to an OleWriter, to OleWriter::bytes, which lays them out and
 * returns the whole file. Layout runs in a fixed order, because each step needs the sector numbers
 * settled before it: directory tree, stream data, mini FAT, directory, FAT and lastly the header.
 * A stream picked by faultPath can get a broken sector chain on request.
 */
#include "OleWriter.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {
constexpr quint32 freeSect = 0xFFFFFFFF;
constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 fatSect = 0xFFFFFFFD;
// Same value as freeSect, but used for the directory's sibling and child links instead of sector
// chains.
constexpr quint32 noStream = 0xFFFFFFFF;
constexpr int miniSector = 64;
// Streams below this size go to the mini stream; one of exactly 4096 bytes gets whole sectors.
constexpr quint32 miniCutoff = 4096;

// One directory entry; its index in the entries vector is the id that left, right and child refer
// to. The children list exists just while building, and tree() turns it into those three links.
struct Entry
{
    QString name;
    int type = 0; // 1 storage, 2 stream, 5 root
    QByteArray data;
    std::vector<int> children;
    quint32 left = noStream, right = noStream, child = noStream;
    quint32 start = endOfChain;
    quint64 size = 0;
};

// The put helpers overwrite bytes in place and check no bounds, so the buffer must already have
// its full size.
void put16(QByteArray &b, int at, quint16 v) { qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at)); }
void put32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at)); }
void put64(QByteArray &b, int at, quint64 v) { qToLittleEndian(v, reinterpret_cast<uchar *>(b.data() + at)); }

// The order of names in a storage's tree: shorter first, then by upper case.
bool before(const QString &a, const QString &b)
{
    // Length decides first, so Image9 comes before Image10, which a plain text comparison would
    // reverse.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}
} // namespace

void OleWriter::addU32(const QString &path, quint32 value)
{
    QByteArray b(4, '\0');
    put32(b, 0, value);
    add(path, b);
}

void OleWriter::addF32(const QString &path, const QVector<float> &values)
{
    QByteArray b(values.size() * 4, '\0');
    for (int k = 0; k < values.size(); ++k)
        qToLittleEndian(values.at(k), reinterpret_cast<uchar *>(b.data() + 4 * k));
    add(path, b);
}

QByteArray OleWriter::bytes() const
{
    // The root has to be entry 0: a path without a slash, such as Version, keeps parent 0, and the
    // root entry later carries the mini stream.
    std::vector<Entry> entries(1);
    entries[0].name = QStringLiteral("Root Entry");
    entries[0].type = 5;
    std::map<QString, int> storages; // path → entry
    storages[QString()] = 0;
    // Stays -1 when faultPath matches no stream, and then no chain is altered.
    int faultEntry = -1;
    for (auto it = streams.constBegin(); it != streams.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        QString path;
        int parent = 0;
        // Every part but the last names a storage, created the first time its full path turns up;
        // later streams with the same prefix share it.
        for (int k = 0; k + 1 < parts.size(); ++k) {
            path += (k ? QStringLiteral("/") : QString()) + parts.at(k);
            auto found = storages.find(path);
            if (found == storages.end()) {
                Entry s;
                s.name = parts.at(k);
                s.type = 1;
                entries.push_back(s);
                const int id = int(entries.size()) - 1;
                // The parent is looked up by index after the push_back, since growing the vector
                // may move the entries and leave an earlier reference dangling.
                entries[size_t(parent)].children.push_back(id);
                found = storages.emplace(path, id).first;
            }
            parent = found->second;
        }
        Entry s;
        s.name = parts.last();
        s.type = 2;
        s.data = it.value();
        s.size = quint64(it.value().size());
        entries.push_back(s);
        entries[size_t(parent)].children.push_back(int(entries.size()) - 1);
        if (it.key() == faultPath)
            faultEntry = int(entries.size()) - 1;
    }
    // Each storage's children as a balanced tree ordered by name.
    std::function<quint32(std::vector<int> &, int, int)> tree = [&](std::vector<int> &ids, int lo, int hi) -> quint32 {
        if (lo >= hi)
            return noStream;
        // The middle name becomes the subtree's root: of three sorted ids, (0 + 3) / 2 = 1 picks
        // the second, with the first on its left and the third on its right.
        const int mid = (lo + hi) / 2;
        Entry &e = entries[size_t(ids[size_t(mid)])];
        e.left = tree(ids, lo, mid);
        e.right = tree(ids, mid + 1, hi);
        return quint32(ids[size_t(mid)]);
    };
    for (Entry &e : entries) {
        std::sort(e.children.begin(), e.children.end(),
                  [&](int a, int b) { return before(entries[size_t(a)].name, entries[size_t(b)].name); });
    }
    // The children must be sorted by now, as tree() relies on their order. A stream has none and
    // gets noStream.
    for (size_t k = 0; k < entries.size(); ++k) {
        std::vector<int> ids = entries[k].children;
        entries[k].child = tree(ids, 0, int(ids.size()));
    }

    // The mini stream: the small streams in 64-byte mini sectors.
    QByteArray mini;
    std::vector<quint32> miniFat;
    for (Entry &e : entries) {
        // Empty streams are skipped here and in the big-stream loop, so they keep endOfChain as
        // their start and no fault touches them.
        if (e.type != 2 || e.size >= miniCutoff || e.size == 0)
            continue;
        const quint32 first = quint32(miniFat.size());
        // Rounds up to whole mini sectors: 100 bytes take 2, linked first to second to endOfChain,
        // with 28 zero bytes of padding. Mini sector i therefore starts at byte 64 · i of the mini
        // stream.
        const int n = int((e.size + miniSector - 1) / miniSector);
        for (int k = 0; k < n; ++k)
            miniFat.push_back(k + 1 < n ? first + quint32(k) + 1 : endOfChain);
        e.start = first;
        QByteArray padded = e.data;
        padded.append(QByteArray(n * miniSector - e.data.size(), '\0'));
        mini += padded;
        // The first link points at itself, so following the chain never reaches an end.
        if (&e - &entries[0] == faultEntry && fault == Fault::LoopingChain)
            miniFat[first] = first;
        if (&e - &entries[0] == faultEntry && fault == Fault::ChainPastEnd)
            miniFat[first] = 0x00FFFFF0;
    }

    // The sectors: big streams, the mini stream, the mini FAT, the directory, the FAT.
    const int perSector = sector / 4;
    std::vector<QByteArray> sectors;
    std::vector<quint32> fat;
    // Appends data as consecutive sectors and returns the number of the first. Each sector pushed
    // gets its FAT entry in the same step, so an index means the same sector in both vectors. With
    // 512-byte sectors, 1000 bytes take 2, the second padded with 24 zeros.
    const auto chain = [&](const QByteArray &data) -> quint32 {
        const int n = int((data.size() + sector - 1) / sector);
        if (n == 0)
            return endOfChain;
        const quint32 first = quint32(sectors.size());
        for (int k = 0; k < n; ++k) {
            QByteArray s = data.mid(k * sector, sector);
            s.append(QByteArray(sector - s.size(), '\0'));
            sectors.push_back(s);
            fat.push_back(k + 1 < n ? first + quint32(k) + 1 : endOfChain);
        }
        return first;
    };
    for (size_t k = 0; k < entries.size(); ++k) {
        Entry &e = entries[k];
        if (e.type != 2 || e.size < miniCutoff)
            continue;
        e.start = chain(e.data);
        const int n = int((e.size + quint64(sector) - 1) / quint64(sector));
        if (int(k) == faultEntry && fault == Fault::LoopingChain && n > 0)
            fat[e.start] = e.start;
        if (int(k) == faultEntry && fault == Fault::ChainPastEnd)
            fat[e.start] = 0x00FFFFF0;
    }
    // The root entry's start and size describe the mini stream, so this has to wait until all
    // small streams are in it.
    entries[0].start = chain(mini);
    entries[0].size = quint64(mini.size());
    QByteArray miniFatBytes(int(miniFat.size()) * 4, '\0');
    for (size_t k = 0; k < miniFat.size(); ++k)
        put32(miniFatBytes, int(k) * 4, miniFat[k]);
    const int miniFatSectors = int((miniFatBytes.size() + sector - 1) / sector);
    if (miniFatSectors > 0) {
        // Padding with 0xFF bytes makes the spare mini FAT entries read as freeSect.
        miniFatBytes.append(QByteArray(miniFatSectors * sector - miniFatBytes.size(), char(0xFF)));
    }
    const quint32 miniFatStart = chain(miniFatBytes);
    QByteArray dir(int(entries.size()) * 128, '\0');
    for (size_t k = 0; k < entries.size(); ++k) {
        const Entry &e = entries[k];
        const int at = int(k) * 128;
        // The name field is 64 bytes: 31 UTF-16 units and a terminator. The length stored after it
        // is in bytes and counts the terminator, so Version gives (7 + 1) · 2 = 16.
        const QString name = e.name.left(31);
        for (int c = 0; c < name.size(); ++c)
            put16(dir, at + 2 * c, name.at(c).unicode());
        put16(dir, at + 64, quint16((name.size() + 1) * 2));
        dir[at + 66] = char(e.type);
        dir[at + 67] = 1; // black
        put32(dir, at + 68, e.left);
        put32(dir, at + 72, e.right);
        put32(dir, at + 76, e.child);
        put32(dir, at + 116, e.type == 1 ? 0 : e.start);
        put64(dir, at + 120, e.type == 1 ? 0 : e.size);
    }
    // Unused entries of the last directory sector are empty, with no siblings or child.
    const int dirSectors = int((dir.size() + sector - 1) / sector);
    const int oldSize = dir.size();
    dir.append(QByteArray(dirSectors * sector - dir.size(), '\0'));
    for (int at = oldSize; at < dir.size(); at += 128) {
        put32(dir, at + 68, noStream);
        put32(dir, at + 72, noStream);
        put32(dir, at + 76, noStream);
    }
    const quint32 dirStart = chain(dir);
    int fatSectors = 1;
    // The FAT also has to cover its own sectors. With 128 entries a sector, 127 other sectors fit
    // in one FAT sector (127 + 1 = 128), while 128 need two.
    while (int(sectors.size()) + fatSectors > fatSectors * perSector)
        ++fatSectors;
    const quint32 fatStart = quint32(sectors.size());
    for (int k = 0; k < fatSectors; ++k)
        fat.push_back(fatSect);
    // Entries beyond the last sector are marked free, which fills the final FAT sector.
    fat.resize(size_t(fatSectors) * size_t(perSector), freeSect);
    for (int k = 0; k < fatSectors; ++k) {
        QByteArray s(sector, '\0');
        for (int j = 0; j < perSector; ++j)
            put32(s, j * 4, fat[size_t(k) * size_t(perSector) + size_t(j)]);
        sectors.push_back(s);
    }

    // The header takes one whole sector and is not numbered, so sector k starts at byte (k + 1) ·
    // sector.
    QByteArray header(sector, '\0');
    const uchar signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, header.begin());
    put16(header, 24, 0x003E);
    put16(header, 26, sector == 4096 ? 4 : 3);
    put16(header, 28, 0xFFFE);
    // Sizes are given as powers of two: 2^12 = 4096 or 2^9 = 512 here, and 2^6 = 64 for the mini
    // sectors below.
    put16(header, 30, sector == 4096 ? 12 : 9);
    put16(header, 32, 6);
    put32(header, 40, sector == 4096 ? quint32(dirSectors) : 0);
    put32(header, 44, quint32(fatSectors));
    put32(header, 48, dirStart);
    put32(header, 56, miniCutoff);
    put32(header, 60, miniFatSectors > 0 ? miniFatStart : endOfChain);
    put32(header, 64, quint32(miniFatSectors));
    put32(header, 68, endOfChain);
    put32(header, 72, 0);
    // The FAT sectors lie in a row from fatStart, and the header lists them in its 109 slots.
    for (int k = 0; k < 109; ++k)
        put32(header, 76 + 4 * k, k < fatSectors ? fatStart + quint32(k) : freeSect);
    QByteArray out = header;
    for (const QByteArray &s : sectors)
        out += s;
    return out;
}

bool OleWriter::write(const QString &file) const
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes()) >= 0;
}

// Packs the values little-endian in the element type asked for. Integer types drop the fraction,
// so 2.5 becomes 2, and the values must fit the type's range. An unlisted type appends nothing.
QByteArray xradiaPixels(const QVector<double> &values, quint32 dataType)
{
    QByteArray b;
    for (double v : values) {
        uchar e[8] = {};
        int n = 0;
        switch (dataType) {
        case 3: e[0] = uchar(v); n = 1; break;
        case 4: qToLittleEndian(qint16(v), e); n = 2; break;
        case 5: qToLittleEndian(quint16(v), e); n = 2; break;
        case 6: qToLittleEndian(qint32(v), e); n = 4; break;
        case 7: qToLittleEndian(quint32(v), e); n = 4; break;
        case 10: qToLittleEndian(float(v), e); n = 4; break;
        case 11: qToLittleEndian(double(v), e); n = 8; break;
        default: break;
        }
        b.append(reinterpret_cast<const char *>(e), n);
    }
    return b;
}

void XradiaFixture::writeInto(OleWriter &w) const
{
    const auto name = [this](const QString &path) { return upperCaseNames ? path.toUpper() : path; };
    w.addU32(name(QStringLiteral("ImageInfo/ImageWidth")), width);
    w.addU32(name(QStringLiteral("ImageInfo/ImageHeight")), height);
    w.addU32(name(QStringLiteral("ImageInfo/DataType")), dataType);
    // A negative imagesTaken stands for the real number of images; any other value lets this count
    // differ from NoOfImages.
    w.addU32(name(QStringLiteral("ImageInfo/ImagesTaken")), quint32(imagesTaken >= 0 ? imagesTaken : images.size()));
    w.addU32(name(QStringLiteral("ImageInfo/NoOfImages")), quint32(images.size()));
    w.addF32(name(QStringLiteral("Version")), {version});
    if (!energyStream.isEmpty())
        w.addF32(name(QStringLiteral("ImageInfo/Energy")), energyStream);
    if (!exposures.isEmpty())
        w.addF32(name(QStringLiteral("ImageInfo/ExpTimes")), exposures);
    if (!angles.isEmpty())
        w.addF32(name(QStringLiteral("ImageInfo/Angles")), angles);
    if (pixelSize > 0)
        w.addF32(name(QStringLiteral("ImageInfo/PixelSize")), {pixelSize});
    if (!axisNames.isEmpty()) {
        w.addU32(name(QStringLiteral("PositionInfo/TotalAxis")), quint32(axisNames.size()));
        QByteArray names(axisNames.size() * 25, '\0');
        for (int a = 0; a < axisNames.size(); ++a) {
            // Each name has a 25-byte slot and is cut to 24, so a zero byte always ends it; the
            // third name starts at byte 50.
            const QByteArray n = axisNames.at(a).toLatin1().left(24);
            std::copy(n.begin(), n.end(), names.begin() + a * 25);
        }
        w.add(name(QStringLiteral("PositionInfo/AxisNames")), names);
        w.addF32(name(QStringLiteral("PositionInfo/MotorPositions")), motorPositions);
    }
    // A storage holds up to 100 images, and the image numbers run on across storages: i = 99 gives
    // ImageData1/Image100, i = 100 gives ImageData2/Image101.
    for (int i = 0; i < images.size(); ++i)
        w.add(name(QStringLiteral("ImageData%1/Image%2").arg(i / 100 + 1).arg(i + 1)), images.at(i));
    if (!reference.isEmpty()) {
        w.add(name(QStringLiteral("ReferenceData/Image")), reference);
        w.addU32(name(QStringLiteral("ReferenceData/DataType")), referenceType);
        if (referenceExposure > 0)
            w.addF32(name(QStringLiteral("ReferenceData/ExpTime")), {referenceExposure});
    }
}

bool XradiaFixture::write(const QString &file) const
{
    OleWriter w(sectorSize);
    writeInto(w);
    return w.write(file);
}
