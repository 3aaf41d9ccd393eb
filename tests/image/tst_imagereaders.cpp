// The readers: format sniffing, 16-bit TIFF, ".img", the "#RVNQ-CTImg" text image, and a
// table of malformed files that must each fail with nothing kept. The fixtures in
// tests/data/images are written by tools/make_image_fixtures.py without any imaging library;
// they all hold the 3 x 2 image {10, 200, 65535; 0, 1234, 7}.

#include "app/LineReader.h"
#include "app/Log.h"
#include "image/TiffData.h"
#include "image/TiffWriter.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <tiffio.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {
// Row-major order for a width of 3, so index 4 is pixel (1, 1) with the value 1234. The expected
// minimum 0, maximum 65535 and display bytes in fixtures() all follow from these six numbers.
const QVector<double> fixturePixels {10, 200, 65535, 0, 1234, 7};

// Opening with WriteOnly truncates, so data rows can reuse one file name without leftovers from
// the row before. The file is flushed and closed when f goes out of scope, before the caller loads
// it. A failed check marks the test as failed but returns only from this helper, so the caller
// carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A file that can't be opened gives the same empty array as an empty file, so callers that patch
// bytes at fixed offsets check the size first.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What writeTiff() should produce. The defaults are a plain 4 x 3, 16-bit grey, little-endian file
// with one row per strip, so a test sets only the field it is about. With tiled set, rowsPerStrip
// is not used.
struct TiffSpec
{
    int w = 4;
    int h = 3;
    int bits = 16;
    int samples = 1;
    int compression = COMPRESSION_NONE;
    int rowsPerStrip = 1;
    bool tiled = false;
    bool bigEndian = false;
};

// Writes a TIFF through libtiff directly; sample s of pixel (x, y) is 1000 y + 10 x + s.
bool writeTiff(const QString &path, const TiffSpec &s)
{
    // The second mode letter fixes the byte order of the file: "b" writes big-endian ("MM"), "l"
    // little-endian ("II"). Samples are still handed over in the machine's own order, and libtiff
    // swaps them when the two differ.
    TIFF *t = TIFFOpen(nativeFileName(path).constData(), s.bigEndian ? "wb" : "wl");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(s.w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(s.h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const int bytes = s.bits / 8;
    // Values can exceed 16 bits in tall images and then wrap in the casts below: pixel (700, 399)
    // gives 406000, which is stored as 12784. A test with such sizes has to wrap its expected
    // values in the same way.
    auto sample = [&](int x, int y, int c) { return 1000 * y + 10 * x + c; };
    bool ok = true;
    // One 16 x 16 tile is written, holding 16-bit samples of channel 0. The row stride inside it
    // is the tile width, 16, not the image width, and the part outside the image stays 0. TIFF
    // requires tile sides to be multiples of 16, so even a 4 x 3 image needs a whole tile.
    if (s.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        QByteArray tile(int(TIFFTileSize(t)), '\0');
        for (int y = 0; y < qMin(16, s.h); ++y)
            for (int x = 0; x < qMin(16, s.w); ++x)
                reinterpret_cast<quint16 *>(tile.data())[y * 16 + x] = quint16(sample(x, y, 0));
        ok = TIFFWriteTile(t, tile.data(), 0, 0, 0, 0) >= 0;
    } else {
        // The last strip is shorter when the height is not a multiple of this: 5 rows at 2 a strip
        // make strips of 2, 2 and 1 rows.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
        QByteArray line(s.w * s.samples * bytes, '\0');
        for (int y = 0; y < s.h && ok; ++y) {
            for (int x = 0; x < s.w; ++x) {
                for (int c = 0; c < s.samples; ++c) {
                    const int v = sample(x, y, c);
                    // With 8-bit samples only the low byte is kept, so 1000 becomes 232.
                    if (bytes == 2)
                        reinterpret_cast<quint16 *>(line.data())[x * s.samples + c] = quint16(v);
                    else
                        line[x * s.samples + c] = char(v & 0xff);
                }
            }
            ok = TIFFWriteScanline(t, line.data(), uint32_t(y), 0) >= 0;
        }
    }
    // Closing writes out the pending strip data and the directory, so the file can't be read back
    // before this. It is reached after a failed write too, so the handle is released either way.
    TIFFClose(t);
    return ok;
}

// An ".img" file: header, comment, then the given bytes of pixel data.
QByteArray imgFile(int w, int h, const QByteArray &comment, const QByteArray &pixels, int declaredComment = -1)
{
    // The header is 64 bytes with little-endian 16-bit fields: comment length at offset 2, width
    // at 4, height at 6. The bytes after those stay 0. A declaredComment of 0 or more replaces the
    // real comment length, which lets a test build a header that claims more than the file holds.
    QByteArray head(64, '\0');
    head[0] = 'I';
    head[1] = 'M';
    uchar *p = reinterpret_cast<uchar *>(head.data());
    qToLittleEndian<quint16>(quint16(declaredComment < 0 ? comment.size() : declaredComment), p + 2);
    qToLittleEndian<quint16>(quint16(w), p + 4);
    qToLittleEndian<quint16>(quint16(h), p + 6);
    return head + comment + pixels;
}

// Packs values as little-endian 16-bit numbers whatever the byte order of the machine; 40000
// (0x9C40) becomes the bytes 40 9C.
QByteArray le16(const QVector<int> &values)
{
    QByteArray b(values.size() * 2, '\0');
    for (int i = 0; i < values.size(); ++i)
        qToLittleEndian<quint16>(quint16(values[i]), reinterpret_cast<uchar *>(b.data()) + 2 * i);
    return b;
}

// The last line is terminated as well. Two empty lists still give one newline, so a file "without
// pixel lines" ends in a blank line.
QByteArray textLines(const QStringList &header, const QStringList &pixelLines)
{
    return (QStringList(header + pixelLines).join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1();
}

// The upper bounds are exclusive: 0 to 100 declares 100 pixels, and equal bounds declare none. The
// result is five lines, the tag and the four ranges, and ends in a newline so that pixel lines can
// be appended directly.
QByteArray textRange(int x0, int x1, int y0, int y1)
{
    return QStringLiteral("#RVNQ-CTImg\n# RANGE_X0 = %1\n# RANGE_X1 = %2\n# RANGE_Y0 = %3\n# RANGE_Y1 = %4\n")
        .arg(x0)
        .arg(x1)
        .arg(y0)
        .arg(y1)
        .toLatin1();
}

// Checks only as many pixels as expected holds, in row-major order, so a short list tests just the
// start of an image. The width must be that of the image, because index i maps to column i % w and
// row i / w.
void comparePixels(const TiffData &d, int w, const QVector<double> &expected)
{
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(d.pixelValue(i % w, i / w), expected[i]);
}
} // namespace

// Qt Test calls the private slots in the order they are declared, initTestCase() first, and runs
// each test once per row of the slot with the same name plus "_data". The tests share nothing but
// the temporary directory; each loads into TiffData records of its own.
class TestImageReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void fixtures_data();
    void fixtures();
    void tiffVariants_data();
    void tiffVariants();
    void nonLatin1Path();
    void imgBytesPerPixel_data();
    void imgBytesPerPixel();
    void imgEdges();
    void textImage_data();
    void textImage();
    void textTooLongLine_data();
    void textTooLongLine();
    void textMissingLines_data();
    void textMissingLines();
    void malformed_data();
    void malformed();
    void debugLinesNameTheFile();
    void largeImages_data();
    void largeImages();

private:
    // Lives as long as the test object and is deleted with it, files included. File names are
    // reused between data rows, so each row has to write its file before loading it.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

void TestImageReaders::initTestCase()
{
    initTestGlobals();
    QVERIFY(dir.isValid());
    TIFFSetWarningHandler(nullptr); // libtiff's own chatter about the broken files
}

// The pixelType column tells the readers apart: 0 for TIFF, 1 for 16-bit ".img", 2 for 32-bit
// ".img" and 3 for the text image.
void TestImageReaders::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pixelType");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::newRow("little-endian TIFF") << "le16.tif" << 0 << 2;
    QTest::newRow("big-endian TIFF") << "be16.tif" << 0 << 2;
    QTest::newRow(".img 16-bit") << "sample16.img" << 1 << 2;
    QTest::newRow(".img 32-bit, comment width 5") << "sample32.img" << 2 << 4;
    QTest::newRow("text image") << "sample.txt" << 3 << 2;
}

void TestImageReaders::fixtures()
{
    QFETCH(QString, file);
    QFETCH(int, pixelType);
    QFETCH(int, bytesPerPixel);
    const QString f = QFINDTESTDATA(QStringLiteral("../data/images/") + file);
    // QFINDTESTDATA returns an empty string when the fixture isn't found; stopping here keeps that
    // from looking like a reader error.
    QVERIFY(!f.isEmpty());
    TiffData d;
    QVERIFY(d.load(f));
    QCOMPARE(d.fileName, f);
    QCOMPARE(d.width, 3u);
    QCOMPARE(d.height, 2u);
    QCOMPARE(d.rows.size(), 2);
    QCOMPARE(d.pixelType, pixelType);
    QCOMPARE(int(d.bytesPerPixel), bytesPerPixel);
    QCOMPARE(d.min, 0.0);
    QCOMPARE(d.max, 65535.0);
    comparePixels(d, 3, fixturePixels);
    // Three 16-bit samples make a 6-byte scanline; this field is checked for TIFF only.
    if (pixelType == 0)
        QCOMPARE(d.scanlineSize, 6u);
    QVERIFY(!d.image && !d.displayBuffer); // made when shown
    QVERIFY(d.ensureImage() && d.displayBuffer);
    QCOMPARE(d.image->size(), QSize(3, 2));
    // 200 / 65535 * 256 = 0.78 -> 0; 1234 -> 4.8 -> 4; 65535 -> 255
    QCOMPARE(int(d.displayBuffer[1]), 0);
    QCOMPARE(int(d.displayBuffer[2]), 255);
    // Display rows are padded to a multiple of 4 bytes, so row 1 of this 3-pixel-wide image starts
    // at index 4, not 3, and pixel (1, 1) is at 4 + 1.
    QCOMPARE(int(d.displayBuffer[4 + 1]), 4);
}

// The rows mix both byte orders with strips that do and don't divide the height: 4 rows at 3 a
// strip leave a last strip of 1 row, while 9 rows at 9 a strip are a single strip.
void TestImageReaders::tiffVariants_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("rowsPerStrip");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("uncompressed, strip a row") << COMPRESSION_NONE << 1 << false << 4 << 3;
    QTest::newRow("uncompressed, big-endian") << COMPRESSION_NONE << 2 << true << 5 << 3;
    QTest::newRow("LZW, 2 rows a strip") << COMPRESSION_LZW << 2 << false << 7 << 5;
    QTest::newRow("deflate, big-endian") << COMPRESSION_ADOBE_DEFLATE << 3 << true << 6 << 4;
    QTest::newRow("PackBits, one strip") << COMPRESSION_PACKBITS << 9 << false << 9 << 9;
}

void TestImageReaders::tiffVariants()
{
    QFETCH(int, compression);
    QFETCH(int, rowsPerStrip);
    QFETCH(bool, bigEndian);
    QFETCH(int, w);
    QFETCH(int, h);
    TiffSpec s;
    s.w = w, s.h = h, s.compression = compression, s.rowsPerStrip = rowsPerStrip, s.bigEndian = bigEndian;
    const QString f = path(QStringLiteral("variant.tif"));
    QVERIFY(writeTiff(f, s));
    // Checks the byte-order mark in the file itself; otherwise a big-endian row could pass without
    // the swapping path ever being tested.
    QCOMPARE(readFile(f).left(2), QByteArray(bigEndian ? "MM" : "II"));
    TiffData d;
    QVERIFY(d.load(f));
    QCOMPARE(d.width, quint32(w));
    QCOMPARE(d.height, quint32(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            QCOMPARE(d.pixelValue(x, y), double(1000 * y + 10 * x));
    QCOMPARE(d.min, 0.0);
    // The largest value is in the bottom right corner. The biggest case here, 9 x 9, gives 8080,
    // so nothing wraps at 16 bits.
    QCOMPARE(d.max, double(1000 * (h - 1) + 10 * (w - 1)));
}

void TestImageReaders::nonLatin1Path()
{
    // Names go to libtiff in the file system's encoding: a name outside Latin-1 must neither
    // fail nor turn into another file's name ("?" for every such character).
    const QString decoy = path(QStringLiteral("??.tif"));
    // The decoy differs from the real file in both width and pixel value. If the reader reduced
    // the name to question marks it would open this 1 x 1 image, and the width check below would
    // catch it.
    QVERIFY(TiffWriter().write(decoy, 1, 1, std::vector<quint16> {9}.data()));
    const QString f = path(QStringLiteral("試料.tif"));
    QVERIFY(TiffWriter().write(f, 2, 1, std::vector<quint16> {3, 4}.data()));
    // Catches the same mistake in the writer: a mangled name would have overwritten the decoy and
    // left no file under the real name.
    QVERIFY(QFile::exists(f));
    TiffData d;
    QVERIFY(d.load(f));
    QCOMPARE(d.width, 2u);
    QCOMPARE(d.pixelValue(1, 0), 4.0);
}

// Only an entry of exactly 4 selects 32-bit pixels; every other value here, 0 and 1 included, is
// still read as 16-bit. 65540 is 65536 + 4, so cutting it to 16 bits would wrongly give 4.
void TestImageReaders::imgBytesPerPixel_data()
{
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::addColumn<int>("pixelType");
    QTest::newRow("no entry: 2") << QByteArray("Prop_ImageWidth=2,Prop_ImageHeight=2") << 2 << 1;
    QTest::newRow("4: 32-bit rows") << QByteArray("BytesPerPixel=4,X=1") << 4 << 2;
    QTest::newRow("1 still reads 2 bytes") << QByteArray("BytesPerPixel=1") << 1 << 1;
    QTest::newRow("not a number") << QByteArray("BytesPerPixel=four") << 0 << 1;
    QTest::newRow("beyond short: not 4") << QByteArray("BytesPerPixel=65540") << 0 << 1;
    QTest::newRow("empty comment") << QByteArray() << 2 << 1;
}

void TestImageReaders::imgBytesPerPixel()
{
    QFETCH(QByteArray, comment);
    QFETCH(int, bytesPerPixel);
    QFETCH(int, pixelType);
    QByteArray pixels;
    if (pixelType == 2) {
        pixels.resize(16);
        // 70000 doesn't fit in 16 bits and 4000000000 doesn't fit in a signed 32-bit number, so a
        // reader that narrows the pixels or treats them as signed fails here. In the 16-bit branch
        // 40000 does the same job for signed 16-bit numbers.
        const quint32 v[] = {1, 70000, 4000000000u, 5};
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<quint32>(v[i], reinterpret_cast<uchar *>(pixels.data()) + 4 * i);
    } else {
        pixels = le16({1, 700, 40000, 5});
    }
    const QString f = path(QStringLiteral("bpp.img"));
    writeFile(f, imgFile(2, 2, comment, pixels));
    TiffData d;
    QVERIFY(d.load(f));
    QCOMPARE(int(d.bytesPerPixel), bytesPerPixel);
    QCOMPARE(d.pixelType, pixelType);
    if (pixelType == 2) {
        comparePixels(d, 2, {1, 70000, 4000000000.0, 5});
        QCOMPARE(d.max, 4000000000.0);
    } else {
        comparePixels(d, 2, {1, 700, 40000, 5});
        QCOMPARE(d.max, 40000.0);
    }
    QCOMPARE(d.min, 1.0);
}

void TestImageReaders::imgEdges()
{
    // Trailing bytes beyond the last row are ignored.
    const QString f = path(QStringLiteral("edge.img"));
    writeFile(f, imgFile(2, 1, "BytesPerPixel=2", le16({3, 4, 99, 99, 99})));
    TiffData d;
    QVERIFY(d.load(f));
    comparePixels(d, 2, {3, 4});
    // The surplus values are 99, so a maximum of 4 shows that they were not counted in the
    // statistics either.
    QCOMPARE(d.max, 4.0);

    // Height 0: the header itself reads, but an image without pixels is refused, as in the
    // other formats (the malformed table has the other empty shapes).
    writeFile(f, imgFile(5, 0, "BytesPerPixel=2, padding to fifteen bytes", QByteArray()));
    TiffData e;
    QString headerError;
    // On success the header reader returns the offset of the pixel data: 64 header bytes plus the
    // 41 bytes of this comment.
    QCOMPARE(e.readImgHeader(f, &headerError), 64 + 41);
    QVERIFY(headerError.isEmpty());
    // An expected message has to be registered before the call that prints it, and the test fails
    // if it never arrives. This therefore checks the wording as well as keeping the log quiet.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Empty image: 5 x 0 ") + f));
    QVERIFY(!e.load(f));
    QVERIFY(e.rows.isEmpty());
    QVERIFY(!e.image && !e.displayBuffer);
}

// A pixel is the third item of its line times 500, so 0.002 gives 1 and 3 gives 1500. The first
// two items don't place the pixel; the order of the lines does. The pixels column may list only
// the first few values.
void TestImageReaders::textImage_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QVector<double>>("pixels");
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << QStringLiteral("%1 0 %2").arg(i).arg(i == 0 ? 0.002 : 0.0);
    QTest::newRow("x0 0 to x1 100 is 100 wide")
        << textRange(0, 100, 0, 1) << hundred << 100 << 1 << QVector<double> {1.0, 0, 0};
    // The columns "a b" are not numbers and the ranges don't start at 0, yet the lines still fill
    // pixels 0 and 1 in order.
    QTest::newRow("negative clipped, 0.002 is 1")
        << textRange(3, 5, -1, 0) << QStringList {"a b -0.5", "a b 0.002"} << 2 << 1 << QVector<double> {0, 1};
    // Bounds are cut to whole numbers before they are subtracted: 0.5 becomes 0 and 2.9 becomes 2,
    // which makes the width 2. RANGE_Y0 is left out and counts as 0.
    QTest::newRow("lower-case keys, 12.9 counts as 12")
        << QByteArray("#RVNQ-CTImg\n# range_x0 x 0.5\n# Range_X1 x 2.9\n# RANGE_Y1 x 1\n")
        << QStringList {"0 0 1", "0 0 2"} << 2 << 1 << QVector<double> {500, 1000};
    QTest::newRow("later key wins, other keys ignored")
        << QByteArray("#RVNQ-CTImg\n# RANGE_X1 = 9\n# RANGE_X1 = 1\n# COMMENT = 77\n# RANGE_Y1 = 2\n")
        << QStringList {"0 0 3", "0 1 4"} << 1 << 2 << QVector<double> {1500, 2000};
    // The quoted "a b" is one item, so the 1 is the third item and gives 500. A third item that is
    // no number, or is missing altogether, gives 0.
    QTest::newRow("not a number is 0, quoted items")
        << textRange(0, 3, 0, 1) << QStringList {"\"a b\" c 1", "x y z", "x y"} << 3 << 1
        << QVector<double> {500, 0, 0};
    QTest::newRow("nan is 0, beyond float is the largest float")
        << textRange(0, 4, 0, 1) << QStringList {"0 0 nan", "0 0 1e300", "0 0 -inf", "0 0 inf"} << 4 << 1
        << QVector<double> {0, double(std::numeric_limits<float>::max()), 0, double(std::numeric_limits<float>::max())};
    // The blank line is not skipped: it is the first pixel line and gives 0, and "0 0 1" gives the
    // second pixel, 500. The image is then full, so "# 0 2" is left over. If blank lines were
    // skipped, the result would be 500 and 1000.
    QTest::newRow("blank line ends the header")
        << QByteArray("#RVNQ-CTImg\n# RANGE_X1 = 2\n# RANGE_Y1 = 1\n") << QStringList {"", "0 0 1", "# 0 2"} << 2 << 1
        << QVector<double> {0, 500};
}

void TestImageReaders::textImage()
{
    QFETCH(QByteArray, header);
    QFETCH(QStringList, lines);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QVector<double>, pixels);
    const QString f = path(QStringLiteral("text.txt"));
    writeFile(f, header + textLines({}, lines));
    TiffData d;
    QVERIFY(d.load(f));
    QCOMPARE(d.width, quint32(w));
    QCOMPARE(d.height, quint32(h));
    QCOMPARE(d.pixelType, 3);
    QCOMPARE(d.rows.size(), h);
    comparePixels(d, w, pixels);
}

void TestImageReaders::textTooLongLine_data()
{
    QTest::addColumn<QByteArray>("head");
    // This head stops in the middle of a line, so the long text continues a header line. The other
    // one ends in a newline after a complete pixel line, so the failure comes when a pixel has
    // already been read.
    QTest::newRow("in the header") << QByteArray("#RVNQ-CTImg\n# RANGE_X1 = 2\n# ");
    QTest::newRow("among the pixels") << QByteArray("#RVNQ-CTImg\n# RANGE_X1 = 2\n# RANGE_Y1 = 1\n0 0 1\n");
}

void TestImageReaders::textTooLongLine()
{
    QFETCH(QByteArray, head);
    const QString f = path(QStringLiteral("longline.txt"));
    QVERIFY(writeLongLineFile(f, head, maxLineLength + 1));
    TiffData d;
    QTest::ignoreMessage(QtDebugMsg, qPrintable(longLineMessage(f)));
    QVERIFY(!d.load(f));
    QVERIFY(d.rows.isEmpty());
}

void TestImageReaders::textMissingLines_data()
{
    // Fewer pixel lines than pixels is not an error: the rest are 0. The pixel lines can be
    // padded (a long fourth item, the padding shared out among them) so that the file holds a
    // byte for every declared pixel.
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QVector<double>>("pixels"); // the first ones; all later pixels are 0
    QTest::addColumn<double>("max");
    QTest::newRow("ends inside row 0") << 4 << 3 << QStringList {"0 0 2", "1 0 4"} << 0
                                       << QVector<double> {1000, 2000, 0, 0, 0} << 2000.0;
    QTest::newRow("ends after row 0") << 2 << 3 << QStringList {"0 0 2", "1 0 4"} << 0
                                      << QVector<double> {1000, 2000, 0, 0} << 2000.0;
    // No pixel exceeds the starting maximum, the smallest positive double.
    QTest::newRow("no pixel line") << 3 << 2 << QStringList() << 0 << QVector<double> {0, 0, 0}
                                   << std::numeric_limits<double>::min();
    // 16.8 million missing pixels in a 16 MB file: asking the file for its end at every one of
    // them took 37 s, where the rest of the read takes a fraction of a second.
    QStringList few;
    QVector<double> fewPixels;
    // The values cycle through 0 to 4, so the pixels run from 0 to 2000 in steps of 500 and the
    // expected maximum is 2000.
    for (int k = 0; k < 256; ++k) {
        few << QStringLiteral("%1 0 %2").arg(k).arg(k % 5);
        fewPixels << 500.0 * (k % 5);
    }
    // The padding of 16777216 characters is split over 256 lines, 65536 each. Two zeros are
    // appended to the expected list so that the comparison runs past the last pixel line into the
    // missing ones.
    QTest::newRow("4096 x 4096 declared, 256 lines")
        << 4096 << 4096 << few << 4096 * 4096 << (fewPixels << 0 << 0) << 2000.0;
}

void TestImageReaders::textMissingLines()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QStringList, lines);
    QFETCH(int, padding);
    QFETCH(QVector<double>, pixels);
    QFETCH(double, max);
    // The padding becomes a fourth item, after the value, and so doesn't change the pixel. With no
    // lines the loop body never runs, and the division by lines.size() can't be a division by
    // zero.
    for (QString &line : lines) {
        if (padding > 0)
            line += QLatin1Char(' ') + QString(padding / lines.size(), QLatin1Char('x'));
    }
    const QString f = path(QStringLiteral("short.txt"));
    writeFile(f, textRange(0, w, 0, h) + textLines({}, lines));
    TiffData d;
    QVERIFY(d.load(f));
    QCOMPARE(d.width, quint32(w));
    QCOMPARE(d.height, quint32(h));
    comparePixels(d, w, pixels);
    QCOMPARE(d.pixelValue(w - 1, h - 1), 0.0);
    double sum = 0;
    for (double v : qAsConst(pixels))
        sum += v;
    // A box the size of the whole image has to add up to the listed pixels alone. No expected
    // value is negative, so a stray positive value anywhere among the missing pixels would raise
    // the sum.
    QCOMPARE(d.boxSum(w / 2, h / 2, w, h), sum);
    QCOMPARE(d.min, 0.0);
    QCOMPARE(d.max, max);
    QVERIFY(!d.image && !d.displayBuffer); // made when shown
    QVERIFY(d.ensureImage() && d.displayBuffer);
    QString headerError;
    // Five is the number of lines textRange() writes, the tag and four ranges.
    QCOMPARE(d.readTextHeader(f, &headerError), 5);
    QVERIFY(headerError.isEmpty());
}

// The file name doubles as a key: malformed() builds certain files itself by comparing the name,
// so renaming one of those here without changing it there would quietly write an empty file
// instead.
void TestImageReaders::malformed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: made by the test below

    const QByteArray le = readFile(QFINDTESTDATA("../data/images/le16.tif"));
    // Here the empty content is meant literally. No branch in malformed() matches this name, so a
    // file of 0 bytes is written.
    QTest::newRow("empty file") << "empty.tif" << QByteArray();
    QTest::newRow("14 bytes of TIFF") << "short.tif" << le.left(14);
    QTest::newRow("unknown format") << "unknown.bin" << QByteArray("PK\3\4 not an image at all");
    // The explicit length is needed because the fourth byte is 0 and would otherwise end the
    // array. The four bytes after the magic are the offset of the first directory, 0x7fffffff, far
    // beyond the end of the file.
    QTest::newRow("TIFF magic then garbage")
        << "garbage.tif" << QByteArray("II*\0\xff\xff\xff\x7f garbage and more", 26);
    QTest::newRow("TIFF cut in the pixel data") << "cut.tif" << le.left(le.size() - 3);
    QTest::newRow("TIFF, 8-bit samples") << "8bit.tif" << QByteArray();
    QTest::newRow("TIFF, 16-bit RGB") << "rgb.tif" << QByteArray();
    QTest::newRow("TIFF, tiled") << "tiled.tif" << QByteArray();
    QTest::newRow("TIFF, LZW strip cut") << "lzwcut.tif" << QByteArray();
    QTest::newRow("TIFF, absurd size") << "huge.tif" << QByteArray();
    QTest::newRow("TIFF, large size over little data") << "big.tif" << QByteArray();

    QTest::newRow(".img shorter than its header") << "hdr.img" << QByteArray("IM\0\0\x02\0\x02\0\0\0 and a bit", 20);
    // The header claims 300 bytes of comment, but only the 5 bytes of "Bytes" follow it.
    QTest::newRow(".img comment past the end") << "comment.img" << imgFile(1, 1, "Bytes", QByteArray(), 300).left(90);
    // Each row needs 4 bytes and 6 are present, so row 0 is complete and row 1 is half there. The
    // row already read must not survive the failure.
    QTest::newRow(".img cut in row 1") << "row.img" << imgFile(2, 3, "", le16({1, 2, 3}));
    QTest::newRow(".img 32-bit cut") << "row32.img" << imgFile(2, 2, "BytesPerPixel=4", QByteArray(12, '\1'));
    // 65535 x 65535 pixels of 2 bytes are 8589672450 bytes, more than 32 bits can count, over 8
    // bytes of data.
    QTest::newRow(".img huge declared size") << "huge.img" << imgFile(65535, 65535, "", le16({1, 2, 3, 4}));
    // Images without a pixel, over enough bytes for any row they might have.
    QTest::newRow(".img 0 x 0") << "empty00.img" << imgFile(0, 0, "", le16({1, 2, 3, 4, 5, 6}));
    QTest::newRow(".img 3 x 0") << "empty30.img" << imgFile(3, 0, "", le16({1, 2, 3, 4, 5, 6}));
    QTest::newRow(".img 0 x 5") << "empty05.img" << imgFile(0, 5, "BytesPerPixel=4", QByteArray(40, '\1'));
    QTest::newRow("TIFF, width 0") << "emptyw.tif" << QByteArray();
    QTest::newRow("TIFF, height 0") << "emptyh.tif" << QByteArray();

    QTest::newRow("text, equal X0 and X1") << "eq.txt" << textRange(4, 4, 0, 2) + "0 0 1\n";
    QTest::newRow("text, equal Y0 and Y1") << "eqy.txt" << textRange(0, 3, 7, 7) + "0 0 1\n";
    QTest::newRow("text, no size at all") << "nosize.txt" << QByteArray("#RVNQ-CTImg only a tag line\n");
    QTest::newRow("text, absurd size") << "huge.txt" << textRange(0, 2000000000, 0, 2000000000);
    // A million pixels are declared by a file of under a hundred bytes. Missing pixel lines alone
    // are no error, as textMissingLines() shows, but there the file holds at least a byte per
    // declared pixel.
    QTest::newRow("text, larger than the file holds") << "big.txt" << textRange(0, 1000, 0, 1000) + "0 0 1\n";
    QTest::newRow("text, beyond int range")
        << "range.txt" << QByteArray("#RVNQ-CTImg\n# RANGE_X1 = 1e20\n# RANGE_Y1 = 1\n0 0 1\n");
    QTest::newRow("text, NaN bound") << "nan.txt"
                                     << QByteArray("#RVNQ-CTImg\n# RANGE_X1 = nan\n# RANGE_Y1 = 1\n0 0 1\n");
    // Each bound fits in an int but their difference is 4294967295, which does not; in 32-bit
    // arithmetic it would wrap to -1.
    QTest::newRow("text, width overflowing int")
        << "wide.txt" << QByteArray("#RVNQ-CTImg\n# RANGE_X0 = -2147483648\n# RANGE_X1 = 2147483647\n# RANGE_Y1 = 1\n");
}

void TestImageReaders::malformed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString f = path(name);
    TiffSpec s;
    if (name == QLatin1String("8bit.tif")) {
        s.bits = 8;
        QVERIFY(writeTiff(f, s));
    } else if (name == QLatin1String("rgb.tif")) {
        s.samples = 3;
        QVERIFY(writeTiff(f, s));
    } else if (name == QLatin1String("tiled.tif")) {
        s.tiled = true;
        QVERIFY(writeTiff(f, s));
    } else if (name == QLatin1String("lzwcut.tif")) {
        s.w = 64, s.h = 64, s.compression = COMPRESSION_LZW, s.rowsPerStrip = 64;
        QVERIFY(writeTiff(f, s));
        // libtiff puts the strip right after the 8-byte header and the directory after it;
        // spoil the middle of the strip so that LZW cannot decode it.
        QByteArray all = readFile(f);
        // Makes sure that the bytes overwritten below, 40 to 199, exist and are well inside the
        // file.
        QVERIFY(all.size() > 400);
        for (int i = 40; i < 200; ++i)
            all[i] = '\xff';
        writeFile(f, all);
    } else if (name == QLatin1String("huge.tif") || name == QLatin1String("big.tif")) {
        // Declares 65535 x 65535 (or 16384 x 16384) 16-bit pixels over a few bytes of data.
        const quint16 side = name == QLatin1String("huge.tif") ? 0xffff : 16384;
        QByteArray le = readFile(QFINDTESTDATA("../data/images/le16.tif"));
        // The offsets below are fixed numbers that hold only for this exact fixture, so a
        // regenerated file of another size stops the test here rather than being patched in the
        // wrong place.
        QCOMPARE(le.size(), 134);
        // The offsets are 18 and 30: an 8-byte file header, a 2-byte entry count, then 12-byte
        // directory entries with the value at byte 8 of each. The low byte goes first as the file
        // is little-endian, so 16384 (0x4000) is written as 00 40.
        for (int at : {8 + 2 + 8, 8 + 2 + 12 + 8}) { // the ImageWidth and ImageLength values
            le[at] = char(side & 0xff);
            le[at + 1] = char(side >> 8);
        }
        writeFile(f, le);
    } else if (name == QLatin1String("emptyw.tif") || name == QLatin1String("emptyh.tif")) {
        QByteArray le = readFile(QFINDTESTDATA("../data/images/le16.tif"));
        QCOMPARE(le.size(), 134);
        // The same two directory values as above, but only one is set to 0, so that width and
        // height are each tested with the other still valid.
        const int at = name == QLatin1String("emptyw.tif") ? 8 + 2 + 8 : 8 + 2 + 12 + 8;
        le[at] = 0;
        le[at + 1] = 0;
        writeFile(f, le);
    } else {
        writeFile(f, content);
    }
    TiffData d;
    // Only the refusal and the empty record are checked here; debugLinesNameTheFile() covers the
    // messages for some of these failures.
    QVERIFY(!d.load(f));
    QVERIFY(d.rows.isEmpty());
    QVERIFY(!d.image && !d.displayBuffer);
}

// Each expected line is registered just before the load that should print it, and a line that
// never comes fails the test. Changing the wording of a message in the readers means changing it
// here too.
void TestImageReaders::debugLinesNameTheFile()
{
    const QString missing = path(QStringLiteral("missing.tif"));
    QTest::ignoreMessage(
        QtDebugMsg,
        qPrintable(
            QStringLiteral("Can not open (1) %1 : %2").arg(missing, QStringLiteral("No such file or directory"))));
    QVERIFY(!TiffData().load(missing));

    const QString shortFile = path(QStringLiteral("fourteen.img"));
    writeFile(shortFile, QByteArray("IM345678901234"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Error on reading file (1) ") + shortFile));
    QVERIFY(!TiffData().load(shortFile));

    const QString row = path(QStringLiteral("rowcut.img"));
    writeFile(row, imgFile(2, 3, "", le16({1, 2, 3})));
    // A plain string must match the whole message, the double space included. The order is height,
    // then width: 3 rows of 2 pixels. The same load must also print the line below, which names
    // the file.
    QTest::ignoreMessage(QtDebugMsg, "invalid file size. expected (h,w) =  3 2");
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Error on reading (3) ") + row));
    QVERIFY(!TiffData().load(row));

    const QString rgb = path(QStringLiteral("rgbmsg.tif"));
    TiffSpec s;
    s.samples = 3;
    QVERIFY(writeTiff(rgb, s));
    // A pattern is used because only the start of the message and the file name at its end are
    // fixed here; what comes between is left open.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Unsupported TIFF image .*rgbmsg\\.tif$")));
    QVERIFY(!TiffData().load(rgb));

    const QString huge = path(QStringLiteral("hugemsg.txt"));
    writeFile(huge, textRange(0, 100000, 0, 100000));
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Declared image size too large.*hugemsg\\.txt$")));
    QVERIFY(!TiffData().load(huge));
}

void TestImageReaders::largeImages_data()
{
    // Images of a few hundred kilobytes, big enough for the memory of their own that large
    // images get; odd widths, so every display row ends in padding.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("rowsPerStrip");
    QTest::addColumn<bool>("bigEndian");
    // A width of 701 is padded to 704 bytes a row. In the next row, 400 rows at 3 a strip leave a
    // last strip of a single row.
    QTest::newRow("TIFF, one strip") << "tiff" << 701 << 400 << COMPRESSION_NONE << 400 << false;
    QTest::newRow("TIFF, 3 rows a strip, big-endian") << "tiff" << 701 << 400 << COMPRESSION_NONE << 3 << true;
    QTest::newRow("TIFF, LZW, 7 rows a strip") << "tiff" << 513 << 300 << COMPRESSION_LZW << 7 << false;
    QTest::newRow(".img 16-bit") << "img16" << 701 << 400 << 0 << 0 << false;
    QTest::newRow(".img 32-bit") << "img32" << 401 << 200 << 0 << 0 << false;
    QTest::newRow("text image") << "text" << 301 << 250 << 0 << 0 << false;
}

void TestImageReaders::largeImages()
{
    QFETCH(QString, kind);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, compression);
    QFETCH(int, rowsPerStrip);
    QFETCH(bool, bigEndian);
    // Gives the expected value of pixel (x, y). Each branch writes its file to agree with this
    // function, and the pixel, minimum, maximum and display checks below all use it, so formula
    // and file must be changed together.
    std::function<double(int, int)> value;
    const QString f = path(QStringLiteral("large.") + kind);
    if (kind == QLatin1String("tiff")) {
        TiffSpec s;
        s.w = w, s.h = h, s.compression = compression, s.rowsPerStrip = rowsPerStrip, s.bigEndian = bigEndian;
        QVERIFY(writeTiff(f, s));
        // The cast repeats the 16-bit wrap in writeTiff(); without it rows from 66 on would be
        // expected to hold values above 65535.
        value = [](int x, int y) { return double(quint16(1000 * y + 10 * x)); };
    } else if (kind == QLatin1String("img16")) {
        value = [](int x, int y) { return double((31 * x + 17 * y) % 65536); };
        QVector<int> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px << int(value(x, y));
        writeFile(f, imgFile(w, h, "BytesPerPixel=2", le16(px)));
    } else if (kind == QLatin1String("img32")) {
        // Reaches 40000199 at the far corner, well beyond 16 bits, so a row read with the wrong
        // pixel size can't match.
        value = [](int x, int y) { return 100000.0 * x + y; };
        QByteArray px(w * h * 4, '\0');
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                qToLittleEndian<quint32>(quint32(value(x, y)), reinterpret_cast<uchar *>(px.data()) + 4 * (y * w + x));
        writeFile(f, imgFile(w, h, "BytesPerPixel=4", px));
    } else {
        // The file holds the plain number from 0 to 96, and the factor of 500 is the one the text
        // reader applies.
        value = [](int x, int y) { return 500.0 * ((x + 3 * y) % 97); };
        QStringList lines;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                lines << QStringLiteral("%1 %2 %3").arg(x).arg(y).arg((x + 3 * y) % 97);
        writeFile(f, textRange(0, w, 0, h) + textLines({}, lines));
    }

    TiffData d;
    QVERIFY(d.load(f));
    QCOMPARE(d.width, quint32(w));
    QCOMPARE(d.height, quint32(h));
    QCOMPARE(d.rows.size(), h);
    // Starting the maximum at 0 works because none of the value functions returns a negative
    // number.
    double lo = std::numeric_limits<double>::max(), hi = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double v = value(x, y);
            lo = qMin(lo, v);
            hi = qMax(hi, v);
            // An exact comparison, unlike QCOMPARE, which allows doubles a small relative
            // difference. The message is only built when a pixel is wrong, which matters with
            // hundreds of thousands of them.
            if (d.pixelValue(x, y) != v)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 != %4").arg(x).arg(y).arg(d.pixelValue(x, y)).arg(v)));
        }
    }
    QCOMPARE(d.min, lo);
    QCOMPARE(d.max, hi);

    // The grey display: t = (v - min) / (max - min), byte = int(256 t) capped at 255; the
    // padding at the end of each row is 0. Rebuilding it gives the same bytes, even over a
    // buffer whose padding was spoilt.
    const int line = (w + 3) / 4 * 4;
    // The first pass checks the image made on demand. It then spoils the padding and rebuilds, and
    // the second pass checks that result.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            QVERIFY(!d.image && !d.displayBuffer); // made when shown
            d.ensureImage();
        }
        QVERIFY(d.image && d.displayBuffer);
        // The image uses displayBuffer as its own memory rather than a copy, so checking the
        // buffer checks what is shown, and the buffer has to stay alive as long as the image.
        QCOMPARE(d.image->constBits(), d.displayBuffer);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < line; ++x) {
                // The largest pixel gives exactly 256, which is why the cap at 255 is needed.
                const int expected = x < w ? qMin(255, int((value(x, y) - lo) / (hi - lo) * 256)) : 0;
                if (d.displayBuffer[y * line + x] != expected)
                    QFAIL(qPrintable(QStringLiteral("pass %1, display %2,%3: %4 != %5")
                                         .arg(pass)
                                         .arg(x)
                                         .arg(y)
                                         .arg(d.displayBuffer[y * line + x])
                                         .arg(expected)));
            }
        }
        for (int y = 0; y < h; ++y)
            for (int x = w; x < line; ++x)
                d.displayBuffer[y * line + x] = 0xab;
        d.makeImage();
    }

    // Another file read into the same record replaces all of it.
    QVERIFY(d.load(QFINDTESTDATA("../data/images/le16.tif")));
    QCOMPARE(d.rows.size(), 2);
    comparePixels(d, 3, fixturePixels);
    QVERIFY(!d.image);
    QCOMPARE(d.ensureImage()->size(), QSize(3, 2));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included below, after the class.
QTEST_MAIN(TestImageReaders)
#include "tst_imagereaders.moc"
