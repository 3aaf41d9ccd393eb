// 3-D XANES slice by slice: the real program, headless, runs one 2D LCF script on each slice
// of a 4-D Data Exchange file (energy, z, y, x) of six slices, loaded as "FILE.h5?slice=N";
// slice 3 has a damaged chunk. Each good slice's maps are those of a 3-D file of the same
// numbers, byte for byte, and the fractions those the slice was made of; slice 3 fails with a
// line naming the file. The slices' results files (Sorbentine alone writes them) gathered give
// a volume whose planes are the slices' maps, NaN at slice 3, which is listed as failed.
#include "E2ERun.h"
#include "LcfReferences.h"
#include "jobs/VolumeGather.h"
#include "support/Hdf5Writer.h"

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
constexpr int Z = 6;
constexpr int Broken = 3;
constexpr double K = 60000;

int energyOf(int k)
{
    return 8900 + 2 * k;
}

// The fraction of R1 at column x of slice z.
double fractionOf(int x, int z)
{
    return 0.1 + 0.08 * x + 0.02 * z;
}

quint16 pixel(int k, int z, int x, int y)
{
    const double a = fractionOf(x, z);
    const double t = 1.0 + 0.1 * y;
    const int e = energyOf(k);
    return quint16(std::lround(K * std::exp(-t * (a * lcfR1(e) + (1 - a) * lcfR2(e)))));
}

// The images as (energy, z, y, x), or slice z alone as (energy, y, x).
std::vector<quint16> pixels(int onlySlice)
{
    std::vector<quint16> v;
    for (int k = 0; k < N; ++k)
        for (int z = 0; z < Z; ++z)
            for (int y = 0; y < H && (onlySlice < 0 || z == onlySlice); ++y)
                for (int x = 0; x < W; ++x)
                    v.push_back(pixel(k, z, x, y));
    return v;
}

// A Data Exchange file: the 4-D images (gzip, one image a chunk, the chunk of slice 3 at
// energy 40 damaged) or slice z's 3-D images, and the energies in eV.
bool writeStack(const QString &file, int onlySlice)
{
    hdf5fixture::Writer f(file);
    const std::vector<quint16> v = pixels(onlySlice);
    const std::vector<double> values(v.cbegin(), v.cend());
    if (onlySlice < 0) {
        f.chunked("/exchange/data", {N, Z, H, W}, H5T_STD_U16LE, values, {1, 1, H, W}, true);
        f.damageChunk("/exchange/data", {40, Broken, 0, 0});
    } else {
        f.chunked("/exchange/data", {N, H, W}, H5T_STD_U16LE, values, {});
    }
    std::vector<double> e;
    for (int k = 0; k < N; ++k)
        e.push_back(energyOf(k));
    f.energies("/exchange/energy", e, "eV");
    return f.close();
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Values
{
    std::vector<hsize_t> dims;
    std::vector<double> v;
};

Values readSet(hid_t file, const QByteArray &path)
{
    Values r;
    hid_t set = H5Dopen2(file, path.constData(), H5P_DEFAULT);
    if (set < 0)
        return r;
    hid_t space = H5Dget_space(set);
    r.dims.resize(size_t(H5Sget_simple_extent_ndims(space)));
    H5Sget_simple_extent_dims(space, r.dims.data(), nullptr);
    r.v.resize(size_t(H5Sget_simple_extent_npoints(space)));
    H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, r.v.data());
    H5Sclose(space);
    H5Dclose(set);
    return r;
}

// The groups of the entry "lcf" that hold a map.
QStringList lcfMaps(hid_t file)
{
    QStringList names;
    hid_t g = H5Gopen2(file, "lcf", H5P_DEFAULT);
    H5G_info_t info;
    if (g < 0 || H5Gget_info(g, &info) < 0)
        return names;
    for (hsize_t k = 0; k < info.nlinks; ++k) {
        char name[256];
        H5Lget_name_by_idx(g, ".", H5_INDEX_NAME, H5_ITER_INC, k, name, sizeof name, H5P_DEFAULT);
        if (H5Lexists(g, (QByteArray(name) + "/data").constData(), H5P_DEFAULT) > 0)
            names.append(QString::fromUtf8(name));
        H5Eclear2(H5E_DEFAULT);
    }
    H5Gclose(g);
    return names;
}
} // namespace

class TestE2ESlices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

    void sliceBySlice()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString d = dir.path();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(d + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(d + QStringLiteral("/data")));
        QVERIFY(writeStack(d + QStringLiteral("/vol.h5"), -1));
        QVERIFY(writeStack(d + QStringLiteral("/slice2.h5"), 2));
        QVERIFY(writeLcfReference(d + QStringLiteral("/r1.dat"), lcfR1, N));
        QVERIFY(writeLcfReference(d + QStringLiteral("/r2.dat"), lcfR2, N));
        const bool results = SORBENTINE_PROGRAM_BUILD == 0;

        // One task per slice, and the 3-D file of slice 2 ("s2").
        QStringList tasks;
        for (int z = 0; z < Z; ++z)
            tasks.append(QString::number(z));
        tasks.append(QStringLiteral("s2"));
        QVector<SliceResult> slices;
        for (const QString &task : tasks) {
            const QString out = d + QStringLiteral("/out") + task;
            QVERIFY(QDir().mkpath(out));
            const QString stack = task == QLatin1String("s2") ? d + QStringLiteral("/slice2.h5")
                                                              : QStringLiteral("%1/vol.h5?slice=%2").arg(d, task);
            QString script;
            QTextStream s(&script);
            s << "Use_I0 0\n"
              << "load_I1_files NEW \"" << stack << "\"\n"
              << "analyzer_set_LCF_std 0 1 0 \"" << d << "/r1.dat\" 0\n"
              << "analyzer_set_LCF_std 1 1 0 \"" << d << "/r2.dat\" 0\n"
              << "analyzer_select_analysis_mode 0\n"
              << "analyzer_set_LCF_mode 0\n"
              << "set_band_w 0\nset_band_h 0\n"
              << "analyzer_exec_LCF\n"
              << "analyzer_select_image 1\n"
              << "analyzer_select_image_type 0\n"
              << "saveDataCfg_save_as_text\nsaveDataCfg_text_as_csv\nsaveDataCfg_text_as_xyz\n"
              << "save_data \"" << out << "/lcf.dat\"\n";
            if (results)
                s << "save_results_h5 \"" << out << "/results.h5\"\n";
            s << "quit\n";
            QByteArray err;
            const int status = runScript(out, script, &err);
            // SorbentineD lacks Use_I0 and reports it as a failure: its runs end with status 1.
            const bool broken = task == QString::number(Broken);
            QCOMPARE(status, SORBENTINE_PROGRAM_BUILD == 2 || broken ? 1 : 0);
            if (broken) {
                QVERIFY2(err.contains(QFile::encodeName(d + QStringLiteral("/vol.h5"))), err.constData());
                QVERIFY(!QFile::exists(out + QStringLiteral("/lcf-1.dat")));
            }
            if (task != QLatin1String("s2"))
                slices.append({task.toInt(), out + QStringLiteral("/results.h5"), status == 0});
        }

        // Slice 2 of the volume is the 3-D file of its numbers, byte for byte.
        const QStringList saved
            = QDir(d + QStringLiteral("/outs2")).entryList({QStringLiteral("lcf*")}, QDir::Files, QDir::Name);
        QVERIFY2(!saved.isEmpty(), qPrintable(saved.join(QLatin1Char(' '))));
        for (const QString &name : saved) {
            const QByteArray reference = contents(d + QStringLiteral("/outs2/") + name);
            QVERIFY(!reference.isEmpty());
            QVERIFY2(contents(d + QStringLiteral("/out2/") + name) == reference, qPrintable(name));
        }
        // Every good slice's fractions are those it was made of (1 − a of its column and slice).
        for (int z = 0; z < Z; ++z) {
            if (z == Broken)
                continue;
            const QStringList lines = QString::fromUtf8(contents(QStringLiteral("%1/out%2/lcf-1.dat").arg(d).arg(z)))
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), W * H);
            for (const QString &line : lines) {
                const QStringList f = line.split(QLatin1Char(','));
                QCOMPARE(f.size(), 3);
                QVERIFY2(std::abs(f.at(2).toDouble() - (1 - fractionOf(f.at(0).toInt(), z))) < 2e-3,
                         qPrintable(QStringLiteral("slice %1: %2").arg(z).arg(line)));
            }
        }
        if (!results)
            return;

        // The volume of the slices' results.
        const QString into = d + QStringLiteral("/volume.h5");
        QString error;
        QVERIFY2(gatherVolume(slices, into, &error), qPrintable(error));
        hid_t vol = H5Fopen(QFile::encodeName(into).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        QVERIFY(vol >= 0);
        {
            hid_t a = H5Aopen(vol, "failed_slices", H5P_DEFAULT);
            QVERIFY(a >= 0);
            hid_t space = H5Aget_space(a);
            QCOMPARE(H5Sget_simple_extent_npoints(space), hssize_t(1));
            qint64 failed = -1;
            H5Aread(a, H5T_NATIVE_INT64, &failed);
            QCOMPARE(failed, qint64(Broken));
            H5Sclose(space);
            H5Aclose(a);
        }
        hid_t first = H5Fopen(QFile::encodeName(slices.first().resultsFile).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const QStringList maps = lcfMaps(first);
        H5Fclose(first);
        QVERIFY2(maps.size() >= 3, qPrintable(maps.join(QLatin1Char(' ')))); // two fractions and the residual at least
        QCOMPARE(lcfMaps(vol), maps);
        for (const QString &map : maps) {
            const QByteArray path = QStringLiteral("lcf/%1/data").arg(map).toUtf8();
            const Values v = readSet(vol, path);
            QCOMPARE(v.dims, (std::vector<hsize_t>{Z, H, W}));
            const size_t plane = size_t(H) * W;
            for (int z = 0; z < Z; ++z) {
                if (z == Broken) {
                    for (size_t k = 0; k < plane; ++k)
                        QVERIFY(std::isnan(v.v[z * plane + k]));
                    continue;
                }
                hid_t one
                    = H5Fopen(QFile::encodeName(slices.at(z).resultsFile).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
                QVERIFY(one >= 0);
                const Values s = readSet(one, path);
                H5Fclose(one);
                QCOMPARE(s.dims, (std::vector<hsize_t>{H, W}));
                for (size_t k = 0; k < plane; ++k)
                    QVERIFY2(v.v[z * plane + k] == s.v[k] || (std::isnan(v.v[z * plane + k]) && std::isnan(s.v[k])),
                             qPrintable(QStringLiteral("%1 slice %2 value %3").arg(map).arg(z).arg(k)));
            }
        }
        H5Fclose(vol);
    }
};

QTEST_GUILESS_MAIN(TestE2ESlices)
#include "tst_e2e_slices.moc"
