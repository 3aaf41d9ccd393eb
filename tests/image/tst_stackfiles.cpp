// Stacks from files that hold a whole stack: HDF5 files in each built-in layout (the pixel
// types and compressions instruments write), ".hdr" headers with their ".xim" images, and I0
// spectra; every fixture is written here, HDF5 through its C API. Each malformed file must be
// refused with a message naming it, and the loader must hand over none of its images.

#include "app/TextUtils.h"
#include "image/Hdf5.h"
#include "image/Hdf5Stack.h"
#include "image/I0Spectrum.h"
#include "image/LoadTiff.h"
#include "image/StackLayout.h"
#include "image/XimStack.h"
#include "support/CoreTestSupport.h"
#include "support/Hdf5Writer.h"
#include "support/LoadedStack.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

using namespace hdf5fixture;

namespace {
// Asks HDF5's filter registry whether a filter can be used, so that layouts() can skip a row whose
// plugin is not there. The answer has three states: above 0 for yes, 0 for no, below 0 for a
// failed query. The last two both count as not available.
bool filterAvailable(int filter)
{
    // Held until the return, so it covers the query and the clearing of the error stack together.
    Hdf5Lock lock;
    const htri_t r = H5Zfilter_avail(H5Z_filter_t(filter));
    // A plugin looked for and not found may leave entries on HDF5's error stack. They are dropped
    // here so that a later call's errors don't come mixed with them.
    H5Eclear2(H5E_DEFAULT);
    return r > 0;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase() first and
// cleanupTestCase() last. A slot X with a partner X_data() runs once per row of that table, and
// its QFETCH names and types must match the table's columns. Most tests write a fixture, load it
// through load() or a LoadTiff of their own, and compare the images handed over or the messages
// captured.
class TestStackFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The user's layout folder of the test is a folder of its own, also apart from the
        // same test running at once under another locale.
        QStandardPaths::setTestModeEnabled(true);
        // The process id in the name gives each running process its own layout folder. The name
        // has to be set before userLayoutFolder() is first used, since the tests and
        // cleanupTestCase() must all mean the same folder.
        QCoreApplication::setApplicationName(
            QStringLiteral("tst_stackfiles-%1").arg(QCoreApplication::applicationPid()));
        initCoreTestGlobals();
        installBufferOnlyDisplayPainter();
    }
    // QTemporaryDir removes just its own folder, so the layout folder that layoutFiles() makes is
    // removed here.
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
    void hdrGroupItems_data();
    void hdrGroupItems();
    void stxmHeader();
    void ximStack();
    void ximRefused_data();
    void ximRefused();
    void ximNamesEscaped_data();
    void ximNamesEscaped();
    void i0Spectrum();
    void i0SpectrumRefused_data();
    void i0SpectrumRefused();

private:
    // Shared by the tests and removed with the object. A fixture needs a name that no other test
    // writes here; tests whose rows reuse one name make a temporary folder of their own.
    QTemporaryDir dir;
};

// Each row picks a layout, a stored number type, a compression and a way to give the energy unit,
// with what the loader must make of them. Across the rows u8 and u16 arrive as Img16, u32 as
// Img32, and both f32 and f64 as Float32.
void TestStackFiles::layouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("type"); // 0 u8, 1 u16, 2 u32, 3 f32, 4 f64
    // 0 for none, 1 for gzip, and above that the registered HDF5 id of a filter that comes as a
    // plugin.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("unit"); // units attribute, empty for none
    QTest::addColumn<double>("factor"); // energies as stored times this are eV
    QTest::addColumn<int>("pixelType");
    QTest::addColumn<double>("pixelSize"); // µm, NaN where the layout names none

    // Without a units attribute the energies of this layout are taken as keV: 8.97 as stored must
    // come out as 8970 eV.
    QTest::newRow("exchange u16 gzip keV default") << "dx" << 1 << 1 << "" << 1000.0 << int(TiffData::Img16) << qQNaN();
    // The attribute wins over the layout's own unit: 8970 marked "eV" stays 8970, where the row
    // above multiplies by 1000.
    QTest::newRow("exchange u8 eV attribute") << "dx" << 0 << 0 << "eV" << 1.0 << int(TiffData::Img16) << qQNaN();
    QTest::newRow("nxstxm Counter0 f32") << "nx0" << 3 << 0 << "eV" << 1.0 << int(TiffData::Float32) << qQNaN();
    // This layout's energies count as eV when no unit is given, unlike those of the exchange and
    // full-field layouts.
    QTest::newRow("nxstxm Counter1 u32 gzip") << "nx1" << 2 << 1 << "" << 1.0 << int(TiffData::Img32) << qQNaN();
    QTest::newRow("full-field f64 gzip keV") << "ff" << 4 << 1 << "keV" << 1000.0 << int(TiffData::Float32) << qQNaN();
    QTest::newRow("full-field u16 LZ4") << "ff" << 1 << 32004 << "" << 1000.0 << int(TiffData::Img16) << qQNaN();
    QTest::newRow("exchange u16 bitshuffle LZ4")
        << "dx" << 1 << 32008 << "" << 1000.0 << int(TiffData::Img16) << qQNaN();
    QTest::newRow("nxstxm Counter0 f32 bitshuffle LZ4")
        << "nx0" << 3 << 32008 << "eV" << 1.0 << int(TiffData::Float32) << qQNaN();
    // Normalised transmission, energies in eV, the pixel size in µm.
    QTest::newRow("MISTRAL f32") << "mistral" << 3 << 0 << "eV" << 1.0 << int(TiffData::Float32) << 0.0295;
    // Again no unit, and again eV: 8970 as stored is 8970 eV.
    QTest::newRow("MISTRAL f32 gzip, energies without unit")
        << "mistral" << 3 << 1 << "" << 1.0 << int(TiffData::Float32) << 0.0295;
    // A NeXus file of a scanning microscope's counter: the NXdata group with its axes, the
    // energy axis with a units attribute as h5py writes it (variable-length UTF-8).
    QTest::newRow("NeXus I08 Counter1 f64") << "i08" << 4 << 0 << "eV" << 1.0 << int(TiffData::Float32) << qQNaN();
}

// Writes N images in the row's layout and loads them as I1 images. It then checks number, name,
// type, size, energy, extremes and pixel size of each image, and every pixel. Width and height
// differ (5 x 4), so swapped axes can't pass.
void TestStackFiles::layouts()
{
    QFETCH(QString, layout);
    QFETCH(int, type);
    QFETCH(int, filter);
    QFETCH(QString, unit);
    QFETCH(double, factor);
    QFETCH(int, pixelType);
    QFETCH(double, pixelSize);
    // Gzip is taken for granted; the filters above 1 depend on a plugin, and without it the row is
    // skipped, not failed.
    if (filter > 1 && !filterAvailable(filter))
        QSKIP("the filter's plugin is not installed (tools/setup.sh installs it)");
    // Indexed by the "type" column, so the order here and the numbers in layouts_data() must
    // change together. The names are macros that read ids HDF5 sets up at run time, which rules
    // out a compile-time table.
    const hid_t types[] = {H5T_STD_U8LE, H5T_STD_U16LE, H5T_STD_U32LE, H5T_IEEE_F32LE, H5T_IEEE_F64LE};
    // Types 3 and 4 are the floating-point ones. Their pixels carry an extra 0.5, which would be
    // lost if they were read as whole numbers.
    const bool decimal = type >= 3;
    // The same three energies written in keV or in eV, so that the checks below can expect 8970,
    // 8980 and 8990 eV either way.
    const std::vector<double> stored
        = factor == 1000 ? std::vector<double> {8.97, 8.98, 8.99} : std::vector<double> {8970, 8980, 8990};
    const QString path = dir.filePath(QStringLiteral("%1_%2_%3.h5").arg(layout).arg(type).arg(filter));
    {
        // The inner block ends the writer's life before the file is loaded.
        Writer w(path);
        // Kept in a variable of its own because unitAttr points into it; a temporary would be gone
        // before the writer reads the text.
        const QByteArray u = unit.toLatin1();
        const char *unitAttr = unit.isEmpty() ? nullptr : u.constData();
        if (layout == QLatin1String("dx")) {
            w.stack("/exchange/data", N, types[type], decimal, filter);
            w.energies("/exchange/energy", stored, unitAttr);
        } else if (layout == QLatin1String("mistral")) {
            w.stack("/SpecNormalized/spectroscopy_normalized_aligned", N, types[type], decimal, filter);
            w.energies("/SpecNormalized/energy", stored, unitAttr);
            w.dataset("/SpecNormalized/x_pixel_size", {1}, H5T_NATIVE_DOUBLE, {pixelSize});
            w.dataset("/SpecNormalized/y_pixel_size", {1}, H5T_NATIVE_DOUBLE, {pixelSize});
        } else if (layout == QLatin1String("i08")) {
            w.group("/entry1/Counter1");
            w.stack("/entry1/Counter1/data", N, types[type], decimal, filter);
            // Written without a unit here, as the next line adds the attribute itself in the
            // variable-length form.
            w.energies("/entry1/Counter1/energy", stored);
            w.stringAttribute("/entry1/Counter1/energy", "units", "eV", Writer::Text::VariableUtf8);
            // One position per column and one per row, so the lengths must follow W and H. They
            // are plain 1-D axes beside the stack and must not disturb its recognition.
            w.dataset("/entry1/Counter1/sample_x", {W}, H5T_NATIVE_DOUBLE, {0, 1, 2, 3, 4});
            w.dataset("/entry1/Counter1/sample_y", {H}, H5T_NATIVE_DOUBLE, {0, 1, 2, 3});
            w.stringAttribute("/entry1", "NX_class", "NXentry", Writer::Text::VariableUtf8);
            w.stringAttribute("/entry1/Counter1", "NX_class", "NXdata", Writer::Text::VariableUtf8);
            w.stringAttribute("/entry1/Counter1", "signal", "data", Writer::Text::VariableUtf8);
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
    // The stored energies rise and nothing is thinned, so the place in the loaded list and the
    // place in the file are the same k.
    for (int k = 0; k < N; ++k) {
        const TiffData *d = got.images.at(k);
        QCOMPARE(got.numbers.at(k), k);
        QCOMPARE(d->fileName, path);
        QCOMPARE(d->pixelType, pixelType);
        QCOMPARE(d->width, quint32(W));
        QCOMPARE(d->height, quint32(H));
        // Compared with a tolerance: a keV value times 1000 need not give exactly 8970 in binary
        // floating point.
        QVERIFY2(nearlyEqual(d->fileEnergy, 8970 + 10 * k), qPrintable(QString::number(d->fileEnergy)));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                QCOMPARE(d->pixelValue(x, y), pixelOf(k, x, y, decimal));
        // 7k + 3x + 5y over x < 5, y < 4 spans 7k .. 7k + 27, plus 1 (and 0.5 for decimals).
        const double half = decimal ? 0.5 : 0.0;
        // For image 2 of a decimal type this is 14 + 1 + 0.5 = 15.5, and the maximum below is 14 +
        // 28 + 0.5 = 42.5.
        QCOMPARE(d->min, 7 * k + 1 + half);
        QCOMPARE(d->max, 7 * k + 28 + half);
        // The extremes must be settled by the time the image is handed over, not left for a later
        // step.
        QVERIFY(!d->rangePending());
        QVERIFY(!d->image && !d->displayBuffer); // a display image only when shown
        // NaN stands for "no pixel size" and does not equal itself, so it is tested with isnan on
        // both axes.
        if (std::isnan(pixelSize)) {
            QVERIFY(std::isnan(d->pixelSizeX) && std::isnan(d->pixelSizeY));
        } else {
            QCOMPARE(d->pixelSizeX, pixelSize);
            QCOMPARE(d->pixelSizeY, pixelSize);
        }
    }
}

// One file with images, flats and darks is read three ways: the flats through the loader, the
// darks straight from openStackFile(), and the images with thinning.
void TestStackFiles::flatsAndDarkAndThinning()
{
    const QString path = dir.filePath(QStringLiteral("flats.h5"));
    {
        Writer w(path);
        w.stack("/exchange/data", 4, H5T_STD_U16LE, false);
        w.energies("/exchange/energy", {8000, 8010, 8020, 8030}, "eV");
        // The last argument is added to each pixel, so a flat can't be mistaken for the image of
        // the same number.
        w.stack("/exchange/data_white", 4, H5T_STD_U16LE, false, 0, 1000);
        // Two darks against four images: their count need not match that of the energies.
        w.stack("/exchange/data_dark", 2, H5T_STD_U16LE, false);
    }
    // Flats one per energy, in the I0 loader.
    Loaded flats;
    load({path}, StackPart::Flats, flats);
    QCOMPARE(flats.images.size(), 4);
    // Flat 2 at (1, 1) is 7 * 2 + 3 + 5 + 1 = 23 plus 1000, so 1023.
    QCOMPARE(flats.images.at(2)->pixelValue(1, 1), pixelOf(2, 1, 1, false) + 1000);
    QCOMPARE(flats.images.at(2)->fileEnergy, 8020.0);
    // Two darks: their mean, (pixelOf(0) + pixelOf(1)) / 2 = pixelOf(0) + 3.5.
    QString error;
    // Opened without the loader so that the count and the pixel type of the dark can be looked at
    // directly. A null result means failure, with the reason in error.
    auto darks = openStackFile(path, StackPart::Darks, &error);
    QVERIFY2(darks, qPrintable(error));
    // The two stored darks show up as a single image, their mean.
    QCOMPARE(darks->count(), 1);
    TiffData dark;
    QVERIFY(darks->read(0, dark, &error));
    // The mean of whole numbers can end in a half, so the dark is Float32 although the file holds
    // 16-bit integers.
    QCOMPARE(dark.pixelType, int(TiffData::Float32));
    // At (2, 3) dark 0 holds 6 + 15 + 1 = 22 and dark 1 holds 29, so the mean is 25.5.
    QCOMPARE(dark.pixelValue(2, 3), pixelOf(0, 2, 3, false) + 3.5);
    // The panel's thinning and trimming apply to the images of a single stack file.
    Loaded thinned;
    // With step 2 from place 1, places 1 and 3 of the four remain. The numbers handed over are
    // still the places in the file, not 0 and 1.
    load({path}, StackPart::Images, thinned, 2, 1, 0);
    QCOMPARE(thinned.numbers, QVector<int>({1, 3}));
    QCOMPARE(thinned.images.at(1)->fileEnergy, 8030.0);
}

// A monitor with one count per energy serves as I0: each count becomes an image of one value.
// Energies and counts are listed out of order here, so each count has to move together with its
// energy.
void TestStackFiles::monitorAsI0()
{
    const QString path = dir.filePath(QStringLiteral("monitor.nxs"));
    {
        Writer w(path);
        w.stack("/entry1/Counter0/data", N, H5T_IEEE_F32LE, true);
        w.energies("/entry1/Counter0/energy", {300, 280, 290}, "eV");
        // The writer's energies() is used simply as a way to write a 1-D list. These are counts,
        // paired by position with the energies above: 30 at 300 eV, 10 at 280 eV, 20 at 290 eV.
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
    // 40 images of 40 x 24 make 960 pixels each, which is the modulus for the places of the
    // extremes below.
    constexpr int n = 40, w = 40, h = 24;
    // Image k: 100 .. 499 everywhere but for its minimum k + 1 and its maximum 1000 + 3k.
    auto pixel = [](int k, int i) {
        // The two special places never meet: 7k and 11k + 5 both stay below 960 for k < 40, and
        // they differ by 4k + 5, which is above 0. Minimum and maximum are different for each
        // image, so extremes given to the wrong image show up.
        if (i == k * 7 % (w * h))
            return double(k + 1);
        if (i == (k * 11 + 5) % (w * h))
            return 1000.0 + 3 * k;
        // i % w is the column and i / w the row. The remainder is at most 399, which keeps the
        // filler clear of both extremes: the minima end at 40 and the maxima start at 1000.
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
        // The final 1 asks for gzip. The damage done further down relies on it, as it needs a
        // deflate stream to break.
        wr.dataset("/exchange/data", {n, h, w}, H5T_STD_U16LE, v, 1);
        wr.energies("/exchange/energy", e, "eV");
    }
    // One loader serves all three calls below, so anything left over from one call would show in
    // the next.
    LoadTiff loader;
    Loaded got;
    QObject::connect(&loader, &LoadTiff::loaded, [&](TiffData *d, int k) {
        got.images.append(d);
        got.numbers.append(k);
    });
    // Compares what the last call handed over with the expected places in the file, then empties
    // got for the next call.
    auto check = [&](const QVector<int> &numbers) {
        QCOMPARE(got.numbers, numbers);
        for (int j = 0; j < numbers.size(); ++j) {
            const int k = numbers.at(j);
            const TiffData *d = got.images.at(j);
            QVERIFY(!d->rangePending());
            QCOMPARE(d->min, double(k + 1));
            QCOMPARE(d->max, 1000.0 + 3 * k);
            // Index 2 * 40 + 3 = 83 is no extreme in any of the images. In image 0 it holds 100 +
            // 3 * 31 + 2 * 17 = 227.
            QCOMPARE(d->pixelValue(3, 2), pixel(k, 2 * w + 3));
        }
        // The slot above just appends, so images and numbers must both be emptied here or the next
        // call's would be added to these.
        deleteStack(got.images);
        got.numbers.clear();
    };
    QVector<int> all;
    for (int k = 0; k < n; ++k)
        all << k;
    loader.loadTiffs({path}, false, 1, 0, 0);
    check(all);
    // Step 3 from place 2 gives 2, 5, 8 and so on up to 38: 13 of the 40 images.
    loader.loadTiffs({path}, false, 3, 2, 1);
    check({2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35, 38});

    // Image 30's chunk made unreadable: its deflate stream's header is cleared.
    haddr_t address = 0;
    {
        // The direct HDF5 calls need the lock as well; the block releases it before the loader
        // runs again.
        Hdf5Lock lock;
        hid_t f = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        hid_t set = H5Dopen2(f, "/exchange/data", H5P_DEFAULT);
        // The offset counts pixels, not chunks: image 30, row 0, column 0 names the chunk that
        // holds this first pixel.
        const hsize_t offset[3] = {30, 0, 0};
        unsigned mask = 0;
        hsize_t size = 0;
        // Yields the chunk's byte address in the file, which is what the plain file write below
        // seeks to. Dataset and file are closed before that write.
        QVERIFY(H5Dget_chunk_info_by_coord(set, offset, &mask, &address, &size) >= 0);
        H5Dclose(set);
        H5Fclose(f);
    }
    QFile file(path);
    // ReadWrite does not truncate, so the rest of the file keeps its bytes and it still opens as
    // HDF5. The failure then comes in the middle of reading, not at the start.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(qint64(address)));
    // Bytes of 0xff can't begin a zlib stream: the low four bits of its first byte name the method
    // and must be 8, but here they are 15.
    file.write(QByteArray(8, '\xff'));
    file.close();
    CapturedMessages messages;
    loader.loadTiffs({path}, false, 1, 0, 0);
    // Images 0 to 29 are still readable, yet none of them may be handed over.
    QCOMPARE(got.images.size(), 0);
    const QString text = messages.lines().join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral("Can't read image 30 of /exchange/data in %1").arg(path)), qPrintable(text));
}

// The name is both the file to write and the key for its branch in hostileHdf5(), so a new row
// needs a branch there. The message is a fragment looked for in the captured lines.
void TestStackFiles::hostileHdf5_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("truncated") << "truncated.h5" << "Can't open HDF5 file";
    QTest::newRow("no layout lists 3-D sets") << "other.h5" << "No stack layout fits";
    QTest::newRow("energy count") << "count.h5" << "2 values for 3 images";
    QTest::newRow("no energies") << "noenergy.h5" << "No energies";
    QTest::newRow("zero size") << "zero.h5" << "Empty dataset";
    // 100000 images of 16384 x 16384 16-bit pixels would be 512 MB each, roughly 54 TB in all.
    QTest::newRow("huge") << "huge.h5" << "too large";
    QTest::newRow("strings") << "strings.h5" << "Holds no numbers";
    // Counted from 0: the fixture's energies are 1, NaN, 3, and the second one is reported as
    // energy 1.
    QTest::newRow("NaN energy") << "nan.h5" << "Energy 1 is not a number";
    QTest::newRow("2-D images") << "rank.h5" << "Not a 3-D dataset";
    QTest::newRow("flats of another size") << "flatsize.h5" << "is 2 x 2";
    QTest::newRow("not HDF5 at all") << "text.h5" << "Can't open HDF5 file";
    QTest::newRow("pixel size zero") << "pixelzero.h5"
                                     << "A pixel size is not a positive number (0) : /SpecNormalized/x_pixel_size";
    QTest::newRow("pixel sizes of another count") << "pixelcount.h5"
                                                  << "2 values for 3 images : /SpecNormalized/y_pixel_size";
}

// Builds the one broken file the row names, loads it as I1 images and expects no image, the row's
// message and the file's path.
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
        // Cut once the writer is gone and the file complete. HDF5 stores the expected end of the
        // file in its superblock, so the shortened file is already refused when it is opened.
        QVERIFY(f.resize(f.size() / 2));
    } else if (n == "text.h5") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an HDF5 file\n");
    } else {
        Writer w(path);
        if (n == "other.h5") {
            // A proper 3-D stack, but at a path that none of the layouts names. The message must
            // list it with its size so that the user can write a layout for it.
            w.stack("/scan/frames", N, H5T_STD_U16LE, false);
        } else if (n == "count.h5") {
            w.stack("/exchange/data", N, H5T_STD_U16LE, false);
            w.energies("/exchange/energy", {1, 2});
        } else if (n == "noenergy.h5") {
            w.stack("/exchange/data", N, H5T_STD_U16LE, false);
        } else if (n == "zero.h5") {
            w.dataset("/exchange/data", {0, H, W}, H5T_STD_U16LE, {});
            // No energies for no images: the counts agree, so the refusal has to come from the
            // empty dataset itself.
            w.energies("/exchange/energy", {});
        } else if (n == "huge.h5") {
            // Declared, never written: chunked storage takes no room until written.
            w.dataset("/exchange/data", {100000, 16384, 16384}, H5T_STD_U16LE, {}, 1);
        } else if (n == "strings.h5") {
            // Fixed-length strings of 8 bytes, made through the C API on the writer's open file.
            // No energies are written, so the expected message must come from the type of the
            // image set.
            Hdf5Lock lock;
            hid_t type = H5Tcopy(H5T_C_S1);
            H5Tset_size(type, 8);
            const hsize_t dims[3] = {N, H, W};
            hid_t space = H5Screate_simple(3, dims, nullptr);
            hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
            // Without this property H5Dcreate2 would fail, because the group /exchange does not
            // exist yet.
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
        } else if (n == "pixelzero.h5" || n == "pixelcount.h5") {
            w.stack("/SpecNormalized/spectroscopy_normalized_aligned", N, H5T_IEEE_F32LE, true);
            w.energies("/SpecNormalized/energy", {700, 701, 702});
            // Empty dimensions make a scalar, a single size for the whole stack. Both fixtures
            // share the y set of two values below; in pixelzero.h5 x is wrong too, and its row
            // looks for the message about x.
            w.dataset("/SpecNormalized/x_pixel_size", {}, H5T_NATIVE_DOUBLE, {n == "pixelzero.h5" ? 0.0 : 0.03});
            w.dataset("/SpecNormalized/y_pixel_size", {2}, H5T_NATIVE_DOUBLE, {0.03, 0.03});
        } else if (n == "flatsize.h5") {
            w.stack("/exchange/data", N, H5T_STD_U16LE, false);
            w.energies("/exchange/energy", {1, 2, 3});
            // The images are 4 x 5 and the flat is 2 x 2. The file is loaded for its images, so
            // the flats are checked even when they are not the part asked for.
            w.dataset("/exchange/data_white", {1, 2, 2}, H5T_STD_U16LE, {1, 1, 1, 1});
        }
    }
    CapturedMessages messages;
    Loaded got;
    load({path}, StackPart::Images, got);
    QCOMPARE(got.images.size(), 0);
    const QString all = messages.lines().join(QLatin1Char('\n'));
    QVERIFY2(all.contains(message) && all.contains(path), qPrintable(all));
    // The size is given as images x rows x columns: 3 x 4 x 5.
    if (n == "other.h5")
        QVERIFY2(all.contains(QStringLiteral("/scan/frames (3 x 4 x 5)")), qPrintable(all));
}

// Layout texts with a fragment of the expected error. A path may be a single string or an array of
// strings.
void TestStackFiles::layoutFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // empty: a layout
    QTest::newRow("minimal") << QByteArray(R"({"name":"m","images":"/a","energy":["/e"]})") << "";
    QTest::newRow("keV") << QByteArray(R"({"name":"m","images":"/a","energy":"/e","energyUnit":"keV"})") << "";
    QTest::newRow("not JSON") << QByteArray("{name") << "JSON error";
    QTest::newRow("array") << QByteArray("[1]") << "not a JSON object";
    // The length is passed because the text contains NUL characters, at which a plain C string
    // would end. The first one follows the x of the second key, at offset 14 counted from 0; an
    // edit to the text must update both 77 and 14.
    QTest::newRow("NUL characters in keys")
        << QByteArray("{\"name\":\"m\",\"x\0\x1dxelSize\":[\"/x\"],\"images\":\"/a\",\"x\0\0Size\":[\"/y\"],"
                      "\"energy\":\"/e\"}",
                      77)
        << "JSON error at 14: a NUL character";
    // 40 characters of complete JSON and a NUL, hence 41. The object alone would be accepted, so
    // the refusal rests on what comes after it.
    QTest::newRow("NUL character after the object")
        << QByteArray("{\"name\":\"m\",\"images\":\"/a\",\"energy\":\"/e\"}\0", 41) << "a NUL character";
    QTest::newRow("no name") << QByteArray(R"({"images":"/a","energy":"/e"})") << "no \"name\"";
    QTest::newRow("no images") << QByteArray(R"({"name":"m","energy":"/e"})") << "no \"images\"";
    QTest::newRow("number path") << QByteArray(R"({"name":"m","images":[1],"energy":"/e"})") << "other than a path";
    QTest::newRow("empty path") << QByteArray(R"({"name":"m","images":[""],"energy":"/e"})") << "empty path";
    QTest::newRow("unit") << QByteArray(R"({"name":"m","images":"/a","energy":"/e","energyUnit":"J"})") << "neither eV";
    // "/z@s" means the attribute s of the object /z, and it may stand in a list beside a dataset
    // path.
    QTest::newRow("pixel sizes") << QByteArray(
        R"({"name":"m","images":"/a","energy":"/e","xPixelSize":"/x","yPixelSize":["/y","/z@s"]})")
                                 << "";
    // The field takes the path of a pixel size, not the size itself, so even a plausible 0.03 is
    // refused.
    QTest::newRow("pixel size a number") << QByteArray(R"({"name":"m","images":"/a","energy":"/e","xPixelSize":0.03})")
                                         << "\"xPixelSize\" is neither a path";
}

// Parses the row's text, then takes a user's layout all the way: written to the folder, listed by
// stackLayouts() and used to load a file. The second part does not depend on the row and runs the
// same for each.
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
    // The energies are named as the attribute "energies" of the image set, which is created by
    // hand below.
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
        // Declared after w and so destroyed before it: the lock is already released when the
        // writer closes its file.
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
    // Removed before the comparisons: a failed QCOMPARE returns at once and would leave the layout
    // in place for the tests that follow.
    QFile::remove(f.fileName());
    QCOMPARE(got.images.size(), N);
    QCOMPARE(got.images.at(2)->fileEnergy, 520.0);
}

// Header texts for the parser. The first number in Points is the count and the energies follow it,
// so (3, 280.5, 290, 300.25) lists three.
void TestStackFiles::hdrHeader_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<QString>("error");
    // The label holds ';' and braces inside quotes, which must not count as structure. PAxis and
    // QAxis have Points as well, before and after StackAxis, and must not be taken for the
    // energies.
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
    // One hundred groups are opened and none is closed. The nesting limit must be reported, not
    // the absent '}', so it has to act while the text is being read.
    QByteArray deep;
    for (int i = 0; i < 100; ++i)
        deep += "A = {";
    QTest::newRow("deep") << deep << QVector<double>{} << "too deep";
    // Count and list agree at a million, so nothing but the limit on the number of energies can
    // refuse this header.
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
    // The refused rows expect an empty list, so a failed parse must leave no energies behind, not
    // even those read before the error.
    QCOMPARE(got, energies);
}

// Groups as items of lists, and the image size the header gives: the width is the count of PAxis
// and the height that of QAxis. 0 stands for a size not known, which is no error.
void TestStackFiles::hdrGroupItems_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("error");
    // The second region would give 9 x 1; the expected 4 x 2 belongs to the first.
    QTest::newRow("regions: the first one's axes")
        << QByteArray("Regions = (2, { PAxis = { Points = (4, 0, 1, 2, 3); }; QAxis = { Points = (2, 0, 1); }; },\n"
                      "{ PAxis = { Points = (9, 1, 2, 3, 4, 5, 6, 7, 8, 9); }; QAxis = { Points = (1, 0); }; });\n"
                      "StackAxis = { Points = (2, 300, 301); };")
        << QVector<double>{300, 301} << 4 << 2 << "";
    QTest::newRow("StackAxis in groups of lists")
        << QByteArray("A = (1, { B = ( { StackAxis = { Points = (1, 700.5); }; } ); });") << QVector<double>{700.5} << 0
        << 0 << "";
    // The quoted ")" must not close a list, and an empty list is a valid item.
    QTest::newRow("lists in lists") << QByteArray(
        "M = ((1, 2), (3, (4, \"5)\")), ()); StackAxis = { Points = (1, 5) };")
                                    << QVector<double> {5} << 0 << 0 << "";
    QTest::newRow("a group's Points inside Points")
        << QByteArray("StackAxis = { Points = (2, { Points = (1, 9); }, 3); };") << QVector<double>{} << 0 << 0
        << "StackAxis energy 1 is not a number: {...}";
    // The inner PAxis, with count 7, is complete before the outer Points is reached, yet the outer
    // count of 3 must win.
    QTest::newRow("an axis group in an axis group: the outer one's")
        << QByteArray("PAxis = { A = ({ PAxis = { Points = (7, 1); }; }); Points = (3, 1, 2, 3); };"
                      "StackAxis = { Points = (1, 1); };")
        << QVector<double>{1} << 3 << 0 << "";
    QTest::newRow("counts no size can be")
        << QByteArray("PAxis = { Points = (x, 1); }; QAxis = { Points = (2.5, 1); }; StackAxis = { Points = (1, 1); };")
        << QVector<double>{1} << 0 << 0 << "";
    QTest::newRow("a side wider than an image")
        << QByteArray("PAxis = { Points = (100000); }; StackAxis = { Points = (1, 1); };") << QVector<double> {1} << 0
        << 0 << "";
    // The list's ')' stands where the group needs its next key or its '}', so the error is about a
    // key.
    QTest::newRow("a group item without its '}'")
        << QByteArray("Regions = (1, { PAxis = { Points = (2, 0, 1); }; ); StackAxis = { Points = (1, 1); };")
        << QVector<double>{} << 0 << 0 << "a key expected (line 1)";
    QTest::newRow("a list without its ')'")
        << QByteArray("Regions = (1, { A = 1; }\nStackAxis = { Points = (1, 1); };") << QVector<double>{} << 0 << 0
        << "',' or ')' expected in Regions (line 2)";
    QTest::newRow("a list item that is a mark") << QByteArray("Regions = (1, = );") << QVector<double>{} << 0 << 0
                                                << "a list item expected in Regions";
    QTest::newRow("an open text in a list") << QByteArray("Regions = (1, \"x);") << QVector<double>{} << 0 << 0
                                            << "closing quote";
    QTest::newRow("lists nested too deep") << QByteArray("A = ") + QByteArray(100, '(') << QVector<double>{} << 0 << 0
                                           << "too deep";
    // Each round opens a list and a group inside it, 80 levels in all, to check that mixing the
    // two does not get past the depth limit.
    QByteArray deep = "A = ";
    for (int i = 0; i < 40; ++i)
        deep += "({ B = ";
    QTest::newRow("groups in lists nested too deep") << deep << QVector<double>{} << 0 << 0 << "too deep";
}

void TestStackFiles::hdrGroupItems()
{
    QFETCH(QByteArray, text);
    QFETCH(QVector<double>, energies);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, error);
    // The overload that fills a Header gives the image size along with the energies; hdrHeader()
    // uses the one for energies alone.
    XimStack::Header got;
    QString why;
    QCOMPARE(XimStack::parseHeader(text, got, &why), error.isEmpty());
    QVERIFY2(error.isEmpty() ? why.isEmpty() : why.contains(error), qPrintable(why));
    QCOMPARE(got.energies, energies);
    QCOMPARE(int(got.width), width);
    QCOMPARE(int(got.height), height);
}

// A scanning microscope's header as the instruments write it: tabs, braces on lines of their
// own, the axes of the image inside the group that is the item of "Regions", a "Channels" list
// of groups, a tail after the scan's definition.
void TestStackFiles::stxmHeader()
{
    const QString fixture = QFINDTESTDATA("../data/stacks/stxm_regions.hdr");
    QVERIFY(!fixture.isEmpty());
    const QVector<double> energies{280.0, 284.5, 285.2, 290.0, 305.0};
    XimStack::Header header;
    QString why;
    QVERIFY2(XimStack::parseHeader(readTestFile(fixture), header, &why), qPrintable(why));
    QCOMPARE(header.energies, energies);
    QCOMPARE(header.width, 125u);
    QCOMPARE(header.height, 3u);

    // The images are looked for beside the header under names made from its own, so the fixture is
    // copied here and the source tree stays unchanged.
    QTemporaryDir here;
    const QString hdr = here.filePath(QStringLiteral("c1s.hdr"));
    QVERIFY(QFile::copy(fixture, hdr));
    // Image k: 1000 k + 125 y + x at column x of row y.
    for (int k = 0; k < energies.size(); ++k) {
        QByteArray text;
        for (int y = 0; y < 3; ++y) {
            // Tabs between the 125 numbers and a line break after the last: one text line per
            // image row.
            for (int x = 0; x < 125; ++x)
                text += QByteArray::number(1000 * k + 125 * y + x) + (x < 124 ? "\t" : "\n");
        }
        QVERIFY(writeTestFile(XimStack::ximName(hdr, k), text));
    }
    Loaded got;
    load({hdr}, StackPart::Images, got);
    QCOMPARE(got.images.size(), energies.size());
    for (int k = 0; k < energies.size(); ++k) {
        const TiffData *d = got.images.at(k);
        QCOMPARE(d->fileEnergy, energies.at(k));
        QCOMPARE(d->width, 125u);
        QCOMPARE(d->height, 3u);
        QCOMPARE(d->pixelValue(0, 0), 1000.0 * k);
        // Row 2, column 124 is 125 * 2 + 124 = 374, the last pixel and so also the maximum. Below,
        // column 7 of row 1 is 125 + 7 = 132, which would differ if x and y were swapped.
        QCOMPARE(d->pixelValue(124, 2), 1000.0 * k + 374);
        QCOMPARE(d->pixelValue(7, 1), 1000.0 * k + 132);
        QCOMPARE(d->max, 1000.0 * k + 374);
    }
}

// The smallest ".hdr" stack, a header and two images of 3 x 2, showing how the images are named,
// which separators count and how the pixel type is chosen.
void TestStackFiles::ximStack()
{
    const QString hdr = dir.filePath(QStringLiteral("raw.hdr"));
    QFile h(hdr);
    QVERIFY(h.open(QIODevice::WriteOnly));
    h.write("ScanDefinition = { StackAxis = { Points = (2, 280, 281.5); }; };\n");
    h.close();
    // The name is the header's without its ending, then "_a" and the image's number from 0 in
    // three digits.
    QCOMPARE(XimStack::ximName(hdr, 1), dir.filePath(QStringLiteral("raw_a001.xim")));
    // Tabs, single and double blanks all separate numbers, and blank lines at the end add no rows.
    // The type is chosen for each image: whole numbers give Img16, and the decimals in the second
    // give Float32.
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

// The first image is a valid 2 x 2 in each row, written by ximRefused(); the rows vary the header
// or the second image.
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
    QTest::newRow("sizes differ") << two << QByteArray("1 2 3\n4 5 6\n")
                                  << "bad_a001.xim differs in size from the first image (3 x 2, not 2 x 2)";
    // 1 wide and 2 high: sizes in the message are width first.
    QTest::newRow("transposed") << two << QByteArray("1\n2\n")
                                << "bad_a001.xim differs in size from the first image (1 x 2, not 2 x 2)";
}

void TestStackFiles::ximRefused()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, second);
    QFETCH(QString, message);
    // A new folder for each row, since they all use the name bad.hdr. A bad_a001.xim left from
    // another row would spoil the one that expects it to be missing.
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

// Names and texts from a header or its folder reach a line with their control characters
// escaped: none can split the line or stand for a line of its own.
void TestStackFiles::ximNamesEscaped_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    const QByteArray two = "StackAxis = { Points = (2, 1, 2); };";
    QTest::newRow("key") << QByteArray("\"two\nlines\" 1;") << "plain" << "'=' expected after two\\nlines";
    QTest::newRow("list key") << QByteArray("\"L\tM\" = (1, ;") << "plain" << "a list item expected in L\\tM";
    QTest::newRow("value key") << QByteArray("\"K\x1b[2J\" = ;") << "plain" << "a value expected after K\\x1b[2J =";
    QTest::newRow("energy") << QByteArray("StackAxis = { Points = (2, 1, \"2\r\n3\"); };") << "plain"
                            << "not a number: 2\\r\\n3";
    // The header is valid here but no image is written, so the message about the first image
    // carries the folder's name.
    QTest::newRow("folder") << two << "x\ny" << "x\\ny/bad_a000.xim";
    QTest::newRow("folder of a bad header") << QByteArray("A = 1;") << "x\x7fy" << "x\\x7fy/bad.hdr";
}

void TestStackFiles::ximNamesEscaped()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QTemporaryDir here;
    // Some rows have a line break or a DEL character in the folder's name, which the file system
    // has to allow.
    QVERIFY(QDir(here.path()).mkdir(folder));
    const QString hdr = here.filePath(folder + QStringLiteral("/bad.hdr"));
    QVERIFY(writeTestFile(hdr, header));
    CapturedMessages messages;
    Loaded got;
    load({hdr}, StackPart::Images, got);
    QCOMPARE(got.images.size(), 0);
    const QStringList lines = messages.lines();
    QVERIFY2(lines.join(QLatin1Char('|')).contains(message), qPrintable(lines.join(QLatin1Char('|'))));
    // Checked over each captured line, not just the one with the message: no character below 0x20
    // and no DEL may remain. The failure text is itself escaped so that it stays readable.
    for (const QString &line : lines) {
        for (const QChar c : line)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f, qPrintable(escapeControls(line)));
    }
}

// Follows an I0 spectrum from file to use: the loader gives the points, valuesAt() interpolates
// them at the I1 energies, and flat images made from the values are summed by stackValue().
void TestStackFiles::i0Spectrum()
{
    const QString xsp = dir.filePath(QStringLiteral("i0.xsp"));
    QFile f(xsp);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# energy counts\n200\t30\n100 10\n\n");
    f.close();
    // The I0 loader hands the points over, in order of energy, and no image.
    LoadTiff loader;
    // Set before loadTiffs(), as the spectrum is accepted as I0 and refused as I1.
    loader.setStackPart(StackPart::Flats);
    QVector<QPointF> points;
    QObject::connect(&loader, &LoadTiff::spectrumLoaded,
                     [&](const QString &, const QVector<QPointF> &p) { points = p; });
    // Used twice: first to show that the loader hands over no image, then to hold the flat images
    // built below.
    Loaded i0;
    QObject::connect(&loader, &LoadTiff::loaded, [&](TiffData *d, int) { i0.images.append(d); });
    loader.loadTiffs({xsp}, false, 1, 0, 0);
    QCOMPARE(i0.images.size(), 0);
    QCOMPARE(points, (QVector<QPointF>{QPointF(100, 10), QPointF(200, 30)}));
    // One flat I0 image per I1 energy, sized as the I1 images, gives what flat images at the
    // points give: at 150 eV the value is 20, a 3 x 3 box inside the image sums 180, one at
    // the corner (2 x 2 inside) 80.
    QVector<double> values;
    QString why;
    // 150 eV lies halfway between the points (100, 10) and (200, 30), so its value is 20; 200 eV
    // is a point itself and gives 30.
    QVERIFY2(I0Spectrum::valuesAt(points, {150, 200}, values, &why), qPrintable(why));
    for (int k = 0; k < 2; ++k) {
        auto *d = new TiffData;
        QVERIFY(d->makeFlat(float(values.at(k)), W, H));
        d->energy = k == 0 ? 150 : 200;
        i0.images.append(d);
    }
    QCOMPARE(stackValue(i0.images, 150, 2, 2, 1, 1), 180.0);
    QCOMPARE(stackValue(i0.images, 150, 0, 0, 1, 1), 80.0);
    // A flat image answers for its whole area up to the last pixel. One column further, at x = W,
    // it gives 0, which is why the box at the corner sums four pixels and not nine.
    QCOMPARE(i0.images.at(1)->pixelValue(W - 1, H - 1), 30.0);
    QCOMPARE(i0.images.at(1)->pixelValue(W, 0), 0.0);
    // The I1 loader takes no I0 spectrum.
    CapturedMessages messages;
    Loaded none;
    load({xsp}, StackPart::Images, none);
    QCOMPARE(none.images.size(), 0);
}

// Texts the spectrum parser must refuse. Lines count from 1, and comments and blank lines are not
// points, so a text of comments alone is an empty spectrum.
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
    // The comma is not read as a decimal point, so "100,5" is no number.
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
    // Points read before the bad line must not remain: in "100 1" followed by "200" the first line
    // was good, and the list still has to be empty.
    QVERIFY(points.isEmpty());
}

// Makes a main() with a QCoreApplication, so the test runs without a display. The .moc include
// after it is needed because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestStackFiles)
#include "tst_stackfiles.moc"
