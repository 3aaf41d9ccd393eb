// Stacks from files that hold a whole stack: HDF5 files in each built-in layout (the pixel
// types and compressions instruments write), ".hdr" headers with their ".xim" images, and I0
// spectra; every fixture is written here, HDF5 through its C API. Each malformed file must be
// refused with a message naming it, and the loader must hand over none of its images.

#include "image/Hdf5.h"
#include "image/Hdf5Stack.h"
#include "image/I0Spectrum.h"
#include "image/LoadTiff.h"
#include "image/StackLayout.h"
#include "image/XimStack.h"
#include "support/TestSupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

namespace {
constexpr int W = 5;
constexpr int H = 4;
constexpr int N = 3;

// The pixel of image k at (x, y) in every fixture.
double pixelOf(int k, int x, int y, bool decimal)
{
    return (k * 7 + x * 3 + y * 5) % 250 + 1 + (decimal ? 0.5 : 0.0);
}

struct Writer
{
    hid_t file = -1;
    explicit Writer(const QString &path)
    {
        Hdf5Lock lock;
        file = H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    }
    ~Writer()
    {
        Hdf5Lock lock;
        H5Fclose(file);
    }
    void group(const char *path)
    {
        Hdf5Lock lock;
        hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        H5Gclose(H5Gcreate2(file, path, lcpl, H5P_DEFAULT, H5P_DEFAULT));
        H5Pclose(lcpl);
    }
    // A dataset of the given dims whose elements are the doubles in values, stored as type,
    // optionally chunked one image a chunk with the filter (0 none, 1 gzip, 32004 LZ4, 32008
    // bitshuffle with LZ4).
    void dataset(const char *path, std::vector<hsize_t> dims, hid_t type, const std::vector<double> &values,
                 int filter = 0)
    {
        Hdf5Lock lock;
        hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
        hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        if (filter) {
            std::vector<hsize_t> chunk = dims;
            chunk[0] = 1;
            H5Pset_chunk(dcpl, int(chunk.size()), chunk.data());
            // Bitshuffle takes its block size (0: its own choice) and its compression (2: LZ4).
            const unsigned bitshuffleLz4[] = {0, 2};
            if (filter == 1)
                H5Pset_deflate(dcpl, 6);
            else if (filter == 32008)
                H5Pset_filter(dcpl, H5Z_filter_t(filter), H5Z_FLAG_MANDATORY, 2, bitshuffleLz4);
            else
                H5Pset_filter(dcpl, H5Z_filter_t(filter), H5Z_FLAG_MANDATORY, 0, nullptr);
        }
        hid_t set = H5Dcreate2(file, path, type, space, lcpl, dcpl, H5P_DEFAULT);
        if (!values.empty())
            H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
        H5Dclose(set);
        H5Pclose(dcpl);
        H5Sclose(space);
        H5Pclose(lcpl);
    }
    void units(const char *path, const char *unit)
    {
        Hdf5Lock lock;
        hid_t set = H5Dopen2(file, path, H5P_DEFAULT);
        hid_t type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, strlen(unit));
        hid_t space = H5Screate(H5S_SCALAR);
        hid_t attr = H5Acreate2(set, "units", type, space, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(attr, type, unit);
        H5Aclose(attr);
        H5Sclose(space);
        H5Tclose(type);
        H5Dclose(set);
    }
    void stack(const char *path, int n, hid_t type, bool decimal, int filter = 0, double offset = 0)
    {
        std::vector<double> v;
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    v.push_back(pixelOf(k, x, y, decimal) + offset);
        dataset(path, {hsize_t(n), H, W}, type, v, filter);
    }
    void energies(const char *path, std::vector<double> e, const char *unit = nullptr)
    {
        dataset(path, {hsize_t(e.size())}, H5T_NATIVE_DOUBLE, e);
        if (unit)
            units(path, unit);
    }
};

// Runs the loader in this thread and keeps what it hands over.
struct Loaded
{
    QVector<TiffData *> images;
    QVector<int> numbers;
    ~Loaded() { deleteStack(images); }
};

void load(const QStringList &files, StackPart part, Loaded &out, int skip = 1, int cutFirst = 0, int cutLast = 0)
{
    LoadTiff loader;
    loader.setStackPart(part);
    QObject::connect(&loader, &LoadTiff::loaded, [&](TiffData *d, int n) {
        out.images.append(d);
        out.numbers.append(n);
    });
    loader.loadTiffs(files, false, skip, cutFirst, cutLast);
}

bool filterAvailable(int filter)
{
    Hdf5Lock lock;
    const htri_t r = H5Zfilter_avail(H5Z_filter_t(filter));
    H5Eclear2(H5E_DEFAULT);
    return r > 0;
}
} // namespace

class TestStackFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The user's layout folder of the test is a folder of its own, also apart from the
        // same test running at once under another locale.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(
            QStringLiteral("tst_stackfiles-%1").arg(QCoreApplication::applicationPid()));
        initTestGlobals();
    }
    void cleanupTestCase() { QDir(userLayoutFolder()).removeRecursively(); }
    void layouts_data();
    void layouts();
    void flatsAndDarkAndThinning();
    void monitorAsI0();
    void extremesOfManyImages();
    void hostileHdf5_data();
    void hostileHdf5();
    void layoutFiles_data();
    void layoutFiles();
    void hdrHeader_data();
    void hdrHeader();
    void ximStack();
    void ximRefused_data();
    void ximRefused();
    void i0Spectrum();
    void i0SpectrumRefused_data();
    void i0SpectrumRefused();

private:
    QTemporaryDir dir;
};

void TestStackFiles::layouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("type"); // 0 u8, 1 u16, 2 u32, 3 f32, 4 f64
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("unit"); // units attribute, empty for none
    QTest::addColumn<double>("factor"); // energies as stored times this are eV
    QTest::addColumn<int>("pixelType");

    QTest::newRow("exchange u16 gzip keV default") << "dx" << 1 << 1 << "" << 1000.0 << int(TiffData::Img16);
    QTest::newRow("exchange u8 eV attribute") << "dx" << 0 << 0 << "eV" << 1.0 << int(TiffData::Img16);
    QTest::newRow("nxstxm Counter0 f32") << "nx0" << 3 << 0 << "eV" << 1.0 << int(TiffData::Float32);
    QTest::newRow("nxstxm Counter1 u32 gzip") << "nx1" << 2 << 1 << "" << 1.0 << int(TiffData::Img32);
    QTest::newRow("full-field f64 gzip keV") << "ff" << 4 << 1 << "keV" << 1000.0 << int(TiffData::Float32);
    QTest::newRow("full-field u16 LZ4") << "ff" << 1 << 32004 << "" << 1000.0 << int(TiffData::Img16);
    QTest::newRow("exchange u16 bitshuffle LZ4") << "dx" << 1 << 32008 << "" << 1000.0 << int(TiffData::Img16);
    QTest::newRow("nxstxm Counter0 f32 bitshuffle LZ4") << "nx0" << 3 << 32008 << "eV" << 1.0 << int(TiffData::Float32);
}

void TestStackFiles::layouts()
{
    QFETCH(QString, layout);
    QFETCH(int, type);
    QFETCH(int, filter);
    QFETCH(QString, unit);
    QFETCH(double, factor);
    QFETCH(int, pixelType);
    if (filter > 1 && !filterAvailable(filter))
        QSKIP("the filter's plugin is not installed (tools/setup.sh installs it)");
    const hid_t types[] = {H5T_STD_U8LE, H5T_STD_U16LE, H5T_STD_U32LE, H5T_IEEE_F32LE, H5T_IEEE_F64LE};
    const bool decimal = type >= 3;
    const std::vector<double> stored = factor == 1000 ? std::vector<double>{8.97, 8.98, 8.99} : std::vector<double>{8970, 8980, 8990};
    const QString path = dir.filePath(QStringLiteral("%1_%2_%3.h5").arg(layout).arg(type).arg(filter));
    {
        Writer w(path);
        const QByteArray u = unit.toLatin1();
        const char *unitAttr = unit.isEmpty() ? nullptr : u.constData();
        if (layout == QLatin1String("dx")) {
            w.stack("/exchange/data", N, types[type], decimal, filter);
            w.energies("/exchange/energy", stored, unitAttr);
        } else if (layout.startsWith(QLatin1String("nx"))) {
            const QByteArray g = layout == QLatin1String("nx0") ? "/entry1/Counter0" : "/entry1/Counter1";
            w.stack((g + "/data").constData(), N, types[type], decimal, filter);
            w.energies((g + "/energy").constData(), stored, unitAttr);
        } else {
            w.stack("/img_xanes", N, types[type], decimal, filter);
            w.energies("/X_eng", stored, unitAttr);
        }
    }
    Loaded got;
    load({path}, StackPart::Images, got);
    QCOMPARE(got.images.size(), N);
    for (int k = 0; k < N; ++k) {
        const TiffData *d = got.images.at(k);
        QCOMPARE(got.numbers.at(k), k);
        QCOMPARE(d->fileName, path);
        QCOMPARE(d->pixelType, pixelType);
        QCOMPARE(d->width, quint32(W));
        QCOMPARE(d->height, quint32(H));
        QVERIFY2(nearlyEqual(d->fileEnergy, 8970 + 10 * k), qPrintable(QString::number(d->fileEnergy)));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                QCOMPARE(d->pixelValue(x, y), pixelOf(k, x, y, decimal));
        // 7k + 3x + 5y over x < 5, y < 4 spans 7k .. 7k + 27, plus 1 (and 0.5 for decimals).
        const double half = decimal ? 0.5 : 0.0;
        QCOMPARE(d->min, 7 * k + 1 + half);
        QCOMPARE(d->max, 7 * k + 28 + half);
        QVERIFY(!d->rangePending());
        QVERIFY(!d->image); // a display image only when shown
    }
}

void TestStackFiles::flatsAndDarkAndThinning()
{
    const QString path = dir.filePath(QStringLiteral("flats.h5"));
    {
        Writer w(path);
        w.stack("/exchange/data", 4, H5T_STD_U16LE, false);
        w.energies("/exchange/energy", {8000, 8010, 8020, 8030}, "eV");
        w.stack("/exchange/data_white", 4, H5T_STD_U16LE, false, 0, 1000);
        w.stack("/exchange/data_dark", 2, H5T_STD_U16LE, false);
    }
    // Flats one per energy, in the I0 loader.
    Loaded flats;
    load({path}, StackPart::Flats, flats);
    QCOMPARE(flats.images.size(), 4);
    QCOMPARE(flats.images.at(2)->pixelValue(1, 1), pixelOf(2, 1, 1, false) + 1000);
    QCOMPARE(flats.images.at(2)->fileEnergy, 8020.0);
    // Two darks: their mean, (pixelOf(0) + pixelOf(1)) / 2 = pixelOf(0) + 3.5.
    QString error;
    auto darks = openStackFile(path, StackPart::Darks, &error);
    QVERIFY2(darks, qPrintable(error));
    QCOMPARE(darks->count(), 1);
    TiffData dark;
    QVERIFY(darks->read(0, dark, &error));
    QCOMPARE(dark.pixelType, int(TiffData::Float32));
    QCOMPARE(dark.pixelValue(2, 3), pixelOf(0, 2, 3, false) + 3.5);
    // The panel's thinning and trimming apply to the images of a single stack file.
    Loaded thinned;
    load({path}, StackPart::Images, thinned, 2, 1, 0);
    QCOMPARE(thinned.numbers, QVector<int>({1, 3}));
    QCOMPARE(thinned.images.at(1)->fileEnergy, 8030.0);
}

void TestStackFiles::monitorAsI0()
{
    const QString path = dir.filePath(QStringLiteral("monitor.nxs"));
    {
        Writer w(path);
        w.stack("/entry1/Counter0/data", N, H5T_IEEE_F32LE, true);
        w.energies("/entry1/Counter0/energy", {300, 280, 290}, "eV");
        w.energies("/entry1/Control/data", {30, 10, 20});
    }
    Loaded i0;
    load({path}, StackPart::Flats, i0);
    QCOMPARE(i0.images.size(), N);
    // Flat images in order of energy, each a single stored row and no display image.
    const double e[] = {280, 290, 300};
    const double v[] = {10, 20, 30};
    for (int k = 0; k < N; ++k) {
        QVERIFY(i0.images.at(k)->isFlat());
        QCOMPARE(i0.images.at(k)->fileEnergy, e[k]);
        QCOMPARE(double(i0.images.at(k)->flatValue()), v[k]);
        QVERIFY(!i0.images.at(k)->image);
    }
}

// A loader takes the extremes of far more images than it has threads for them, call after call,
// each image's its own; a file that fails part way is refused whole, its images dropped only
// once their extremes are taken (a sanitizer build sees a use after free otherwise).
void TestStackFiles::extremesOfManyImages()
{
    constexpr int n = 40, w = 40, h = 24;
    // Image k: 100 .. 499 everywhere but for its minimum k + 1 and its maximum 1000 + 3k.
    auto pixel = [](int k, int i) {
        if (i == k * 7 % (w * h))
            return double(k + 1);
        if (i == (k * 11 + 5) % (w * h))
            return 1000.0 + 3 * k;
        return 100.0 + (i % w * 31 + i / w * 17 + k * 13) % 400;
    };
    const QString path = dir.filePath(QStringLiteral("many.h5"));
    {
        std::vector<double> v, e;
        for (int k = 0; k < n; ++k) {
            for (int i = 0; i < w * h; ++i)
                v.push_back(pixel(k, i));
            e.push_back(8000 + k);
        }
        Writer wr(path);
        wr.dataset("/exchange/data", {n, h, w}, H5T_STD_U16LE, v, 1);
        wr.energies("/exchange/energy", e, "eV");
    }
    LoadTiff loader;
    Loaded got;
    QObject::connect(&loader, &LoadTiff::loaded, [&](TiffData *d, int k) {
        got.images.append(d);
        got.numbers.append(k);
    });
    auto check = [&](const QVector<int> &numbers) {
        QCOMPARE(got.numbers, numbers);
        for (int j = 0; j < numbers.size(); ++j) {
            const int k = numbers.at(j);
            const TiffData *d = got.images.at(j);
            QVERIFY(!d->rangePending());
            QCOMPARE(d->min, double(k + 1));
            QCOMPARE(d->max, 1000.0 + 3 * k);
            QCOMPARE(d->pixelValue(3, 2), pixel(k, 2 * w + 3));
        }
        deleteStack(got.images);
        got.numbers.clear();
    };
    QVector<int> all;
    for (int k = 0; k < n; ++k)
        all << k;
    loader.loadTiffs({path}, false, 1, 0, 0);
    check(all);
    loader.loadTiffs({path}, false, 3, 2, 1);
    check({2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35, 38});

    // Image 30's chunk made unreadable: its deflate stream's header is cleared.
    haddr_t address = 0;
    {
        Hdf5Lock lock;
        hid_t f = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        hid_t set = H5Dopen2(f, "/exchange/data", H5P_DEFAULT);
        const hsize_t offset[3] = {30, 0, 0};
        unsigned mask = 0;
        hsize_t size = 0;
        QVERIFY(H5Dget_chunk_info_by_coord(set, offset, &mask, &address, &size) >= 0);
        H5Dclose(set);
        H5Fclose(f);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(qint64(address)));
    file.write(QByteArray(8, '\xff'));
    file.close();
    CapturedMessages messages;
    loader.loadTiffs({path}, false, 1, 0, 0);
    QCOMPARE(got.images.size(), 0);
    const QString text = messages.lines().join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral("Can't read image 30 of /exchange/data in %1").arg(path)), qPrintable(text));
}

void TestStackFiles::hostileHdf5_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("truncated") << "truncated.h5" << "Can't open HDF5 file";
    QTest::newRow("no layout lists 3-D sets") << "other.h5" << "No stack layout fits";
    QTest::newRow("energy count") << "count.h5" << "2 values for 3 images";
    QTest::newRow("no energies") << "noenergy.h5" << "No energies";
    QTest::newRow("zero size") << "zero.h5" << "Empty dataset";
    QTest::newRow("huge") << "huge.h5" << "too large";
    QTest::newRow("strings") << "strings.h5" << "Holds no numbers";
    QTest::newRow("NaN energy") << "nan.h5" << "Energy 1 is not a number";
    QTest::newRow("2-D images") << "rank.h5" << "Not a 3-D dataset";
    QTest::newRow("flats of another size") << "flatsize.h5" << "is 2 x 2";
    QTest::newRow("not HDF5 at all") << "text.h5" << "Can't open HDF5 file";
}

void TestStackFiles::hostileHdf5()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = dir.filePath(name);
    const QByteArray n = name.toLatin1();
    if (n == "truncated.h5") {
        {
            Writer w(path);
            w.stack("/exchange/data", N, H5T_STD_U16LE, false, 1);
            w.energies("/exchange/energy", {1, 2, 3});
        }
        QFile f(path);
        QVERIFY(f.resize(f.size() / 2));
    } else if (n == "text.h5") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an HDF5 file\n");
    } else {
        Writer w(path);
        if (n == "other.h5") {
            w.stack("/scan/frames", N, H5T_STD_U16LE, false);
        } else if (n == "count.h5") {
            w.stack("/exchange/data", N, H5T_STD_U16LE, false);
            w.energies("/exchange/energy", {1, 2});
        } else if (n == "noenergy.h5") {
            w.stack("/exchange/data", N, H5T_STD_U16LE, false);
        } else if (n == "zero.h5") {
            w.dataset("/exchange/data", {0, H, W}, H5T_STD_U16LE, {});
            w.energies("/exchange/energy", {});
        } else if (n == "huge.h5") {
            // Declared, never written: chunked storage takes no room until written.
            w.dataset("/exchange/data", {100000, 16384, 16384}, H5T_STD_U16LE, {}, 1);
        } else if (n == "strings.h5") {
            Hdf5Lock lock;
            hid_t type = H5Tcopy(H5T_C_S1);
            H5Tset_size(type, 8);
            const hsize_t dims[3] = {N, H, W};
            hid_t space = H5Screate_simple(3, dims, nullptr);
            hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
            H5Pset_create_intermediate_group(lcpl, 1);
            H5Dclose(H5Dcreate2(w.file, "/exchange/data", type, space, lcpl, H5P_DEFAULT, H5P_DEFAULT));
            H5Pclose(lcpl);
            H5Sclose(space);
            H5Tclose(type);
        } else if (n == "nan.h5") {
            w.stack("/exchange/data", N, H5T_STD_U16LE, false);
            w.energies("/exchange/energy", {1, std::nan(""), 3});
        } else if (n == "rank.h5") {
            w.dataset("/exchange/data", {H, W}, H5T_STD_U16LE, std::vector<double>(H * W, 1.0));
        } else if (n == "flatsize.h5") {
            w.stack("/exchange/data", N, H5T_STD_U16LE, false);
            w.energies("/exchange/energy", {1, 2, 3});
            w.dataset("/exchange/data_white", {1, 2, 2}, H5T_STD_U16LE, {1, 1, 1, 1});
        }
    }
    CapturedMessages messages;
    Loaded got;
    load({path}, StackPart::Images, got);
    QCOMPARE(got.images.size(), 0);
    const QString all = messages.lines().join(QLatin1Char('\n'));
    QVERIFY2(all.contains(message) && all.contains(path), qPrintable(all));
    if (n == "other.h5")
        QVERIFY2(all.contains(QStringLiteral("/scan/frames (3 x 4 x 5)")), qPrintable(all));
}

void TestStackFiles::layoutFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // empty: a layout
    QTest::newRow("minimal") << QByteArray(R"({"name":"m","images":"/a","energy":["/e"]})") << "";
    QTest::newRow("keV") << QByteArray(R"({"name":"m","images":"/a","energy":"/e","energyUnit":"keV"})") << "";
    QTest::newRow("not JSON") << QByteArray("{name") << "JSON error";
    QTest::newRow("array") << QByteArray("[1]") << "not a JSON object";
    QTest::newRow("no name") << QByteArray(R"({"images":"/a","energy":"/e"})") << "no \"name\"";
    QTest::newRow("no images") << QByteArray(R"({"name":"m","energy":"/e"})") << "no \"images\"";
    QTest::newRow("number path") << QByteArray(R"({"name":"m","images":[1],"energy":"/e"})") << "other than a path";
    QTest::newRow("empty path") << QByteArray(R"({"name":"m","images":[""],"energy":"/e"})") << "empty path";
    QTest::newRow("unit") << QByteArray(R"({"name":"m","images":"/a","energy":"/e","energyUnit":"J"})") << "neither eV";
}

void TestStackFiles::layoutFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    StackLayout l;
    QString why;
    QCOMPARE(StackLayout::parse(text, l, &why), error.isEmpty());
    QVERIFY2(error.isEmpty() ? why.isEmpty() : why.contains(error), qPrintable(why));
    // The built-in layouts and a user's layout, the user's first.
    QDir().mkpath(userLayoutFolder());
    QFile f(userLayoutFolder() + QStringLiteral("/mine.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"name":"mine","images":"/frames","energy":"/frames@energies"})");
    f.close();
    const QVector<StackLayout> all = stackLayouts();
    QVERIFY(all.size() >= 4);
    QCOMPARE(all.first().name, QStringLiteral("mine"));
    // A file in the user's layout loads, the energies from an attribute.
    const QString path = dir.filePath(QStringLiteral("mine.h5"));
    {
        Writer w(path);
        w.stack("/frames", N, H5T_STD_U16LE, false);
        Hdf5Lock lock;
        hid_t set = H5Dopen2(w.file, "/frames", H5P_DEFAULT);
        const hsize_t n = N;
        hid_t space = H5Screate_simple(1, &n, nullptr);
        hid_t attr = H5Acreate2(set, "energies", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT);
        const double e[N] = {500, 510, 520};
        H5Awrite(attr, H5T_NATIVE_DOUBLE, e);
        H5Aclose(attr);
        H5Sclose(space);
        H5Dclose(set);
    }
    Loaded got;
    load({path}, StackPart::Images, got);
    QFile::remove(f.fileName());
    QCOMPARE(got.images.size(), N);
    QCOMPARE(got.images.at(2)->fileEnergy, 520.0);
}

void TestStackFiles::hdrHeader_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<QString>("error");
    const QByteArray nested = "ScanDefinition = { Label = \"a; {b}\"; Type = \"Image Scan\";\n"
                              "  PAxis = { Name = \"Sample X\"; Points = (2, 0, 1);};\n"
                              "  StackAxis = { Name = \"Energy\"; Unit = \"eV\";\n"
                              "    Points = (3,\n 280.5,\t290 ,\r\n300.25\n);};\n"
                              "  QAxis = { Points = (1, 7); };};\n";
    QTest::newRow("nested, blanks and breaks") << nested << QVector<double>{280.5, 290, 300.25} << "";
    QTest::newRow("last entry without ;") << QByteArray("A = { StackAxis = { Points = (1, 500) } };")
                                          << QVector<double>{500} << "";
    QTest::newRow("count above list") << QByteArray("StackAxis = { Points = (3, 1, 2); };") << QVector<double>{}
                                      << "declares 3 energies and lists 2";
    QTest::newRow("count below list") << QByteArray("StackAxis = { Points = (1, 1, 2); };") << QVector<double>{}
                                      << "declares 1 energies and lists 2";
    QTest::newRow("no StackAxis") << QByteArray("PAxis = { Points = (1, 1); };") << QVector<double>{} << "no StackAxis";
    QTest::newRow("no Points") << QByteArray("StackAxis = { Name = E; };") << QVector<double>{} << "has no Points";
    QTest::newRow("NaN energy") << QByteArray("StackAxis = { Points = (2, 1, nan); };") << QVector<double>{}
                                << "not a number";
    QTest::newRow("word energy") << QByteArray("StackAxis = { Points = (2, 1, x); };") << QVector<double>{}
                                 << "not a number";
    QTest::newRow("open quote") << QByteArray("A = \"x;") << QVector<double>{} << "closing quote";
    QTest::newRow("open group") << QByteArray("A = { B = 1;") << QVector<double>{} << "without its '}'";
    QTest::newRow("stray close") << QByteArray("A = 1; }") << QVector<double>{} << "without its group";
    QTest::newRow("no =") << QByteArray("A 1;") << QVector<double>{} << "'=' expected";
    QByteArray deep;
    for (int i = 0; i < 100; ++i)
        deep += "A = {";
    QTest::newRow("deep") << deep << QVector<double>{} << "too deep";
    QByteArray million = "StackAxis = { Points = (1000000";
    for (int i = 0; i < 1000000; ++i)
        million += ", 1";
    million += "); };";
    QTest::newRow("a million energies") << million << QVector<double>{} << "more than";
}

void TestStackFiles::hdrHeader()
{
    QFETCH(QByteArray, text);
    QFETCH(QVector<double>, energies);
    QFETCH(QString, error);
    QVector<double> got;
    QString why;
    QCOMPARE(XimStack::parseHeader(text, got, &why), error.isEmpty());
    QVERIFY2(error.isEmpty() ? why.isEmpty() : why.contains(error), qPrintable(why));
    QCOMPARE(got, energies);
}

void TestStackFiles::ximStack()
{
    const QString hdr = dir.filePath(QStringLiteral("raw.hdr"));
    QFile h(hdr);
    QVERIFY(h.open(QIODevice::WriteOnly));
    h.write("ScanDefinition = { StackAxis = { Points = (2, 280, 281.5); }; };\n");
    h.close();
    QCOMPARE(XimStack::ximName(hdr, 1), dir.filePath(QStringLiteral("raw_a001.xim")));
    const QByteArray images[] = {"1\t2  3\n4 5\t6\n", "0.5 1.25 2\n3 4 5\n\n"};
    for (int k = 0; k < 2; ++k) {
        QFile x(XimStack::ximName(hdr, k));
        QVERIFY(x.open(QIODevice::WriteOnly));
        x.write(images[k]);
    }
    Loaded got;
    load({hdr}, StackPart::Images, got);
    QCOMPARE(got.images.size(), 2);
    QCOMPARE(got.images.at(0)->pixelType, int(TiffData::Img16));
    QCOMPARE(got.images.at(1)->pixelType, int(TiffData::Float32));
    QCOMPARE(got.images.at(0)->width, 3u);
    QCOMPARE(got.images.at(0)->height, 2u);
    QCOMPARE(got.images.at(0)->pixelValue(2, 1), 6.0);
    QCOMPARE(got.images.at(1)->pixelValue(1, 0), 1.25);
    QCOMPARE(got.images.at(1)->fileEnergy, 281.5);
    QCOMPARE(got.images.at(0)->max, 6.0);
}

void TestStackFiles::ximRefused_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("second"); // the second image; "-" for none
    QTest::addColumn<QString>("message");
    const QByteArray two = "StackAxis = { Points = (2, 1, 2); };";
    QTest::newRow("xim missing") << two << QByteArray("-") << "bad_a001.xim";
    QTest::newRow("rows unequal") << two << QByteArray("1 2\n3\n") << "line 2 has 1 numbers";
    QTest::newRow("not numbers") << two << QByteArray("1 a\n") << "not a number on line 1";
    QTest::newRow("empty image") << two << QByteArray("\n\n") << "no pixels";
    QTest::newRow("no StackAxis") << QByteArray("A = 1;") << QByteArray("1\n") << "no StackAxis";
}

void TestStackFiles::ximRefused()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, second);
    QFETCH(QString, message);
    QTemporaryDir here;
    const QString hdr = here.filePath(QStringLiteral("bad.hdr"));
    QFile h(hdr);
    QVERIFY(h.open(QIODevice::WriteOnly));
    h.write(header);
    h.close();
    QFile first(XimStack::ximName(hdr, 0));
    QVERIFY(first.open(QIODevice::WriteOnly));
    first.write("1 2\n3 4\n");
    first.close();
    if (second != "-") {
        QFile x(XimStack::ximName(hdr, 1));
        QVERIFY(x.open(QIODevice::WriteOnly));
        x.write(second);
    }
    CapturedMessages messages;
    Loaded got;
    load({hdr}, StackPart::Images, got);
    // All or none: the good first image is not handed over either.
    QCOMPARE(got.images.size(), 0);
    const QString all = messages.lines().join(QLatin1Char('\n'));
    QVERIFY2(all.contains(message) && all.contains(here.path()), qPrintable(all));
}

void TestStackFiles::i0Spectrum()
{
    const QString xsp = dir.filePath(QStringLiteral("i0.xsp"));
    QFile f(xsp);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# energy counts\n200\t30\n100 10\n\n");
    f.close();
    Loaded i0;
    load({xsp}, StackPart::Flats, i0);
    QCOMPARE(i0.images.size(), 2);
    QCOMPARE(i0.images.at(0)->fileEnergy, 100.0);
    QCOMPARE(i0.images.at(1)->fileEnergy, 200.0);
    // Sized as the I1 images, they give what flat images of those values give: at 150 eV the
    // value is 20, a 3 x 3 box inside the image sums 180, one at the corner (2 x 2 inside) 80.
    for (TiffData *d : qAsConst(i0.images)) {
        QVERIFY(d->makeFlat(d->flatValue(), W, H));
        d->energy = d->fileEnergy;
    }
    QCOMPARE(stackValue(i0.images, 150, 2, 2, 1, 1), 180.0);
    QCOMPARE(stackValue(i0.images, 150, 0, 0, 1, 1), 80.0);
    QCOMPARE(i0.images.at(1)->pixelValue(W - 1, H - 1), 30.0);
    QCOMPARE(i0.images.at(1)->pixelValue(W, 0), 0.0);
    // The I1 loader takes no I0 spectrum.
    CapturedMessages messages;
    Loaded none;
    load({xsp}, StackPart::Images, none);
    QCOMPARE(none.images.size(), 0);
}

void TestStackFiles::i0SpectrumRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("one column") << QByteArray("100 1\n200\n") << "line 2 is not two numbers";
    QTest::newRow("three columns") << QByteArray("100 1 2\n") << "line 1 is not two numbers";
    QTest::newRow("word") << QByteArray("100 x\n") << "line 1";
    QTest::newRow("NaN") << QByteArray("nan 1\n") << "line 1";
    QTest::newRow("repeated energy") << QByteArray("100 1\n100 2\n") << "listed twice";
    QTest::newRow("empty") << QByteArray("# nothing\n") << "no points";
    QTest::newRow("decimal comma") << QByteArray("100,5 1\n") << "line 1";
}

void TestStackFiles::i0SpectrumRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QVector<QPointF> points;
    QString why;
    QVERIFY(!I0Spectrum::parse(text, points, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
    QVERIFY(points.isEmpty());
}

QTEST_MAIN(TestStackFiles)
#include "tst_stackfiles.moc"
