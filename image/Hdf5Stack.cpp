#include "image/Hdf5Stack.h"

#include "image/TiffData.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <cmath>
#include <vector>

namespace {
// More images than this are no stack an instrument writes; a larger count is a damaged or
// forged header.
constexpr qint64 maxStackImages = 1000000;
// The most pixels one image may have, as for image files.
constexpr qint64 maxImagePixels = qint64(1) << 28;
// The most datasets looked at when the message lists a file's 3-D datasets.
constexpr int maxListed = 20;
constexpr int maxVisited = 100000;

QString hdf5Reason()
{
    const QString text = hdf5ErrorText();
    return text.isEmpty() ? QStringLiteral("HDF5 error") : text;
}

QByteArray pathBytes(const QString &path)
{
    return path.toUtf8();
}

bool exists(hid_t file, const QString &path)
{
    if (path == QLatin1String("/"))
        return true;
    const htri_t r = H5Oexists_by_name(file, pathBytes(path).constData(), H5P_DEFAULT);
    H5Eclear2(H5E_DEFAULT);
    return r > 0;
}

QString joined(const QString &group, const QString &rel)
{
    if (rel.startsWith(QLatin1Char('/')) || group.isEmpty())
        return rel;
    return group.endsWith(QLatin1Char('/')) ? group + rel : group + QLatin1Char('/') + rel;
}

// The first alternative that the file has (an attribute part after '@' left aside); empty
// when none.
QString firstPresent(hid_t file, const QString &group, const QStringList &alternatives)
{
    for (const QString &alt : alternatives) {
        const QString path = joined(group, alt);
        const int at = path.indexOf(QLatin1Char('@'));
        const QString object = at < 0 ? path : path.left(at);
        if (at == 0 || exists(file, object.isEmpty() ? QStringLiteral("/") : object))
            return path;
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

struct Listing
{
    QStringList lines;
    int visited = 0;
};

herr_t listThreeD(hid_t root, const char *name, const H5O_info_t *info, void *data)
{
    auto *listing = static_cast<Listing *>(data);
    if (++listing->visited > maxVisited || listing->lines.size() >= maxListed)
        return 1;
    if (info->type != H5O_TYPE_DATASET)
        return 0;
    Hid set(H5Dopen2(root, name, H5P_DEFAULT));
    if (!set) {
        H5Eclear2(H5E_DEFAULT);
        return 0;
    }
    Hid space(H5Dget_space(set));
    hsize_t dims[H5S_MAX_RANK];
    if (space && H5Sget_simple_extent_ndims(space) == 3 && H5Sget_simple_extent_dims(space, dims, nullptr) == 3)
        listing->lines.append(QStringLiteral("/%1 (%2 x %3 x %4)")
                                  .arg(QString::fromUtf8(name))
                                  .arg(dims[0])
                                  .arg(dims[1])
                                  .arg(dims[2]));
    H5Eclear2(H5E_DEFAULT);
    return 0;
}

// The string of a "units" attribute on the object; empty when there is none.
QString unitsOf(hid_t object)
{
    if (H5Aexists(object, "units") <= 0) {
        H5Eclear2(H5E_DEFAULT);
        return QString();
    }
    Hid attr(H5Aopen(object, "units", H5P_DEFAULT));
    Hid type(attr ? H5Aget_type(attr) : -1);
    if (!type || H5Tget_class(type) != H5T_STRING) {
        H5Eclear2(H5E_DEFAULT);
        return QString();
    }
    Hid space(H5Aget_space(attr));
    if (H5Sget_simple_extent_npoints(space) != 1) {
        H5Eclear2(H5E_DEFAULT);
        return QString();
    }
    QString result;
    if (H5Tis_variable_str(type) > 0) {
        Hid mem(H5Tcopy(H5T_C_S1));
        H5Tset_size(mem, H5T_VARIABLE);
        char *text = nullptr;
        if (H5Aread(attr, mem, &text) >= 0 && text) {
            result = QString::fromUtf8(text);
            H5free_memory(text);
        }
    } else {
        const size_t size = H5Tget_size(type);
        if (size > 0 && size < 256) {
            QByteArray text(int(size), '\0');
            Hid mem(H5Tcopy(H5T_C_S1));
            H5Tset_size(mem, size);
            if (H5Aread(attr, mem, text.data()) >= 0)
                result = QString::fromUtf8(text.constData());
        }
    }
    H5Eclear2(H5E_DEFAULT);
    return result.trimmed();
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
        for (hid_t id : qAsConst(s->items))
            H5Dclose(id);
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

bool Hdf5Stack::open(const QString &fileName, const QVector<StackLayout> &layouts, QString *error)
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

    for (const StackLayout &l : layouts) {
        QString group;
        if (!l.groups.isEmpty()) {
            group = firstPresent(fileId, QString(), l.groups);
            if (group.isEmpty())
                continue;
        }
        const QString imagePath = firstPresent(fileId, group, l.images);
        if (imagePath.isEmpty())
            continue;
        layout = l.name;
        energyDefaultUnit = l.energyUnit;
        if (!openSource(imagePath, images, error))
            return false;
        const QString energyPath = firstPresent(fileId, group, l.energy);
        if (energyPath.isEmpty())
            return fail(QCoreApplication::translate("Failure", "No energies (%1) in %2 (layout %3)")
                            .arg(l.energy.join(QStringLiteral(", ")), fileName, l.name));
        if (!readEnergies(energyPath, error))
            return false;
        const QString flatPath = firstPresent(fileId, group, l.flats);
        if (!flatPath.isEmpty() && !openSource(flatPath, flats, error))
            return false;
        const QString darkPath = firstPresent(fileId, group, l.darks);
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
        const QString monitorPath = firstPresent(fileId, group, l.monitor);
        if (!monitorPath.isEmpty()) {
            if (!readVector(monitorPath, monitor, nullptr, error))
                return false;
            for (double v : qAsConst(monitor)) {
                if (!std::isfinite(v))
                    return fail(QCoreApplication::translate("Failure", "A monitor value in %1 is not a number : %2")
                                    .arg(monitorPath, fileName));
            }
        }
        return true;
    }

    Listing listing;
    H5Ovisit2(fileId, H5_INDEX_NAME, H5_ITER_INC, listThreeD, &listing, H5O_INFO_BASIC);
    H5Eclear2(H5E_DEFAULT);
    const QString sets = listing.lines.isEmpty() ? QCoreApplication::translate("Failure", "none")
                                                 : listing.lines.join(QStringLiteral(", "));
    return fail(
        QCoreApplication::translate("Failure", "No stack layout fits %1; its 3-D datasets: %2").arg(fileName, sets));
}

bool Hdf5Stack::openSource(const QString &path, Source &src, QString *error)
{
    src.path = path;
    auto fail = [&](const QString &why) {
        *error = QCoreApplication::translate("Failure", "%1 : %2 in %3").arg(why, path, file);
        H5Eclear2(H5E_DEFAULT);
        return false;
    };
    Hid object(H5Oopen(fileId, pathBytes(path).constData(), H5P_DEFAULT));
    if (!object)
        return fail(QCoreApplication::translate("Failure", "Can't open (%1)").arg(hdf5Reason()));
    const H5I_type_t kind = H5Iget_type(object);
    hsize_t dims[H5S_MAX_RANK];
    auto checkType = [&](hid_t set) {
        Hid type(H5Dget_type(set));
        return type && pixelTypeOf(type, src.pixelType, src.memType);
    };
    if (kind == H5I_DATASET) {
        Hid space(H5Dget_space(object));
        const int rank = space ? H5Sget_simple_extent_ndims(space) : -1;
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
            char name[1024];
            const ssize_t len = H5Lget_name_by_idx(object, ".", H5_INDEX_NAME, H5_ITER_INC, k, name, sizeof name, H5P_DEFAULT);
            if (len <= 0 || size_t(len) >= sizeof name)
                continue;
            H5O_info_t oinfo;
            if (H5Oget_info_by_name2(object, name, &oinfo, H5O_INFO_BASIC, H5P_DEFAULT) < 0 || oinfo.type != H5O_TYPE_DATASET)
                continue;
            Hid set(H5Dopen2(object, name, H5P_DEFAULT));
            Hid space(set ? H5Dget_space(set) : -1);
            if (!space || H5Sget_simple_extent_ndims(space) != 2)
                continue;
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
            if (src.items.isEmpty()) {
                src.height = quint32(dims[0]);
                src.width = quint32(dims[1]);
                src.pixelType = type;
                src.memType = mem;
            } else if (src.height != dims[0] || src.width != dims[1] || src.pixelType != type) {
                return fail(QCoreApplication::translate("Failure", "%1 differs in size or type from the first image")
                                .arg(QString::fromUtf8(name)));
            }
            src.names.append(QString::fromUtf8(name));
            src.items.append(set.release()); // closed by ~Hdf5Stack
        }
        H5Eclear2(H5E_DEFAULT);
        if (src.items.isEmpty())
            return fail(QCoreApplication::translate("Failure", "No 2-D dataset in the group"));
        src.count = src.items.size();
    } else {
        return fail(QCoreApplication::translate("Failure", "Neither a dataset nor a group"));
    }
    const qint64 bytes = qint64(src.count) * src.width * src.height * qint64(elementBytes(src.pixelType));
    if (bytes / src.count / src.height != qint64(src.width) * qint64(elementBytes(src.pixelType)) || bytes > physicalMemory())
        return fail(
            QCoreApplication::translate("Failure", "Declared size too large for this computer's memory (%1 x %2 x %3)")
                .arg(src.count)
                .arg(src.height)
                .arg(src.width));
    return true;
}

bool Hdf5Stack::readVector(const QString &spec, QVector<double> &out, QString *unit, QString *error)
{
    auto fail = [&](const QString &why) {
        *error = QCoreApplication::translate("Failure", "%1 : %2 in %3").arg(why, spec, file);
        H5Eclear2(H5E_DEFAULT);
        return false;
    };
    const int at = spec.indexOf(QLatin1Char('@'));
    const QString objectPath = at < 0 ? spec : spec.left(at);
    const QString attrName = at < 0 ? QString() : spec.mid(at + 1);
    Hid object(H5Oopen(fileId, pathBytes(objectPath.isEmpty() ? QStringLiteral("/") : objectPath).constData(), H5P_DEFAULT));
    if (!object)
        return fail(QCoreApplication::translate("Failure", "Can't open (%1)").arg(hdf5Reason()));
    Hid attr;
    if (!attrName.isEmpty()) {
        attr.reset(H5Aopen(object, pathBytes(attrName).constData(), H5P_DEFAULT));
        if (!attr)
            return fail(QCoreApplication::translate("Failure", "No such attribute"));
    } else if (H5Iget_type(object) != H5I_DATASET) {
        return fail(QCoreApplication::translate("Failure", "Not a dataset"));
    }
    Hid space(attr ? H5Aget_space(attr) : H5Dget_space(object));
    Hid type(attr ? H5Aget_type(attr) : H5Dget_type(object));
    if (!space || !type)
        return fail(QCoreApplication::translate("Failure", "Can't read (%1)").arg(hdf5Reason()));
    const H5T_class_t cls = H5Tget_class(type);
    if (cls != H5T_INTEGER && cls != H5T_FLOAT)
        return fail(QCoreApplication::translate("Failure", "Holds no numbers"));
    const hssize_t n = H5Sget_simple_extent_npoints(space);
    if (n != images.count)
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

bool Hdf5Stack::readEnergies(const QString &spec, QString *error)
{
    energies.clear();
    QString unit;
    if (spec.startsWith(QLatin1Char('@')) && !images.items.isEmpty()) {
        // An attribute on each image of a group.
        const QByteArray name = pathBytes(spec.mid(1));
        for (int i = 0; i < images.items.size(); ++i) {
            double e = 0;
            Hid attr(H5Aopen(images.items.at(i), name.constData(), H5P_DEFAULT));
            Hid space(attr ? H5Aget_space(attr) : -1);
            Hid type(attr ? H5Aget_type(attr) : -1);
            const bool numeric = type && (H5Tget_class(type) == H5T_INTEGER || H5Tget_class(type) == H5T_FLOAT);
            if (!space || !numeric || H5Sget_simple_extent_npoints(space) != 1 || H5Aread(attr, H5T_NATIVE_DOUBLE, &e) < 0) {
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
    double factor = unitFactor(unit);
    if (factor == 0)
        factor = unitFactor(energyDefaultUnit);
    for (int i = 0; i < energies.size(); ++i) {
        if (!std::isfinite(energies.at(i))) {
            *error
                = QCoreApplication::translate("Failure", "Energy %1 is not a number : %2 in %3").arg(i).arg(spec, file);
            energies.clear();
            return false;
        }
        energies[i] *= factor;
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
    if (src.dataset) {
        const hsize_t start[3] = {hsize_t(i), 0, 0};
        const hsize_t count[3] = {1, src.height, src.width};
        r = H5Sselect_hyperslab(src.fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr);
        if (r >= 0)
            r = H5Dread(src.dataset, src.memType, src.memSpace, src.fileSpace, H5P_DEFAULT, out.pixelStart());
    } else {
        r = H5Dread(src.items.at(i), src.memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.pixelStart());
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
    out.finishPixels();
    out.fileEnergy = energies.value(0, qQNaN());
    return true;
}
