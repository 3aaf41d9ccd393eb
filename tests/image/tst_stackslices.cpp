// Slices of a 4-D HDF5 stack (energy, z, rows, columns), opened as FILE?slice=N: each slice is
// the same stack as a 3-D file of the same numbers, along whichever axis the layout names; the
// flats and darks may be 3-D (the same for every slice) or 4-D; a slice whose chunks are damaged
// fails alone; only the slice is read (a dataset far larger than the computer's memory opens);
// and every wrong name or shape is refused by a line naming the file.

#include "image/Hdf5.h"
#include "image/Hdf5Stack.h"
#include "image/StackLayout.h"
#include "support/CoreTestSupport.h"
#include "support/Hdf5Writer.h"
#include "support/LoadedStack.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

#include <unistd.h>

namespace {
constexpr int E = 3; // energies
constexpr int Z = 6; // slices
constexpr int H = 4;
constexpr int W = 5;
constexpr int Broken = 3; // the slice whose chunks are damaged in the gzip fixture

// The pixel of energy e, slice z at (x, y) in every fixture.
double pixelOf(int e, int z, int x, int y)
{
    return (e * 7 + z * 11 + x * 3 + y * 5) % 250 + 1;
}

// The fixture writer with this file's kinds of datasets.
struct Writer : hdf5fixture::Writer
{
    using hdf5fixture::Writer::Writer;
    // A uint16 dataset of dims from the values (doubles when one-dimensional); chunked one image
    // a chunk with gzip when asked.
    void dataset(const char *path, std::vector<hsize_t> dims, const std::vector<double> &values, bool gzip = false)
    {
        std::vector<hsize_t> chunk;
        if (gzip) {
            chunk.assign(dims.size(), 1);
            chunk[dims.size() - 2] = dims[dims.size() - 2];
            chunk[dims.size() - 1] = dims[dims.size() - 1];
        }
        chunked(path, dims, dims.size() == 1 ? H5T_IEEE_F64LE : H5T_STD_U16LE, values, chunk, gzip);
    }
    void energies(const char *path)
    {
        std::vector<double> e;
        for (int k = 0; k < E; ++k)
            e.push_back(8.98 + 0.01 * k); // keV, the layout's unit
        dataset(path, {hsize_t(E)}, e);
    }
};

// The values of a 4-D dataset whose slice axis is at position axis, the energies, rows and
// columns at the other positions in that order; offset added to every pixel and the slice's
// own step (per slice) added too.
std::vector<double> volume(int axis, int count, double offset = 0, double perSlice = 0)
{
    std::vector<hsize_t> dims = {hsize_t(count), H, W};
    dims.insert(dims.begin() + axis, Z);
    std::vector<double> v(size_t(count) * Z * H * W);
    for (size_t i = 0; i < v.size(); ++i) {
        // Index i in row-major order over dims.
        size_t rest = i;
        hsize_t idx[4];
        for (int a = 3; a >= 0; --a) {
            idx[a] = rest % dims[size_t(a)];
            rest /= dims[size_t(a)];
        }
        hsize_t o[3];
        for (int a = 0, k = 0; a < 4; ++a) {
            if (a != axis)
                o[k++] = idx[a];
        }
        const int z = int(idx[axis]);
        v[i] = pixelOf(int(o[0]), z, int(o[2]), int(o[1])) + offset + perSlice * z;
    }
    return v;
}

std::vector<hsize_t> dimsOf(int axis, int count)
{
    std::vector<hsize_t> dims = {hsize_t(count), H, W};
    dims.insert(dims.begin() + axis, Z);
    return dims;
}

// Slice z of a 4-D fixture as a 3-D stack of its own.
std::vector<double> sliceOf(int z, int count, double offset = 0, double perSlice = 0)
{
    std::vector<double> v;
    for (int e = 0; e < count; ++e)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                v.push_back(pixelOf(e, z, x, y) + offset + perSlice * z);
    return v;
}

void writeLayout(const QString &name, const QByteArray &json)
{
    QVERIFY(QDir().mkpath(userLayoutFolder()));
    QFile f(userLayoutFolder() + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(json);
}

// Every image of the two loads alike: pixels, size, type and energy.
void compareLoads(const Loaded &a, const Loaded &b)
{
    QCOMPARE(a.images.size(), b.images.size());
    for (int k = 0; k < a.images.size(); ++k) {
        const TiffData *p = a.images.at(k);
        const TiffData *q = b.images.at(k);
        QCOMPARE(p->width, q->width);
        QCOMPARE(p->height, q->height);
        QCOMPARE(p->pixelType, q->pixelType);
        QCOMPARE(p->fileEnergy, q->fileEnergy);
        QCOMPARE(p->isFlat(), q->isFlat());
        for (int y = 0; y < int(p->height); ++y)
            for (int x = 0; x < int(p->width); ++x)
                QCOMPARE(p->pixelValue(x, y), q->pixelValue(x, y));
    }
}
} // namespace

class TestStackSlices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(
            QStringLiteral("tst_stackslices-%1").arg(QCoreApplication::applicationPid()));
        initCoreTestGlobals();
        QVERIFY(dir.isValid());
        // One layout per slice axis, each with 4-D flats and darks of its own.
        for (int axis = 0; axis < 4; ++axis)
            writeLayout(QStringLiteral("axis%1.json").arg(axis),
                        QStringLiteral("{\"name\": \"Axis %1\", \"images\": [\"/axis%1/data\"], "
                                       "\"energy\": [\"/axis%1/energy\"], \"energyUnit\": \"keV\", "
                                       "\"flats\": [\"/axis%1/flats\"], \"darks\": [\"/axis%1/darks\"], "
                                       "\"sliceAxis\": %1}")
                            .arg(axis)
                            .toUtf8());
    }
    void cleanupTestCase() { QDir(userLayoutFolder()).removeRecursively(); }

    void layoutKey_data();
    void layoutKey();
    void slicesEqualStacks_data();
    void slicesEqualStacks();
    void flatsForEverySlice();
    void brokenSliceFailsAlone();
    void onlyTheSliceIsRead();
    void quietInEveryThread();
    void nameSplit_data();
    void nameSplit();
    void refused_data();
    void refused();

private:
    QTemporaryDir dir;
};

void TestStackSlices::layoutKey_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("axis"); // -2: refused
    QTest::newRow("absent") << QByteArray() << -1;
    QTest::newRow("0") << QByteArray("0") << 0;
    QTest::newRow("3") << QByteArray("3") << 3;
    QTest::newRow("4") << QByteArray("4") << -2;
    QTest::newRow("negative") << QByteArray("-1") << -2;
    QTest::newRow("fraction") << QByteArray("1.5") << -2;
    QTest::newRow("text") << QByteArray("\"1\"") << -2;
}

void TestStackSlices::layoutKey()
{
    QFETCH(QByteArray, value);
    QFETCH(int, axis);
    QByteArray text = "{\"name\": \"x\", \"images\": \"/d\", \"energy\": \"/e\"";
    if (!value.isEmpty())
        text += ", \"sliceAxis\": " + value;
    text += "}";
    StackLayout l;
    QString error;
    QCOMPARE(StackLayout::parse(text, l, &error), axis != -2);
    if (axis == -2)
        QVERIFY2(error.contains(QLatin1String("sliceAxis")), qPrintable(error));
    else
        QCOMPARE(l.sliceAxis, axis);
}

void TestStackSlices::slicesEqualStacks_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<bool>("gzip");
    QTest::newRow("slices first") << 0 << false;
    QTest::newRow("energy, z, y, x") << 1 << false;
    QTest::newRow("energy, z, y, x, gzip") << 1 << true;
    QTest::newRow("energy, y, z, x") << 2 << false;
    QTest::newRow("energy, y, x, z") << 3 << true;
}

// Slice z of the 4-D file, in the I1 and in the I0 loader, is the 3-D file of the same numbers,
// for every z; its images are listed as FILE?slice=z.
void TestStackSlices::slicesEqualStacks()
{
    QFETCH(int, axis);
    QFETCH(bool, gzip);
    const QString vol = dir.filePath(QStringLiteral("axis%1_%2.h5").arg(axis).arg(gzip));
    const QByteArray g = QStringLiteral("/axis%1").arg(axis).toLatin1();
    {
        Writer w(vol);
        w.dataset(g + "/data", dimsOf(axis, E), volume(axis, E), gzip);
        w.energies(g + "/energy");
        w.dataset(g + "/flats", dimsOf(axis, E), volume(axis, E, 1000, 10), gzip);
        w.dataset(g + "/darks", dimsOf(axis, 2), volume(axis, 2, 0, 1), gzip);
    }
    for (int z = 0; z < Z; ++z) {
        const QString one = dir.filePath(QStringLiteral("one%1_%2_%3.h5").arg(axis).arg(gzip).arg(z));
        {
            // A 3-D stack in the built-in "Data Exchange" layout.
            Writer w(one);
            w.dataset("/exchange/data", {E, H, W}, sliceOf(z, E));
            w.energies("/exchange/energy");
            w.dataset("/exchange/data_white", {E, H, W}, sliceOf(z, E, 1000, 10));
            w.dataset("/exchange/data_dark", {2, H, W}, sliceOf(z, 2, 0, 1));
        }
        const QString name = QStringLiteral("%1?slice=%2").arg(vol).arg(z);
        for (StackPart part : {StackPart::Images, StackPart::Flats}) {
            Loaded fromSlice, fromStack;
            load({name}, part, fromSlice);
            load({one}, part, fromStack);
            QCOMPARE(fromSlice.images.size(), E);
            compareLoads(fromSlice, fromStack);
            for (const TiffData *d : qAsConst(fromSlice.images))
                QCOMPARE(d->fileName, name);
        }
        // The numbers themselves: energy 2 at (4, 3), and the darks' mean at (1, 2).
        Loaded images;
        load({name}, StackPart::Images, images);
        QCOMPARE(images.images.at(2)->pixelValue(4, 3), pixelOf(2, z, 4, 3));
        QCOMPARE(images.images.at(2)->fileEnergy, 9000.0);
        QString error;
        auto darks = openStackFile(name, StackPart::Darks, &error);
        QVERIFY2(darks, qPrintable(error));
        TiffData dark;
        QVERIFY(darks->read(0, dark, &error));
        // (pixelOf(0, z) + pixelOf(1, z)) / 2 + z: the two darks' mean, 7 apart.
        QCOMPARE(dark.pixelValue(1, 2), (pixelOf(0, z, 1, 2) + pixelOf(1, z, 1, 2)) / 2 + z);
    }
}

// 3-D flats and darks serve every slice; 4-D ones of a 4-D images dataset are sliced with it.
void TestStackSlices::flatsForEverySlice()
{
    const QString vol = dir.filePath(QStringLiteral("flats3d.h5"));
    {
        Writer w(vol);
        w.dataset("/exchange/data", {E, Z, H, W}, volume(1, E));
        w.energies("/exchange/energy");
        w.dataset("/exchange/data_white", {E, H, W}, sliceOf(0, E, 500));
        w.dataset("/exchange/data_dark", {1, H, W}, sliceOf(5, 1));
    }
    for (int z : {0, 4}) {
        Loaded flats;
        load({QStringLiteral("%1?slice=%2").arg(vol).arg(z)}, StackPart::Flats, flats);
        QCOMPARE(flats.images.size(), E);
        QCOMPARE(flats.images.at(1)->pixelValue(2, 1), pixelOf(1, 0, 2, 1) + 500);
        QString error;
        auto darks = openStackFile(QStringLiteral("%1?slice=%2").arg(vol).arg(z), StackPart::Darks, &error);
        QVERIFY2(darks, qPrintable(error));
        TiffData dark;
        QVERIFY(darks->read(0, dark, &error));
        QCOMPARE(dark.pixelValue(3, 3), pixelOf(0, 5, 3, 3));
    }
}

// A slice whose chunks cannot be decompressed fails with a line naming the file; the others
// load as ever.
void TestStackSlices::brokenSliceFailsAlone()
{
    const QString vol = dir.filePath(QStringLiteral("broken.h5"));
    {
        Writer w(vol);
        w.dataset("/exchange/data", {E, Z, H, W}, volume(1, E), true);
        w.energies("/exchange/energy");
        w.damageChunk("/exchange/data", {1, Broken, 0, 0});
    }
    for (int z = 0; z < Z; ++z) {
        const QString name = QStringLiteral("%1?slice=%2").arg(vol).arg(z);
        QStringList failures;
        Loaded got;
        {
            const CapturedMessages messages;
            load({name}, StackPart::Images, got);
            // The note of the unit the energies were taken in (they have no units attribute) is
            // no failure.
            for (const QString &line : messages.lines())
                if (!line.contains(QStringLiteral(": energies in keV, by their values")))
                    failures.append(line);
        }
        if (z == Broken) {
            QCOMPARE(got.images.size(), 0);
            QCOMPARE(failures.size(), 1);
            QVERIFY2(failures.first().contains(QStringLiteral("Can't read image 1 of /exchange/data in %1").arg(vol)),
                     qPrintable(failures.first()));
        } else {
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
            QCOMPARE(got.images.size(), E);
            QCOMPARE(got.images.at(1)->pixelValue(0, 0), pixelOf(1, z, 0, 0));
        }
    }
}

// A 4-D dataset of 1.6 TB (3 energies x 2^19 slices of 512 x 512 floats), of which only slice 777 was
// written: the slice opens and reads, so nothing but the slice is read or even planned for.
void TestStackSlices::onlyTheSliceIsRead()
{
    const QString vol = dir.filePath(QStringLiteral("huge.h5"));
    constexpr hsize_t S = hsize_t(1) << 19;
    constexpr hsize_t side = 512;
    constexpr hsize_t slice = 777;
    {
        Hdf5Lock lock;
        Writer w(vol);
        hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        const hsize_t dims[4] = {E, S, side, side};
        const hsize_t chunk[4] = {1, 1, side, side};
        hid_t space = H5Screate_simple(4, dims, nullptr);
        hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        H5Pset_chunk(dcpl, 4, chunk);
        hid_t set = H5Dcreate2(w.file, "/exchange/data", H5T_IEEE_F32LE, space, lcpl, dcpl, H5P_DEFAULT);
        std::vector<float> image(side * side);
        for (hsize_t e = 0; e < E; ++e) {
            for (hsize_t k = 0; k < image.size(); ++k)
                image[k] = float(e * 1000 + k % 997);
            const hsize_t start[4] = {e, slice, 0, 0};
            const hsize_t count[4] = {1, 1, side, side};
            hid_t fileSpace = H5Dget_space(set);
            H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr);
            hid_t mem = H5Screate_simple(4, count, nullptr);
            H5Dwrite(set, H5T_NATIVE_FLOAT, mem, fileSpace, H5P_DEFAULT, image.data());
            H5Sclose(mem);
            H5Sclose(fileSpace);
        }
        H5Dclose(set);
        H5Pclose(dcpl);
        H5Sclose(space);
        H5Pclose(lcpl);
        w.energies("/exchange/energy");
    }
    QVERIFY(QFileInfo(vol).size() < qint64(16) << 20);
    Loaded got;
    load({QStringLiteral("%1?slice=%2").arg(vol).arg(slice)}, StackPart::Images, got);
    QCOMPARE(got.images.size(), E);
    for (int e = 0; e < E; ++e) {
        const TiffData *d = got.images.at(e);
        QCOMPARE(d->width, quint32(side));
        // Pixel k = y * 512 + x holds 1000 e + k mod 997.
        QCOMPARE(d->pixelValue(10, 3), double(e * 1000 + (3 * 512 + 10) % 997));
        QCOMPARE(d->pixelValue(511, 511), double(e * 1000 + (511 * 512 + 511) % 997));
    }
    // Another slice reads as the fill value.
    Loaded other;
    load({QStringLiteral("%1?slice=12").arg(vol)}, StackPart::Images, other);
    QCOMPARE(other.images.size(), E);
    QCOMPARE(other.images.at(0)->pixelValue(5, 5), 0.0);
}

// A slice opened in a thread of its own (as the loaders' are) leaves HDF5's printing off there
// too: the layouts' probes that find nothing print nothing on the standard error.
void TestStackSlices::quietInEveryThread()
{
    const QString vol = dir.filePath(QStringLiteral("quiet.h5"));
    {
        Writer w(vol);
        w.dataset("/exchange/data", {E, Z, H, W}, volume(1, E));
        w.energies("/exchange/energy");
    }
    const QString captured = dir.filePath(QStringLiteral("stderr.txt"));
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE *to = fopen(QFile::encodeName(captured).constData(), "w");
    QVERIFY(saved >= 0 && to);
    dup2(fileno(to), STDERR_FILENO);
    bool opened = false;
    std::thread reader([&] {
        QString error;
        opened = openStackFile(vol + QStringLiteral("?slice=1"), StackPart::Images, &error) != nullptr;
    });
    reader.join();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    fclose(to);
    QVERIFY(opened);
    const QByteArray printed = readTestFile(captured);
    QVERIFY2(!printed.contains("HDF5-DIAG"), printed.left(400).constData());
}

void TestStackSlices::nameSplit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("slice");
    QTest::addColumn<bool>("bad");
    QTest::newRow("plain") << "/d/a.h5" << "/d/a.h5" << -1 << false;
    QTest::newRow("slice") << "/d/a.h5?slice=12" << "/d/a.h5" << 12 << false;
    QTest::newRow("zero") << "/d/a.h5?slice=0" << "/d/a.h5" << 0 << false;
    QTest::newRow("last ? counts") << "/d/a?b.h5?slice=2" << "/d/a?b.h5" << 2 << false;
    QTest::newRow("other query") << "/d/a.h5?frame=2" << "/d/a.h5?frame=2" << -1 << false;
    QTest::newRow("empty") << "/d/a.h5?slice=" << "/d/a.h5" << -1 << true;
    QTest::newRow("negative") << "/d/a.h5?slice=-1" << "/d/a.h5" << -1 << true;
    QTest::newRow("sign") << "/d/a.h5?slice=+1" << "/d/a.h5" << -1 << true;
    QTest::newRow("fraction") << "/d/a.h5?slice=1.5" << "/d/a.h5" << -1 << true;
    QTest::newRow("space") << "/d/a.h5?slice= 1" << "/d/a.h5" << -1 << true;
    QTest::newRow("text") << "/d/a.h5?slice=x" << "/d/a.h5" << -1 << true;
    QTest::newRow("beyond int") << "/d/a.h5?slice=2147483648" << "/d/a.h5" << -1 << true;
    QTest::newRow("int max") << "/d/a.h5?slice=2147483647" << "/d/a.h5" << 2147483647 << false;
}

void TestStackSlices::nameSplit()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(int, slice);
    QFETCH(bool, bad);
    const StackFileName n = splitStackFileName(name);
    QCOMPARE(n.file, file);
    QCOMPARE(n.slice, slice);
    QCOMPARE(!n.error.isEmpty(), bad);
    if (bad)
        QVERIFY2(n.error.contains(name), qPrintable(n.error));
    // A slice name goes to the stack files' reader, which opens it or says why not.
    if (slice >= 0 || bad)
        QVERIFY(isStackFile(name));
}

void TestStackSlices::refused_data()
{
    QTest::addColumn<QString>("name"); // relative to the folder
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("expected"); // in the failure line, besides the file
    QTest::newRow("not a number") << "ok.h5?slice=x" << 0 << "Not a slice number (x)";
    QTest::newRow("past the last slice") << "ok.h5?slice=6" << 0
                                         << "No slice 6 of 3 x 6 x 4 x 5 (slices 0 to 5 along axis 1)";
    QTest::newRow("far past") << "ok.h5?slice=2000000000" << 1 << "No slice 2000000000";
    QTest::newRow("4-D without a slice") << "ok.h5" << 0 << "open one as";
    QTest::newRow("3-D with a slice") << "flat.h5?slice=0" << 0 << "is not a 4-D dataset";
    QTest::newRow("flats of other slices")
        << "badflats.h5?slice=1" << 1 << "holds 4 slices, the images /exchange/data hold 6";
    QTest::newRow("not HDF5") << "image.tif?slice=1" << 0 << "Only an HDF5 file has slices";
    QTest::newRow("missing file") << "none.h5?slice=1" << 0 << "no such file";
    QTest::newRow("no slice axis in the layout") << "noaxis.h5?slice=1" << 0 << "Not a 3-D dataset (rank 4)";
}

// Each refusal is one failure line naming the file, and no image is handed over.
void TestStackSlices::refused()
{
    QFETCH(QString, name);
    QFETCH(int, part);
    QFETCH(QString, expected);
    const QString ok = dir.filePath(QStringLiteral("ok.h5"));
    if (!QFile::exists(ok)) {
        {
            Writer w(ok);
            w.dataset("/exchange/data", {E, Z, H, W}, volume(1, E));
            w.energies("/exchange/energy");
        }
        Writer f(dir.filePath(QStringLiteral("flat.h5")));
        f.dataset("/exchange/data", {E, H, W}, sliceOf(0, E));
        f.energies("/exchange/energy");
        Writer b(dir.filePath(QStringLiteral("badflats.h5")));
        b.dataset("/exchange/data", {E, Z, H, W}, volume(1, E));
        b.energies("/exchange/energy");
        std::vector<double> flats(size_t(E) * 4 * H * W, 100);
        b.dataset("/exchange/data_white", {E, 4, H, W}, flats);
        Writer n(dir.filePath(QStringLiteral("noaxis.h5")));
        n.dataset("/img_xanes", {E, Z, H, W}, volume(1, E));
        n.dataset("/X_eng", {E}, {8.98, 8.99, 9.0});
        QFile tif(dir.filePath(QStringLiteral("image.tif")));
        QVERIFY(tif.open(QIODevice::WriteOnly));
        tif.write("II*\0", 4);
    }
    const QString path = dir.filePath(name);
    QStringList failures;
    Loaded got;
    {
        const CapturedMessages messages;
        load({path}, StackPart(part), got);
        failures = messages.lines();
    }
    QCOMPARE(got.images.size(), 0);
    QCOMPARE(failures.size(), 1);
    const QString base = splitStackFileName(path).file;
    QVERIFY2(failures.first().contains(base), qPrintable(failures.first()));
    QVERIFY2(failures.first().contains(expected), qPrintable(failures.first()));
}

QTEST_GUILESS_MAIN(TestStackSlices)
#include "tst_stackslices.moc"
