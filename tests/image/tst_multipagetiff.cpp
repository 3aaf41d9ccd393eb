// Stacks kept as one TIFF file of many pages: each pixel type and byte order a page can have,
// compressed and in several strips, through the loader as the panels and scripts run it; the
// energies from ImageJ's slice labels (fixtures written by an independent writer, see
// tools/make_stack_fixtures.py), from a side file, or none; files that are refused whole,
// naming the file and the page. Every other fixture is written here with libtiff.

#include "app/TextUtils.h"
#include "image/MultiPageTiff.h"
#include "image/TiffWriter.h"
#include "support/CoreTestSupport.h"
#include "support/LoadedStack.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <tiffio.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Width and height differ, so swapped axes show up in the size and pixel checks. Four rows also
// don't divide into strips of three: such a page gets one strip of 3 rows and a last one of 1.
constexpr int W = 5;
constexpr int H = 4;

// One page to write: its size, sample type and values (row by row).
struct Page
{
    quint32 w = W;
    quint32 h = H;
    quint16 bits = 16;
    quint16 format = SAMPLEFORMAT_UINT;
    // Kept as doubles whatever the page's sample type, since a double holds 8, 16 and 32-bit
    // integers exactly. There must be at least w * h of them: writePages indexes by y * w + x
    // without a check, so a changed w or h needs new values too.
    std::vector<double> values;
    // With more than one sample a pixel, each sample of the pixel gets the same value.
    quint16 samples = 1;
    // A tiled page is written as a single 16 x 16 tile, so only pages up to that size are stored
    // whole.
    bool tiled = false;
};

// The value at (x, y) of page k: a + b (7k + 3x + 5y), which over a W x H page spans
// a + b 7k to a + b (7k + 27) for b > 0.
std::vector<double> pageValues(int k, double a, double b, quint32 w = W, quint32 h = H)
{
    // Row by row, x fastest, the order writePages reads back. For k = 2, a = 1, b = 1 the first
    // value is 1 + 14 = 15 and the last, at (4, 3), is 1 + 14 + 12 + 15 = 42.
    std::vector<double> v;
    for (quint32 y = 0; y < h; ++y)
        for (quint32 x = 0; x < w; ++x)
            v.push_back(a + b * (7 * k + 3 * x + 5 * y));
    return v;
}

// Writes one sample at `to` in the host's byte order; for a big-endian file libtiff swaps the
// bytes itself as it writes. The caller keeps v within the sample type's range, as the integer
// branches keep only the low bytes.
void store(uchar *to, double v, quint16 bits, quint16 format)
{
    if (format == SAMPLEFORMAT_IEEEFP && bits == 32) {
        const float f = float(v);
        memcpy(to, &f, 4);
    } else if (format == SAMPLEFORMAT_IEEEFP) {
        memcpy(to, &v, 8);
    } else if (bits == 8) {
        // Going through qint64 serves signed and unsigned samples alike: the low byte of -100 is
        // 0x9c, which is -100 as an int8, and that of 200 is 0xc8, which is 200 as a uint8.
        const qint64 i = qint64(v);
        memcpy(to, &i, 1); // little-endian host: the low bytes first
    } else if (bits == 16) {
        const qint64 i = qint64(v);
        memcpy(to, &i, 2);
    } else {
        // Any other bit count lands here and stores four bytes, so integer pages are to be 8, 16
        // or 32 bits.
        const qint64 i = qint64(v);
        memcpy(to, &i, 4);
    }
}

// The pages into a new TIFF through libtiff; mode "w" little-endian, "wb" big-endian, "w8"
// BigTIFF. The first page gets the description when one is given.
bool writePages(const QString &path, const std::vector<Page> &pages, const char *mode = "w",
                quint16 compression = COMPRESSION_NONE, quint32 rowsPerStrip = 0, const char *description = nullptr)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), mode);
    if (!tif)
        return false;
    bool ok = true;
    // The first failed write ends the loop, but the file is still closed below. The tags are set
    // anew for each page because TIFFWriteDirectory starts the next directory without them.
    for (size_t p = 0; p < pages.size() && ok; ++p) {
        const Page &page = pages[p];
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, page.format);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        if (p == 0 && description)
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description);
        const size_t sample = page.bits / 8;
        const size_t line = size_t(page.w) * page.samples * sample;
        // Packs n pixels of row y, starting at column x0, into the buffer; `stride` is a byte
        // offset added to every destination. Columns at or beyond the page's width are skipped, so
        // in a 16-pixel tile row of a 5-pixel page the last 11 pixels keep the zeros the buffer
        // was made with.
        auto fill = [&](std::vector<uchar> &row, quint32 y, quint32 x0, quint32 n, size_t stride) {
            for (quint32 x = x0; x < x0 + n && x < page.w; ++x)
                for (quint16 s = 0; s < page.samples; ++s)
                    store(row.data() + (x - x0) * page.samples * sample + s * sample + stride,
                          page.values[size_t(y) * page.w + x], page.bits, page.format);
        };
        if (page.tiled) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
            // The tile is always 16 x 16 pixels, the smallest step TIFF allows for tile sides, so
            // a 5 x 4 page fills its top left corner and the rest stays zero.
            std::vector<uchar> tile(16 * 16 * page.samples * sample);
            for (quint32 y = 0; y < page.h && y < 16; ++y) {
                std::vector<uchar> row(16 * page.samples * sample);
                fill(row, y, 0, 16, 0);
                memcpy(tile.data() + y * row.size(), row.data(), row.size());
            }
            ok = TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0) >= 0;
        } else {
            // Zero rows per strip means the whole page in one strip. The refused fixtures count on
            // that default: with one strip, the strip's offset stands in the directory entry
            // itself and can be patched there.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip ? rowsPerStrip : page.h);
            std::vector<uchar> row(line);
            for (quint32 y = 0; y < page.h && ok; ++y) {
                fill(row, y, 0, page.w, 0);
                ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
            }
        }
        // Ends the page: libtiff writes its directory and links it to the one before, which makes
        // the file a chain of pages.
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

// n uint16 pages of pageValues(k, 1, 1).
std::vector<Page> plainPages(int n)
{
    // Each page starts with the defaults of Page, so a test changes just the field that is to
    // differ.
    std::vector<Page> pages(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        pages[size_t(k)].values = pageValues(k, 1, 1);
    return pages;
}

QString fixture(const char *name)
{
    // QFINDTESTDATA resolves the path against this source file's folder among others, so the test
    // does not depend on the folder it is started from.
    return QFINDTESTDATA(QStringLiteral("../data/stacks/") + QLatin1String(name));
}

// The offsets of a little-endian classic TIFF's directories, from its bytes.
QVector<quint32> directoryOffsets(const QByteArray &bytes)
{
    QVector<quint32> offsets;
    // Bytes 4 to 7 of the header hold the first directory's offset; a link of 0 ends the chain.
    quint32 at = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // The limit of 100 ends the walk when the links run in a circle. Only the entry count is
    // checked against the end of the bytes, so the input should be a file with whole directories,
    // as writePages makes them.
    while (at != 0 && at + 2 <= quint32(bytes.size()) && offsets.size() < 100) {
        offsets.append(at);
        const quint16 n = qFromLittleEndian<quint16>(bytes.constData() + at);
        // A directory is a 2-byte count, n entries of 12 bytes and a 4-byte link. One with 10
        // entries at offset 48 has its link at 48 + 2 + 120 = 170.
        at = qFromLittleEndian<quint32>(bytes.constData() + at + 2 + 12 * n);
    }
    return offsets;
}

// Where the link to the next directory of the directory at `at` stands.
quint32 linkOf(const QByteArray &bytes, quint32 at)
{
    return at + 2 + 12 * qFromLittleEndian<quint16>(bytes.constData() + at);
}
} // namespace

// Qt Test runs the private slots as tests, and each one with a _data twin once per row of it. The
// _data slots of isMultiPage and refused also write the files their rows name, so the tests only
// look them up in the shared folder.
class TestMultiPageTiff : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs before all the tests. The folder is checked here since nearly every test writes
        // into it, and a failure here stops the whole run.
        initCoreTestGlobals();
        QVERIFY(dir.isValid());
        TIFFSetWarningHandler(nullptr); // libtiff's chatter while the broken fixtures are written
    }
    void isMultiPage_data();
    void isMultiPage();
    void pageTypes_data();
    void pageTypes();
    void energies_data();
    void energies();
    void imageJLabels_data();
    void imageJLabels();
    void imageJEnergies_data();
    void imageJEnergies();
    void refused_data();
    void refused();
    void loaderParts();
    void singlePageStaysAnImage();

private:
    // Shared by all tests and removed with this object. Files stay from one test to the next, so
    // names must not clash between tests.
    QTemporaryDir dir;
};

void TestMultiPageTiff::isMultiPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("multi");
    const QString d = dir.path() + QLatin1Char('/');
    QVERIFY(writePages(d + QStringLiteral("one.tif"), plainPages(1)));
    QVERIFY(writePages(d + QStringLiteral("two.tif"), plainPages(2)));
    QVERIFY(writePages(d + QStringLiteral("two_be.tif"), plainPages(2), "wb"));
    QVERIFY(writePages(d + QStringLiteral("two_big.tif"), plainPages(2), "w8"));
    QVERIFY(writePages(d + QStringLiteral("one_big.tif"), plainPages(1), "w8"));
    // A single page whose link to a next directory points past the end, or at itself.
    QByteArray one = readTestFile(d + QStringLiteral("one.tif"));
    // In a file of one page this link is 0. Overwriting its four bytes is all it takes to make the
    // two broken variants below, and everything else in them stays valid.
    const quint32 link = linkOf(one, directoryOffsets(one).first());
    QByteArray past = one;
    qToLittleEndian<quint32>(quint32(one.size() + 100), past.data() + link);
    QVERIFY(writeTestFile(d + QStringLiteral("link_past.tif"), past));
    QByteArray self = one;
    qToLittleEndian<quint32>(directoryOffsets(one).first(), self.data() + link);
    QVERIFY(writeTestFile(d + QStringLiteral("link_self.tif"), self));
    // Two directories, the second cut off after its count.
    const QByteArray two = readTestFile(d + QStringLiteral("two.tif"));
    // Four bytes past the second directory's start keep its 2-byte count and 2 bytes of its first
    // entry. The first page's link is therefore good, and the directory it leads to is incomplete.
    QVERIFY(writeTestFile(d + QStringLiteral("two_cut.tif"), two.left(int(directoryOffsets(two).at(1)) + 4)));
    // The length is given because the literal holds a zero byte. These four bytes are the byte
    // order and the version, with no offset of a first directory after them.
    QVERIFY(writeTestFile(d + QStringLiteral("short.tif"), QByteArray("II*\0", 4)));
    QVERIFY(writeTestFile(d + QStringLiteral("text.tif"), QByteArray("not a TIFF at all, just words")));
    QTest::newRow("single page") << "one.tif" << false;
    QTest::newRow("two pages") << "two.tif" << true;
    QTest::newRow("two pages, big-endian") << "two_be.tif" << true;
    QTest::newRow("two pages, BigTIFF") << "two_big.tif" << true;
    QTest::newRow("single page, BigTIFF") << "one_big.tif" << false;
    QTest::newRow("link past the end") << "link_past.tif" << false;
    QTest::newRow("link to itself") << "link_self.tif" << false;
    QTest::newRow("second directory cut off") << "two_cut.tif" << false;
    QTest::newRow("header alone") << "short.tif" << false;
    QTest::newRow("not a TIFF") << "text.tif" << false;
    QTest::newRow("missing") << "none.tif" << false;
    // The temporary folder itself: the path exists but can't be read as a file.
    QTest::newRow("a folder") << "." << false;
}

void TestMultiPageTiff::isMultiPage()
{
    QFETCH(QString, name);
    QFETCH(bool, multi);
    const QString path = dir.filePath(name);
    QCOMPARE(MultiPageTiff::isMultiPage(path), multi);
    // The application's own question must agree with the reader's sniff, since it decides whether
    // a path is loaded as a stack or as a single image.
    QCOMPARE(isStackFile(path), multi);
}

void TestMultiPageTiff::pageTypes_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("rowsPerStrip");
    // The pixel type the loaded record should have: unsigned 8 and 16-bit pages end up as Img16,
    // unsigned 32-bit as Img32, and signed or float pages as Float32.
    QTest::addColumn<int>("kept");
    const int u = SAMPLEFORMAT_UINT;
    const int s = SAMPLEFORMAT_INT;
    const int f = SAMPLEFORMAT_IEEEFP;
    const int none = COMPRESSION_NONE;
    // The three pages reach up to a + 41 b (7 * 2 + 27), which must fit the sample type: 200 + 41
    // = 241 for u8 and 65000 + 41 = 65041 for u16. The starts at 40000 and 4000000000 lie above
    // the signed limits, so reading those samples as signed would fail.
    QTest::newRow("u8") << 8 << u << 1.0 << 1.0 << "w" << none << 0 << int(TiffData::Img16);
    QTest::newRow("u8 deflate, strips of 3 rows")
        << 8 << u << 200.0 << 1.0 << "w" << int(COMPRESSION_ADOBE_DEFLATE) << 3 << int(TiffData::Img16);
    QTest::newRow("u16") << 16 << u << 40000.0 << 1.0 << "w" << none << 0 << int(TiffData::Img16);
    QTest::newRow("u16 big-endian, a strip a row") << 16 << u << 65000.0 << 1.0 << "wb" << none << 1
                                                    << int(TiffData::Img16);
    QTest::newRow("u16 LZW BigTIFF") << 16 << u << 3.0 << 2.0 << "w8" << int(COMPRESSION_LZW) << 2
                                     << int(TiffData::Img16);
    QTest::newRow("u32") << 32 << u << 100000.0 << 3.0 << "w" << none << 0 << int(TiffData::Img32);
    QTest::newRow("u32 big-endian deflate")
        << 32 << u << 4000000000.0 << 1.0 << "wb" << int(COMPRESSION_ADOBE_DEFLATE) << 0 << int(TiffData::Img32);
    QTest::newRow("i8") << 8 << s << -100.0 << 1.0 << "w" << none << 0 << int(TiffData::Float32);
    QTest::newRow("i16 big-endian") << 16 << s << -30000.0 << 1.0 << "wb" << none << 0 << int(TiffData::Float32);
    // Float32 holds integers exactly up to 2^24 = 16777216, so values around -2000000 come back
    // unchanged. The float rows use binary fractions for the same reason: 0.25 + 1.5 * 41 = 61.75
    // is exact.
    QTest::newRow("i32") << 32 << s << -2000000.0 << 1.0 << "w" << none << 3 << int(TiffData::Float32);
    QTest::newRow("f32") << 32 << f << 0.25 << 1.5 << "w" << none << 0 << int(TiffData::Float32);
    QTest::newRow("f32 big-endian LZW") << 32 << f << -7.5 << 0.125 << "wb" << int(COMPRESSION_LZW) << 1
                                        << int(TiffData::Float32);
}

void TestMultiPageTiff::pageTypes()
{
    QFETCH(int, bits);
    QFETCH(int, format);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(QString, mode);
    QFETCH(int, compression);
    QFETCH(int, rowsPerStrip);
    QFETCH(int, kept);
    constexpr int n = 3;
    std::vector<Page> pages(n);
    for (int k = 0; k < n; ++k) {
        pages[size_t(k)].bits = quint16(bits);
        pages[size_t(k)].format = quint16(format);
        pages[size_t(k)].values = pageValues(k, a, b);
    }
    // The row's tag names the file, so tags must be unique and usable as file names.
    const QString path = dir.filePath(QStringLiteral("%1.tif").arg(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(writePages(path, pages, qPrintable(mode), quint16(compression), quint32(rowsPerStrip)));
    // Plain pages carry no energies, so the ones compared below can come only from this side file,
    // one line a page.
    QVERIFY(writeTestFile(MultiPageTiff::sideFileName(path), "8000\n8010.5\n8021\n"));
    Loaded got;
    load({path}, StackPart::Images, got);
    QCOMPARE(got.images.size(), n);
    const double energies[n] = {8000, 8010.5, 8021};
    for (int k = 0; k < n; ++k) {
        const TiffData *d = got.images.at(k);
        // Pages are numbered from 0 here, while the loader's messages count them from 1.
        QCOMPARE(got.numbers.at(k), k);
        QCOMPARE(d->fileName, path);
        QCOMPARE(d->pixelType, kept);
        QCOMPARE(d->width, quint32(W));
        QCOMPARE(d->height, quint32(H));
        QCOMPARE(d->fileEnergy, energies[k]);
        // The range is already known after loading, so min and max can be compared without
        // anything having to compute them first.
        QVERIFY(!d->rangePending());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                QCOMPARE(d->pixelValue(x, y), a + b * (7 * k + 3 * x + 5 * y));
        // With b > 0 the smallest value is at (0, 0) and the largest at (4, 3). On the i8 row page
        // 2 spans -86 to -59, so its minimum is -86 while its maximum is the exception described
        // below.
        QCOMPARE(d->min, a + b * 7 * k);
        // A record's maximum starts at the smallest positive double, which an image of negative
        // values keeps.
        QCOMPARE(d->max, qMax(a + b * (7 * k + 27), std::numeric_limits<double>::min()));
    }
}

// Each row pairs a source of energies with what should come of it: values, none, or a refusal.
// Labels that are all numbers win over a side file, words in the labels let the side file in, and
// a bad side file refuses the stack instead of leaving it without energies.
void TestMultiPageTiff::energies_data()
{
    QTest::addColumn<QString>("file"); // a fixture's name, or "" for three plain pages written here
    QTest::addColumn<QByteArray>("side"); // the side file, "-" for none
    QTest::addColumn<QVector<double>>("energies"); // empty: none (NaN)
    QTest::addColumn<QString>("error");
    const QByteArray none = "-";
    QTest::newRow("ImageJ labels, little-endian")
        << "imagej_le16.tif" << none << QVector<double> {8950, 8960.5, 8975} << "";
    QTest::newRow("ImageJ labels, big-endian float")
        << "imagej_bef32.tif" << none << QVector<double> {7112.25, 7113, 7115} << "";
    QTest::newRow("ImageJ labels before a side file")
        << "imagej_le16.tif" << QByteArray("1\n2\n3\n") << QVector<double>{8950, 8960.5, 8975} << "";
    QTest::newRow("ImageJ words: none") << "imagej_words.tif" << none << QVector<double>{} << "";
    QTest::newRow("ImageJ words, then the side file")
        << "imagej_words.tif" << QByteArray("500\n501\n502\n") << QVector<double>{500, 501, 502} << "";
    QTest::newRow("no labels, no side file") << "" << none << QVector<double>{} << "";
    // Comment lines, blank lines, surrounding blanks, a carriage return and an exponent are all
    // accepted: 7.102e3 reads as 7102, and three numbers remain for three pages.
    QTest::newRow("side file") << "" << QByteArray("# energies in eV\n7100\n\n  7101.5  \r\n7.102e3\n")
                               << QVector<double>{7100, 7101.5, 7102} << "";
    QTest::newRow("side file short") << "" << QByteArray("7100\n7101\n") << QVector<double>{}
                                     << "2 energies for 3 pages";
    QTest::newRow("side file long") << "" << QByteArray("1\n2\n3\n4\n") << QVector<double>{}
                                    << "more energies than the 3 pages";
    QTest::newRow("side file word") << "" << QByteArray("1\n2\nthree\n") << QVector<double>{}
                                    << "line 3 is not a number";
    QTest::newRow("side file decimal comma") << "" << QByteArray("1\n2,5\n3\n") << QVector<double>{}
                                             << "line 2 is not a number";
    // The whole line has to be one number; the first column is not picked out.
    QTest::newRow("side file two columns") << "" << QByteArray("1 10\n2 20\n3 30\n") << QVector<double>{}
                                           << "line 1 is not a number";
    // A NaN is refused although it can be parsed as a double, because NaN is what marks a page
    // without an energy.
    QTest::newRow("side file NaN") << "" << QByteArray("1\nnan\n3\n") << QVector<double>{} << "line 2 is not a number";
}

void TestMultiPageTiff::energies()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, side);
    QFETCH(QVector<double>, energies);
    QFETCH(QString, error);
    // A folder per row, not the shared one: every row uses the same file names, so a side file
    // left by one row would give energies to the next, and QFile::copy does not overwrite an
    // existing stack.tif.
    QTemporaryDir here;
    const QString path = here.filePath(QStringLiteral("stack.tif"));
    if (file.isEmpty())
        QVERIFY(writePages(path, plainPages(3)));
    else
        QVERIFY(QFile::copy(fixture(qPrintable(file)), path));
    // The side file's name is spelled out instead of taken from sideFileName, so this test also
    // fixes the naming rule: stack.tif goes with stack.energies.txt.
    if (side != "-")
        QVERIFY(writeTestFile(here.filePath(QStringLiteral("stack.energies.txt")), side));
    // Made before the load, so that what the loader reports during it is captured.
    CapturedMessages messages;
    Loaded got;
    load({path}, StackPart::Images, got);
    const QString lines = messages.lines().join(QLatin1Char('\n'));
    if (!error.isEmpty()) {
        QCOMPARE(got.images.size(), 0);
        // The report has to name both files, since the fault lies in the side file but it is the
        // stack that is not loaded.
        QVERIFY2(lines.contains(error) && lines.contains(here.filePath(QStringLiteral("stack.energies.txt")))
                     && lines.contains(QLatin1String("stack.tif")),
                 qPrintable(lines));
        return;
    }
    QCOMPARE(got.images.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const double e = got.images.at(k)->fileEnergy;
        // NaN does not equal even itself, so a missing energy needs isnan; the others are compared
        // exactly.
        QVERIFY2(energies.isEmpty() ? std::isnan(e) : e == energies.at(k), qPrintable(QString::number(e)));
    }
    // The fixtures' pages hold 100 k + 10 y + x (plus 0.25 in the float one), 4 x 3.
    if (!file.isEmpty()) {
        const double quarter = file.contains(QLatin1String("f32")) ? 0.25 : 0;
        QCOMPARE(got.images.at(2)->width, 4u);
        QCOMPARE(got.images.at(2)->height, 3u);
        // Page 2, x = 3, y = 2 gives 200 + 20 + 3 = 223, the last pixel of the 4 x 3 page and so
        // also its maximum.
        QCOMPARE(got.images.at(2)->pixelValue(3, 2), 223 + quarter);
        QCOMPARE(got.images.at(1)->pixelValue(1, 0), 101 + quarter);
        QCOMPARE(got.images.at(0)->min, 0 + quarter);
        QCOMPARE(got.images.at(2)->max, 223 + quarter);
    }
}

namespace {
// ImageJ's metadata: its header ("IJIJ" or "JIJI" and (kind, count) pairs), then the items,
// with the byte counts of the header and of every item.
struct Metadata
{
    // The first count is the header's size in bytes, followed by one count for each item in the
    // order the items stand in the data.
    QVector<quint32> counts;
    QByteArray data;
};

Metadata metadata(bool big, const QVector<QPair<QByteArray, QStringList>> &kinds, const QByteArray &magic = {})
{
    // Builds the block from the front: magic, pairs, then items. A non-empty `magic` replaces the
    // right one, to make a block that must be turned down.
    Metadata m;
    auto number = [&](quint32 v) {
        char b[4];
        if (big)
            qToBigEndian(v, b);
        else
            qToLittleEndian(v, b);
        m.data.append(b, 4);
    };
    m.data = magic.isEmpty() ? QByteArray(big ? "IJIJ" : "JIJI") : magic;
    for (const auto &k : kinds) {
        // The kind is a 32-bit number spelled by four letters, so it follows the byte order:
        // "labl" stands as such in a big-endian block and as "lbal" in a little-endian one.
        number(qFromBigEndian<quint32>(k.first.constData()));
        number(quint32(k.second.size()));
    }
    // Taken before any item is appended, while the data is the header alone: 4 bytes of magic and
    // 8 a pair, so 12 for one kind and 20 for two.
    m.counts.append(quint32(m.data.size()));
    for (const auto &k : kinds) {
        for (const QString &item : k.second) {
            for (const QChar c : item) {
                char b[2];
                if (big)
                    qToBigEndian(c.unicode(), b);
                else
                    qToLittleEndian(c.unicode(), b);
                m.data.append(b, 2);
            }
            // Items are UTF-16 without a terminator, two bytes a unit: "8950" counts 8 bytes.
            m.counts.append(quint32(item.size() * 2));
        }
    }
    return m;
}
} // namespace

void TestMultiPageTiff::imageJLabels_data()
{
    QTest::addColumn<QVector<quint32>>("counts");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("labels");
    // The last label has a character outside ASCII, so a reader that keeps one byte of each pair
    // or mixes up their order is noticed.
    const QStringList three{QStringLiteral("8950"), QStringLiteral("8960.5"), QStringLiteral("8975 \u00b5")};
    // The counts are 20, 18, 8, 12, 12: the reader must step over the 18 bytes of the info item,
    // and over its count, to reach the labels.
    Metadata m = metadata(true, {{"info", {QStringLiteral("some info")}}, {"labl", three}});
    QTest::newRow("big-endian, after an info item") << m.counts << m.data << true << three;
    m = metadata(false, {{"labl", three}, {"rang", {QStringLiteral("xxxx")}}});
    QTest::newRow("little-endian, before ranges") << m.counts << m.data << true << three;
    m = metadata(true, {{"info", {QStringLiteral("i")}}});
    // No labels is not an error: the result is true with an empty list, both here and with no
    // metadata at all. False is for a block that contradicts itself.
    QTest::newRow("no labels") << m.counts << m.data << true << QStringList{};
    QTest::newRow("no metadata") << QVector<quint32>{} << QByteArray() << true << QStringList{};
    m = metadata(true, {{"labl", three}}, "IJJI");
    QTest::newRow("not ImageJ's") << m.counts << m.data << false << QStringList{};
    // The sound block the broken ones are copied from: counts 12, 8, 12, 12 and 44 bytes of data.
    // Each copy has one thing changed, so a row fails for one reason.
    m = metadata(true, {{"labl", three}});
    Metadata fewer = m;
    fewer.counts.removeLast();
    QTest::newRow("fewer counts than items") << fewer.counts << fewer.data << false << QStringList{};
    Metadata past = m;
    // One UTF-16 unit too many: 12 + 8 + 12 + 14 = 46 bytes claimed, 44 there.
    past.counts.last() += 2;
    QTest::newRow("an item past the end") << past.counts << past.data << false << QStringList{};
    Metadata huge = m;
    // Taken as a signed 32-bit number this is -16, and adding the next counts in 32 bits wraps
    // round to a small sum, so the bounds check has to hold against both.
    huge.counts[1] = 0xfffffff0u;
    QTest::newRow("a huge item") << huge.counts << huge.data << false << QStringList{};
    Metadata header = m;
    // After the 4 bytes of magic, 6 are left, less than one pair of 8.
    header.counts[0] = 10;
    QTest::newRow("header of no whole pairs") << header.counts << header.data << false << QStringList{};
    Metadata beyond = m;
    // The header claims 52 bytes, which after the magic is six whole pairs, so only the comparison
    // with the 44 bytes of data can turn it down.
    beyond.counts[0] = quint32(m.data.size() + 8);
    QTest::newRow("header past the end") << beyond.counts << beyond.data << false << QStringList{};
    Metadata many = m;
    // Byte 8 is the count in the first pair, after the magic and the kind. It claims 2147483647
    // labels where the counts cover three.
    qToBigEndian<quint32>(0x7fffffffu, many.data.data() + 8);
    QTest::newRow("a count past the counts") << many.counts << many.data << false << QStringList{};
}

void TestMultiPageTiff::imageJLabels()
{
    QFETCH(QVector<quint32>, counts);
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(QStringList, labels);
    QStringList got;
    QCOMPARE(MultiPageTiff::imageJLabels(counts, data, got), ok);
    // What the list holds after a failure is left open; it is compared only on success.
    if (ok)
        QCOMPARE(got, labels);
}

void TestMultiPageTiff::imageJEnergies_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QVector<double>>("energies"); // empty: none
    // Blanks around a label and an exponent are accepted: these three read as 8950, 8960.5 and
    // 8975.
    const QStringList labels{QStringLiteral("8950"), QStringLiteral(" 8960.5\t"), QStringLiteral("8.975e3")};
    const QVector<double> e{8950, 8960.5, 8975};
    QTest::newRow("images=") << QByteArray("ImageJ=1.53t\nimages=3\nslices=3\n") << labels << e;
    QTest::newRow("slices= alone") << QByteArray("ImageJ=1.53t\nslices=3\nloop=false\n") << labels << e;
    // images= counts all the pages, so it decides whenever it is present: three channels of one
    // slice are three pages. With slices= used instead, 1 would not match the 3 pages.
    QTest::newRow("images= before slices=")
        << QByteArray("ImageJ=1.53t\nimages=3\nchannels=3\nslices=1\n") << labels << e;
    // A wrong images= is not rescued by a slices= that happens to fit.
    QTest::newRow("images= not the pages") << QByteArray("ImageJ=1.53t\nimages=4\nslices=3\n") << labels
                                           << QVector<double>{};
    QTest::newRow("no count") << QByteArray("ImageJ=1.53t\nmode=grayscale\n") << labels << QVector<double>{};
    QTest::newRow("not ImageJ's") << QByteArray("images=3\n") << labels << QVector<double>{};
    // One label that is no plain finite number drops the energies of all pages; there is no partly
    // filled result.
    QTest::newRow("a label a word") << QByteArray("ImageJ=1\nimages=3\n")
                                    << QStringList{QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("3")}
                                    << QVector<double>{};
    QTest::newRow("a label with its unit")
        << QByteArray("ImageJ=1\nimages=3\n")
        << QStringList {QStringLiteral("1"), QStringLiteral("2 eV"), QStringLiteral("3")} << QVector<double> {};
    QTest::newRow("a label a decimal comma")
        << QByteArray("ImageJ=1\nimages=3\n")
        << QStringList {QStringLiteral("1"), QStringLiteral("2,5"), QStringLiteral("3")} << QVector<double> {};
    QTest::newRow("a label infinite") << QByteArray("ImageJ=1\nimages=3\n")
                                      << QStringList{QStringLiteral("1"), QStringLiteral("inf"), QStringLiteral("3")}
                                      << QVector<double>{};
    // Two labels for three pages: which page lacks one can't be told, so none are used.
    QTest::newRow("fewer labels") << QByteArray("ImageJ=1\nimages=3\n") << QStringList(labels.mid(1))
                                  << QVector<double> {};
}

void TestMultiPageTiff::imageJEnergies()
{
    QFETCH(QByteArray, description);
    QFETCH(QStringList, labels);
    QFETCH(QVector<double>, energies);
    QVector<double> got;
    // The 3 is the number of pages in the file, which both the description's count and the labels
    // must match.
    QCOMPARE(MultiPageTiff::imageJEnergies(description, labels, 3, got), !energies.isEmpty());
    // On failure this also checks that the output stays empty.
    QCOMPARE(got, energies);
}

void TestMultiPageTiff::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString d = dir.path() + QLatin1Char('/');
    std::vector<Page> pages = plainPages(4);
    pages[2].w = W + 1;
    // The values are made anew for the wider page: 6 x 4 needs 24 of them, and the default page
    // has 20.
    pages[2].values = pageValues(2, 1, 1, W + 1, H);
    QVERIFY(writePages(d + QStringLiteral("wider.tif"), pages));
    QTest::newRow("a page wider")
        << "wider.tif"
        << "Page 3 (6 x 4, 16-bit unsigned) differs in size or type from the first page (5 x 4, 16-bit unsigned)";
    pages = plainPages(3);
    // Just the sample format changes, with the bits left at 16, so comparing bit depths alone
    // would miss this page.
    pages[1].format = SAMPLEFORMAT_INT;
    QVERIFY(writePages(d + QStringLiteral("signed.tif"), pages));
    QTest::newRow("a page of another type")
        << "signed.tif"
        << "Page 2 (5 x 4, 16-bit signed) differs in size or type from the first page (5 x 4, 16-bit unsigned)";
    pages = plainPages(3);
    pages[2].bits = 32;
    pages[2].format = SAMPLEFORMAT_IEEEFP;
    QVERIFY(writePages(d + QStringLiteral("float.tif"), pages));
    QTest::newRow("a page of floats") << "float.tif" << "Page 3 (5 x 4, 32-bit float) differs in size or type";
    pages = plainPages(2);
    // The first page is fine, but the second is reported as unsupported rather than as different,
    // so that check comes first.
    pages[1].samples = 2;
    QVERIFY(writePages(d + QStringLiteral("samples.tif"), pages));
    QTest::newRow("two samples a pixel") << "samples.tif" << "Unsupported page 2 (2 samples per pixel)";
    pages = plainPages(2);
    // Both pages are changed so that they agree with each other; the refusal is then about the
    // type and falls on page 1.
    for (Page &p : pages) {
        p.bits = 64;
        p.format = SAMPLEFORMAT_IEEEFP;
    }
    QVERIFY(writePages(d + QStringLiteral("double.tif"), pages));
    QTest::newRow("64-bit floats") << "double.tif" << "Unsupported page 1 (64 bits of sample format 3";
    pages = plainPages(2);
    pages[0].tiled = true;
    QVERIFY(writePages(d + QStringLiteral("tiled.tif"), pages));
    QTest::newRow("tiled") << "tiled.tif" << "Unsupported page 1 (tiled)";

    // Three pages, cut in the middle of the last page's pixels (and so before its directory,
    // which libtiff writes after them); cut in the last directory; with its last directory's link
    // pointing back at the first; with a directory count that runs past the end.
    QVERIFY(writePages(d + QStringLiteral("good.tif"), plainPages(3)));
    const QByteArray good = readTestFile(d + QStringLiteral("good.tif"));
    const QVector<quint32> offsets = directoryOffsets(good);
    // The cuts and patches below index the third directory, so a file with another number of pages
    // has to stop the test here.
    QCOMPARE(offsets.size(), 3);
    // libtiff writes each page's pixels before its directory.
    QVERIFY(writeTestFile(d + QStringLiteral("cut.tif"), good.left(int(offsets.at(2)) - W * H)));
    // Keeps the count and three entries, fewer than the count says, and no link.
    QByteArray cutAfter = good.left(int(offsets.at(2)) + 2 + 12 * 3);
    QVERIFY(writeTestFile(d + QStringLiteral("cutdirectory.tif"), cutAfter));
    QByteArray loop = good;
    // The last link, 0 in the good file, now leads to the first directory, so a reader that merely
    // follows links would never end.
    qToLittleEndian<quint32>(offsets.at(0), loop.data() + linkOf(good, offsets.at(2)));
    QVERIFY(writeTestFile(d + QStringLiteral("loop.tif"), loop));
    QByteArray lost = good;
    qToLittleEndian<quint32>(quint32(good.size() + (1 << 20)), lost.data() + linkOf(good, offsets.at(1)));
    // The sniff takes it for a single page no longer: the first link is good.
    QVERIFY(writeTestFile(d + QStringLiteral("lost.tif"), lost));
    QByteArray strips = good;
    // The last page's pixels said to lie past the end: its strip offset (tag 273, a LONG
    // value in the entry) moved out of the file.
    for (quint32 e = offsets.at(2) + 2; e < linkOf(good, offsets.at(2)); e += 12) {
        if (qFromLittleEndian<quint16>(strips.constData() + e) == 273)
            qToLittleEndian<quint32>(quint32(good.size() * 4), strips.data() + e + 8);
    }
    QVERIFY(writeTestFile(d + QStringLiteral("strips.tif"), strips));
    // Twelve pages cut inside the 8th page's link to the 9th: the pages before the cut are
    // whole, and the file is still refused as cut short.
    QVERIFY(writePages(d + QStringLiteral("twelve.tif"), plainPages(12)));
    const QByteArray twelve = readTestFile(d + QStringLiteral("twelve.tif"));
    const QVector<quint32> twelveAt = directoryOffsets(twelve);
    QCOMPARE(twelveAt.size(), 12);
    // Index 7 is page 8, and 2 of its link's 4 bytes remain.
    QVERIFY(writeTestFile(d + QStringLiteral("cutlink.tif"), twelve.left(int(linkOf(twelve, twelveAt.at(7))) + 2)));
    QTest::newRow("cut in a page's link") << "cutlink.tif"
                                          << "Truncated: the file ends inside page 8's link to the next page";
    QTest::newRow("cut in the pixels") << "cut.tif" << "Page 3 can't be read";
    QTest::newRow("cut in a directory") << "cutdirectory.tif" << "Page 3 can't be read";
    QTest::newRow("directories in a loop")
        << "loop.tif"
        << "Page 4 can't be read (page 3 links back to page 1: the pages run in a loop)";
    QTest::newRow("link past the end") << "lost.tif" << "Page 3 can't be read";
    // The directories are all whole here, so the fault shows only when pixels are read; the one
    // strip holds all four rows, hence 0 to 3.
    QTest::newRow("pixels past the end") << "strips.tif" << "Error on reading rows 0 to 3 of page 3";
}

void TestMultiPageTiff::refused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString path = dir.filePath(name);
    // The sniff accepts every one of these files, so the refusal below comes from the full read
    // and not from taking the file for a single image.
    QVERIFY(MultiPageTiff::isMultiPage(path));
    CapturedMessages messages;
    Loaded got;
    load({path}, StackPart::Images, got);
    // All or none: the good pages before the bad one are not handed over either.
    QCOMPARE(got.images.size(), 0);
    const QStringList lines = messages.lines();
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(message) && all.contains(path), qPrintable(all));
    // libtiff's own complaints go into the line, not to the terminal.
    for (const QString &line : lines)
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(escapeControls(line)));
}

// The I0 loader reads the pages as I0 images; a multi-page TIFF has no dark images; the
// panel's step and cuts apply to the pages of a file given alone, and a file among others is
// numbered from its place in the list.
void TestMultiPageTiff::loaderParts()
{
    const QString path = dir.filePath(QStringLiteral("five.tif"));
    QVERIFY(writePages(path, plainPages(5)));
    Loaded i0;
    load({path}, StackPart::Flats, i0);
    QCOMPARE(i0.images.size(), 5);
    // Page 4 at (4, 3): 1 + 28 + 12 + 15 = 56.
    QCOMPARE(i0.images.at(4)->pixelValue(4, 3), 1.0 + 28 + 15 + 12);
    Loaded thinned;
    load({path}, StackPart::Images, thinned, 2, 1, 0);
    // Of pages 0 to 4, leaving out the first and taking every second one gives 1 and 3. The
    // numbers stay those in the file, not positions in the result.
    QCOMPARE(thinned.numbers, (QVector<int>{1, 3}));
    QCOMPARE(thinned.images.at(1)->pixelValue(0, 0), 1.0 + 21);
    const QString single = dir.filePath(QStringLiteral("single.tif"));
    QVERIFY(writePages(single, plainPages(1)));
    Loaded list;
    load({single, path}, StackPart::Images, list);
    // The single image takes number 0 and the five pages follow as 1 to 5, so the last record is
    // page 4 of the stack, whose first pixel is 1 + 28 = 29.
    QCOMPARE(list.numbers, (QVector<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(list.images.at(5)->pixelValue(0, 0), 1.0 + 28);
    CapturedMessages messages;
    Loaded darks;
    // Asking for darks gives no images and a message naming the file, so the request does not pass
    // in silence.
    load({path}, StackPart::Darks, darks);
    QCOMPARE(darks.images.size(), 0);
    QVERIFY2(messages.lines()
                 .join(QLatin1Char('\n'))
                 .contains(QStringLiteral("A multi-page TIFF holds no dark images : ") + path),
             qPrintable(messages.lines().join(QLatin1Char('\n'))));
}

// A single-page TIFF is read as the image of a series, as it always was, with the TIFF
// reader's own pixel type; the energy comes from the panel.
void TestMultiPageTiff::singlePageStaysAnImage()
{
    const QString path = dir.filePath(QStringLiteral("alone.tif"));
    TiffWriter writer;
    // TiffWriter takes 16-bit samples, so the doubles are narrowed first; they run from 1 to 28.
    const std::vector<quint16> v = [] {
        std::vector<quint16> p;
        for (double x : pageValues(0, 1, 1))
            p.push_back(quint16(x));
        return p;
    }();
    QVERIFY(writer.write(path, W, H, v.data()));
    // A side file with a valid number lies next to the image, yet the energy must stay NaN below:
    // side files count for stacks only.
    QVERIFY(writeTestFile(MultiPageTiff::sideFileName(path), "7000\n"));
    QVERIFY(!isStackFile(path));
    Loaded got;
    load({path}, StackPart::Images, got);
    QCOMPARE(got.images.size(), 1);
    // Tiff16, where a 16-bit page of a stack becomes Img16: this tells which of the two readers
    // took the file.
    QCOMPARE(got.images.at(0)->pixelType, int(TiffData::Tiff16));
    QVERIFY(std::isnan(got.images.at(0)->fileEnergy));
    QCOMPARE(got.images.at(0)->pixelValue(4, 3), 1.0 + 12 + 15);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMultiPageTiff)
#include "tst_multipagetiff.moc"
