/*
 * Collects results and their inputs, builds an HDF5 file with NeXus classes from them in memory,
 * and writes its bytes to disk. addRegion, addMap and stackInputs fill the plain content;
 * encodeResultsH5 takes the HDF5 lock and lets one Builder create the groups from the entry down.
 * Builder's methods share one error text: the first failure stays in it, the build goes on, and
 * bytes are handed out only when it is empty at the end. writeResultsH5 passes those bytes to
 * writeFileSafely.
 */
#include "analysis/ResultsH5.h"

#include "analysis/AnalyzeCond.h"
#include "analysis/MapData.h"
#include "analysis/MapGrid.h"
#include "app/SafeWrite.h"
#include "image/Hdf5.h"
#include "image/TiffData.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

void ResultsEntry::addRegion(const AnalyzeCond &c)
{
    const std::pair<const char *, int> values[] = {
        {"image_width", c.W},        {"image_height", c.H},      {"region_x0", c.x0}, {"region_x1", c.x1},
        {"region_y0", c.y0},         {"region_y1", c.y1},        {"bin_half_width", c.bx},
        {"bin_half_height", c.by},   {"bin_step_x", c.dx},       {"bin_step_y", c.dy}};
    for (const auto &v : values)
        attributes.append({QString::fromLatin1(v.first), QVariant(v.second)});
}

bool ResultsEntry::addMap(const QString &groupName, const MapData &map)
{
    // false takes the raw data even while the map shows its processed copy. A map without values
    // adds nothing, so the caller learns of it only from the result.
    const MapGrid g = blockGrid(map, false);
    if (g.values.isEmpty())
        return false;
    maps.append({groupName, map.name, g.columns, g.rows, g.x, g.y, g.values});
    return true;
}

namespace {

QStringList fileNames(const QVector<TiffData *> &stack)
{
    QStringList names;
    for (const TiffData *image : stack)
        names << image->fileName;
    return names;
}

// One value of every image, where every image has one; else none.
QVector<double> stackMetadata(const QVector<TiffData *> &stack, double TiffData::*field)
{
    QVector<double> v;
    for (const TiffData *image : stack) {
        // One image without a finite value drops the whole list, so that place i in a list that is
        // written belongs to image i.
        if (!std::isfinite(image->*field))
            return {};
        v.append(image->*field);
    }
    return v;
}

} // namespace

ResultsInputs stackInputs(const QVector<TiffData *> &i1, const QVector<TiffData *> &i0, const TiffData *dark)
{
    ResultsInputs in;
    for (const TiffData *image : i1)
        in.energies.append(image->energy);
    in.angles = stackMetadata(i1, &TiffData::angle);
    in.exposureTimes = stackMetadata(i1, &TiffData::exposure);
    if (!i1.isEmpty()) {
        in.xPixelSize = i1.first()->pixelSizeX;
        in.yPixelSize = i1.first()->pixelSizeY;
    }
    in.i1Files = fileNames(i1);
    in.i0Files = fileNames(i0);
    if (dark)
        in.darkFile = dark->fileName;
    return in;
}

namespace {

// Builds the file below the lock; the first failure is kept with HDF5's own words.
class Builder
{
public:
    QString error;

    bool fail(const QString &what)
    {
        // Only the first failure is kept, since later ones often just follow from it. false is
        // returned each time, so a caller can return the result of fail directly.
        if (error.isEmpty()) {
            const QString why = hdf5ErrorText();
            error = why.isEmpty() ? what : what + QStringLiteral(": ") + why;
        }
        return false;
    }

    // An empty Hid means that the group was not created. A failed NX_class leaves the group usable
    // and shows only in error.
    Hid group(hid_t parent, const QString &name, const char *nxClass)
    {
        Hid g(H5Gcreate2(parent, name.toUtf8().constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        if (!g)
            fail(QStringLiteral("group ") + name);
        else
            text(g, "NX_class", QString::fromLatin1(nxClass));
        return g;
    }

    static Hid stringType()
    {
        // HDF5's predefined types cannot be changed, so the settings go on a copy.
        Hid t(H5Tcopy(H5T_C_S1));
        if (t) {
            H5Tset_size(t, H5T_VARIABLE);
            H5Tset_cset(t, H5T_CSET_UTF8);
        }
        return t;
    }

    // Texts as HDF5 writes variable-length strings: one pointer to UTF-8 bytes each.
    struct Utf8List
    {
        // ptrs points into the bytes that utf8 owns, so the list must live until HDF5 has written
        // them.
        std::vector<QByteArray> utf8;
        std::vector<const char *> ptrs;
        explicit Utf8List(const QStringList &list)
        {
            for (const QString &s : list)
                utf8.push_back(s.toUtf8());
            for (const QByteArray &b : utf8)
                ptrs.push_back(b.constData());
        }
    };

    bool texts(hid_t obj, const char *name, const QStringList &list, bool scalar)
    {
        const Utf8List l(list);
        const std::vector<const char *> &ptrs = l.ptrs;
        const hsize_t n = hsize_t(ptrs.size());
        Hid type = stringType();
        // A scalar space holds one text, so list must then have exactly one. Without scalar even a
        // single text becomes an array of length 1, as the axes of a curve do.
        Hid space(scalar ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr));
        Hid a(H5Acreate2(obj, name, type, space, H5P_DEFAULT, H5P_DEFAULT));
        if (!a || H5Awrite(a, type, ptrs.data()) < 0)
            return fail(QStringLiteral("attribute ") + QLatin1String(name));
        return true;
    }

    bool text(hid_t obj, const char *name, const QString &value) { return texts(obj, name, {value}, true); }

    bool number(hid_t obj, const char *name, hid_t type, const void *value)
    {
        Hid space(H5Screate(H5S_SCALAR));
        Hid a(H5Acreate2(obj, name, type, space, H5P_DEFAULT, H5P_DEFAULT));
        if (!a || H5Awrite(a, type, value) < 0)
            return fail(QStringLiteral("attribute ") + QLatin1String(name));
        return true;
    }

    // Chooses the stored type by the variant's type: both integer types widen to 64 bits, a bool
    // becomes an 8-bit 1 or 0, and whatever else arrives is written as the text toString gives.
    bool attribute(hid_t obj, const QString &name, const QVariant &v)
    {
        const QByteArray n = name.toUtf8();
        switch (int(v.type())) {
        case QVariant::Double: {
            const double d = v.toDouble();
            return number(obj, n.constData(), H5T_NATIVE_DOUBLE, &d);
        }
        case QVariant::Int:
        case QVariant::LongLong: {
            const qint64 i = v.toLongLong();
            return number(obj, n.constData(), H5T_NATIVE_INT64, &i);
        }
        case QVariant::Bool: {
            const qint8 b = v.toBool() ? 1 : 0;
            return number(obj, n.constData(), H5T_NATIVE_INT8, &b);
        }
        default:
            return text(obj, n.constData(), v.toString());
        }
    }

    // data must hold as many values as the product of dims, because H5S_ALL writes the whole
    // dataset. The last dimension runs fastest. An empty Hid reports failure.
    Hid values(hid_t parent, const char *name, int rank, const hsize_t *dims, const double *data)
    {
        Hid space(H5Screate_simple(rank, dims, nullptr));
        Hid d(H5Dcreate2(parent, name, H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        if (!d || H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0) {
            fail(QStringLiteral("dataset ") + QLatin1String(name));
            return Hid();
        }
        return d;
    }

    Hid scalar(hid_t parent, const char *name, double v, const char *units)
    {
        Hid space(H5Screate(H5S_SCALAR));
        Hid d(H5Dcreate2(parent, name, H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        if (!d || H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, &v) < 0) {
            fail(QStringLiteral("dataset ") + QLatin1String(name));
            return Hid();
        }
        text(d, "units", QString::fromLatin1(units));
        return d;
    }

    Hid vector(hid_t parent, const char *name, const QVector<double> &v, const char *units)
    {
        const hsize_t n = hsize_t(v.size());
        Hid d = values(parent, name, 1, &n, v.constData());
        if (d && units)
            text(d, "units", QString::fromLatin1(units));
        return d;
    }

    bool textList(hid_t parent, const char *name, const QStringList &list)
    {
        const Utf8List l(list);
        const std::vector<const char *> &ptrs = l.ptrs;
        const hsize_t n = hsize_t(ptrs.size());
        Hid type = stringType();
        Hid space(H5Screate_simple(1, &n, nullptr));
        Hid d(H5Dcreate2(parent, name, type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        // An empty list still makes a dataset, of length 0, and skips the write, as there is no
        // text to point to.
        if (!d || (n > 0 && H5Dwrite(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, ptrs.data()) < 0))
            return fail(QStringLiteral("dataset ") + QLatin1String(name));
        return true;
    }

    bool map(hid_t entry, const ResultsMap &m)
    {
        Hid g = group(entry, m.name, "NXdata");
        if (!g)
            return false;
        text(g, "signal", QStringLiteral("data"));
        texts(g, "axes", {QStringLiteral("y"), QStringLiteral("x")}, false);
        // The index attributes name the dimension of data that each axis belongs to: y runs along
        // dimension 0, x along 1.
        const qint64 zero = 0, one = 1;
        number(g, "y_indices", H5T_NATIVE_INT64, &zero);
        number(g, "x_indices", H5T_NATIVE_INT64, &one);
        text(g, "title", m.longName);
        // Rows come first because the values are stored row by row: with 2 rows of 3 columns,
        // value 4 is at row 1, column 1.
        const hsize_t dims[2] = {hsize_t(m.rows), hsize_t(m.columns)};
        Hid d = values(g, "data", 2, dims, m.values.constData());
        if (d) {
            text(d, "long_name", m.longName);
            text(d, "interpretation", QStringLiteral("image"));
        }
        Hid x = vector(g, "x", m.x, "pixel");
        Hid y = vector(g, "y", m.y, "pixel");
        return error.isEmpty();
    }

    bool dataset(hid_t parent, const ResultsDataset &d)
    {
        const QByteArray name = d.name.toUtf8();
        // rows above 0 asks for a table; otherwise the values form a list, whose length replaces
        // rows, and HDF5 does not read dims[1].
        const int rank = d.rows > 0 ? 2 : 1;
        const hsize_t dims[2] = {hsize_t(d.rows > 0 ? d.rows : d.values.size()), hsize_t(d.columns)};
        // A table whose size does not match would make H5Dwrite read past the end of the values,
        // or leave some out; 4 rows of 3 columns need 12. The product is formed in 64 bits so that
        // it cannot overflow.
        if (rank == 2 && qint64(d.rows) * d.columns != d.values.size())
            return fail(QStringLiteral("dataset ") + d.name);
        // The values arrive as doubles; for an integer dataset each is cut towards 0 (2.9 becomes
        // 2) into whole, which has to exist until the write is done.
        std::vector<qint64> whole;
        if (d.integer)
            for (double x : d.values)
                whole.push_back(qint64(x));
        const hid_t type = d.integer ? H5T_NATIVE_INT64 : H5T_NATIVE_DOUBLE;
        const void *data = d.integer ? static_cast<const void *>(whole.data()) : d.values.constData();
        Hid space(H5Screate_simple(rank, dims, nullptr));
        Hid ds(H5Dcreate2(parent, name.constData(), type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        // A dataset of no values is created and not written.
        if (!ds || (!d.values.isEmpty() && H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0))
            return fail(QStringLiteral("dataset ") + d.name);
        if (!d.units.isEmpty())
            text(ds, "units", d.units);
        return error.isEmpty();
    }

    bool curve(hid_t parent, const ResultsCurve &c)
    {
        Hid g = group(parent, c.name, "NXdata");
        if (!g)
            return false;
        text(g, "signal", QStringLiteral("mu"));
        texts(g, "axes", {QStringLiteral("energy")}, false);
        text(g, "title", c.longName);
        Hid e = vector(g, "energy", c.energy, "eV");
        Hid v = vector(g, "mu", c.value, nullptr);
        if (v)
            text(v, "long_name", c.longName);
        return error.isEmpty();
    }

    bool entry(hid_t file, const ResultsContent &c, const ResultsEntry &e)
    {
        Hid g = group(file, e.name, "NXentry");
        if (!g)
            return false;
        // The default attribute leads a NeXus reader to the first map when the entry is opened.
        if (!e.maps.isEmpty())
            text(g, "default", e.maps.first().name);
        for (const auto &a : e.attributes)
            attribute(g, a.first, a.second);
        if (textList(g, "program_name", {c.program})) {
            // textList keeps its handle to itself, so the dataset is opened again to hang the
            // version on it.
            Hid d(H5Dopen2(g, "program_name", H5P_DEFAULT));
            if (d)
                text(d, "version", c.version);
        }
        // An entry with inputs of its own uses them alone; the content's serve the others. Its own
        // energies in turn come before those of the inputs.
        const ResultsInputs &in = e.inputs ? *e.inputs : c;
        vector(g, "energies", e.energies.isEmpty() ? in.energies : e.energies, "eV");
        if (std::isfinite(in.xPixelSize))
            scalar(g, "x_pixel_size", in.xPixelSize, "um");
        if (std::isfinite(in.yPixelSize))
            scalar(g, "y_pixel_size", in.yPixelSize, "um");
        if (!in.angles.isEmpty())
            vector(g, "angles", in.angles, "degree");
        if (!in.exposureTimes.isEmpty())
            vector(g, "exposure_times", in.exposureTimes, "s");
        textList(g, "I1_files", in.i1Files);
        textList(g, "I0_files", in.i0Files);
        // Without a dark file the list is empty and the dataset has length 0, so dark_file is
        // present in either case.
        textList(g, "dark_file", in.darkFile.isEmpty() ? QStringList() : QStringList(in.darkFile));
        for (const ResultsDataset &d : e.datasets)
            dataset(g, d);
        for (const ResultsMap &m : e.maps)
            map(g, m);
        if (!e.references.isEmpty()) {
            Hid refs = group(g, QStringLiteral("references"), "NXcollection");
            for (const ResultsCurve &r : e.references) {
                if (refs)
                    curve(refs, r);
            }
        }
        return error.isEmpty();
    }
};

} // namespace

QByteArray encodeResultsH5(const ResultsContent &content, QString *error)
{
    // Held over the whole build, the reading of HDF5's error text in fail included.
    Hdf5Lock lock;
    Builder b;
    QByteArray bytes;
    {
        // In memory only (no backing store): the file's image is taken before it is closed.
        static std::atomic<int> serial{0};
        const QByteArray name = QByteArrayLiteral("results-in-memory-") + QByteArray::number(++serial);
        Hid fapl(H5Pcreate(H5P_FILE_ACCESS));
        // Memory grows in steps of 65536 bytes; the final 0 keeps HDF5 from writing a file on
        // closing.
        if (!fapl || H5Pset_fapl_core(fapl, 1 << 16, 0) < 0) {
            b.fail(QStringLiteral("memory file"));
        } else {
            Hid file(H5Fcreate(name.constData(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl));
            if (!file) {
                b.fail(QStringLiteral("memory file"));
            } else {
                b.text(file, "NX_class", QStringLiteral("NXroot"));
                b.text(file, "creator", content.program);
                b.text(file, "creator_version", content.version);
                if (!content.entries.isEmpty())
                    b.text(file, "default", content.entries.first().name);
                for (const ResultsEntry &e : content.entries)
                    b.entry(file, content, e);
                // The image shows only what has reached the file's memory, so buffered data must
                // be flushed first.
                if (b.error.isEmpty() && H5Fflush(file, H5F_SCOPE_GLOBAL) < 0)
                    b.fail(QStringLiteral("flush"));
                if (b.error.isEmpty()) {
                    // A null buffer asks for the size alone; the second call fills the bytes. The
                    // size must fit in an int because QByteArray::resize is given one.
                    const ssize_t n = H5Fget_file_image(file, nullptr, 0);
                    if (n <= 0 || n > std::numeric_limits<int>::max()) {
                        b.fail(QStringLiteral("file image"));
                    } else {
                        bytes.resize(int(n));
                        if (H5Fget_file_image(file, bytes.data(), size_t(n)) != n) {
                            bytes.clear();
                            b.fail(QStringLiteral("file image"));
                        }
                    }
                }
            }
        }
    }
    // Empty bytes mean failure to the caller, so none of a partly built file is returned. error
    // may be null.
    if (!b.error.isEmpty()) {
        bytes.clear();
        if (error)
            *error = b.error;
    }
    return bytes;
}

bool writeResultsH5(const QString &file, const ResultsContent &content)
{
    QString error;
    // Encoding is complete before the target is touched; its failure is passed on as the reason
    // inside the callback.
    const QByteArray bytes = encodeResultsH5(content, &error);
    return writeFileSafely(file, QIODevice::NotOpen, [&](QIODevice &device, QString *reason) {
        if (bytes.isEmpty()) {
            *reason = error;
            return false;
        }
        return device.write(bytes) == bytes.size();
    });
}
