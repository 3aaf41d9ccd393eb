/*
 * Stacks the 2-D maps of many slices' HDF5 results files into one file that holds a 3-D dataset
 * per map, one plane per slice. gatherVolume() sorts the slices, then runs survey(), which fills
 * readable and the Catalogue, frame(), which creates the groups and the NaN-filled datasets, and
 * planes(), which writes the values. The three need this order and share the sorted slices, whose
 * index is also the plane number, so the list must not change in between. The file is built under
 * a temporary name and copied into place at the end.
 */
#include "jobs/VolumeGather.h"

#include "app/SafeWrite.h"
#include "image/Hdf5.h"
#include "image/ReadLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// The volume file is copied into place in blocks of this size.
constexpr qint64 copyBlock = qint64(4) << 20;

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

// The names of a group's members that are groups (or, with datasets, datasets), in name order.
QStringList members(hid_t group, H5O_type_t kind)
{
    QStringList names;
    H5G_info_t info;
    if (H5Gget_info(group, &info) < 0) {
        // The caller gets an empty list rather than an error, so what HDF5 put on its error stack
        // is cleared.
        H5Eclear2(H5E_DEFAULT);
        return names;
    }
    for (hsize_t k = 0; k < info.nlinks; ++k) {
        // Called with no buffer, this gives the length without the ending null. The second call is
        // told len + 1 bytes, which fits because a QByteArray keeps one more byte for the null:
        // "data" has length 4 and takes 5.
        const ssize_t len = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, k, nullptr, 0, H5P_DEFAULT);
        if (len <= 0)
            continue;
        QByteArray name(int(len), '\0');
        H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, k, name.data(), size_t(len) + 1, H5P_DEFAULT);
        H5O_info_t oinfo;
        // The link is followed to its object; one that leads nowhere fails here and is left out.
        if (H5Oget_info_by_name2(group, name.constData(), &oinfo, H5O_INFO_BASIC, H5P_DEFAULT) >= 0
            && oinfo.type == kind)
            names.append(QString::fromUtf8(name));
    }
    H5Eclear2(H5E_DEFAULT);
    return names;
}

// The rows and columns of the 2-D dataset "data" in the group; false when it has none.
bool mapSize(hid_t group, hsize_t dims[2])
{
    // H5Lexists gives a positive number, 0 or a negative error; the last two both count as no map.
    if (H5Lexists(group, "data", H5P_DEFAULT) <= 0) {
        H5Eclear2(H5E_DEFAULT);
        return false;
    }
    Hid set(H5Dopen2(group, "data", H5P_DEFAULT));
    Hid space(set ? H5Dget_space(set) : -1);
    // The number of dimensions is tested first because dims has room for two: reading the extent
    // of a 3-D dataset would write a third.
    const bool ok
        = space && H5Sget_simple_extent_ndims(space) == 2 && H5Sget_simple_extent_dims(space, dims, nullptr) == 2;
    H5Eclear2(H5E_DEFAULT);
    return ok;
}

// Copies every attribute of from onto to, with its own type and shape.
bool copyAttributes(hid_t from, hid_t to, const QStringList &except = {})
{
    H5O_info_t info;
    if (H5Oget_info2(from, &info, H5O_INFO_NUM_ATTRS) < 0)
        return false;
    for (hsize_t k = 0; k < info.num_attrs; ++k) {
        // H5Aopen_by_idx takes the k-th attribute of the creation-order index, which exists only
        // where the file tracks that order.
        Hid a(H5Aopen_by_idx(from, ".", H5_INDEX_CRT_ORDER, H5_ITER_INC, k, H5P_DEFAULT, H5P_DEFAULT));
        if (!a) // attributes without a creation order are taken by name
            a.reset(H5Aopen_by_idx(from, ".", H5_INDEX_NAME, H5_ITER_INC, k, H5P_DEFAULT, H5P_DEFAULT));
        if (!a)
            return false;
        const ssize_t len = H5Aget_name(a, 0, nullptr);
        QByteArray name(int(qMax<ssize_t>(len, 0)), '\0');
        H5Aget_name(a, size_t(name.size()) + 1, name.data());
        // Names in except are left for the caller to write; creating an attribute that already
        // exists would fail.
        if (except.contains(QString::fromUtf8(name)))
            continue;
        Hid type(H5Aget_type(a));
        Hid space(H5Aget_space(a));
        // Values pass through memory in this machine's native form, while the new attribute is
        // created with the file's own type, so HDF5 converts on the way in and out.
        Hid mem(type ? H5Tget_native_type(type, H5T_DIR_ASCEND) : -1);
        if (!mem || !space)
            return false;
        const hssize_t n = H5Sget_simple_extent_npoints(space);
        // Room for at least one element even when the attribute is empty. Three doubles take 3 x 8
        // = 24 bytes.
        std::vector<char> buffer(size_t(qMax<hssize_t>(n, 1)) * H5Tget_size(mem));
        if (n > 0 && H5Aread(a, mem, buffer.data()) < 0)
            return false;
        Hid b(H5Acreate2(to, name.constData(), type, space, H5P_DEFAULT, H5P_DEFAULT));
        // An attribute with no elements is still created, so its name and shape survive; there is
        // just nothing to write.
        const bool written = b && (n == 0 || H5Awrite(b, mem, buffer.data()) >= 0);
        // For variable-length data the buffer holds pointers to memory that H5Aread allocated. It
        // is given back after the write and before the failure return, or each such attribute
        // would leak.
        if (n > 0 && H5Tdetect_class(mem, H5T_VLEN) > 0)
            H5Dvlen_reclaim(mem, space, H5P_DEFAULT, buffer.data());
        else if (n > 0 && H5Tget_class(mem) == H5T_STRING && H5Tis_variable_str(mem) > 0)
            H5Dvlen_reclaim(mem, space, H5P_DEFAULT, buffer.data());
        if (!written)
            return false;
    }
    return true;
}

bool textAttribute(hid_t obj, const char *name, const QStringList &values, bool scalar)
{
    std::vector<QByteArray> bytes;
    std::vector<const char *> ptrs;
    for (const QString &v : values)
        bytes.push_back(v.toUtf8());
    // HDF5 takes variable-length strings as an array of char pointers. They point into bytes,
    // which is complete by now and has to outlive the write.
    for (const QByteArray &b : bytes)
        ptrs.push_back(b.constData());
    Hid type(H5Tcopy(H5T_C_S1));
    H5Tset_size(type, H5T_VARIABLE);
    H5Tset_cset(type, H5T_CSET_UTF8);
    const hsize_t n = hsize_t(ptrs.size());
    // A scalar attribute holds one element, so callers that pass scalar give exactly one value.
    Hid space(scalar ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr));
    Hid a(H5Acreate2(obj, name, type, space, H5P_DEFAULT, H5P_DEFAULT));
    return a && H5Awrite(a, type, ptrs.data()) >= 0;
}

bool intAttribute(hid_t obj, const char *name, const std::vector<qint64> &values, bool scalar)
{
    const hsize_t n = hsize_t(values.size());
    Hid space(scalar ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr));
    Hid a(H5Acreate2(obj, name, H5T_NATIVE_INT64, space, H5P_DEFAULT, H5P_DEFAULT));
    // An empty list makes an attribute of length 0 and needs no write. That is how failed_slices
    // looks when every slice was readable.
    return a && (values.empty() || H5Awrite(a, H5T_NATIVE_INT64, values.data()) >= 0);
}

// A map of the volume: where it is and which slice's file gives its frame (the group's
// attributes, its axes).
struct VolumeMap
{
    // The names of the two nested groups that lead to the map, so its values are at
    // entry/group/data.
    QString entry;
    QString group;
    hsize_t rows = 0, columns = 0;
    int from = -1; // index into the sorted slices
};

// What survey() learns and frame() and planes() work from. Slices are held as indexes into
// Gather::slices, not as slice numbers.
struct Catalogue
{
    QStringList entries;          // in the order first met
    QMap<QString, int> entryFrom; // the slice whose file gives the entry's other contents
    QVector<VolumeMap> maps;      // in the order first met
};

class Gather
{
public:
    // Sorted by slice number and without duplicates when gatherVolume() calls the steps; the index
    // of a slice is its plane in the volume.
    QVector<SliceResult> slices;
    // One flag per element of slices, set by survey(). A false one means that the plane stays NaN
    // and the slice is listed as failed.
    QVector<bool> readable;
    QString error;

    // Keeps the first reason, which is the nearest to the cause, and returns false so that callers
    // can write "return fail(...)".
    bool fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    static Hid openResults(const QString &file)
    {
        // A missing file or one that HDF5 cannot open gives an empty handle, which the caller has
        // to test.
        if (!QFileInfo(file).isFile())
            return Hid();
        Hid f(H5Fopen(QFile::encodeName(file).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
        H5Eclear2(H5E_DEFAULT);
        return f;
    }

    // Every entry and map of the slices that can be read; a slice whose file cannot be read
    // counts as failed. False when two slices' maps of one name differ in size.
    bool survey(Catalogue &c)
    {
        // This also gives the list its length, one flag per slice, so a slice skipped below stays
        // false.
        readable.fill(false, slices.size());
        for (int s = 0; s < slices.size(); ++s) {
            if (!slices.at(s).ok)
                continue;
            Hid file = openResults(slices.at(s).resultsFile);
            if (!file)
                continue;
            readable[s] = true;
            for (const QString &entry : members(file, H5O_TYPE_GROUP)) {
                Hid e(H5Gopen2(file, utf8(entry).constData(), H5P_DEFAULT));
                if (!e)
                    continue;
                // Slices are visited in ascending order, so the entry's other contents come from
                // the lowest readable slice that has it, even if that is not the first slice.
                if (!c.entryFrom.contains(entry)) {
                    c.entries.append(entry);
                    c.entryFrom.insert(entry, s);
                }
                for (const QString &group : members(e, H5O_TYPE_GROUP)) {
                    Hid g(H5Gopen2(e, utf8(group).constData(), H5P_DEFAULT));
                    hsize_t dims[2];
                    // A group without a 2-D "data" is not catalogued as a map. frame() copies it
                    // with the entry's other contents, from one file only.
                    if (!g || !mapSize(g, dims))
                        continue;
                    auto known = std::find_if(c.maps.begin(), c.maps.end(), [&](const VolumeMap &m) {
                        return m.entry == entry && m.group == group;
                    });
                    // The first slice with a map fixes its size for the volume, and later slices
                    // have to match it. Messages give columns before rows: 100 rows of 200 columns
                    // read as "200 x 100".
                    if (known == c.maps.end()) {
                        // Each side on its own first: the product of two forged sides can wrap.
                        if (dims[0] == 0 || dims[1] == 0 || dims[0] > hsize_t(maxImagePixels)
                            || dims[1] > hsize_t(maxImagePixels) || dims[0] * dims[1] > hsize_t(maxImagePixels))
                            return fail(QCoreApplication::translate("VolumeGather",
                                                                    "The map %1/%2 has no usable size (%3 x %4) : %5")
                                            .arg(entry, group)
                                            .arg(dims[1])
                                            .arg(dims[0])
                                            .arg(slices.at(s).resultsFile));
                        c.maps.append({entry, group, dims[0], dims[1], s});
                    } else if (known->rows != dims[0] || known->columns != dims[1]) {
                        return fail(QCoreApplication::translate("VolumeGather",
                                                                "The map %1/%2 is %3 x %4 in %5 but %6 x %7 in %8")
                                        .arg(entry, group)
                                        .arg(dims[1])
                                        .arg(dims[0])
                                        .arg(slices.at(s).resultsFile)
                                        .arg(known->columns)
                                        .arg(known->rows)
                                        .arg(slices.at(known->from).resultsFile));
                    }
                }
            }
        }
        H5Eclear2(H5E_DEFAULT);
        return true;
    }

    // The volume's frame: the root's attributes and the entries' other contents from the first
    // file that has them, each map group with its axes and an empty 3-D "data".
    bool frame(hid_t out, const Catalogue &c)
    {
        // gatherVolume() has made sure that at least one slice is readable; with none, this index
        // would be past the end of slices.
        const int first = int(std::find(readable.begin(), readable.end(), true) - readable.begin());
        {
            Hid file = openResults(slices.at(first).resultsFile);
            if (!file || !copyAttributes(file, out))
                return fail(QCoreApplication::translate("VolumeGather", "Can't read %1 : %2")
                                .arg(slices.at(first).resultsFile, hdf5ErrorText()));
        }
        // The slices attribute lists every plane's slice number, failed ones included. With slices
        // 3, 5 and 6 and 5 unreadable, slices is {3, 5, 6}, failed_slices is {5}, and plane 1
        // stays NaN.
        std::vector<qint64> numbers, failed;
        for (int s = 0; s < slices.size(); ++s) {
            numbers.push_back(slices.at(s).slice);
            if (!readable.at(s))
                failed.push_back(slices.at(s).slice);
        }
        if (!intAttribute(out, "slices", numbers, false) || !intAttribute(out, "failed_slices", failed, false))
            return fail(
                QCoreApplication::translate("VolumeGather", "attribute failed_slices : %1").arg(hdf5ErrorText()));

        for (const QString &entry : c.entries) {
            const QString &source = slices.at(c.entryFrom.value(entry)).resultsFile;
            Hid file = openResults(source);
            Hid from(file ? H5Gopen2(file, utf8(entry).constData(), H5P_DEFAULT) : -1);
            Hid to(H5Gcreate2(out, utf8(entry).constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
            if (!from || !to || !copyAttributes(from, to))
                return fail(QCoreApplication::translate("VolumeGather", "Can't copy the entry %1 of %2 : %3")
                                .arg(entry, source, hdf5ErrorText()));
            // The maps are made below; the lists of each slice's own input files are left to
            // the slices' results files.
            QStringList skip = {QStringLiteral("I1_files"), QStringLiteral("I0_files"), QStringLiteral("dark_file")};
            // Only this entry's maps are skipped: a group of the same name in another entry may
            // not be a map there.
            for (const VolumeMap &m : c.maps) {
                if (m.entry == entry)
                    skip.append(m.group);
            }
            H5G_info_t info;
            H5Gget_info(from, &info);
            for (hsize_t k = 0; k < info.nlinks; ++k) {
                const ssize_t len
                    = H5Lget_name_by_idx(from, ".", H5_INDEX_NAME, H5_ITER_INC, k, nullptr, 0, H5P_DEFAULT);
                if (len <= 0)
                    continue;
                QByteArray name(int(len), '\0');
                H5Lget_name_by_idx(from, ".", H5_INDEX_NAME, H5_ITER_INC, k, name.data(), size_t(len) + 1, H5P_DEFAULT);
                if (skip.contains(QString::fromUtf8(name)))
                    continue;
                // H5Ocopy takes a group with everything below it, so one level of names is enough
                // here.
                if (H5Ocopy(from, name.constData(), to, name.constData(), H5P_DEFAULT, H5P_DEFAULT) < 0)
                    return fail(QCoreApplication::translate("VolumeGather", "Can't copy %1/%2 of %3 : %4")
                                    .arg(entry, QString::fromUtf8(name), source, hdf5ErrorText()));
            }
        }
        // The maps come after all the entries because mapFrame() creates "entry/group", which
        // needs the entry's group to exist.
        for (const VolumeMap &m : c.maps) {
            if (!mapFrame(out, m))
                return false;
        }
        return true;
    }

    bool mapFrame(hid_t out, const VolumeMap &m)
    {
        const QString &source = slices.at(m.from).resultsFile;
        const QString path = m.entry + QLatin1Char('/') + m.group;
        auto failed = [&] {
            return fail(QCoreApplication::translate("VolumeGather", "Can't copy the map %1 of %2 : %3")
                            .arg(path, source, hdf5ErrorText()));
        };
        Hid file = openResults(source);
        Hid from(file ? H5Gopen2(file, utf8(path).constData(), H5P_DEFAULT) : -1);
        Hid to(H5Gcreate2(out, utf8(path).constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        // These describe the dimensions of a 2-D map. The volume has one more in front, so they
        // are left out of the copy and written anew below.
        const QStringList axisAttributes = {QStringLiteral("axes"), QStringLiteral("x_indices"),
                                            QStringLiteral("y_indices"), QStringLiteral("z_indices")};
        if (!from || !to || !copyAttributes(from, to, axisAttributes))
            return failed();
        // The indices are positions in the 3-D shape: z is dimension 0, y is 1 and x is 2, in the
        // same order as the axes attribute.
        if (!textAttribute(to, "axes", {QStringLiteral("z"), QStringLiteral("y"), QStringLiteral("x")}, false)
            || !intAttribute(to, "z_indices", {0}, true) || !intAttribute(to, "y_indices", {1}, true)
            || !intAttribute(to, "x_indices", {2}, true))
            return failed();
        // The other datasets of the group are copied from the file where the map was first met.
        // "data" and "z" are left out because both are created below, and a second object of one
        // name would fail.
        for (const QString &member : members(from, H5O_TYPE_DATASET)) {
            if (member == QLatin1String("data") || member == QLatin1String("z"))
                continue;
            if (H5Ocopy(from, utf8(member).constData(), to, utf8(member).constData(), H5P_DEFAULT, H5P_DEFAULT) < 0)
                return failed();
        }
        const hsize_t n = hsize_t(slices.size());
        // The z axis holds the slice numbers themselves, so gaps in the numbering stay visible:
        // planes 0, 1 and 2 may stand for slices 3, 5 and 6.
        std::vector<qint64> numbers;
        for (const SliceResult &s : qAsConst(slices))
            numbers.push_back(s.slice);
        {
            Hid space(H5Screate_simple(1, &n, nullptr));
            Hid z(H5Dcreate2(to, "z", H5T_NATIVE_INT64, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
            if (!z || H5Dwrite(z, H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, numbers.data()) < 0
                || !textAttribute(z, "long_name", {QStringLiteral("slice")}, true))
                return failed();
        }
        // 40 slices of a map with 100 rows and 200 columns give {40, 100, 200}. Failed slices
        // count too, so plane numbers match the slices list.
        const hsize_t dims[3] = {n, m.rows, m.columns};
        Hid space(H5Screate_simple(3, dims, nullptr));
        Hid dcpl(H5Pcreate(H5P_DATASET_CREATE));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The fill value is what HDF5 returns for elements never written, and it has to be set
        // before the dataset is created. planes() relies on it when it skips a slice.
        if (!space || !dcpl || H5Pset_fill_value(dcpl, H5T_NATIVE_DOUBLE, &nan) < 0)
            return failed();
        // Values are stored as little-endian doubles whatever type the slices use, since NaN needs
        // a floating-point type.
        Hid data(H5Dcreate2(to, "data", H5T_IEEE_F64LE, space, H5P_DEFAULT, dcpl, H5P_DEFAULT));
        Hid plane(H5Dopen2(from, "data", H5P_DEFAULT));
        if (!data || !plane || !copyAttributes(plane, data))
            return failed();
        return true;
    }

    // Each slice's maps into their planes; NaN stays where a slice has none.
    bool planes(hid_t out, const Catalogue &c)
    {
        // One buffer serves all maps and slices, so a single map's values are in memory at a time,
        // not the volume.
        std::vector<double> values;
        for (int s = 0; s < slices.size(); ++s) {
            // The planes of unreadable slices are not touched and read back as NaN.
            if (!readable.at(s))
                continue;
            const QString &source = slices.at(s).resultsFile;
            Hid file = openResults(source);
            if (!file)
                return fail(
                    QCoreApplication::translate("VolumeGather", "Can't open %1 : %2").arg(source, hdf5ErrorText()));
            for (const VolumeMap &m : c.maps) {
                const QByteArray path = utf8(m.entry + QLatin1Char('/') + m.group + QStringLiteral("/data"));
                // Each level of the path is tested in turn, because H5Lexists fails, rather than
                // answering no, when a group on the way is missing. A slice without this map is no
                // error.
                if (H5Lexists(file, utf8(m.entry).constData(), H5P_DEFAULT) <= 0
                    || H5Lexists(file, utf8(m.entry + QLatin1Char('/') + m.group).constData(), H5P_DEFAULT) <= 0
                    || H5Lexists(file, path.constData(), H5P_DEFAULT) <= 0) {
                    H5Eclear2(H5E_DEFAULT);
                    continue;
                }
                values.resize(size_t(m.rows * m.columns));
                Hid in(H5Dopen2(file, path.constData(), H5P_DEFAULT));
                if (!in || H5Dread(in, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
                    return fail(QCoreApplication::translate("VolumeGather", "Can't read the map %1/%2 of %3 : %4")
                                    .arg(m.entry, m.group, source, hdf5ErrorText()));
                Hid data(H5Dopen2(out, path.constData(), H5P_DEFAULT));
                Hid fileSpace(data ? H5Dget_space(data) : -1);
                // The block to write is one plane. For s = 2 and a map of 100 by 200, it starts at
                // {2, 0, 0} and spans {1, 100, 200}, which is 20000 values.
                const hsize_t start[3] = {hsize_t(s), 0, 0};
                const hsize_t count[3] = {1, m.rows, m.columns};
                // count + 1 points at the rows and columns, which makes a 2-D memory shape. HDF5
                // accepts it for the 3-D block because both select the same number of elements.
                Hid memSpace(H5Screate_simple(2, count + 1, nullptr));
                if (!fileSpace || !memSpace
                    || H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr) < 0
                    || H5Dwrite(data, H5T_NATIVE_DOUBLE, memSpace, fileSpace, H5P_DEFAULT, values.data()) < 0)
                    return fail(QCoreApplication::translate("VolumeGather", "Can't write the map %1/%2 : %3")
                                    .arg(m.entry, m.group, hdf5ErrorText()));
            }
        }
        return true;
    }
};

// The finished file's bytes through SafeWrite into place.
bool copyInto(const QString &built, const QString &into, QString *reason)
{
    QFile in(built);
    if (!in.open(QIODevice::ReadOnly)) {
        *reason = in.errorString();
        return false;
    }
    SafeWrite out(into);
    if (!out.open()) {
        *reason = out.errorString();
        return false;
    }
    QByteArray block;
    while (!in.atEnd()) {
        block = in.read(copyBlock);
        // An empty block alone does not end the copy as a failure; the device has to report an
        // error as well.
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            *reason = in.errorString();
            out.cancel();
            return false;
        }
        // A short write counts as a failure. Both failure paths in this loop cancel the output,
        // and commit() is reached only after the last block.
        if (out.device().write(block) != block.size()) {
            *reason = out.errorString();
            out.cancel();
            return false;
        }
    }
    if (!out.commit()) {
        *reason = out.errorString();
        return false;
    }
    return true;
}
} // namespace

bool gatherVolume(const QVector<SliceResult> &slices, const QString &into, QString *error, QVector<int> *failed)
{
    // Stands in when the caller wants no message, so the code below can write to *error without a
    // test.
    QString dummy;
    if (!error)
        error = &dummy;
    // The volume would take the place of a slice's own results before they are read.
    const QString target = QFileInfo(into).canonicalFilePath();
    // Canonical paths see through links and "..", so two spellings of one file still match. The
    // path is empty when the target does not exist yet, and then there is nothing to compare.
    for (const SliceResult &s : slices) {
        if (!target.isEmpty() && QFileInfo(s.resultsFile).canonicalFilePath() == target) {
            *error
                = QCoreApplication::translate("VolumeGather", "%1 is the results file of slice %2, one of the inputs")
                      .arg(into)
                      .arg(s.slice);
            return false;
        }
    }
    Gather g;
    g.slices = slices;
    // The sort sets the order of the planes and brings equal numbers together, so comparing
    // neighbours finds every duplicate: 7, 3, 7 becomes 3, 7, 7.
    std::stable_sort(g.slices.begin(), g.slices.end(),
                     [](const SliceResult &a, const SliceResult &b) { return a.slice < b.slice; });
    for (int s = 1; s < g.slices.size(); ++s) {
        if (g.slices.at(s).slice == g.slices.at(s - 1).slice) {
            *error = QCoreApplication::translate("VolumeGather", "Slice %1 is listed twice for %2")
                         .arg(g.slices.at(s).slice)
                         .arg(into);
            return false;
        }
    }
    // The volume is built beside its place, where there is room for it, then copied into place
    // whole: a volume of hundreds of slices need not fit in memory.
    QTemporaryFile built(QFileInfo(into).absolutePath() + QStringLiteral("/.gather-XXXXXX.h5"));
    if (!built.open()) {
        *error = QCoreApplication::translate("VolumeGather", "Can't write %1 : %2").arg(into, built.errorString());
        return false;
    }
    // Opening it created the file and its unique name; HDF5 then opens it by that name. The
    // QTemporaryFile object removes the file when it goes out of scope, on the failure returns as
    // well.
    built.close();
    {
        // Declared first in this block, so the handles below are destroyed before the lock is. The
        // block ends before the copy into place, which makes no HDF5 calls and need not hold the
        // lock.
        Hdf5Lock lock;
        Catalogue c;
        if (!g.survey(c)) {
            *error = g.error;
            return false;
        }
        // Some unreadable slices are accepted and listed as failed, but with none readable there
        // is no frame to build from.
        if (!g.readable.contains(true)) {
            *error = QCoreApplication::translate("VolumeGather",
                                                 "None of the %1 slices has a results file to gather into %2")
                         .arg(g.slices.size())
                         .arg(into);
            return false;
        }
        Hid out(H5Fcreate(QFile::encodeName(built.fileName()).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
        if (!out) {
            *error = QCoreApplication::translate("VolumeGather", "Can't write %1 : %2").arg(into, hdf5ErrorText());
            return false;
        }
        // frame() has to come first: planes() opens the datasets that it creates.
        if (!g.frame(out, c) || !g.planes(out, c)) {
            *error = QCoreApplication::translate("VolumeGather", "Can't write %1 : %2").arg(into, g.error);
            H5Eclear2(H5E_DEFAULT);
            return false;
        }
        // Closed by hand rather than by the handle's destructor, because data may be flushed only
        // now and a write error has to be seen before the file is copied. release() gives up the
        // handle so that it is not closed twice.
        if (H5Fclose(out.release()) < 0) {
            *error = QCoreApplication::translate("VolumeGather", "Can't write %1 : %2").arg(into, hdf5ErrorText());
            return false;
        }
    }
    QString reason;
    if (!copyInto(built.fileName(), into, &reason)) {
        *error = QCoreApplication::translate("VolumeGather", "Can't write %1 : %2").arg(into, reason);
        return false;
    }
    // Filled on success only, in ascending order, with the same numbers as the failed_slices
    // attribute. On the earlier returns the caller's list is left as it was.
    if (failed) {
        failed->clear();
        for (int s = 0; s < g.slices.size(); ++s)
            if (!g.readable.at(s))
                failed->append(g.slices.at(s).slice);
    }
    return true;
}
