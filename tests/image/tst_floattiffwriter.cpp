// Float TIFF images: 32-bit IEEE samples read back bit for bit through libtiff and through the
// program's own reader, NaN included; a write that fails (a missing folder, a file size limit,
// an image of no pixels) keeps the old file and is reported once, naming the file.

#include "image/FloatTiffWriter.h"
#include "image/TiffData.h"
#include "support/CoreTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {
// Both tests feed writeFloatTiff samples built by sampleValues and judge what is then on disk. The
// success test opens the file twice, first with libtiff for tags and raw scanlines, then with
// TiffData for pixels and range, and compares both with the same vector. The failure test puts
// known bytes at the target, provokes one kind of failure for each row and looks at the return
// value, the captured messages and the folder. The tests share one temporary folder, and each row
// writes under its own file name.
const float nan = std::numeric_limits<float>::quiet_NaN();

// Any NaN matches any other, whatever its payload. Other values are compared by their bytes, so
// 0.0f and -0.0f differ here although == calls them equal.
bool sameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Values no 16-bit image could hold: negative, tiny, huge, fractional, NaN.
std::vector<float> sampleValues(int w, int h)
{
    const float pattern[] = {0.25f, -1.5f, nan, 1e-30f, 3.0e38f, 65536.125f, -0.0f, 0.1f};
    std::vector<float> v(size_t(w) * size_t(h));
    // Each round of eight adds one more to the pattern, so that misplaced rows or pixels show:
    // element 1 is -1.5, element 9 is -0.5. NaN stays NaN.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = pattern[i % 8] + (std::isnan(pattern[i % 8]) ? 0.0f : float(i / 8));
    return v;
}
} // namespace

class TestFloatTiffWriter : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir tmp;

private slots:
    void initTestCase()
    {
        initCoreTestGlobals();
        QVERIFY(tmp.isValid());
    }

    void readBack_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("3 x 2") << 3 << 2;
        QTest::newRow("one pixel") << 1 << 1;
        QTest::newRow("one column, several strips") << 1 << 3000;
        QTest::newRow("wide") << 700 << 5;
    }

    void readBack()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        const std::vector<float> values = sampleValues(w, h);
        const QString file = tmp.filePath(QStringLiteral("f%1x%2.tif").arg(w).arg(h));
        QVERIFY(writeFloatTiff(file, w, h, values.data()));

        TIFF *tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
        QVERIFY(tif);
        uint32_t tw = 0, th = 0;
        uint16_t bits = 0, samples = 0, format = 0, photometric = 0;
        // TIFFGetField returns 0 for an absent tag, so a file without its dimensions fails here.
        QVERIFY(TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &tw) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &th));
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
        // Read without a default: were the tag absent, photometric would stay 0, which is
        // PHOTOMETRIC_MINISWHITE, and the comparison below would fail.
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        QCOMPARE(int(tw), w);
        QCOMPARE(int(th), h);
        QCOMPARE(int(bits), 32);
        QCOMPARE(int(samples), 1);
        QCOMPARE(int(format), int(SAMPLEFORMAT_IEEEFP));
        QCOMPARE(int(photometric), int(PHOTOMETRIC_MINISBLACK));
        // Holds exactly w floats. The checks above on width, 32 bits and one sample must come
        // first, as TIFFReadScanline writes a whole line whatever the buffer's size.
        std::vector<float> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            QVERIFY(TIFFReadScanline(tif, row.data(), uint32_t(y), 0) == 1);
            for (int x = 0; x < w; ++x)
                QVERIFY2(sameFloat(row[size_t(x)], values[size_t(y) * w + x]),
                         qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
        TIFFClose(tif);

        // The program's own reader: float pixels with the same values, NaN kept out of the range.
        TiffData image;
        QVERIFY(image.load(file));
        QCOMPARE(image.pixelType, int(TiffData::Float32));
        QCOMPARE(int(image.width), w);
        QCOMPARE(int(image.height), h);
        // Both starts lie beyond the range of float, so the first number that is not NaN replaces
        // both. For 3 x 2 the result is -1.5 and 3.0e38.
        double lo = 1e300, hi = -1e300;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float v = values[size_t(y) * w + x];
                QVERIFY(sameFloat(float(image.pixelValue(x, y)), v));
                if (!std::isnan(v)) {
                    lo = std::min(lo, double(v));
                    hi = std::max(hi, double(v));
                }
            }
        }
        QCOMPARE(image.min, lo);
        QCOMPARE(image.max, hi);
    }

    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("failure"); // "folder", "limit" or "empty"
        QTest::newRow("folder missing") << "no/such/f.tif" << "folder";
        QTest::newRow("file size limit") << "limited.tif" << "limit";
        QTest::newRow("no pixels") << "empty.tif" << "empty";
    }

    void failedWriteKeepsOldFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, failure);
        const QString file = tmp.filePath(name);
        const QByteArray old = "OLD CONTENTS";
        // Without its folder the old file could not be created, so that row has nothing to
        // preserve.
        if (failure != "folder")
            QVERIFY(writeTestFile(file, old));
        const std::vector<float> values = sampleValues(64, 64);
        // Must exist before the write, or its message would not be captured.
        CapturedMessages messages;
        bool written;
        {
            // The inner scope ends the limit before the checks below. The 64 x 64 samples take
            // 16384 bytes, well above 1000.
            QScopedPointer<FileSizeLimit> limit(failure == "limit" ? new FileSizeLimit(1000) : nullptr);
            // The empty case passes width 0 with a valid pointer, so the refusal has to come from
            // the size and not from missing data.
            written = writeFloatTiff(file, failure == "empty" ? 0 : 64, 64, values.data());
        }
        QVERIFY(!written);
        QCOMPARE(messages.startingWith(QStringLiteral("Can't write ") + file + QStringLiteral(": ")).size(), 1);
        if (failure != "folder") {
            QCOMPARE(readTestFile(file), old);
            // The wildcard also finds leftovers whose names begin with the target's, such as a
            // partial file with a suffix; the old file must be the sole match.
            QCOMPARE(QDir(tmp.path()).entryList({name + QStringLiteral("*")}, QDir::Files | QDir::Hidden),
                     QStringList{name});
        } else {
            QVERIFY(!QFileInfo::exists(file));
        }
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFloatTiffWriter)
#include "tst_floattiffwriter.moc"
