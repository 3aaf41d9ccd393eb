// The slices' results files (written by the program's own results writer) gathered into one
// volume: every map a 3-D dataset (z, y, x) under its group's name, its planes the slices' maps,
// NaN for a slice that failed or lacks the map, the failed slices listed; and the volume written
// whole or not at all.

#include "analysis/ResultsH5.h"
#include "app/SafeWrite.h"
#include "image/Hdf5.h"
#include "jobs/VolumeGather.h"
#include "support/CoreTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {
constexpr int Slices = 6;
constexpr int Failed = 3;
constexpr int Columns = 3;
constexpr int Rows = 2;

// Map value k (row-major) of slice s: each map and slice its own numbers.
double valueOf(int map, int s, int k)
{
    return 100.0 * map + 10.0 * s + k + 0.25;
}

ResultsMap mapOf(const QString &name, int map, int s, int columns = Columns, int rows = Rows)
{
    ResultsMap m;
    m.name = name;
    m.longName = name + QStringLiteral(" of the fit");
    m.columns = columns;
    m.rows = rows;
    for (int x = 0; x < columns; ++x)
        m.x.append(1.5 + 3 * x);
    for (int y = 0; y < rows; ++y)
        m.y.append(1 + 3 * y);
    for (int k = 0; k < rows * columns; ++k)
        m.values.append(valueOf(map, s, k));
    return m;
}

// Slice s's results: an "lcf" entry with two maps and a curve, and, for the first two slices
// only, an "elements" entry with a jump map.
ResultsContent resultsOf(int s)
{
    ResultsContent c;
    c.program = QStringLiteral("Sorbentine");
    c.version = QStringLiteral("0.1");
    c.energies = {7100, 7110, 7120};
    c.i1Files = QStringList(QStringLiteral("/data/vol.h5?slice=%1").arg(s));
    ResultsEntry lcf;
    lcf.name = QStringLiteral("lcf");
    lcf.attributes
        = {{QStringLiteral("image_width"), QVariant(9)}, {QStringLiteral("mode"), QVariant(QStringLiteral("LCF"))}};
    lcf.maps = {mapOf(QStringLiteral("fraction_1"), 0, s), mapOf(QStringLiteral("residual"), 1, s)};
    lcf.references = {{QStringLiteral("r1"), QStringLiteral("reference 1"), {7100, 7110, 7120}, {0.1, 0.5, 1.0}}};
    c.entries = {lcf};
    if (s < 2) {
        ResultsEntry el;
        el.name = QStringLiteral("elements");
        el.maps = {mapOf(QStringLiteral("jump"), 2, s)};
        c.entries.append(el);
    }
    return c;
}

struct Read
{
    std::vector<hsize_t> dims;
    std::vector<double> values;
};

// Replaces the map at path (a group of the file) by one that declares rows x columns values
// and stores none: chunked, so the file stays small whatever it declares.
bool forgeMapSize(const QString &file, const char *path, hsize_t rows, hsize_t columns)
{
    Hid f(H5Fopen(file.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT));
    Hid group(f ? H5Gopen2(f, path, H5P_DEFAULT) : -1);
    if (!group || H5Ldelete(group, "data", H5P_DEFAULT) < 0)
        return false;
    const hsize_t dims[2] = {rows, columns};
    const hsize_t chunk[2] = {1, 1};
    Hid space(H5Screate_simple(2, dims, nullptr));
    Hid plist(H5Pcreate(H5P_DATASET_CREATE));
    if (!space || !plist || H5Pset_chunk(plist, 2, chunk) < 0)
        return false;
    Hid set(H5Dcreate2(group, "data", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, plist, H5P_DEFAULT));
    return bool(set);
}

Read readSet(hid_t file, const char *path)
{
    Read r;
    Hid set(H5Dopen2(file, path, H5P_DEFAULT));
    if (!set)
        return r;
    Hid space(H5Dget_space(set));
    r.dims.resize(size_t(H5Sget_simple_extent_ndims(space)));
    H5Sget_simple_extent_dims(space, r.dims.data(), nullptr);
    r.values.resize(size_t(H5Sget_simple_extent_npoints(space)));
    H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, r.values.data());
    return r;
}

std::vector<qint64> intsOf(hid_t object, const char *name)
{
    Hid a(H5Aopen(object, name, H5P_DEFAULT));
    if (!a)
        return {-999};
    Hid space(H5Aget_space(a));
    std::vector<qint64> v(size_t(H5Sget_simple_extent_npoints(space)));
    if (!v.empty())
        H5Aread(a, H5T_NATIVE_INT64, v.data());
    return v;
}

QStringList textsOf(hid_t object, const char *name)
{
    Hid a(H5Aopen(object, name, H5P_DEFAULT));
    if (!a)
        return {QStringLiteral("<none>")};
    Hid space(H5Aget_space(a));
    Hid mem(H5Tcopy(H5T_C_S1));
    H5Tset_size(mem, H5T_VARIABLE);
    H5Tset_cset(mem, H5T_CSET_UTF8);
    std::vector<char *> p(size_t(H5Sget_simple_extent_npoints(space)));
    QStringList out;
    if (H5Aread(a, mem, p.data()) >= 0) {
        for (char *s : p)
            out.append(QString::fromUtf8(s));
        H5Dvlen_reclaim(mem, space, H5P_DEFAULT, p.data());
    }
    return out;
}

bool exists(hid_t file, const char *path)
{
    const htri_t r = H5Lexists(file, path, H5P_DEFAULT);
    H5Eclear2(H5E_DEFAULT);
    return r > 0;
}
} // namespace

class TestVolumeGather : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initCoreTestGlobals();
        QVERIFY(dir.isValid());
    }
    void volume_data();
    void volume();
    void refused_data();
    void refused();

private:
    // The six slices' files in the folder, the failed one's (size 4 x 1) not to be read.
    QVector<SliceResult> writeSlices(const QString &folder)
    {
        QVector<SliceResult> slices;
        QDir().mkpath(folder);
        for (int s = Slices - 1; s >= 0; --s) { // out of order: the volume sorts them
            const QString file = QStringLiteral("%1/slice_%2.h5").arg(folder).arg(s);
            ResultsContent c = resultsOf(s);
            if (s == Failed)
                c.entries.first().maps = {mapOf(QStringLiteral("fraction_1"), 0, s, 4, 1)};
            writeResultsH5(file, c);
            slices.append({s, file, s != Failed});
        }
        return slices;
    }

    QTemporaryDir dir;
};

void TestVolumeGather::volume_data()
{
    QTest::addColumn<QString>("damage"); // what else befalls a slice that reports success
    QTest::addColumn<QVector<qint64>>("failed");
    QTest::newRow("one failed slice") << QString() << QVector<qint64>{3};
    QTest::newRow("a successful slice without its file") << "remove 5" << QVector<qint64>{3, 5};
    QTest::newRow("a successful slice with a file of another kind") << "garble 0" << QVector<qint64>{0, 3};
}

void TestVolumeGather::volume()
{
    QFETCH(QString, damage);
    QFETCH(QVector<qint64>, failed);
    const QString folder
        = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVector<SliceResult> slices = writeSlices(folder);
    if (!damage.isEmpty()) {
        const QString file = QStringLiteral("%1/slice_%2.h5").arg(folder, damage.mid(7));
        QVERIFY(QFile::remove(file));
        if (damage.startsWith(QLatin1String("garble")))
            QVERIFY(writeTestFile(file, QByteArray("no HDF5 here")));
    }
    const QString into = folder + QStringLiteral("/volume.h5");
    QString error;
    QVERIFY2(gatherVolume(slices, into, &error), qPrintable(error));
    // Nothing left beside it but the slices' files.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("volume")).size(), 1);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(),
             Slices + 1 - (damage.startsWith(QLatin1String("remove")) ? 1 : 0));

    auto isFailed = [&](int s) { return failed.contains(s); };
    Hdf5Lock lock;
    Hid f(H5Fopen(QFile::encodeName(into).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
    QVERIFY(f.valid());
    // The root as the slices' files have it, with the slices and the failed ones.
    QCOMPARE(textsOf(f, "NX_class"), QStringList{QStringLiteral("NXroot")});
    QCOMPARE(textsOf(f, "creator"), QStringList{QStringLiteral("Sorbentine")});
    QCOMPARE(textsOf(f, "default"), QStringList{QStringLiteral("lcf")});
    QCOMPARE(intsOf(f, "slices"), (std::vector<qint64>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(intsOf(f, "failed_slices"), std::vector<qint64>(failed.begin(), failed.end()));

    // The entry's settings, energies and references as each slice has them; no slice's own
    // input files.
    Hid lcf(H5Gopen2(f, "lcf", H5P_DEFAULT));
    QVERIFY(lcf.valid());
    QCOMPARE(textsOf(lcf, "NX_class"), QStringList{QStringLiteral("NXentry")});
    QCOMPARE(intsOf(lcf, "image_width"), std::vector<qint64>{9});
    QCOMPARE(textsOf(lcf, "mode"), QStringList{QStringLiteral("LCF")});
    QCOMPARE(readSet(lcf, "energies").values, (std::vector<double>{7100, 7110, 7120}));
    QCOMPARE(readSet(lcf, "references/r1/mu").values, (std::vector<double>{0.1, 0.5, 1.0}));
    QVERIFY(!exists(lcf, "I1_files"));

    // Each map over (z, y, x); the planes the slices' values, NaN where a slice has none.
    const struct
    {
        const char *path;
        int map;
        QVector<int> has; // the slices whose files hold the map
    } maps[] = {{"lcf/fraction_1", 0, {0, 1, 2, 3, 4, 5}},
                {"lcf/residual", 1, {0, 1, 2, 3, 4, 5}},
                {"elements/jump", 2, {0, 1}}};
    for (const auto &m : maps) {
        const QByteArray group = m.path;
        Hid g(H5Gopen2(f, m.path, H5P_DEFAULT));
        QVERIFY2(g.valid(), m.path);
        QCOMPARE(textsOf(g, "NX_class"), QStringList{QStringLiteral("NXdata")});
        QCOMPARE(textsOf(g, "signal"), QStringList{QStringLiteral("data")});
        QCOMPARE(textsOf(g, "axes"), (QStringList{QStringLiteral("z"), QStringLiteral("y"), QStringLiteral("x")}));
        QCOMPARE(intsOf(g, "z_indices"), std::vector<qint64>{0});
        QCOMPARE(intsOf(g, "y_indices"), std::vector<qint64>{1});
        QCOMPARE(intsOf(g, "x_indices"), std::vector<qint64>{2});
        QCOMPARE(readSet(g, "x").values, (std::vector<double>{1.5, 4.5, 7.5}));
        QCOMPARE(readSet(g, "y").values, (std::vector<double>{1, 4}));
        QCOMPARE(readSet(g, "z").values, (std::vector<double>{0, 1, 2, 3, 4, 5}));
        Hid data(H5Dopen2(g, "data", H5P_DEFAULT));
        QVERIFY(data.valid());
        QCOMPARE(textsOf(data, "interpretation"), QStringList{QStringLiteral("image")});
        const Read r = readSet(g, "data");
        QCOMPARE(r.dims, (std::vector<hsize_t>{Slices, Rows, Columns}));
        for (int s = 0; s < Slices; ++s) {
            for (int k = 0; k < Rows * Columns; ++k) {
                const double v = r.values[size_t(s * Rows * Columns + k)];
                if (isFailed(s) || !m.has.contains(s))
                    QVERIFY2(std::isnan(v), qPrintable(QStringLiteral("%1 slice %2: %3").arg(m.path).arg(s).arg(v)));
                else
                    QCOMPARE(v, valueOf(m.map, s, k));
            }
        }
    }
}

void TestVolumeGather::refused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("maps of another size") << "size" << "The map lcf/fraction_1 is 4 x 1 in";
    QTest::newRow("a slice twice") << "twice" << "Slice 2 is listed twice";
    QTest::newRow("no slice succeeded") << "none" << "None of the 6 slices has a results file";
    QTest::newRow("a folder that is not there") << "folder" << "Can't write";
    // 2^32 x 2^32 values: their count is 0 in 64 bits.
    QTest::newRow("a size that wraps") << "wraps"
                                       << "fraction_1 has no usable size (4294967296 x 4294967296)";
    QTest::newRow("a side too long") << "side"
                                     << "fraction_1 has no usable size (1 x 268435457)";
}

// Each refusal names the file and leaves an old volume byte for byte, with nothing beside it.
void TestVolumeGather::refused()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    const QString folder = dir.filePath(QStringLiteral("refused_") + fault);
    QVector<SliceResult> slices = writeSlices(folder);
    QString into = folder + QStringLiteral("/volume.h5");
    const QByteArray old("an older volume");
    QVERIFY(writeTestFile(into, old));
    if (fault == QLatin1String("size")) {
        for (SliceResult &s : slices)
            s.ok = true;
    } else if (fault == QLatin1String("twice")) {
        slices.append({2, slices.first().resultsFile, true});
    } else if (fault == QLatin1String("wraps") || fault == QLatin1String("side")) {
        const hsize_t rows = fault == QLatin1String("wraps") ? hsize_t(1) << 32 : 268435457;
        const hsize_t columns = fault == QLatin1String("wraps") ? hsize_t(1) << 32 : 1;
        for (const SliceResult &s : slices) {
            if (s.ok)
                QVERIFY(forgeMapSize(s.resultsFile, "lcf/fraction_1", rows, columns));
        }
    } else if (fault == QLatin1String("none")) {
        for (SliceResult &s : slices)
            s.ok = false;
    } else {
        into = folder + QStringLiteral("/missing/volume.h5");
    }
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    QString error;
    QVERIFY(!gatherVolume(slices, into, &error));
    QVERIFY2(error.contains(expected), qPrintable(error));
    if (fault == QLatin1String("size"))
        QVERIFY2(error.contains(folder + QStringLiteral("/slice_3.h5")), qPrintable(error));
    else if (fault == QLatin1String("wraps") || fault == QLatin1String("side"))
        QVERIFY2(error.contains(folder + QStringLiteral("/slice_")), qPrintable(error));
    else
        QVERIFY2(error.contains(into), qPrintable(error));
    QCOMPARE(readTestFile(folder + QStringLiteral("/volume.h5")), old);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot), before);
}

QTEST_GUILESS_MAIN(TestVolumeGather)
#include "tst_volumegather.moc"
