// Xradia ".xrm"/".txrm" files as stacks: every data type, both sector sizes, names in any case,
// more than a hundred images, each source of the energies, the embedded flat as I0, and files
// that do not hold what they claim. Every fixture is written here by the tests' own compound
// file writer; a refused file hands over no image and its line names the file.

#include "image/LoadTiff.h"
#include "image/StackFile.h"
#include "image/TiffData.h"
#include "image/XradiaStack.h"
#include "support/CoreTestSupport.h"
#include "support/OleWriter.h"

#include <tiffio.h>

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {
// fixture() sets no size, so these two must agree with the default size of XradiaFixture.
constexpr quint32 W = 4;
constexpr quint32 H = 3;

// The result lies between 1 and 250, so it fits every data type tested, uint8 included, and is
// never 0. Since 7 and 250 have no common factor, a given pixel differs between any two of the
// first 250 images, which exposes an image in the wrong place. Image 204 at (2, 1) gives (1428 + 6
// + 5) % 250 + 1 = 190.
double pixelOf(int k, quint32 x, quint32 y)
{
    return double((k * 7 + x * 3 + y * 5) % 250 + 1);
}

// Values run row by row from row 0, so pixel (x, y) is at y * W + x; writeTiff16 relies on the
// same order.
QVector<double> imageValues(int k, double offset = 0)
{
    QVector<double> v;
    for (quint32 y = 0; y < H; ++y)
        for (quint32 x = 0; x < W; ++x)
            v.append(pixelOf(k, x, y) + offset);
    return v;
}

// The type is used twice, to encode the pixels and to declare them, and the two must agree for the
// file to be readable. Image k gets the energy 7100 + k, so energies tell the images apart just as
// the pixels do.
XradiaFixture fixture(int n, quint32 type = 5)
{
    XradiaFixture f;
    f.dataType = type;
    for (int k = 0; k < n; ++k) {
        f.images.append(xradiaPixels(imageValues(k), type));
        f.energyStream.append(float(7100 + k));
    }
    return f;
}

// Takes over the images that load() collects and gives them to deleteStack when it goes out of
// scope. It is passed by reference, so that one object alone releases them.
struct Loaded
{
    QVector<TiffData *> images;
    QVector<int> numbers;
    ~Loaded() { deleteStack(images); }
};

// Runs the loader on the files and collects what it hands over. The tests look at the result right
// after the call, so all images must have arrived by the time loadTiffs returns.
void load(const QStringList &files, StackPart part, Loaded &out)
{
    LoadTiff loader;
    loader.setStackPart(part);
    // Image and number are appended together, so entry i of both lists belongs to the same image.
    // The lambda holds a reference to out, which outlives the loader.
    QObject::connect(&loader, &LoadTiff::loaded, [&](TiffData *d, int n) {
        out.images.append(d);
        out.numbers.append(n);
    });
    loader.loadTiffs(files, false, 1, 0, 0);
}

// Writes one image of W x H pixels as a 16-bit TIFF, the counterpart of a fixture image in
// sameAsTiffSeries. The values must number at least W * H and fit 16 bits without a sign, as those
// of imageValues do.
bool writeTiff16(const QString &path, const QVector<double> &values)
{
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, H);
    for (quint32 y = 0; y < H; ++y) {
        quint16 row[W];
        for (quint32 x = 0; x < W; ++x)
            row[x] = quint16(values.at(int(y * W + x)));
        TIFFWriteScanline(t, row, y, 0);
    }
    TIFFClose(t);
    return true;
}
} // namespace

// Each test describes a file with XradiaFixture, writes it to its own temporary folder, reads it
// back through load() and compares the pixels with pixelOf() or with values worked out by hand.
// Tests for damaged files go through an OleWriter, which lets them change single streams.
class TestXradia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initCoreTestGlobals(); }

    void dataTypes_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::addColumn<int>("sector");
        QTest::addColumn<bool>("upper");
        // The type the pixels have in memory. uint8 and uint16 share the 16-bit unsigned form and
        // uint32 keeps 32 bits, while the signed and floating types become float, which can hold
        // negative values.
        QTest::addColumn<int>("pixelType");
        QTest::newRow("uint16, 4096-byte sectors") << 5u << 4096 << false << int(TiffData::Img16);
        QTest::newRow("uint16, 512-byte sectors") << 5u << 512 << false << int(TiffData::Img16);
        // Stream names in a compound file are matched without regard to case, so the upper-case
        // file must load just like the others.
        QTest::newRow("uint16, names in upper case") << 5u << 4096 << true << int(TiffData::Img16);
        QTest::newRow("uint8") << 3u << 4096 << false << int(TiffData::Img16);
        QTest::newRow("int16") << 4u << 512 << false << int(TiffData::Float32);
        QTest::newRow("int32") << 6u << 4096 << false << int(TiffData::Float32);
        QTest::newRow("uint32") << 7u << 4096 << false << int(TiffData::Img32);
        QTest::newRow("float32") << 10u << 512 << false << int(TiffData::Float32);
        QTest::newRow("float64") << 11u << 4096 << false << int(TiffData::Float32);
    }
    void dataTypes()
    {
        QFETCH(quint32, type);
        QFETCH(int, sector);
        QFETCH(bool, upper);
        QFETCH(int, pixelType);
        QTemporaryDir dir;
        // The small images take at most 4 * 3 * 8 = 96 bytes each, so they lie in the mini stream
        // whichever sector size is chosen.
        XradiaFixture f = fixture(3, type);
        f.sectorSize = sector;
        f.upperCaseNames = upper;
        const QString file = dir.filePath(QStringLiteral("s.txrm"));
        QVERIFY(f.write(file));
        QVERIFY(isStackFile(file));
        Loaded got;
        load({file}, StackPart::Images, got);
        QCOMPARE(got.images.size(), 3);
        // The numbers count from 0 in the order of the images in the file.
        QCOMPARE(got.numbers, QVector<int>({0, 1, 2}));
        for (int k = 0; k < 3; ++k) {
            const TiffData *d = got.images.at(k);
            QCOMPARE(d->pixelType, pixelType);
            QCOMPARE(d->width, W);
            QCOMPARE(d->height, H);
            QCOMPARE(d->fileEnergy, 7100.0 + k);
            // Row 0 is the first row stored.
            QCOMPARE(d->pixelValue(0, 0), pixelOf(k, 0, 0));
            QCOMPARE(d->pixelValue(3, 2), pixelOf(k, 3, 2));
            // (1, 2) gives 14 in image 0 where (2, 1) would give 12, so swapped axes are noticed.
            QCOMPARE(d->pixelValue(1, 2), pixelOf(k, 1, 2));
        }
        QCOMPARE(got.images.at(0)->max, 20.0); // at (3, 2): 3·3 + 5·2 + 1
    }

    // A large image goes through the regular sectors, not the mini stream.
    void largeImageAndSignedValues()
    {
        QTemporaryDir dir;
        XradiaFixture f;
        // 300 * 20 pixels of 2 bytes are 12000 bytes. Compound files put streams below 4096 bytes
        // in the mini stream, so this one is above the limit.
        f.width = 300;
        f.height = 20;
        f.dataType = 4; // int16
        QVector<double> v;
        // The values climb from -350 to 349 and start again every 700 pixels, so the 6000 pixels
        // reach both extremes. The cast to int comes before the subtraction, which would wrap
        // around in unsigned arithmetic.
        for (quint32 k = 0; k < f.width * f.height; ++k)
            v.append(double(int(k % 700) - 350));
        f.images = {xradiaPixels(v, 4)};
        f.energyStream = {8000};
        const QString file = dir.filePath(QStringLiteral("one.xrm"));
        QVERIFY(f.write(file));
        Loaded got;
        load({file}, StackPart::Images, got);
        QCOMPARE(got.images.size(), 1);
        QCOMPARE(got.images.at(0)->pixelValue(0, 0), -350.0);
        // The last pixel is number 5999, and 5999 % 700 - 350 = 49.
        QCOMPARE(got.images.at(0)->pixelValue(299, 19), double(int((19 * 300 + 299) % 700) - 350));
        QCOMPARE(got.images.at(0)->min, -350.0);
        QCOMPARE(got.images.at(0)->max, 349.0);
        QCOMPARE(got.images.at(0)->fileEnergy, 8000.0);
    }

    void moreThanHundredImages()
    {
        QTemporaryDir dir;
        const XradiaFixture f = fixture(205);
        const QString file = dir.filePath(QStringLiteral("many.txrm"));
        QVERIFY(f.write(file));
        Loaded got;
        load({file}, StackPart::Images, got);
        QCOMPARE(got.images.size(), 205);
        // The indices stand on both sides of 100 and 200 and at both ends, where a slip in
        // counting the hundreds would pick the wrong image.
        for (int k : {0, 99, 100, 101, 199, 200, 204}) {
            QCOMPARE(got.images.at(k)->pixelValue(2, 1), pixelOf(k, 2, 1));
            QCOMPARE(got.images.at(k)->fileEnergy, 7100.0 + k);
        }
    }

    // The energies: the Energy motor first, then the stream with one value per image, then the
    // stream with one value every 40 bytes; none, or one for all images, leaves them to the
    // energy panel.
    void energySources_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QVector<float>>("stream");
        QTest::addColumn<QStringList>("axes");
        // Motor positions are stored image by image, with one value for each axis in the order of
        // the axis names.
        QTest::addColumn<QVector<float>>("motors");
        QTest::addColumn<QVector<double>>("expected"); // empty: none
        QTest::addColumn<QString>("note");
        QTest::newRow("stream, one per image") << 3 << QVector<float>{8000, 8001, 8002.5f} << QStringList()
                                               << QVector<float>() << QVector<double>{8000, 8001, 8002.5} << QString();
        // Ten floats make the 40 bytes between two energies. The seventh energy is at index 6 * 10
        // = 60, so 61 floats are the shortest stream that holds them all. The zeros between them
        // would turn up as energies if the stream were read as one value per image.
        QVector<float> strided(61, 0.0f);
        QVector<double> seven;
        for (int k = 0; k < 7; ++k) {
            strided[k * 10] = float(7110 + 2 * k);
            seven.append(7110 + 2 * k);
        }
        QTest::newRow("stream, strided (version 3)")
            << 7 << strided << QStringList() << QVector<float>() << seven << QString();
        // Energy is the second of two axes, so its values are at 1 and 3: 9000 and 9010. The
        // stream holds 1 and 2, which would show at once if it were used instead.
        QTest::newRow("motor axis before the stream")
            << 2 << QVector<float>{1, 2} << QStringList{QStringLiteral("Sample X"), QStringLiteral("Energy")}
            << QVector<float>{10, 9000, 11, 9010} << QVector<double>{9000, 9010} << QString();
        // A motor that reads 0 throughout counts as no source, and the stream is used. The axis
        // name is in lower case here, so it has to be found in that form as well.
        QTest::newRow("motor axis all zero: the stream")
            << 2 << QVector<float>{7000, 7005} << QStringList{QStringLiteral("energy")} << QVector<float>{0, 0}
            << QVector<double>{7000, 7005} << QString();
        QTest::newRow("zeros: none") << 3 << QVector<float>{0, 0, 0} << QStringList() << QVector<float>()
                                     << QVector<double>() << QStringLiteral("gives no energies");
        // Two energies for three images are not used in part: all three images are left without
        // one.
        QTest::newRow("fewer values than images: none")
            << 3 << QVector<float>{7000, 7001} << QStringList() << QVector<float>() << QVector<double>()
            << QStringLiteral("gives no energies");
        // Equal energies are valid numbers but do not make an energy stack, so they are dropped
        // with a message of their own.
        QTest::newRow("one energy for all: a tomography")
            << 3 << QVector<float>{7000, 7000, 7000} << QStringList() << QVector<float>() << QVector<double>()
            << QStringLiteral("no energy stack");
    }
    void energySources()
    {
        QFETCH(int, n);
        QFETCH(QVector<float>, stream);
        QFETCH(QStringList, axes);
        QFETCH(QVector<float>, motors);
        QFETCH(QVector<double>, expected);
        QFETCH(QString, note);
        QTemporaryDir dir;
        XradiaFixture f = fixture(n);
        f.energyStream = stream;
        f.axisNames = axes;
        f.motorPositions = motors;
        // Rows with one value per image and the strided row all carry version 3, so the version by
        // itself cannot tell the two layouts apart.
        f.version = 3;
        const QString file = dir.filePath(QStringLiteral("e.txrm"));
        QVERIFY(f.write(file));
        // Must exist before load(), or the messages of the loader would be missed.
        CapturedMessages messages;
        Loaded got;
        load({file}, StackPart::Images, got);
        QCOMPARE(got.images.size(), n);
        for (int k = 0; k < n; ++k) {
            // An image without an energy carries NaN, which is unequal even to itself and so needs
            // isnan instead of a comparison.
            if (expected.isEmpty())
                QVERIFY(std::isnan(got.images.at(k)->fileEnergy));
            else
                QCOMPARE(got.images.at(k)->fileEnergy, expected.at(k));
            // File order, whatever the energies.
            QCOMPARE(got.images.at(k)->pixelValue(1, 1), pixelOf(k, 1, 1));
        }
        const QString all = messages.lines().join(QLatin1Char('\n'));
        // Where energies are expected, the log must not say that they are set elsewhere; otherwise
        // it must give the reason and the file.
        if (note.isEmpty())
            QVERIFY2(!all.contains(QLatin1String("energies are set")), qPrintable(all));
        else
            QVERIFY2(all.contains(note) && all.contains(file), qPrintable(all));
    }

    // The embedded flat field is the I0: as float, times the images' exposure over its own.
    void referenceAsI0()
    {
        QTemporaryDir dir;
        XradiaFixture f = fixture(3);
        QVector<double> flat;
        // The quarter is exact in a float and would be lost if the flat were turned into integers
        // on the way.
        for (quint32 k = 0; k < W * H; ++k)
            flat.append(1000.25 + k);
        f.reference = xradiaPixels(flat, 10);
        f.referenceType = 10;
        f.referenceExposure = 0.5f;
        // All exposures are equal, so one flat serves the three images. It is scaled by 2 / 0.5 =
        // 4, which turns 1000.25 into 4001.
        f.exposures = {2, 2, 2};
        const QString file = dir.filePath(QStringLiteral("r.txrm"));
        QVERIFY(f.write(file));
        {
            // Each block frees its images before the fixture is changed and written again under
            // the same name.
            Loaded got;
            load({file}, StackPart::Flats, got);
            QCOMPARE(got.images.size(), 1);
            QCOMPARE(got.images.at(0)->pixelType, int(TiffData::Float32));
            QCOMPARE(got.images.at(0)->pixelValue(0, 0), 4001.0);
            // Pixel (3, 2) is number 2 * 4 + 3 = 11 of the flat.
            QCOMPARE(got.images.at(0)->pixelValue(3, 2), (1000.25 + 11) * 4);
        }
        // Exposures that differ: one flat per image, each scaled to its image.
        f.exposures = {1, 2, 0.25f};
        QVERIFY(f.write(file));
        {
            Loaded got;
            load({file}, StackPart::Flats, got);
            QCOMPARE(got.images.size(), 3);
            QCOMPARE(got.images.at(0)->pixelValue(0, 0), 2000.5);
            QCOMPARE(got.images.at(1)->pixelValue(0, 0), 4001.0);
            QCOMPARE(got.images.at(2)->pixelValue(0, 0), 500.125);
            // A flat made for one image also carries the energy of that image.
            QCOMPARE(got.images.at(2)->fileEnergy, 7102.0);
        }
        // No times: the flat as stored.
        f.exposures.clear();
        // With no exposure on either side there is no ratio to form, and a division by this 0 must
        // not reach the pixels.
        f.referenceExposure = 0;
        QVERIFY(f.write(file));
        {
            Loaded got;
            load({file}, StackPart::Flats, got);
            QCOMPARE(got.images.size(), 1);
            QCOMPARE(got.images.at(0)->pixelValue(1, 0), 1001.25);
        }
        // A file without a flat picked as I0 gives its images.
        f.reference.clear();
        // Asking for flats is then no error: the loader falls back to the images themselves, as
        // for a separate file of flat fields.
        QVERIFY(f.write(file));
        {
            Loaded got;
            load({file}, StackPart::Flats, got);
            QCOMPARE(got.images.size(), 3);
            QCOMPARE(got.images.at(2)->pixelValue(1, 0), pixelOf(2, 1, 0));
        }
    }

    // Several ".xrm" files are a stack in the order given, one energy each.
    void singleImageFiles()
    {
        QTemporaryDir dir;
        QStringList files;
        // Neither the names nor the energies are in rising order, so any sorting by the loader
        // would change the result: the first image must keep 7020, from k = 2.
        for (int k : {2, 0, 1}) {
            XradiaFixture f;
            f.images = {xradiaPixels(imageValues(k), 5)};
            f.energyStream = {float(7000 + 10 * k)};
            f.imagesTaken = -1;
            files << dir.filePath(QStringLiteral("f%1.xrm").arg(k));
            QVERIFY(f.write(files.last()));
        }
        Loaded got;
        load(files, StackPart::Images, got);
        QCOMPARE(got.images.size(), 3);
        // The numbers follow the place in the list, not the digit in the file name.
        QCOMPARE(got.numbers, QVector<int>({0, 1, 2}));
        QCOMPARE(got.images.at(0)->fileEnergy, 7020.0);
        QCOMPARE(got.images.at(1)->fileEnergy, 7000.0);
        QCOMPARE(got.images.at(0)->pixelValue(2, 2), pixelOf(2, 2, 2));
    }

    // An interrupted scan: ImagesTaken counts the images written, not the ones planned.
    void interruptedScan()
    {
        QTemporaryDir dir;
        XradiaFixture f = fixture(3);
        // The stream has room for all five planned images, with 0 for the two that were not taken.
        // Only the first three entries belong to images.
        f.energyStream = {7100, 7101, 7102, 0, 0};
        const QString file = dir.filePath(QStringLiteral("cut.txrm"));
        OleWriter w(4096);
        f.writeInto(w);
        // Added after writeInto, which puts the fixture's own streams into the writer first. The
        // file now plans 5 images but holds 3, so reading by this count would look for two that do
        // not exist.
        w.addU32(QStringLiteral("ImageInfo/NoOfImages"), 5);
        QVERIFY(w.write(file));
        Loaded got;
        load({file}, StackPart::Images, got);
        QCOMPARE(got.images.size(), 3);
        QCOMPARE(got.images.at(2)->fileEnergy, 7102.0);
    }

    // The same numbers as a TIFF series: the same pixels, extremes and energies, so the same maps.
    void sameAsTiffSeries()
    {
        QTemporaryDir dir;
        // The pixels are uint16 with values up to 250, so the TIFF files hold exactly the same
        // numbers.
        const XradiaFixture f = fixture(4);
        const QString file = dir.filePath(QStringLiteral("s.txrm"));
        QVERIFY(f.write(file));
        QStringList tiffs;
        for (int k = 0; k < 4; ++k) {
            tiffs << dir.filePath(QStringLiteral("s%1.tif").arg(k));
            QVERIFY(writeTiff16(tiffs.last(), imageValues(k)));
        }
        Loaded a, b;
        load({file}, StackPart::Images, a);
        load(tiffs, StackPart::Images, b);
        QCOMPARE(a.images.size(), 4);
        QCOMPARE(b.images.size(), 4);
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(a.images.at(k)->min, b.images.at(k)->min);
            QCOMPARE(a.images.at(k)->max, b.images.at(k)->max);
            for (quint32 y = 0; y < H; ++y)
                for (quint32 x = 0; x < W; ++x)
                    QCOMPARE(a.images.at(k)->pixelValue(int(x), int(y)), b.images.at(k)->pixelValue(int(x), int(y)));
            // The box covers columns 0 to 2 and rows 0 to 2, so the sums are compared as well as
            // the single pixels.
            QCOMPARE(a.images.at(k)->boxSum(1, 1, 1, 1), b.images.at(k)->boxSum(1, 1, 1, 1));
        }
    }

    // Each row names a fault that refused() builds into an otherwise good file, and a piece of the
    // message it must cause. Where the piece is just the file name, the wording of the message is
    // left open.
    void refused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("aborted frame") << "taken0" << "ImagesTaken is 0";
        // Three images are claimed after the last was taken out, so the message has to name the
        // third stream. Streams are numbered from 1.
        QTest::newRow("more images claimed than held") << "claims" << "has no stream ImageData1/Image3";
        QTest::newRow("image stream short") << "short" << "shorter than it claims";
        QTest::newRow("unknown data type") << "type" << "Unknown data type 9";
        QTest::newRow("no image size") << "nosize" << "no ImageInfo/ImageWidth";
        QTest::newRow("truncated file") << "truncated" << "s.txrm";
        QTest::newRow("not a compound file") << "text" << "Not an Xradia file";
        QTest::newRow("chain loops") << "loop" << "s.txrm";
        QTest::newRow("chain runs past the end") << "pastend" << "s.txrm";
        QTest::newRow("mini chain loops") << "miniloop" << "s.txrm";
        QTest::newRow("count beyond the streams") << "huge" << "claims 4000000000 images";
        // Counts in the header beyond the file: refused before the library sizes its tables by them.
        QTest::newRow("table of table sectors beyond the file") << "msat" << "claims more sectors of its tables";
        QTest::newRow("mini table beyond the file") << "minisat" << "claims more sectors of its tables";
    }
    void refused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.txrm"));
        XradiaFixture f = fixture(3);
        f.width = 64;
        f.height = 40; // images of 5120 bytes: in the regular sectors
        // The smaller size must be set before the pixels are made below, since their length is
        // worked out from it.
        if (fault == "miniloop") {
            f.width = 10;
            f.height = 10; // images of 200 bytes: in the mini stream
        }
        // Image k is filled with the byte k + 1, two bytes per pixel, in place of the 4 x 3 images
        // from fixture().
        for (int k = 0; k < 3; ++k)
            f.images[k] = QByteArray(int(f.width * f.height * 2), char(k + 1));
        OleWriter w(512);
        if (fault == "taken0")
            f.imagesTaken = 0;
        // 4000000000 is above the largest signed 32-bit number but fits an unsigned one, so the
        // count must be neither read as negative nor used to reserve memory.
        if (fault == "claims" || fault == "huge")
            f.imagesTaken = fault == "huge" ? 4000000000LL : 3;
        if (fault == "claims")
            f.images.removeLast();
        if (fault == "type")
            f.dataType = 9;
        // The faults above change the fixture and have to come before this call. Those below
        // replace or damage streams already in the writer, and so must follow it.
        f.writeInto(w);
        // 100 bytes stand where the image size calls for 64 * 40 * 2 = 5120.
        if (fault == "short")
            w.add(QStringLiteral("ImageData1/Image2"), QByteArray(100, 'x'));
        // Two bytes are too few for the width, and a value that cannot be read is reported like a
        // missing one.
        if (fault == "nosize")
            w.add(QStringLiteral("ImageInfo/ImageWidth"), QByteArray(2, '\0'));
        if (fault == "loop")
            w.setFault(QStringLiteral("ImageData1/Image2"), OleWriter::Fault::LoopingChain);
        if (fault == "pastend")
            w.setFault(QStringLiteral("ImageData1/Image2"), OleWriter::Fault::ChainPastEnd);
        // The same fault as for "loop", but with images of 200 bytes the chain that loops is the
        // one in the mini stream.
        if (fault == "miniloop")
            w.setFault(QStringLiteral("ImageData1/Image2"), OleWriter::Fault::LoopingChain);
        // The layout is made here, so stream faults must be set by now. The remaining faults work
        // on the finished bytes.
        QByteArray bytes = w.bytes();
        if (fault == "truncated")
            bytes.truncate(bytes.size() / 2);
        // In the header of a compound file, bytes 72 to 75 count the sectors of the table of table
        // sectors and bytes 64 to 67 those of the mini table. The number put there is over a
        // thousand million, far more sectors than the file has.
        if (fault == "msat" || fault == "minisat")
            qToLittleEndian<quint32>(0x47000000u, bytes.data() + (fault == "msat" ? 72 : 64));
        if (fault == "text")
            bytes = "ImageWidth = 4\n";
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closing flushes the buffer, without which load() could see a shorter file than intended.
        out.close();
        CapturedMessages messages;
        Loaded got;
        load({file}, StackPart::Images, got);
        // Image 1 is intact in several of these files, yet it must not be handed over: a stack is
        // delivered whole or not at all.
        QCOMPARE(got.images.size(), 0);
        const QString all = messages.lines().join(QLatin1Char('\n'));
        QVERIFY2(all.contains(message) && all.contains(file), qPrintable(all));
    }

    void metadata()
    {
        QTemporaryDir dir;
        XradiaFixture f = fixture(2);
        f.pixelSize = 0.03f;
        f.angles = {-10, 10};
        f.exposures = {1.5f, 2};
        const QString file = dir.filePath(QStringLiteral("m.txrm"));
        QVERIFY(f.write(file));
        // Opened directly instead of through load(), since these values belong to the stack and
        // not to a single image.
        XradiaStack s;
        QString error;
        QVERIFY2(s.open(file, &error), qPrintable(error));
        // The file stores a float, and 0.03f widened to double is not the same number as 0.03. The
        // angles and exposures below are exact in both types and can be compared as they are.
        QCOMPARE(s.pixelSize, double(0.03f));
        QCOMPARE(s.angles, QVector<double>({-10, 10}));
        QCOMPARE(s.exposures, QVector<double>({1.5, 2}));
        QVERIFY(!s.hasReference());
    }
};

// The main function creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestXradia)
#include "tst_xradia.moc"
