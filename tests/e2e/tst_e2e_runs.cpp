// The real program, headless, running a 2D LCF run and an element run from a batch script on
// generated stacks and saving one map of each as text; the numbers in the files are checked
// against the mixtures the stacks were made of.
#include "E2ERun.h"
#include "LcfReferences.h"
#include "image/FloatTiffWriter.h"
#include "image/TiffWriter.h"
#include "support/Hdf5Reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

// 16-bit pixels of absorption μ: round(K·exp(−μ)).
constexpr double K = 60000;

quint16 quantised(double mu)
{
    return quint16(std::lround(K * std::exp(-mu)));
}

// The two references (LcfReferences.h) on 8900, 8902, … 9198 eV. SorbentineD fits its
// post-edge line from 100 eV above the first edge guess: the grid reaches 200 eV past the
// step, so that every program finds both base lines flat.
constexpr int lcfImages = 150;

// The LCF stack, 12 × 6: fraction 0.25 of R1 for x < 6 and 0.75 beyond, thickness 1 for y < 3
// and 1.5 below; bins of 3 × 3 are uniform.
double lcfFraction(int x)
{
    return x < 6 ? 0.25 : 0.75;
}
double lcfMu(int x, int y, int e)
{
    const double a = lcfFraction(x);
    return (y < 3 ? 1.0 : 1.5) * (a * lcfR1(e) + (1 - a) * lcfR2(e));
}

// The element stack, 8 × 4 on 7000, 7021, … eV: background 0.05, Cu jump 0.3 at its K edge
// (8984.36 eV); an Fe jump of 0.2 at its K edge (7113.26 eV) for x < 4, of 0.4 one grid step
// lower (7094.5 eV) beyond. With a ±50 eV window the half-height crossing lies at 7115.5 eV or
// 7094.5 eV: edge shifts of 2.24 and −18.76 eV.
double elemMu(int x, int, int e)
{
    const bool fe = x < 4 ? e > 7113.26 : e > 7094.5;
    return 0.05 + (fe ? (x < 4 ? 0.2 : 0.4) : 0.0) + (e > 8984.36 ? 0.3 : 0.0);
}

bool writeStack(const QString &dir, int w, int h, int e0, int de, int count, double (*mu)(int, int, int))
{
    if (!QDir().mkpath(dir))
        return false;
    TiffWriter writer;
    for (int k = 0; k < count; ++k) {
        const int e = e0 + de * k;
        QVector<quint16> data(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data[y * w + x] = quantised(mu(x, y, e));
        // The energy comes from the name: "<stem>_9010_0000.tif" lists at 9010 eV.
        if (!writer.write(QStringLiteral("%1/s_%2_0000.tif").arg(dir).arg(e), unsigned(w), h, data.constData()))
            return false;
    }
    return true;
}

QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// The LCF stack of one-pixel bins as float images, I1 = K·exp(−μ), NaN where `missing` says.
bool writeFloatStack(const QString &dir, const std::function<bool(int x, int y, int e)> &missing)
{
    if (!QDir().mkpath(dir))
        return false;
    const int w = 12, h = 6;
    for (int k = 0; k < lcfImages; ++k) {
        const int e = 8900 + 2 * k;
        QVector<float> data(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data[y * w + x] = missing(x, y, e) ? std::nanf("") : float(K * std::exp(-lcfMu(x, y, e)));
        if (!writeFloatTiff(QStringLiteral("%1/s_%2_0000.tif").arg(dir).arg(e), w, h, data.constData()))
            return false;
    }
    return true;
}

} // namespace

class TestE2ERuns : public QObject
{
    Q_OBJECT

private slots:
    void lcfAndElementRunsSavedAsText()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString d = dir.path();
        QVERIFY(writeStack(d + QStringLiteral("/lcf"), 12, 6, 8900, 2, lcfImages, lcfMu));
        QVERIFY(writeStack(d + QStringLiteral("/el"), 8, 4, 7000, 21, 100, elemMu));
        QVERIFY(writeLcfReference(d + QStringLiteral("/r1.dat"), lcfR1, lcfImages));
        QVERIFY(writeLcfReference(d + QStringLiteral("/r2.dat"), lcfR2, lcfImages));

        QString script;
        QTextStream s(&script);
        s << "Use_I0 0\nset_band_w 1\nset_band_h 1\n"
          << "load_I1_files_of_pattern NEW \"" << d << "/lcf/\" *.tif\n"
          << "analyzer_set_LCF_std 0 1 0 \"" << d << "/r1.dat\" 0\n"
          << "analyzer_set_LCF_std 1 1 0 \"" << d << "/r2.dat\" 0\n"
          << "analyzer_select_analysis_mode 0\n"
          << "analyzer_set_LCF_mode 0\n"
          << "analyzer_exec_LCF\n"
          << "# the fraction map of the second reference\n"
          << "analyzer_select_image 1\n"
          << "analyzer_select_image_type 0\n"
          << "saveDataCfg_save_as_text\nsaveDataCfg_text_as_csv\nsaveDataCfg_text_as_xyz\n"
          << "save_data \"" << d << "/lcf.dat\"\n"
          << "set_band_w 0\nset_band_h 0\n"
          << "load_I1_files_of_pattern NEW \"" << d << "/el/\" *.tif\n"
          << "# the view keeps the larger window of the first stack; the region is the new image\n"
          << "scale_reset\n"
          << "analyzer_target_elements \"Fe Cu\"\n"
          << "analyzer_elems_set_deVs 50\n"
          << "analyzer_select_analysis_mode 2\n"
          << "analyzer_exec_elems\n"
          << "# the edge shift of Fe\n"
          << "analyzer_elems_select_show Fe-K\n"
          << "analyzer_elems_select_disp_mode 6\n"
          << "saveDataCfg_text_as_ssv\nsaveDataCfg_text_as_vals\n"
          << "save_data \"" << d << "/fe.dat\"\n"
          << "quit\n";
        // SorbentineD lacks Use_I0 and reports it as a failure: the run ends with status 1.
        QCOMPARE(runScript(d, script), SORBENTINE_PROGRAM_BUILD == 2 ? 1 : 0);

        // save_data names the file after the first reference row whose Show button is checked.
        const QString lcfFile = d + QStringLiteral("/lcf-1.dat"), feFile = d + QStringLiteral("/fe-1.dat");

        // x, y of every block centre and the value: 1 − fraction, 3 × 3 blocks from (1, 1).
        QStringList lines = readLines(lcfFile);
        lines.removeAll(QString());
        QCOMPARE(lines.size(), 8);
        int i = 0;
        for (int y = 1; y < 6; y += 3) {
            for (int x = 1; x < 12; x += 3) {
                const QStringList f = lines.at(i++).split(QLatin1Char(','));
                QCOMPARE(f.size(), 3);
                QCOMPARE(f.at(0).toInt(), x);
                QCOMPARE(f.at(1).toInt(), y);
                // The fit of quantised pixels is within 1e-3 of the mixture (see the main-window
                // tests for the bound).
                QVERIFY2(std::abs(f.at(2).toDouble() - (1 - lcfFraction(x))) < 1e-3, qPrintable(lines.at(i - 1)));
            }
        }

        // One line per row after a leading empty line: 8 values separated by spaces.
        lines = readLines(feFile);
        QVERIFY(lines.size() >= 5);
        QCOMPARE(lines.at(0), QString());
        for (int y = 0; y < 4; ++y) {
            const QStringList f = lines.at(1 + y).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QCOMPARE(f.size(), 8);
            for (int x = 0; x < 8; ++x) {
                const double expected = x < 4 ? 7115.5 - 7113.26 : 7094.5 - 7113.26;
                QVERIFY2(std::abs(f.at(x).toDouble() - expected) < 1e-4, qPrintable(lines.at(1 + y)));
            }
        }
    }

    // A stack with NaN pixels (an aligned stack's border, half images, a whole image): the
    // 2D LCF's maps are NaN at the bins that read one in the fit window, and elsewhere the
    // mixture. The earlier builds keep their rule of 1 for such a value.
    void lcfMapsNotANumberWhereTheStackIsNot_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("NaN border") << "border";
        QTest::newRow("half NaN images") << "half";
        QTest::newRow("NaN image") << "image";
    }
    void lcfMapsNotANumberWhereTheStackIsNot()
    {
        if (SORBENTINE_PROGRAM_BUILD != 0)
            QSKIP("the earlier builds take a value that is not a number as 1");
        QFETCH(QString, where);
        const std::function<bool(int, int, int)> missing = [&](int x, int y, int e) {
            if (where == QLatin1String("border"))
                return x == 0 || y == 0 || x == 11 || y == 5;
            if (where == QLatin1String("half"))
                return x < 6 && e >= 9000 && e <= 9050;
            return e == 9010;
        };
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString d = dir.path();
        QVERIFY(writeFloatStack(d + QStringLiteral("/lcf"), missing));
        QVERIFY(writeLcfReference(d + QStringLiteral("/r1.dat"), lcfR1, lcfImages));
        QVERIFY(writeLcfReference(d + QStringLiteral("/r2.dat"), lcfR2, lcfImages));
        QString script;
        QTextStream s(&script);
        s << "Use_I0 0\nset_band_w 0\nset_band_h 0\n"
          << "load_I1_files_of_pattern NEW \"" << d << "/lcf/\" *.tif\n"
          << "analyzer_set_LCF_std 0 1 0 \"" << d << "/r1.dat\" 0\n"
          << "analyzer_set_LCF_std 1 1 0 \"" << d << "/r2.dat\" 0\n"
          << "analyzer_select_analysis_mode 0\n"
          << "analyzer_set_LCF_mode 0\n"
          << "analyzer_exec_LCF\n"
          << "save_results_h5 \"" << d << "/results.h5\"\n"
          << "quit\n";
        QCOMPARE(runScript(d, script), 0);

        // Every map of the run (the amounts and fractions of both references, the residual).
        Hdf5Lock lock;
        Hid file(
            H5Fopen(QFile::encodeName(d + QStringLiteral("/results.h5")).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
        QVERIFY(file.valid());
        Hid lcf(H5Gopen2(file, "lcf", H5P_DEFAULT));
        QVERIFY(lcf.valid());
        H5G_info_t info;
        QVERIFY(H5Gget_info(lcf, &info) >= 0);
        int maps = 0, notANumber = 0;
        for (hsize_t m = 0; m < info.nlinks; ++m) {
            char name[256] = {};
            H5Lget_name_by_idx(lcf, ".", H5_INDEX_NAME, H5_ITER_INC, m, name, sizeof name, H5P_DEFAULT);
            const hdf5read::Values map = hdf5read::readValues(lcf, (QByteArray(name) + "/data").constData());
            if (map.v.size() != 72)
                continue;
            ++maps;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 12; ++x) {
                    bool reads = false;
                    for (int e = 8900; e < 8900 + 2 * lcfImages; e += 2)
                        reads = reads || missing(x, y, e);
                    const double v = map.v[y * 12 + x];
                    const QByteArray at = QByteArray(name) + " at " + QByteArray::number(x) + ", "
                        + QByteArray::number(y) + ": " + QByteArray::number(v);
                    QVERIFY2(std::isnan(v) == reads, at.constData());
                    notANumber += reads ? 1 : 0;
                }
        }
        QCOMPARE(maps, 5);
        QVERIFY(notANumber > 0);
    }
};

QTEST_GUILESS_MAIN(TestE2ERuns)
#include "tst_e2e_runs.moc"
