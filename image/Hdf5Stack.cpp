#include "image/Hdf5Stack.h"

#include "app/MemoryBudget.h"
#include "image/ReadLimits.h"
#include "image/TiffData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <set>
#include <vector>

namespace {
// The most datasets looked at when the message lists a file's 3-D datasets.
constexpr int maxListed = 20;

QString hdf5Reason()
{
    const QString text = hdf5ErrorText();
    return text.isEmpty() ? QStringLiteral("HDF5 error") : text;
}

QByteArray pathBytes(const QString &path)
{
    return path.toUtf8();
}

QString joined(const QString &group, const QString &rel)
{
    if (rel.startsWith(QLatin1Char('/')) || group.isEmpty())
        return rel;
    return group.endsWith(QLatin1Char('/')) ? group + rel : group + QLatin1Char('/') + rel;
}

// 1 when the file has an object at the path, 0 when it has none, -1 when a link on the way
// leads nowhere (a dangling or refused external link, a soft-link loop, a damaged object), with
// HDF5's reason in *problem.
int lookUp(hid_t file, const QString &path, QString *problem)
{
    const Hid lapl = localLinkAccess();
    QString prefix;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        const QByteArray p = pathBytes(prefix);
        const htri_t link = H5Lexists(file, p.constData(), lapl);
        if (link == 0) {
            H5Eclear2(H5E_DEFAULT);
            return 0;
        }
        if (link < 0 || H5Oexists_by_name(file, p.constData(), lapl) <= 0) {
            // The object's own reason, as opening it gives it.
            Hid object(H5Oopen(file, p.constData(), lapl));
            *problem = hdf5Reason();
            return -1;
        }
    }
    H5Eclear2(H5E_DEFAULT);
    return 1;
}

// The first alternative that the file has (an attribute part after '@' left aside); empty
// when none. When none is there but one is broken, *broken names it and its reason.
QString firstPresent(hid_t file, const QString &group, const QStringList &alternatives, QStringList *broken)
{
    for (const QString &alt : alternatives) {
        const QString path = joined(group, alt);
        const int at = path.indexOf(QLatin1Char('@'));
        const QString object = at < 0 ? path : path.left(at);
        if (at == 0)
            return path;
        QString problem;
        const int found = lookUp(file, object, &problem);
        if (found > 0)
            return path;
        if (found < 0 && broken && broken->isEmpty())
            *broken = QStringList{object, problem};
    }
    return QString();
}

// How pixels of the stored type are kept: 16-bit for unsigned up to 16 bits, 32-bit for
// unsigned 32-bit, float for the rest of the numbers; false for anything else.
bool pixelTypeOf(hid_t type, int &pixelType, hid_t &memType)
{
    const H5T_class_t cls = H5Tget_class(type);
    if (cls == H5T_INTEGER) {
        const size_t size = H5Tget_size(type);
        if (H5Tget_sign(type) == H5T_SGN_NONE && size <= 2) {
            pixelType = TiffData::Img16;
            memType = H5T_NATIVE_UINT16;
            return true;
        }
        if (H5Tget_sign(type) == H5T_SGN_NONE && size == 4) {
            pixelType = TiffData::Img32;
            memType = H5T_NATIVE_UINT32;
            return true;
        }
        pixelType = TiffData::Float32;
        memType = H5T_NATIVE_FLOAT;
        return true;
    }
    if (cls == H5T_FLOAT) {
        pixelType = TiffData::Float32;
        memType = H5T_NATIVE_FLOAT;
        return true;
    }
    return false;
}

size_t elementBytes(int pixelType)
{
    return pixelType == TiffData::Img16 ? 2 : 4;
}

// The 3-D datasets of a file, for the message that no layout fits: a walk over hard links
// only, bounded in depth, objects and time, each group entered once however many links lead
// to it, each group opened from its parent (never by its whole path).
constexpr int maxDepth = 64;
constexpr int maxWalked = 10000;
constexpr qint64 walkMillis = 3000;

struct Walk
{
    QStringList lines;
    int objects = 0;
    bool more = false;
    QElapsedTimer clock;
    std::set<haddr_t> seen;
    // Asked before each object: true when the walk ends short of it.
    bool stop()
    {
        if (lines.size() >= maxListed || objects >= maxWalked || clock.elapsed() > walkMillis)
            more = true;
        return lines.size() >= maxListed || objects >= maxWalked || clock.elapsed() > walkMillis;
    }
};

struct Visit
{
    Walk *walk;
    QString path;
    int depth;
};

void walkGroup(hid_t group, const QString &path, int depth, Walk &walk);

herr_t visitLink(hid_t group, const char *name, const H5L_info_t *info, void *data)
{
    const auto *visit = static_cast<const Visit *>(data);
    Walk &walk = *visit->walk;
    if (walk.stop())
        return 1;
    if (info->type != H5L_TYPE_HARD) // soft and external links are not followed
        return 0;
    ++walk.objects;
    H5O_info_t object;
    if (H5Oget_info_by_name2(group, name, &object, H5O_INFO_BASIC, H5P_DEFAULT) < 0) {
        H5Eclear2(H5E_DEFAULT);
        return 0;
    }
    const QString path = visit->path + QLatin1Char('/') + QString::fromUtf8(name);
    if (object.type == H5O_TYPE_DATASET) {
        Hid set(H5Dopen2(group, name, localDatasetAccess()));
        Hid space(set ? H5Dget_space(set) : H5I_INVALID_HID);
        hsize_t dims[H5S_MAX_RANK];
        if (space && H5Sget_simple_extent_ndims(space) == 3 && H5Sget_simple_extent_dims(space, dims, nullptr) == 3)
            walk.lines.append(QStringLiteral("%1 (%2 x %3 x %4)").arg(path).arg(dims[0]).arg(dims[1]).arg(dims[2]));
    } else if (object.type == H5O_TYPE_GROUP && walk.seen.insert(object.addr).second) {
        if (visit->depth >= maxDepth) {
            walk.more = true;
        } else {
            Hid sub(H5Gopen2(group, name, H5P_DEFAULT));
            if (sub)
                walkGroup(sub, path, visit->depth + 1, walk);
        }
    }
    H5Eclear2(H5E_DEFAULT);
    return 0;
}

void walkGroup(hid_t group, const QString &path, int depth, Walk &walk)
{
    Visit visit{&walk, path, depth};
    H5Literate(group, H5_INDEX_NAME, H5_ITER_INC, nullptr, visitLink, &visit);
    H5Eclear2(H5E_DEFAULT);
}

// The text of a "units" attribute on the object, of any string kind: fixed or variable length,
// ASCII or UTF-8, ended by a NUL, padded with NULs or with blanks; empty when there is none.
QString unitsOf(hid_t object)
{
    if (H5Aexists(object, "units") <= 0) {
        H5Eclear2(H5E_DEFAULT);
        return QString();
    }
    Hid attr(H5Aopen(object, "units", H5P_DEFAULT));
    Hid type(attr ? H5Aget_type(attr) : H5I_INVALID_HID);
    Hid space(attr ? H5Aget_space(attr) : H5I_INVALID_HID);
    if (!type || !space || H5Tget_class(type) != H5T_STRING || H5Sget_simple_extent_npoints(space) != 1) {
        H5Eclear2(H5E_DEFAULT);
        return QString();
    }
    QByteArray text;
    if (H5Tis_variable_str(type) > 0) {
        // Read in the attribute's own character set: HDF5 converts none into another.
        Hid mem(H5Tcopy(H5T_C_S1));
        H5Tset_size(mem, H5T_VARIABLE);
        H5Tset_cset(mem, H5Tget_cset(type));
        char *p = nullptr;
        if (H5Aread(attr, mem, &p) >= 0 && p) {
            text = QByteArray(p);
            H5free_memory(p);
        }
    } else {
        // The stored bytes as they are, whatever their padding.
        const size_t size = H5Tget_size(type);
        if (size > 0 && size <= 4096) {
            QByteArray bytes(int(size), '\0');
            Hid mem(H5Tcopy(type));
            if (H5Aread(attr, mem, bytes.data()) >= 0) {
                const int nul = bytes.indexOf('\0');
                text = nul < 0 ? bytes : bytes.left(nul);
            }
        }
    }
    H5Eclear2(H5E_DEFAULT);
    return QString::fromUtf8(text).trimmed();
}

// Factor from the unit to eV: 1 for "eV", 1000 for "keV"; 0 for anything else.
double unitFactor(const QString &unit)
{
    const QString u = unit.trimmed().toLower();
    if (u == QLatin1String("ev"))
        return 1;
    if (u == QLatin1String("kev"))
        return 1000;
    return 0;
}

qint64 physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? qint64(pages) * size : std::numeric_limits<qint64>::max();
}
} // namespace

Hdf5Stack::Hdf5Stack() = default;

Hdf5Stack::~Hdf5Stack()
{
    Hdf5Lock lock;
    for (Source *s : {&images, &flats, &darks}) {
        s->items.clear();
        s->fileSpace.reset();
        s->memSpace.reset();
        s->dataset.reset();
    }
    fileId.reset();
}

int Hdf5Stack::count(StackPart part) const
{
    return source(part).count;
}

bool Hdf5Stack::flatsPerEnergy() const
{
    return flats.count == images.count;
}

const Hdf5Stack::Source &Hdf5Stack::source(StackPart part) const
{
    switch (part) {
    case StackPart::Flats:
        return flats;
    case StackPart::Darks:
        return darks;
    default:
        return images;
    }
}

bool Hdf5Stack::open(const QString &fileName, const QVector<StackLayout> &layouts, QString *error, bool listDatasets)
{
    Hdf5Lock lock;
    file = fileName;
    auto fail = [&](const QString &why) {
        *error = why;
        return false;
    };
    if (!QFile::exists(fileName))
        return fail(QCoreApplication::translate("Failure", "Can't open HDF5 file %1 : no such file").arg(fileName));
    fileId.reset(H5Fopen(QFile::encodeName(fileName).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
    if (!fileId)
        return fail(QCoreApplication::translate("Failure", "Can't open HDF5 file %1 : %2").arg(fileName, hdf5Reason()));

    // A path of a layout that leads nowhere, and why; told when no layout fits.
    QStringList broken;
    for (const StackLayout &l : layouts) {
        QString group;
        if (!l.groups.isEmpty()) {
            group = firstPresent(fileId, QString(), l.groups, &broken);
            if (group.isEmpty())
                continue;
        }
        const QString imagePath = firstPresent(fileId, group, l.images, &broken);
        if (imagePath.isEmpty())
            continue;
        layout = l.name;
        energyDefaultUnit = l.energyUnit;
        // An entry whose alternatives are all missing but one is broken refuses the file.
        QStringList brokenHere;
        auto brokenPath = [&] {
            return fail(QCoreApplication::translate("Failure", "Can't open %1 in %2 : %3")
                            .arg(brokenHere.value(0), fileName, brokenHere.value(1)));
        };
        auto find = [&](const QStringList &alternatives, QString &path) {
            brokenHere.clear();
            path = firstPresent(fileId, group, alternatives, &brokenHere);
            return !path.isEmpty() || brokenHere.isEmpty();
        };
        sliceAxis = l.sliceAxis;
        if (!openSource(imagePath, images, error))
            return false;
        // A file may declare far more than it holds (a sparse dataset of a few kilobytes): the
        // images it declares are asked of the memory budget before anything is read or
        // allocated for them, its flats and dark image too.
        {
            const qint64 need
                = qint64(images.count) * images.width * images.height * qint64(elementBytes(images.pixelType));
            const qint64 available = MemoryBudget::availableBytes();
            if (available >= 0 && need > available) {
                *error = MemoryBudget::refusal(fileName, need, available);
                return false;
            }
        }
        if (slice >= 0 && images.rank != 4)
            return fail(
                QCoreApplication::translate("Failure", "No slice %1 in %2 : %3 is not a 4-D dataset (layout %4)")
                    .arg(slice)
                    .arg(fileName, imagePath, l.name));
        QString energyPath, flatPath, darkPath, monitorPath, xPath, yPath;
        if (!find(l.energy, energyPath))
            return brokenPath();
        if (energyPath.isEmpty())
            return fail(QCoreApplication::translate("Failure", "No energies (%1) in %2 (layout %3)")
                            .arg(l.energy.join(QStringLiteral(", ")), fileName, l.name));
        if (!readEnergies(energyPath, error))
            return false;
        if (!find(l.flats, flatPath) || !find(l.darks, darkPath) || !find(l.monitor, monitorPath)
            || !find(l.xPixelSize, xPath) || !find(l.yPixelSize, yPath))
            return brokenPath();
        if (!flatPath.isEmpty() && !openSource(flatPath, flats, error))
            return false;
        if (!darkPath.isEmpty() && !openSource(darkPath, darks, error))
            return false;
        for (const Source *s : {&flats, &darks}) {
            if (s->count > 0 && (s->width != images.width || s->height != images.height))
                return fail(QCoreApplication::translate("Failure", "%1 is %2 x %3, the images %4 are %5 x %6 : %7")
                                .arg(s->path)
                                .arg(s->width)
                                .arg(s->height)
                                .arg(images.path)
                                .arg(images.width)
                                .arg(images.height)
                                .arg(fileName));
        }
        if (!checkSlices(error))
            return false;
        if (!monitorPath.isEmpty()) {
            if (!readVector(monitorPath, monitor, nullptr, error))
                return false;
            for (double v : qAsConst(monitor)) {
                if (!std::isfinite(v))
                    return fail(QCoreApplication::translate("Failure", "A monitor value in %1 is not a number : %2")
                                    .arg(monitorPath, fileName));
            }
        }
        if (!xPath.isEmpty() && !readPixelSize(xPath, pixelSizeX, error))
            return false;
        if (!yPath.isEmpty() && !readPixelSize(yPath, pixelSizeY, error))
            return false;
        return true;
    }

    if (!broken.isEmpty())
        return fail(QCoreApplication::translate("Failure", "Can't open %1 in %2 : %3")
                        .arg(broken.value(0), fileName, broken.value(1)));
    if (!listDatasets)
        return fail(QCoreApplication::translate("Failure", "No stack layout fits %1").arg(fileName));
    Walk walk;
    walk.clock.start();
    H5O_info_t root;
    if (H5Oget_info2(fileId, &root, H5O_INFO_BASIC) >= 0)
        walk.seen.insert(root.addr);
    walkGroup(fileId, QString(), 0, walk);
    QString sets = walk.lines.isEmpty() ? QCoreApplication::translate("Failure", "none")
                                        : walk.lines.join(QStringLiteral(", "));
    if (walk.more)
        sets += QCoreApplication::translate("Failure", " … and more");
    return fail(
        QCoreApplication::translate("Failure", "No stack layout fits %1; its 3-D datasets: %2").arg(fileName, sets));
}

bool Hdf5Stack::openDataset(hid_t location, const char *name, Hid &set, QString *why) const
{
    const Hid dapl = localDatasetAccess();
    set.reset(H5Dopen2(location, name, dapl));
    if (!set) {
        *why = QCoreApplication::translate("Failure", "Can't open (%1)").arg(hdf5Reason());
        return false;
    }
    const QString problem = hdf5StorageProblem(set, file);
    if (!problem.isEmpty()) {
        *why = problem;
        set.reset();
        return false;
    }
    return true;
}

namespace {
// A dataset chunked across several images: a hyperslab of one image decompresses every chunk
// it touches, and without a cache that holds them all, again for each of the images that share
// them. The cache is set to hold every chunk of one image (a chunk row across all the energies
// that share it), so that each chunk is decompressed once; as much as the memory left allows
// when that is less. 0 when the default cache will do. The cache goes when the stack is closed,
// at the end of the load.
size_t chunkCacheBytes(hid_t set, const hsize_t dims[3], size_t *chunksPerImage)
{
    Hid dcpl(H5Dget_create_plist(set));
    Hid type(H5Dget_type(set));
    hsize_t chunk[3] = {0, 0, 0};
    if (!dcpl || !type || H5Pget_layout(dcpl) != H5D_CHUNKED || H5Pget_chunk(dcpl, 3, chunk) != 3 || chunk[0] <= 1
        || chunk[1] == 0 || chunk[2] == 0) {
        H5Eclear2(H5E_DEFAULT);
        return 0;
    }
    const double across = std::ceil(double(dims[1]) / double(chunk[1])) * std::ceil(double(dims[2]) / double(chunk[2]));
    const double bytes = across * double(chunk[0]) * double(chunk[1]) * double(chunk[2]) * double(H5Tget_size(type));
    // The default cache (1 MB) holds them already.
    if (bytes <= 1024.0 * 1024.0)
        return 0;
    // The cache holds about as much as the images it serves, which the stack keeps as well: a
    // cache beyond half the memory left would not leave room for the stack.
    double limit = std::numeric_limits<double>::max();
    const qint64 available = MemoryBudget::availableBytes();
    if (available > 0)
        limit = double(available) / 2;
    *chunksPerImage = size_t(across);
    return size_t(std::max(std::min(bytes * 1.01, limit), 1024.0 * 1024.0));
}

// The images of a dataset along its first axis in one chunk; 1 when it is not chunked.
hsize_t imagesPerChunk(hid_t set)
{
    Hid dcpl(H5Dget_create_plist(set));
    hsize_t chunk[3] = {0, 0, 0};
    if (!dcpl || H5Pget_layout(dcpl) != H5D_CHUNKED || H5Pget_chunk(dcpl, 3, chunk) != 3 || chunk[0] == 0) {
        H5Eclear2(H5E_DEFAULT);
        return 1;
    }
    return chunk[0];
}

// Images read by one hyperslab. A dataset chunked across several images is read as many at a
// time as a chunk holds: HDF5 then looks up each chunk once for all its images, not once for
// every image (with small chunks, as (energies, 1, 1), the look-ups take far longer than the
// reading), and reads it whole, without the cache. At most a sixteenth of the memory left and
// 256 MB: a block that holds fewer images than a chunk still shares each look-up among them,
// and the chunk cache keeps the chunks for the next block.
int imagesPerRead(hsize_t chunkImages, int count, qint64 imageBytes)
{
    if (chunkImages <= 1 || count <= 1 || imageBytes <= 0)
        return 1;
    qint64 limit = qint64(256) * 1024 * 1024;
    const qint64 available = MemoryBudget::availableBytes();
    if (available > 0)
        limit = std::min(limit, available / 16);
    const qint64 fit = std::max<qint64>(1, limit / imageBytes);
    return int(std::min<qint64>({qint64(std::min<hsize_t>(chunkImages, hsize_t(count))), fit}));
}

// A prime number of hash slots, about a hundred per chunk the cache holds, as HDF5 advises.
size_t cacheSlots(size_t chunks)
{
    size_t n = std::min<size_t>(std::max<size_t>(chunks * 100, 521), 16777213) | 1;
    auto prime = [](size_t v) {
        for (size_t d = 3; d * d <= v; d += 2)
            if (v % d == 0)
                return false;
        return true;
    };
    while (!prime(n))
        n += 2;
    return n;
}
} // namespace

bool Hdf5Stack::openSource(const QString &path, Source &src, QString *error)
{
    src.path = path;
    auto fail = [&](const QString &why) {
        *error = QCoreApplication::translate("Failure", "%1 : %2 in %3").arg(why, path, file);
        H5Eclear2(H5E_DEFAULT);
        return false;
    };
    const Hid lapl = localLinkAccess();
    Hid object = openLocal(fileId, pathBytes(path).constData());
    if (!object)
        return fail(QCoreApplication::translate("Failure", "Can't open (%1)").arg(hdf5Reason()));
    const H5I_type_t kind = H5Iget_type(object);
    hsize_t dims[H5S_MAX_RANK];
    auto checkType = [&](hid_t set) {
        Hid type(H5Dget_type(set));
        return type && pixelTypeOf(type, src.pixelType, src.memType);
    };
    if (kind == H5I_DATASET) {
        object.reset();
        QString why;
        if (!openDataset(fileId, pathBytes(path).constData(), object, &why))
            return fail(why);
        Hid space(H5Dget_space(object));
        const int rank = space ? H5Sget_simple_extent_ndims(space) : -1;
        if (rank == 4 && sliceAxis >= 0)
            return openSlice(std::move(object), std::move(space), src, error);
        if (rank != 3)
            return fail(QCoreApplication::translate("Failure", "Not a 3-D dataset (rank %1)").arg(rank));
        H5Sget_simple_extent_dims(space, dims, nullptr);
        if (!checkType(object))
            return fail(QCoreApplication::translate("Failure", "Holds no numbers"));
        if (dims[0] == 0 || dims[1] == 0 || dims[2] == 0)
            return fail(QCoreApplication::translate("Failure", "Empty dataset (%1 x %2 x %3)")
                            .arg(dims[0])
                            .arg(dims[1])
                            .arg(dims[2]));
        if (dims[0] > hsize_t(maxStackImages) || dims[1] > hsize_t(maxImagePixels) || dims[2] > hsize_t(maxImagePixels)
            || dims[1] * dims[2] > hsize_t(maxImagePixels))
            return fail(QCoreApplication::translate("Failure", "Declared size too large (%1 x %2 x %3)")
                            .arg(dims[0])
                            .arg(dims[1])
                            .arg(dims[2]));
        const hsize_t chunkImages = imagesPerChunk(object);
        src.block = imagesPerRead(chunkImages, int(dims[0]),
                                  qint64(dims[1]) * qint64(dims[2]) * qint64(elementBytes(src.pixelType)));
        size_t chunks = 0;
        // Blocks of whole chunks read each chunk once, without the cache.
        const size_t cache
            = hsize_t(src.block) >= std::min(chunkImages, dims[0]) ? 0 : chunkCacheBytes(object, dims, &chunks);
        if (cache > 0) {
            // Opened again with the cache: a dataset still open elsewhere would keep its own.
            Hid dapl = localDatasetAccess();
            H5Pset_chunk_cache(dapl, cacheSlots(chunks), cache, 0.0);
            object.reset();
            object.reset(H5Dopen2(fileId, pathBytes(path).constData(), dapl));
            if (!object)
                return fail(QCoreApplication::translate("Failure", "Can't open (%1)").arg(hdf5Reason()));
        }
        src.count = int(dims[0]);
        src.height = quint32(dims[1]);
        src.width = quint32(dims[2]);
        src.fileSpace = std::move(space);
        src.memSpace.reset(H5Screate_simple(2, dims + 1, nullptr));
        if (!src.memSpace)
            return fail(QCoreApplication::translate("Failure", "Can't open (%1)").arg(hdf5Reason()));
        src.dataset = std::move(object);
    } else if (kind == H5I_GROUP) {
        H5G_info_t info;
        if (H5Gget_info(object, &info) < 0)
            return fail(QCoreApplication::translate("Failure", "Can't read the group (%1)").arg(hdf5Reason()));
        if (info.nlinks > hsize_t(maxStackImages))
            return fail(QCoreApplication::translate("Failure", "Too many members (%1)").arg(info.nlinks));
        for (hsize_t k = 0; k < info.nlinks; ++k) {
            // Names of any length: asked for their length first.
            const ssize_t len = H5Lget_name_by_idx(object, ".", H5_INDEX_NAME, H5_ITER_INC, k, nullptr, 0, H5P_DEFAULT);
            if (len <= 0) {
                H5Eclear2(H5E_DEFAULT);
                continue;
            }
            QByteArray nameBytes(int(len) + 1, '\0');
            if (H5Lget_name_by_idx(object, ".", H5_INDEX_NAME, H5_ITER_INC, k, nameBytes.data(), size_t(len) + 1,
                                   H5P_DEFAULT)
                != len) {
                H5Eclear2(H5E_DEFAULT);
                continue;
            }
            nameBytes.truncate(int(len));
            const char *name = nameBytes.constData();
            H5O_info_t oinfo;
            if (H5Oget_info_by_name2(object, name, &oinfo, H5O_INFO_BASIC, lapl) < 0) {
                // An external link that may not be followed refuses the file; other members
                // that lead nowhere are no images.
                H5L_info_t link;
                if (H5Lget_info(object, name, &link, H5P_DEFAULT) >= 0 && link.type == H5L_TYPE_EXTERNAL)
                    return fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(name), hdf5Reason()));
                H5Eclear2(H5E_DEFAULT);
                continue;
            }
            if (oinfo.type != H5O_TYPE_DATASET)
                continue;
            Hid set(H5Dopen2(object, name, localDatasetAccess()));
            Hid space(set ? H5Dget_space(set) : -1);
            if (!space || H5Sget_simple_extent_ndims(space) != 2)
                continue;
            set.reset();
            QString why;
            if (!openDataset(object, name, set, &why))
                return fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(name), why));
            H5Sget_simple_extent_dims(space, dims, nullptr);
            int type = 0;
            hid_t mem = -1;
            Hid dtype(H5Dget_type(set));
            if (!dtype || !pixelTypeOf(dtype, type, mem))
                return fail(QCoreApplication::translate("Failure", "%1 holds no numbers").arg(QString::fromUtf8(name)));
            if (dims[0] == 0 || dims[1] == 0 || dims[0] > hsize_t(maxImagePixels) || dims[1] > hsize_t(maxImagePixels)
                || dims[0] * dims[1] > hsize_t(maxImagePixels))
                return fail(QCoreApplication::translate("Failure", "%1 has no usable size (%2 x %3)")
                                .arg(QString::fromUtf8(name))
                                .arg(dims[0])
                                .arg(dims[1]));
            if (src.items.empty()) {
                src.height = quint32(dims[0]);
                src.width = quint32(dims[1]);
                src.pixelType = type;
                src.memType = mem;
            } else if (src.height != dims[0] || src.width != dims[1] || src.pixelType != type) {
                return fail(QCoreApplication::translate("Failure", "%1 differs in size or type from the first image")
                                .arg(QString::fromUtf8(name)));
            }
            src.names.append(QString::fromUtf8(name));
            src.items.push_back(std::move(set));
        }
        H5Eclear2(H5E_DEFAULT);
        if (src.items.empty())
            return fail(QCoreApplication::translate("Failure", "No 2-D dataset in the group"));
        src.count = int(src.items.size());
    } else {
        return fail(QCoreApplication::translate("Failure", "Neither a dataset nor a group"));
    }
    const qint64 bytes = qint64(src.count) * src.width * src.height * qint64(elementBytes(src.pixelType));
    if (bytes / src.count / src.height != qint64(src.width) * qint64(elementBytes(src.pixelType))
        || bytes > physicalMemory())
        return fail(
            QCoreApplication::translate("Failure", "Declared size too large for this computer's memory (%1 x %2 x %3)")
                .arg(src.count)
                .arg(src.height)
                .arg(src.width));
    return true;
}

bool Hdf5Stack::readVector(const QString &spec, QVector<double> &out, QString *unit, QString *error, bool oneOrPerImage)
{
    auto fail = [&](const QString &why) {
        *error = QCoreApplication::translate("Failure", "%1 : %2 in %3").arg(why, spec, file);
        H5Eclear2(H5E_DEFAULT);
        return false;
    };
    const int at = spec.indexOf(QLatin1Char('@'));
    const QString objectPath = at < 0 ? spec : spec.left(at);
    const QString attrName = at < 0 ? QString() : spec.mid(at + 1);
    const QByteArray objectBytes = pathBytes(objectPath.isEmpty() ? QStringLiteral("/") : objectPath);
    Hid object = openLocal(fileId, objectBytes.constData());
    if (!object)
        return fail(QCoreApplication::translate("Failure", "Can't open (%1)").arg(hdf5Reason()));
    Hid attr;
    if (!attrName.isEmpty()) {
        attr.reset(H5Aopen(object, pathBytes(attrName).constData(), H5P_DEFAULT));
        if (!attr)
            return fail(QCoreApplication::translate("Failure", "No such attribute"));
    } else if (H5Iget_type(object) != H5I_DATASET) {
        return fail(QCoreApplication::translate("Failure", "Not a dataset"));
    } else {
        // Its bytes are read: from where they are stored, when that may be read.
        object.reset();
        QString why;
        if (!openDataset(fileId, objectBytes.constData(), object, &why))
            return fail(why);
    }
    Hid space(attr ? H5Aget_space(attr) : H5Dget_space(object));
    Hid type(attr ? H5Aget_type(attr) : H5Dget_type(object));
    if (!space || !type)
        return fail(QCoreApplication::translate("Failure", "Can't read (%1)").arg(hdf5Reason()));
    const H5T_class_t cls = H5Tget_class(type);
    if (cls != H5T_INTEGER && cls != H5T_FLOAT)
        return fail(QCoreApplication::translate("Failure", "Holds no numbers"));
    const hssize_t n = H5Sget_simple_extent_npoints(space);
    if (n != images.count && !(oneOrPerImage && n == 1))
        return fail(QCoreApplication::translate("Failure", "%1 values for %2 images").arg(qint64(n)).arg(images.count));
    out.resize(int(n));
    const herr_t r = attr ? H5Aread(attr, H5T_NATIVE_DOUBLE, out.data())
                          : H5Dread(object, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data());
    if (r < 0) {
        out.clear();
        return fail(QCoreApplication::translate("Failure", "Can't read (%1)").arg(hdf5Reason()));
    }
    if (unit)
        *unit = attr ? QString() : unitsOf(object);
    return true;
}

bool Hdf5Stack::readPixelSize(const QString &spec, double &out, QString *error)
{
    QVector<double> values;
    if (!readVector(spec, values, nullptr, error, true))
        return false;
    for (double v : qAsConst(values)) {
        if (!std::isfinite(v) || v <= 0) {
            *error = QCoreApplication::translate("Failure", "A pixel size is not a positive number (%1) : %2 in %3")
                         .arg(v)
                         .arg(spec, file);
            return false;
        }
    }
    out = values.first();
    return true;
}

bool Hdf5Stack::readEnergies(const QString &spec, QString *error)
{
    energies.clear();
    energyNote.clear();
    energyUnitClause.clear();
    QString unit;
    if (spec.startsWith(QLatin1Char('@')) && !images.items.empty()) {
        // An attribute on each image of a group.
        const QByteArray name = pathBytes(spec.mid(1));
        for (int i = 0; i < int(images.items.size()); ++i) {
            double e = 0;
            Hid attr(H5Aopen(images.items.at(size_t(i)), name.constData(), H5P_DEFAULT));
            Hid space(attr ? H5Aget_space(attr) : -1);
            Hid type(attr ? H5Aget_type(attr) : -1);
            const bool numeric = type && (H5Tget_class(type) == H5T_INTEGER || H5Tget_class(type) == H5T_FLOAT);
            if (!space || !numeric || H5Sget_simple_extent_npoints(space) != 1
                || H5Aread(attr, H5T_NATIVE_DOUBLE, &e) < 0) {
                *error = QCoreApplication::translate("Failure", "No energy %1 on %2/%3 in %4")
                             .arg(spec, images.path, images.names.at(i), file);
                H5Eclear2(H5E_DEFAULT);
                energies.clear();
                return false;
            }
            energies.append(e);
        }
    } else if (!readVector(spec, energies, &unit, error)) {
        return false;
    }
    for (int i = 0; i < energies.size(); ++i) {
        if (!std::isfinite(energies.at(i))) {
            *error
                = QCoreApplication::translate("Failure", "Energy %1 is not a number : %2 in %3").arg(i).arg(spec, file);
            energies.clear();
            return false;
        }
    }
    // The file's unit holds; without one, the values tell: X-ray energies below 200 are keV,
    // above 200 eV. The layout's unit is taken only when they do not tell.
    double factor = unitFactor(unit);
    if (factor == 0) {
        const auto range = std::minmax_element(energies.cbegin(), energies.cend());
        const bool low = range.first != energies.cend() && *range.second < 200;
        const bool high = range.first != energies.cend() && *range.first > 200;
        factor = low ? 1000 : high ? 1 : unitFactor(energyDefaultUnit);
        const QString taken = factor == 1000 ? QStringLiteral("keV") : QStringLiteral("eV");
        const QString how = low || high ? QStringLiteral("by their values") : QStringLiteral("the layout's default");
        energyNote = unit.isEmpty()
                         ? QStringLiteral("energies in %1, %2 (no units attribute)").arg(taken, how)
                         : QStringLiteral("energies in %1, %2 (units \"%3\" not known)").arg(taken, how, unit);
        // [by the values][without a units attribute]
        static const char *const clauses[2][2]
            = {{QT_TRANSLATE_NOOP("ImageStacks", "energies in %1, the layout's default (units \"%2\" not known)"),
                QT_TRANSLATE_NOOP("ImageStacks", "energies in %1, the layout's default (no units attribute)")},
               {QT_TRANSLATE_NOOP("ImageStacks", "energies in %1, by their values (units \"%2\" not known)"),
                QT_TRANSLATE_NOOP("ImageStacks", "energies in %1, by their values (no units attribute)")}};
        const QString clause = QCoreApplication::translate("ImageStacks", clauses[low || high][unit.isEmpty()]);
        energyUnitClause = unit.isEmpty() ? clause.arg(taken) : clause.arg(taken, unit);
    }
    for (int i = 0; i < energies.size(); ++i) {
        energies[i] *= factor;
        // A value near the largest double overflows in the conversion.
        if (!std::isfinite(energies.at(i))) {
            *error = QCoreApplication::translate("Failure",
                                                 "Energy %1 is out of range after the conversion to eV : %2 in %3")
                         .arg(i)
                         .arg(spec, file);
            energies.clear();
            return false;
        }
    }
    return true;
}

bool Hdf5Stack::read(StackPart part, int i, TiffData &out, QString *error) const
{
    Hdf5Lock lock;
    const Source &src = source(part);
    if (i < 0 || i >= src.count) {
        *error = QCoreApplication::translate("Failure", "No image %1 in %2 of %3").arg(i).arg(src.path, file);
        return false;
    }
    if (!out.preparePixels(src.pixelType, src.width, src.height)) {
        *error = QCoreApplication::translate("Failure", "Out of memory reading %1 of %2").arg(src.path, file);
        return false;
    }
    herr_t r;
    if (src.rank == 4) {
        r = readSlice(src, i, out.pixelStart());
    } else if (src.dataset) {
        r = src.block > 1 ? readBlock(src, i, out.pixelStart()) : readImages(src, i, 1, src.memSpace, out.pixelStart());
    } else {
        ++reads;
        r = H5Dread(src.items.at(size_t(i)), src.memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.pixelStart());
    }
    if (r < 0) {
        *error = QCoreApplication::translate("Failure", "Can't read image %1 of %2 in %3 : %4")
                     .arg(i)
                     .arg(src.path, file, hdf5Reason());
        out.freePixels();
        out.pixelType = TiffData::NoPixels;
        return false;
    }
    out.fileName = file;
    out.pixelSizeX = pixelSizeX;
    out.pixelSizeY = pixelSizeY;
    const bool perEnergy = part == StackPart::Images || (part == StackPart::Flats && flatsPerEnergy());
    out.fileEnergy = perEnergy && i < energies.size() ? energies.at(i) : energies.value(0, qQNaN());
    return true;
}

bool Hdf5Stack::readMean(StackPart part, TiffData &out, QString *error) const
{
    Hdf5Lock lock;
    const Source &src = source(part);
    if (src.count <= 0) {
        *error = QCoreApplication::translate("Failure", "No images to average in %1").arg(file);
        return false;
    }
    const size_t pixels = size_t(src.width) * src.height;
    std::vector<double> sum(pixels, 0.0);
    for (int i = 0; i < src.count; ++i) {
        TiffData one;
        if (!read(part, i, one, error))
            return false;
        for (quint32 y = 0; y < src.height; ++y)
            for (quint32 x = 0; x < src.width; ++x)
                sum[size_t(y) * src.width + x] += one.pixelValue(int(x), int(y));
    }
    if (!out.preparePixels(TiffData::Float32, src.width, src.height)) {
        *error = QCoreApplication::translate("Failure", "Out of memory reading %1 of %2").arg(src.path, file);
        return false;
    }
    auto *p = static_cast<float *>(out.pixelStart());
    for (size_t k = 0; k < pixels; ++k)
        p[k] = float(sum[k] / src.count);
    out.fileName = file;
    out.pixelSizeX = pixelSizeX;
    out.pixelSizeY = pixelSizeY;
    out.finishPixels();
    out.fileEnergy = energies.value(0, qQNaN());
    return true;
}

// One slice of a 4-D dataset (FILE?slice=N): the axes other than the slice axis are, in order,
// the energies, the rows and the columns. Only the slice's images are ever read, one at a time.
bool Hdf5Stack::openSlice(Hid set, Hid space, Source &src, QString *error)
{
    auto fail = [&](const QString &why) {
        *error = QCoreApplication::translate("Failure", "%1 : %2 in %3").arg(why, src.path, file);
        H5Eclear2(H5E_DEFAULT);
        return false;
    };
    hsize_t *d = src.extent;
    if (H5Sget_simple_extent_dims(space, d, nullptr) != 4)
        return fail(QCoreApplication::translate("Failure", "Can't open (%1)").arg(hdf5Reason()));
    {
        Hid type(H5Dget_type(set));
        if (!type || !pixelTypeOf(type, src.pixelType, src.memType))
            return fail(QCoreApplication::translate("Failure", "Holds no numbers"));
    }
    const QString shape = QStringLiteral("%1 x %2 x %3 x %4").arg(d[0]).arg(d[1]).arg(d[2]).arg(d[3]);
    if (d[0] == 0 || d[1] == 0 || d[2] == 0 || d[3] == 0)
        return fail(QCoreApplication::translate("Failure", "Empty dataset (%1)").arg(shape));
    hsize_t other[3];
    for (int a = 0, k = 0; a < 4; ++a) {
        if (a != sliceAxis)
            other[k++] = d[a];
    }
    const hsize_t slices = d[sliceAxis];
    if (slices > hsize_t(maxStackImages) || other[0] > hsize_t(maxStackImages) || other[1] > hsize_t(maxImagePixels)
        || other[2] > hsize_t(maxImagePixels) || other[1] * other[2] > hsize_t(maxImagePixels))
        return fail(QCoreApplication::translate("Failure", "Declared size too large (%1)").arg(shape));
    if (slice < 0)
        return fail(QCoreApplication::translate("Failure", "A 4-D dataset (%1) of %2 slices: open one as %3?slice=N")
                        .arg(shape)
                        .arg(slices)
                        .arg(file));
    if (hsize_t(slice) >= slices)
        return fail(QCoreApplication::translate("Failure", "No slice %1 of %2 (slices 0 to %3 along axis %4)")
                        .arg(slice)
                        .arg(shape)
                        .arg(slices - 1)
                        .arg(sliceAxis));
    src.rank = 4;
    src.count = int(other[0]);
    src.height = quint32(other[1]);
    src.width = quint32(other[2]);
    src.fileSpace = std::move(space);
    src.memSpace.reset(H5Screate_simple(2, other + 1, nullptr));
    if (!src.memSpace)
        return fail(QCoreApplication::translate("Failure", "Can't open (%1)").arg(hdf5Reason()));
    src.dataset = std::move(set);
    // What is read is the slice, not the dataset.
    const qint64 bytes = qint64(src.count) * src.width * src.height * qint64(elementBytes(src.pixelType));
    if (bytes / src.count / src.height != qint64(src.width) * qint64(elementBytes(src.pixelType))
        || bytes > physicalMemory())
        return fail(
            QCoreApplication::translate("Failure", "Declared size too large for this computer's memory (%1 x %2 x %3)")
                .arg(src.count)
                .arg(src.height)
                .arg(src.width));
    return true;
}

// The 4-D flats and darks hold as many slices as the images (a 4-D dataset is opened only as a
// slice, and only when the images are 4-D too).
bool Hdf5Stack::checkSlices(QString *error) const
{
    for (const Source *s : {&flats, &darks}) {
        if (s->rank == 4 && s->extent[sliceAxis] != images.extent[sliceAxis]) {
            *error = QCoreApplication::translate("Failure", "%1 holds %2 slices, the images %3 hold %4 : %5")
                         .arg(s->path)
                         .arg(s->extent[sliceAxis])
                         .arg(images.path)
                         .arg(images.extent[sliceAxis])
                         .arg(file);
            return false;
        }
    }
    return true;
}

herr_t Hdf5Stack::readImages(const Source &src, int first, int n, hid_t memSpace, void *pixels) const
{
    const hsize_t start[3] = {hsize_t(first), 0, 0};
    const hsize_t count[3] = {hsize_t(n), src.height, src.width};
    const herr_t r = H5Sselect_hyperslab(src.fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr);
    ++reads;
    return r < 0 ? r : H5Dread(src.dataset, src.memType, memSpace, src.fileSpace, H5P_DEFAULT, pixels);
}

herr_t Hdf5Stack::readBlock(const Source &src, int i, void *pixels) const
{
    const size_t bytes = size_t(src.width) * src.height * elementBytes(src.pixelType);
    Block &held = src.held;
    if (!held.pixels || i < held.first || i >= held.first + held.count) {
        // The block of whole chunks that holds image i, whatever order the images are read in.
        const int first = i / src.block * src.block;
        const int n = std::min(src.block, src.count - first);
        held.pixels.reset();
        held.count = 0;
        held.pixels.reset(new (std::nothrow) unsigned char[size_t(n) * bytes]);
        if (!held.pixels)
            return readImages(src, i, 1, src.memSpace, pixels);
        const hsize_t dims[3] = {hsize_t(n), src.height, src.width};
        Hid memSpace(H5Screate_simple(3, dims, nullptr));
        const herr_t r = memSpace ? readImages(src, first, n, memSpace, held.pixels.get()) : herr_t(-1);
        if (r < 0) {
            held.pixels.reset();
            return r;
        }
        held.first = first;
        held.count = n;
    }
    memcpy(pixels, held.pixels.get() + size_t(i - held.first) * bytes, bytes);
    return 0;
}

herr_t Hdf5Stack::readSlice(const Source &src, int i, void *pixels) const
{
    hsize_t start[4];
    hsize_t count[4];
    const hsize_t image[3][2] = {{hsize_t(i), 1}, {0, src.height}, {0, src.width}};
    for (int a = 0, k = 0; a < 4; ++a) {
        if (a == sliceAxis) {
            start[a] = hsize_t(slice);
            count[a] = 1;
        } else {
            start[a] = image[k][0];
            count[a] = image[k][1];
            ++k;
        }
    }
    const herr_t r = H5Sselect_hyperslab(src.fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr);
    ++reads;
    return r < 0 ? r : H5Dread(src.dataset, src.memType, src.memSpace, src.fileSpace, H5P_DEFAULT, pixels);
}
