// The 16-bit TIFF writer: tags, strip layout (RowsPerStrip = width), read-back through the
// reader, and every failure reported as false.

#include "app/Log.h"
#include "image/TiffData.h"
#include "image/TiffWriter.h"
#include "support/CoreTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <tiffio.h>

#include <vector>

namespace {
// Steps of 7 make neighbouring pixels differ, so a shifted row or swapped bytes show up. The
// largest ramp in these tests has 6000 values and ends at 5999 * 7 = 41993: above 32767, so
// reading it as signed would fail, and below the wrap at 65536.
std::vector<quint16> ramp(int n)
{
    std::vector<quint16> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = quint16(i * 7 % 65536);
    return v;
}

// The tags of the first directory as stored in the file (libtiff adjusts some of them when
// it reads, RowsPerStrip among them): tag -> first value. Classic little-endian TIFF only.
QMap<int, quint32> storedTags(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    const uchar *p = reinterpret_cast<const uchar *>(b.constData());
    // The header takes 8 bytes, with the offset of the first directory at byte 4. Whatever cannot
    // be parsed gives an empty map, which then fails the callers' comparisons.
    if (b.size() < 8 || !b.startsWith("II"))
        return {};
    const quint32 ifd = qFromLittleEndian<quint32>(p + 4);
    // The sum is made in 64 bits, as an offset near 4 GiB would wrap in 32 and pass the check.
    if (qint64(ifd) + 2 > b.size())
        return {};
    const int n = qFromLittleEndian<quint16>(p + ifd);
    QMap<int, quint32> tags;
    // Entries of 12 bytes follow the 2-byte count. The loop stops at the first one that does not
    // fit in the file, so a wrong count cannot lead past the buffer.
    for (int i = 0; i < n && qint64(ifd) + 2 + 12 * (i + 1) <= b.size(); ++i) {
        const uchar *e = p + ifd + 2 + 12 * i;
        // Type 3 is a 16-bit value, which fills just the first two bytes of the four-byte value
        // field. If a tag has more values than fit in that field, it holds their file offset
        // instead.
        const int type = qFromLittleEndian<quint16>(e + 2);
        tags[qFromLittleEndian<quint16>(e)]
            = type == 3 ? qFromLittleEndian<quint16>(e + 8) : qFromLittleEndian<quint32>(e + 8);
    }
    return tags;
}
} // namespace

// The tests share one temporary folder and keep apart by file name. Only failedWriteKeepsOldFile
// makes a folder of its own, because it checks the complete listing.
class TestTiffWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tagsAndStrips_data();
    void tagsAndStrips();
    void flatAndDark();
    void emptyImages();
    void failures();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();

private:
    QTemporaryDir dir;
};

void TestTiffWriter::initTestCase()
{
    initCoreTestGlobals();
    QVERIFY(dir.isValid());
    TIFFSetErrorHandler(nullptr); // the failure cases make libtiff complain on stderr
    TIFFSetWarningHandler(nullptr);
}

void TestTiffWriter::tagsAndStrips_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // The rows of each strip: the height cut into pieces of w rows, the last one taking the rest,
    // as 120 = 50 + 50 + 20 for a width of 50.
    QTest::addColumn<QVector<int>>("stripRows");
    QTest::newRow("100 x 50: one strip") << 100 << 50 << QVector<int> {50};
    QTest::newRow("50 x 120: 50, 50, 20 rows") << 50 << 120 << QVector<int> {50, 50, 20};
    QTest::newRow("3 x 3: one full strip") << 3 << 3 << QVector<int> {3};
    QTest::newRow("1 x 4: a strip a row") << 1 << 4 << QVector<int> {1, 1, 1, 1};
}

void TestTiffWriter::tagsAndStrips()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QVector<int>, stripRows);
    const std::vector<quint16> data = ramp(w * h);
    const QString f = dir.filePath(QStringLiteral("strips.tif"));
    QVERIFY(TiffWriter().write(f, unsigned(w), h, reinterpret_cast<const short *>(data.data())));

    const QMap<int, quint32> stored = storedTags(f);
    // QMap sorts its keys, so this compares the exact set of tags: one too many fails as well as
    // one missing.
    QCOMPARE(stored.keys(), (QList<int> {256, 257, 258, 259, 262, 273, 274, 277, 278, 279, 284}));
    QCOMPARE(stored[278], quint32(w)); // RowsPerStrip is the width, even beyond the height

    // With one strip the byte count stands in the entry itself, 50 * 100 * 2 = 10000 for the first
    // row of data. With several the entry may hold an offset, so those counts are checked through
    // libtiff below.
    if (stripRows.size() == 1)
        QCOMPARE(stored[279], quint32(stripRows[0] * w * 2));

    // "c": the strips as stored, not chopped into smaller ones for reading.
    TIFF *t = TIFFOpen(nativeFileName(f).constData(), "rc");
    QVERIFY(t);
    // TIFFGetField writes through an untyped pointer, so the variable must have the width of the
    // tag: 32 bits for the image size, 16 for the others here.
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    QVERIFY(TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &u32) && u32 == uint32_t(w));
    QVERIFY(TIFFGetField(t, TIFFTAG_IMAGELENGTH, &u32) && u32 == uint32_t(h));
    QVERIFY(TIFFGetField(t, TIFFTAG_COMPRESSION, &u16) && u16 == COMPRESSION_NONE);
    QVERIFY(TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &u16) && u16 == PHOTOMETRIC_MINISBLACK);
    QVERIFY(TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &u16) && u16 == 1);
    QVERIFY(TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &u16) && u16 == 16);
    QVERIFY(TIFFGetField(t, TIFFTAG_PLANARCONFIG, &u16) && u16 == PLANARCONFIG_CONTIG);
    QVERIFY(TIFFGetField(t, TIFFTAG_ORIENTATION, &u16) && u16 == ORIENTATION_TOPLEFT);
    // TIFFGetField reports only tags that are set and fills in no default, so this proves
    // SampleFormat is absent.
    QVERIFY(!TIFFGetField(t, TIFFTAG_SAMPLEFORMAT, &u16));

    QCOMPARE(int(TIFFNumberOfStrips(t)), stripRows.size());
    // The array belongs to libtiff and is valid only while t is open.
    uint64_t *counts = nullptr;
    QVERIFY(TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts));
    int row = 0;
    for (int k = 0; k < stripRows.size(); ++k) {
        QCOMPARE(counts[k], uint64_t(stripRows[k]) * w * 2);
        std::vector<quint16> strip(size_t(stripRows[k]) * w);
        // The call returns the number of decoded bytes, or -1 on failure. The data is
        // uncompressed, so that number must equal the stored count.
        QCOMPARE(TIFFReadEncodedStrip(t, uint32_t(k), strip.data(), tmsize_t(counts[k])), tmsize_t(counts[k]));
        // row is the number of rows in the earlier strips. For 50 x 120 the third strip starts at
        // row 100, which is data[5000].
        for (size_t i = 0; i < strip.size(); ++i)
            QCOMPARE(strip[i], data[size_t(row) * w + i]);
        row += stripRows[k];
    }
    TIFFClose(t);

    TiffData d;
    QVERIFY(d.load(f));
    QCOMPARE(d.pixelValue(w - 1, h - 1), double(data.back()));
    // A pixel of the second row, at x = 1 where there is such a column; for a width of 1 the
    // remainder gives x = 0 and data[1].
    QCOMPARE(d.pixelValue(1 % w, 1), double(data[size_t(w + 1 % w)]));
}

void TestTiffWriter::flatAndDark()
{
    const QString flat = dir.filePath(QStringLiteral("flat.dat"));
    const QString dark = dir.filePath(QStringLiteral("dark.dat"));
    TiffWriter writer;
    writer.writeFlat(flat, 7, 5);
    writer.writeDark(dark, 7, 5);
    TiffData f, d;
    QVERIFY(f.load(flat));
    QVERIFY(d.load(dark));
    QCOMPARE(f.width, 7u);
    QCOMPARE(f.height, 5u);
    // The box around (3, 2) reaches 3 columns and 2 rows to each side, so it covers all 7 * 5
    // pixels, each of them 1.
    QCOMPARE(f.boxSum(3, 2, 3, 2), 35.0);
    QCOMPARE(f.min, 1.0);
    QCOMPARE(f.max, 1.0);
    QCOMPARE(d.boxSum(3, 2, 3, 2), 0.0);
    QCOMPARE(d.min, 0.0);

    const QString c = dir.filePath(QStringLiteral("const.tif"));
    // The largest 16-bit value, which would come back as -1 if it were taken as signed anywhere.
    writer.writeConst(c, 2, 2, 65535);
    TiffData k;
    QVERIFY(k.load(c));
    QCOMPARE(k.pixelValue(1, 1), 65535.0);
}

void TestTiffWriter::emptyImages()
{
    const QString f = dir.filePath(QStringLiteral("empty.tif"));
    // A bare nullptr names no pixel type, so the cast picks the version for short.
    QVERIFY(TiffWriter().write(f, 5, 0, static_cast<const short *>(nullptr)));
    const QMap<int, quint32> stored = storedTags(f);
    // The default of 99 tells a missing tag from a stored height of 0.
    QCOMPARE(stored.value(257, 99), 0u);
    QCOMPARE(stored.value(278), 5u);
    QVERIFY(!stored.contains(273)); // no strip
    QVERIFY(!TiffData().load(f)); // and nothing a reader can take as an image
    // Unlike a height of 0, a width of 0 is refused.
    QVERIFY(!TiffWriter().write(dir.filePath(QStringLiteral("w0.tif")), 0, 4, ramp(4).data()));
}

void TestTiffWriter::failures()
{
    const std::vector<quint16> data = ramp(64 * 64);
    // The file cannot be created.
    QVERIFY(!TiffWriter().write(dir.filePath(QStringLiteral("no/such/dir/x.tif")), 64, 64, data.data()));
    // Linux's /dev/full opens normally but fails each write with "no space left". The skip comes
    // after the folder case, which therefore runs on every platform.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full to make writes fail");
    // Strips that cannot be written, and a directory that cannot be flushed; the device is
    // written in place, not replaced by a file.
    QVERIFY(!TiffWriter().write(QStringLiteral("/dev/full"), 64, 64, data.data()));
    // Without rows there are no strips, so the failure has to be noticed without any pixel being
    // written.
    QVERIFY(!TiffWriter().write(QStringLiteral("/dev/full"), 4, 0, data.data()));
    // A writer that renamed a temporary file over the path would have left a regular file here.
    QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
}

// A write that fails part way (no room beyond the given size) leaves the old file whole and no
// temporary file; with room the same write replaces it.
void TestTiffWriter::failedWriteKeepsOldFile_data()
{
    // Limits in bytes, one for each part of the file: 4 is inside the 8-byte header, 2000 inside
    // the 64 * 64 * 2 = 8192 bytes of pixels, and 8210 is 10 bytes past their end.
    QTest::addColumn<int>("limit");
    QTest::newRow("in the header") << 4;
    QTest::newRow("in the strips") << 2000;
    QTest::newRow("in the directory") << 8 + 64 * 64 * 2 + 10;
}

void TestTiffWriter::failedWriteKeepsOldFile()
{
    QFETCH(int, limit);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("old.tif"));
    QVERIFY(writeTestFile(file, "GOOD"));
    const std::vector<quint16> data = ramp(64 * 64);
    bool written;
    {
        // The limit lives only in this block. The later write must succeed, so it has to run after
        // the limit is gone.
        FileSizeLimit sizeLimit(limit);
        written = TiffWriter().write(file, 64, 64, data.data());
    }
    QVERIFY(!written);
    QCOMPARE(readTestFile(file), QByteArray("GOOD"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot is also found.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.tif"});
    QVERIFY(TiffWriter().write(file, 64, 64, data.data()));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.tif"});
    TiffData back;
    QVERIFY(back.load(file));
    QCOMPARE(int(back.width), 64);
}

QTEST_GUILESS_MAIN(TestTiffWriter)
#include "tst_tiffwriter.moc"
