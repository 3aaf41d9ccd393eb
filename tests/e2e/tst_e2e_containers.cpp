// The real program, headless, running the same 2D LCF script on one stack written six ways: a
// series of TIFF files, a Data Exchange HDF5 file (gzip-chunked), a NeXus NXstxm HDF5 file, a
// ".hdr" header with its ".xim" images, one TIFF file of many pages (written with libtiff,
// its energies in the side file beside it) and an Xradia ".txrm" file. The saved maps (16-bit TIFF, text, float TIFF)
// must be the same byte for byte whichever way the stack came in.
#include "E2ERun.h"
#include "LcfReferences.h"
#include "image/TiffWriter.h"
#include "support/Hdf5Writer.h"
#include "support/OleWriter.h"
#include "support/TiffPages.h"

#include <hdf5.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

constexpr int W = 9;
constexpr int H = 6;
constexpr int N = 150;
constexpr double K = 60000;

int energyOf(int k)
{
    return 8900 + 2 * k;
}

// A fraction of R1 that changes across the image, a thickness that changes down it, and pixels
// that differ from column to column and row to row, so a turned or shifted image shows.
quint16 pixel(int k, int x, int y)
{
    const double a = 0.1 + 0.08 * x;
    const double t = 1.0 + 0.1 * y;
    const int e = energyOf(k);
    return quint16(std::lround(K * std::exp(-t * (a * lcfR1(e) + (1 - a) * lcfR2(e)))));
}

std::vector<quint16> stackPixels()
{
    std::vector<quint16> v;
    v.reserve(size_t(N) * W * H);
    for (int k = 0; k < N; ++k)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                v.push_back(pixel(k, x, y));
    return v;
}

bool writeTiffSeries(const QString &dir)
{
    if (!QDir().mkpath(dir))
        return false;
    TiffWriter writer;
    const std::vector<quint16> v = stackPixels();
    for (int k = 0; k < N; ++k) {
        // The energy comes from the name: "s_9010_0000.tif" lists at 9010 eV.
        if (!writer.write(QStringLiteral("%1/s_%2_0000.tif").arg(dir).arg(energyOf(k)), W, H,
                          v.data() + size_t(k) * W * H))
            return false;
    }
    return true;
}

// A uint16 stack at images and its energies in eV (a "units" attribute) at energies, in a new
// HDF5 file; the stack chunked one image a chunk with gzip when asked.
bool writeHdf5(const QString &file, const char *images, const char *energies, bool gzip)
{
    hdf5fixture::Writer f(file);
    const std::vector<quint16> v = stackPixels();
    const std::vector<hsize_t> chunk = gzip ? std::vector<hsize_t> {1, H, W} : std::vector<hsize_t> {};
    f.chunked(images, {N, H, W}, H5T_STD_U16LE, std::vector<double>(v.cbegin(), v.cend()), chunk, gzip);
    std::vector<double> e;
    for (int k = 0; k < N; ++k)
        e.push_back(energyOf(k));
    f.energies(energies, e, "eV");
    return f.close();
}

// "stack.hdr" with the energies as its StackAxis Points, and stack_a000.xim … beside it: one
// text row per image row.
// The energies as the Energy motor gives them, the Energy stream holding zeros as some files do.
bool writeTxrm(const QString &file)
{
    XradiaFixture f;
    f.width = W;
    f.height = H;
    f.dataType = 5;
    f.axisNames = QStringList{QStringLiteral("Sample X"), QStringLiteral("Energy")};
    const std::vector<quint16> v = stackPixels();
    for (int k = 0; k < N; ++k) {
        f.images.append(QByteArray(reinterpret_cast<const char *>(v.data() + size_t(k) * W * H), W * H * 2));
        f.motorPositions << 0.0f << float(energyOf(k));
        f.energyStream << 0.0f;
    }
    return f.write(file);
}

bool writeXim(const QString &dir)
{
    if (!QDir().mkpath(dir))
        return false;
    QFile hdr(dir + QStringLiteral("/stack.hdr"));
    if (!hdr.open(QIODevice::WriteOnly))
        return false;
    QByteArray h = "ScanDefinition = { Type = \"Image Scan\";\n  StackAxis = { Name = \"Energy\"; Unit = \"eV\";\n    "
                   "Points = (";
    h += QByteArray::number(N);
    for (int k = 0; k < N; ++k)
        h += ", " + QByteArray::number(energyOf(k));
    h += ");};\n};\n";
    if (hdr.write(h) != h.size())
        return false;
    for (int k = 0; k < N; ++k) {
        QFile x(QStringLiteral("%1/stack_a%2.xim").arg(dir).arg(k, 3, 10, QLatin1Char('0')));
        if (!x.open(QIODevice::WriteOnly))
            return false;
        QByteArray text;
        for (int y = 0; y < H; ++y) {
            for (int c = 0; c < W; ++c)
                text += (c ? "\t" : "") + QByteArray::number(pixel(k, c, y));
            text += '\n';
        }
        if (x.write(text) != text.size())
            return false;
    }
    return true;
}

// "stack.tif", one uint16 page an image in strips of two rows, and "stack.energies.txt".
bool writeMultiPage(const QString &dir)
{
    if (!writeTiffPages(dir + QStringLiteral("/stack.tif"), W, H, N, pixel))
        return false;
    QFile energies(dir + QStringLiteral("/stack.energies.txt"));
    if (!energies.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (int k = 0; k < N; ++k)
        text += QByteArray::number(energyOf(k)) + '\n';
    return energies.write(text) == text.size();
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestE2EContainers : public QObject
{
    Q_OBJECT

private slots:
    void sameMapsFromEveryContainer()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString d = dir.path();
        // Settings and the log of their own, so that no other program run changes what these see.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(d + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(d + QStringLiteral("/data")));
        QVERIFY(writeTiffSeries(d + QStringLiteral("/tif")));
        QVERIFY(writeHdf5(d + QStringLiteral("/dx.h5"), "/exchange/data", "/exchange/energy", true));
        QVERIFY(writeHdf5(d + QStringLiteral("/stxm.nxs"), "/entry1/Counter0/data", "/entry1/Counter0/energy", false));
        QVERIFY(writeXim(d + QStringLiteral("/xim")));
        QVERIFY(writeMultiPage(d));
        QVERIFY(writeTxrm(d + QStringLiteral("/scan.txrm")));
        QVERIFY(writeLcfReference(d + QStringLiteral("/r1.dat"), lcfR1, N));
        QVERIFY(writeLcfReference(d + QStringLiteral("/r2.dat"), lcfR2, N));

        // Each way in, with the folder its maps go to.
        const QVector<QPair<QString, QString>> loads = {
            {QStringLiteral("tif"), QStringLiteral("load_I1_files_of_pattern NEW \"%1/tif/\" *.tif").arg(d)},
            {QStringLiteral("dx"), QStringLiteral("load_I1_files NEW \"%1/dx.h5\"").arg(d)},
            {QStringLiteral("stxm"), QStringLiteral("load_I1_files NEW \"%1/stxm.nxs\"").arg(d)},
            {QStringLiteral("xim"), QStringLiteral("load_I1_files NEW \"%1/xim/stack.hdr\"").arg(d)},
            {QStringLiteral("pages"), QStringLiteral("load_I1_files NEW \"%1/stack.tif\"").arg(d)},
            {QStringLiteral("txrm"), QStringLiteral("load_I1_files NEW \"%1/scan.txrm\"").arg(d)},
        };
        for (const auto &load : loads) {
            const QString out = d + QLatin1Char('/') + load.first;
            QVERIFY(QDir().mkpath(out + QStringLiteral("/maps")));
            QString script;
            QTextStream s(&script);
            s << "Use_I0 0\n"
              << load.second << "\n"
              << "analyzer_set_LCF_std 0 1 0 \"" << d << "/r1.dat\" 0\n"
              << "analyzer_set_LCF_std 1 1 0 \"" << d << "/r2.dat\" 0\n"
              << "analyzer_select_analysis_mode 0\n"
              << "analyzer_set_LCF_mode 0\n"
              << "# per pixel\n"
              << "set_band_w 0\nset_band_h 0\n"
              << "analyzer_exec_LCF\n"
              << "analyzer_select_image 1\n"
              << "analyzer_select_image_type 0\n"
              << "save_data \"" << out << "/maps/lcf.tif\"\n";
            if (SORBENTINE_PROGRAM_BUILD == 0)
                s << "save_data_float \"" << out << "/maps/float\"\n";
            s << "saveDataCfg_save_as_text\nsaveDataCfg_text_as_csv\nsaveDataCfg_text_as_xyz\n"
              << "save_data \"" << out << "/maps/lcf.dat\"\n"
              << "# in 3 x 3 bins\n"
              << "saveDataCfg_save_as_tiff\n"
              << "set_band_w 1\nset_band_h 1\n"
              << "analyzer_exec_LCF\n"
              << "save_data \"" << out << "/maps/bin.tif\"\n"
              << "saveDataCfg_save_as_text\n"
              << "save_data \"" << out << "/maps/bin.dat\"\n"
              << "quit\n";
            // SorbentineD lacks Use_I0 and reports it as a failure: the run ends with status 1.
            QCOMPARE(runScript(out, script), SORBENTINE_PROGRAM_BUILD == 2 ? 1 : 0);
        }

        // Every file the first script saved, and no other, is saved by each of the others, byte
        // for byte, the colour-bar pictures included.
        const QStringList saved = QDir(d + QStringLiteral("/tif/maps")).entryList(QDir::Files, QDir::Name);
        QVERIFY2(saved.size() >= (SORBENTINE_PROGRAM_BUILD == 0 ? 6 : 5), qPrintable(saved.join(QLatin1Char(' '))));
        for (int i = 1; i < loads.size(); ++i) {
            const QString maps = QStringLiteral("%1/%2/maps").arg(d, loads.at(i).first);
            QCOMPARE(QDir(maps).entryList(QDir::Files, QDir::Name), saved);
            for (const QString &name : saved) {
                const QByteArray reference = contents(QStringLiteral("%1/tif/maps/%2").arg(d, name));
                QVERIFY2(!reference.isEmpty(), qPrintable(name));
                QVERIFY2(contents(maps + QLatin1Char('/') + name) == reference,
                         qPrintable(maps + QLatin1Char('/') + name));
            }
        }
        // The fitted fractions are those the stack was made of (1 − a, a = 0.1 + 0.08 x).
        const QStringList lines = QString::fromUtf8(contents(d + QStringLiteral("/tif/maps/lcf-1.dat")))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), W * H);
        for (const QString &line : lines) {
            const QStringList f = line.split(QLatin1Char(','));
            QCOMPARE(f.size(), 3);
            const double a = 0.1 + 0.08 * f.at(0).toInt();
            QVERIFY2(std::abs(f.at(2).toDouble() - (1 - a)) < 2e-3, qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestE2EContainers)
#include "tst_e2e_containers.moc"
