// The real program, headless, on a generated stack of two-reference mixtures: a batch script
// runs the 2D LCF and exports the coefficient maps as a 16-bit TIFF (fixed scale, as
// analysed) and as text. The files must hold the fractions the stack was made with.
#include "E2ERun.h"
#include "image/TiffWriter.h"
#include "support/AnalyzerFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <tiffio.h>

#include <cmath>

using namespace AnalyzerFixture;

namespace {
constexpr int W = 4;
constexpr int H = 3;
// I1 = scale · exp(−μ): the bin's μ is ln(1 / I1), μ less a constant the base lines take.
constexpr double scale = 60000;

// 150 energies 8900, 8902, … 9198 eV: the references' step lies near 9000 eV, and SorbentineD
// fits its post-edge line from 100 eV above the first edge guess, so the grid reaches 200 eV
// past it for every program to find both base lines flat.
QVector<double> energies()
{
    QVector<double> E;
    for (int k = 0; k < 150; ++k)
        E.append(8900 + 2 * k);
    return E;
}

double fraction(int x, int y)
{
    return (1 + x + 4 * y) / 13.0;
}

// Every sample of a 16-bit grey TIFF, read with libtiff; empty when it is not one.
QVector<int> tiffSamples(const QString &file, int *w, int *h)
{
    QVector<int> v;
    TIFF *tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tif)
        return v;
    uint32_t tw = 0, th = 0;
    uint16_t bps = 0, spp = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &th);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    *w = int(tw), *h = int(th);
    if (bps == 16 && spp == 1) {
        QVector<uint16_t> row {QVector<uint16_t>(int(tw))};
        for (uint32_t y = 0; y < th && TIFFReadScanline(tif, row.data(), y, 0) >= 0; ++y)
            for (uint16_t s : row)
                v.append(s);
    }
    TIFFClose(tif);
    return v;
}
} // namespace

class TestE2EExport : public QObject
{
    Q_OBJECT

private slots:
    void lcfMapsToTiffAndText()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QVector<double> E = energies();
        QStringList files;
        TiffWriter writer;
        for (int k = 0; k < E.size(); ++k) {
            QVector<quint16> px(W * H);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    const double a = fraction(x, y);
                    const double mu = a * referenceR1(E[k]) + (1 - a) * referenceR2(E[k]);
                    px[y * W + x] = quint16(std::lround(scale * std::exp(-mu)));
                }
            }
            files << dir.filePath(QStringLiteral("mix%1.tif").arg(k, 3, 10, QLatin1Char('0')));
            QVERIFY(writer.write(files.last(), W, H, px.constData()));
        }
        const QString r1 = dir.filePath(QStringLiteral("r1.dat")), r2 = dir.filePath(QStringLiteral("r2.dat"));
        QVERIFY(writeSpectrumFile(r1, E, referenceR1));
        QVERIFY(writeSpectrumFile(r2, E, referenceR2));

        QString script;
        QTextStream s(&script);
        s << "eng_by_calc_i1 1\neng_calc_even_in_eng_i1 1\neng_calc_base_i1 8900\neng_calc_delta_i1 2\n"
          << "Use_I0 0\nset_band_w 0\nset_band_h 0\n"
          << "load_I1_files NEW";
        for (const QString &f : files)
            s << " \"" << f << "\"";
        s << "\n"
          << "analyzer_set_LCF_std 0 1 0 \"" << r1 << "\" 0\n"
          << "analyzer_set_LCF_std 1 1 0 \"" << r2 << "\" 0\n"
          << "analyzer_set_LCF_mode 0\n"
          << "analyzer_exec_LCF\n"
          << "analyzer_select_image 0   # row 0's maps\n"
          << "analyzer_select_image_type 0   # the coefficient map\n"
          << "saveDataCfg_save_as_tiff\n"
          << "saveDataCfg_tiff_fix_scale 1\n"
          << "saveDataCfg_tiff_scale_min 0\n"
          << "saveDataCfg_tiff_scale_max 1\n"
          << "saveDataCfg_tiff_as_analyzed 1\n"
          << "save_data \"" << dir.filePath(QStringLiteral("frac.tif")) << "\"\n"
          << "saveDataCfg_save_as_text\n"
          << "saveDataCfg_text_as_xyz\n"
          << "saveDataCfg_text_as_csv\n"
          << "save_data \"" << dir.filePath(QStringLiteral("frac.dat")) << "\"\n"
          << "analyzer_select_image 1   # row 1's maps\n"
          << "save_data \"" << dir.filePath(QStringLiteral("frac.dat")) << "\"\n"
          << "quit\n";
        QByteArray err;
        // SorbentineD lacks Use_I0 and reports it as a failure: the run ends with status 1.
        QCOMPARE(runScript(dir.path(), script, &err), SORBENTINE_PROGRAM_BUILD == 2 ? 1 : 0);

        // Coefficients good to about 1e-4 after the rounding of the pixels to integers.
        const double tol = 1e-3;
        int w = 0, h = 0;
        const QVector<int> tiff = tiffSamples(dir.filePath(QStringLiteral("frac-0.tif")), &w, &h);
        QCOMPARE(QSize(w, h), QSize(W, H));
        QCOMPARE(tiff.size(), W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                QVERIFY2(std::abs(tiff.at(y * W + x) - fraction(x, y) * 65535) <= tol * 65535,
                         qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(tiff.at(y * W + x))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("frac-0-cBar.tif"))));

        for (int row = 0; row < 2; ++row) {
            QFile f(dir.filePath(QStringLiteral("frac-%1.dat").arg(row)));
            QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), W * H);
            for (int i = 0; i < W * H; ++i) {
                const QStringList t = lines.at(i).split(QLatin1Char(','));
                QCOMPARE(t.size(), 3);
                const int x = i % W, y = i / W;
                QCOMPARE(t.at(0).toInt(), x);
                QCOMPARE(t.at(1).toInt(), y);
                const double expected = row == 0 ? fraction(x, y) : 1 - fraction(x, y);
                QVERIFY2(std::abs(t.at(2).toDouble() - expected) < tol, qPrintable(lines.at(i)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestE2EExport)
#include "tst_e2e_export.moc"
