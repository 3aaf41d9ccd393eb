// The HDF5 stack reader against what instruments write and what a hostile sender could: units
// attributes of every string kind, energies without a unit, data kept outside the file
// (external raw files, virtual datasets, external links), broken links, the listing of deep or
// wide files that no layout fits, stacks chunked across their energies, a filter that is not
// there, member names of any length, and HDF5's own error printing in threads of their own.
// Every fixture is written here through HDF5's C API.

#include "image/Hdf5.h"
#include "image/Hdf5Stack.h"
#include "image/StackLayout.h"
#include "support/CoreTestSupport.h"
#include "support/Hdf5Writer.h"
#include "support/LoadedStack.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace hdf5fixture;

namespace {
// What the I1 loader handed over for one file, and the lines it wrote.
struct Outcome
{
    int count = 0;
    QVector<double> energies;
    bool pixelsRight = true; // every image holds pixelOf(k, x, y) + offset
    QString text;
    QStringList unitClauses; // of each image, for the load's summary line
};

Outcome loadImages(const QString &path, double offset = 0)
{
    CapturedMessages messages;
    Loaded got;
    load({path}, StackPart::Images, got);
    Outcome o;
    o.count = got.images.size();
    for (int k = 0; k < got.images.size(); ++k) {
        const TiffData *d = got.images.at(k);
        o.energies << d->fileEnergy;
        o.unitClauses << d->unitClause;
        for (int y = 0; y < int(d->height); ++y)
            for (int x = 0; x < int(d->width); ++x)
                o.pixelsRight = o.pixelsRight && d->pixelValue(x, y) == pixelOf(k, x, y, false) + offset;
    }
    o.text = messages.lines().join(QLatin1Char('\n'));
    return o;
}

// The pixels of N images as little-endian u16, as an external raw file keeps them.
QByteArray rawPixels(double offset = 0)
{
    QByteArray bytes;
    for (int k = 0; k < N; ++k)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const quint16 v = quint16(pixelOf(k, x, y, false) + offset);
                bytes.append(char(v & 0xff));
                bytes.append(char(v >> 8));
            }
    return bytes;
}

// A pass-through filter that counts how often a chunk is decoded.
std::atomic<int> decodedChunks{0};
size_t countingFilter(unsigned flags, size_t, const unsigned[], size_t nbytes, size_t *, void **)
{
    if (flags & H5Z_FLAG_REVERSE)
        ++decodedChunks;
    return nbytes;
}
constexpr H5Z_filter_t countingId = 300;
constexpr H5Z_filter_t vanishingId = 301;
const H5Z_class2_t countingClass = {H5Z_CLASS_T_VERS, countingId, 1, 1, "counting filter", nullptr, nullptr,
                                    countingFilter};
const H5Z_class2_t vanishingClass = {H5Z_CLASS_T_VERS, vanishingId, 1, 1, "vanishing filter", nullptr, nullptr,
                                     countingFilter};

// A float dataset of n images of side x side, chunked as given, through the filter.
void filteredStack(const QString &path, hsize_t n, hsize_t side, const hsize_t chunk[3], H5Z_filter_t filter)
{
    Hdf5Lock lock;
    Writer w(path);
    std::vector<float> v(n * side * side);
    for (size_t k = 0; k < v.size(); ++k)
        v[k] = float(k % 9973);
    const hsize_t dims[3] = {n, side, side};
    hid_t space = H5Screate_simple(3, dims, nullptr);
    hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(dcpl, 3, chunk);
    H5Pset_filter(dcpl, filter, H5Z_FLAG_MANDATORY, 0, nullptr);
    hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(lcpl, 1);
    hid_t set = H5Dcreate2(w.file, "/exchange/data", H5T_IEEE_F32LE, space, lcpl, dcpl, H5P_DEFAULT);
    H5Dwrite(set, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Dclose(set);
    H5Pclose(lcpl);
    H5Pclose(dcpl);
    H5Sclose(space);
    std::vector<double> e;
    for (hsize_t k = 0; k < n; ++k)
        e.push_back(8000 + double(k));
    w.energies("/exchange/energy", e, "eV");
}
} // namespace

class TestHdf5Stack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(
            QStringLiteral("tst_hdf5stack-%1").arg(QCoreApplication::applicationPid()));
        initCoreTestGlobals();
        QVERIFY(dir.isValid());
    }
    void unitsAttribute_data();
    void unitsAttribute();
    void energyOverflow();
    void outsideData_data();
    void outsideData();
    void listing_data();
    void listing();
    void chunkedAcrossEnergies_data();
    void chunkedAcrossEnergies();
    void readInBlocksOfChunks_data();
    void readInBlocksOfChunks();
    void missingFilterAndInnermostReason();
    void longMemberNames();
    void groupHandlesClosed_data();
    void groupHandlesClosed();
    void quietInEveryThread();

private:
    QTemporaryDir dir;
};

void TestHdf5Stack::unitsAttribute_data()
{
    QTest::addColumn<QString>("layout"); // dx: default keV, nx: default eV
    QTest::addColumn<int>("kind");       // Writer::Text, -1 for no units attribute
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("first"); // stored energies: first, first + step, first + 2 step
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("eV");     // what the first one is in eV
    QTest::addColumn<double>("eVstep");
    QTest::addColumn<QString>("note"); // the summary's note on the unit, empty for none
    using T = Writer::Text;
    QTest::newRow("fixed NUL-terminated eV")
        << "dx" << int(T::FixedNullTerm) << "eV" << 8970.0 << 10.0 << 8970.0 << 10.0 << "";
    QTest::newRow("fixed NUL-padded eV, no NUL")
        << "dx" << int(T::FixedNullPad) << "eV" << 8970.0 << 10.0 << 8970.0 << 10.0 << "";
    QTest::newRow("fixed blank-padded eV")
        << "dx" << int(T::FixedSpacePad) << "eV" << 8970.0 << 10.0 << 8970.0 << 10.0 << "";
    QTest::newRow("fixed UTF-8 eV") << "dx" << int(T::FixedUtf8) << "eV" << 8970.0 << 10.0 << 8970.0 << 10.0 << "";
    QTest::newRow("variable ASCII eV") << "dx" << int(T::VariableAscii) << "eV" << 8970.0 << 10.0 << 8970.0 << 10.0
                                       << "";
    QTest::newRow("variable UTF-8 eV (h5py)")
        << "dx" << int(T::VariableUtf8) << "eV" << 8970.0 << 10.0 << 8970.0 << 10.0 << "";
    QTest::newRow("array of one eV") << "dx" << int(T::OneOfArray) << "eV" << 8970.0 << 10.0 << 8970.0 << 10.0 << "";
    // The file's keV over a layout whose default is eV.
    QTest::newRow("variable UTF-8 keV") << "nx" << int(T::VariableUtf8) << "keV" << 0.71 << 0.001 << 710.0 << 1.0 << "";
    QTest::newRow("fixed NUL-padded keV")
        << "nx" << int(T::FixedNullPad) << "keV" << 0.5 << 0.01 << 500.0 << 10.0 << "";
    // Without a unit the values tell, whatever the layout's default.
    QTest::newRow("no unit, eV values, keV default") << "dx" << -1 << "" << 8970.0 << 10.0 << 8970.0 << 10.0
                                                     << "energies in eV, by their values (no units attribute)";
    QTest::newRow("no unit, keV values, eV default")
        << "nx" << -1 << "" << 0.71 << 0.001 << 710.0 << 1.0 << "energies in keV, by their values (no units attribute)";
    QTest::newRow("no unit, values across 200") << "nx" << -1 << "" << 150.0 << 50.0 << 150.0 << 50.0
                                                << "energies in eV, the layout's default (no units attribute)";
    QTest::newRow("a unit not known")
        << "dx" << int(T::VariableUtf8) << "J" << 8970.0 << 10.0 << 8970.0 << 10.0
        << "energies in eV, by their values (units \"J\" not known)";
}

void TestHdf5Stack::unitsAttribute()
{
    QFETCH(QString, layout);
    QFETCH(int, kind);
    QFETCH(QString, unit);
    QFETCH(double, first);
    QFETCH(double, step);
    QFETCH(double, eV);
    QFETCH(double, eVstep);
    QFETCH(QString, note);
    const QString path = dir.filePath(
        QStringLiteral("units_%1.h5").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    const QByteArray energy = layout == QLatin1String("dx") ? "/exchange/energy" : "/entry1/Counter0/energy";
    {
        Writer w(path);
        w.stack(layout == QLatin1String("dx") ? "/exchange/data" : "/entry1/Counter0/data", N, H5T_STD_U16LE, false);
        w.energies(energy.constData(), {first, first + step, first + 2 * step});
        if (kind >= 0)
            w.stringAttribute(energy.constData(), "units", unit.toUtf8().constData(), Writer::Text(kind));
    }
    const Outcome o = loadImages(path);
    QCOMPARE(o.count, N);
    for (int k = 0; k < N; ++k)
        QVERIFY2(std::abs(o.energies.at(k) - (eV + k * eVstep)) < 1e-9,
                 qPrintable(QString::number(o.energies.at(k), 'g', 17)));
    if (note.isEmpty())
        QVERIFY2(!o.text.contains(QLatin1String("energies in")), qPrintable(o.text));
    else
        QVERIFY2(o.text.contains(path + QStringLiteral(": ") + note), qPrintable(o.text));
    // The same note goes to the load's summary line, carried by the first image alone.
    QStringList clauses {note};
    while (clauses.size() < N)
        clauses << QString();
    QCOMPARE(o.unitClauses, clauses);
}

// 1e308 keV is no number of eV: refused, not taken as infinity.
void TestHdf5Stack::energyOverflow()
{
    const QString path = dir.filePath(QStringLiteral("overflow.h5"));
    {
        Writer w(path);
        w.stack("/exchange/data", N, H5T_STD_U16LE, false);
        w.energies("/exchange/energy", {8.9, 1e308, 9.1}, "keV");
    }
    const Outcome o = loadImages(path);
    QCOMPARE(o.count, 0);
    QVERIFY2(
        o.text.contains(
            QStringLiteral("Energy 1 is out of range after the conversion to eV : /exchange/energy in %1").arg(path)),
        qPrintable(o.text));
}

void TestHdf5Stack::outsideData_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // empty: the stack loads, its pixels as written
    QTest::newRow("raw file beside it") << "raw" << "";
    QTest::newRow("raw file in a subfolder") << "raw sub" << "";
    QTest::newRow("raw file by an absolute path") << "raw absolute" << "outside the file's folder";
    QTest::newRow("raw file above the folder") << "raw up" << "\"../pixels.raw\", outside the file's folder";
    QTest::newRow("raw file through a link out of the folder") << "raw link out"
                                                               << "\"out.raw\", outside the file's folder";
    QTest::newRow("raw file is /dev/zero") << "raw zero" << "\"zero.raw\", which is not a regular file";
    QTest::newRow("raw file missing") << "raw missing" << "\"pixels.raw\", which is missing";
    QTest::newRow("raw file too short") << "raw short" << "\"pixels.raw\", which is shorter than the data";
    QTest::newRow("raw file is a named pipe") << "raw fifo" << "\"pipe.raw\", which is not a regular file";
    QTest::newRow("energies in a raw file elsewhere") << "raw energies" << "outside the file's folder";
    QTest::newRow("raw files redirected") << "raw env" << "HDF5_EXTFILE_PREFIX would redirect them";
    QTest::newRow("virtual, source beside it") << "vds" << "";
    QTest::newRow("virtual, source missing") << "vds missing" << "\"source.h5\", which is missing";
    QTest::newRow("virtual, source elsewhere") << "vds absolute" << "outside the file's folder";
    QTest::newRow("virtual, source without the dataset") << "vds noset" << "\"source.h5\", which has no dataset /data";
    QTest::newRow("virtual, source not HDF5") << "vds text" << "\"source.h5\", which is no HDF5 file";
    QTest::newRow("virtual sources redirected") << "vds env" << "HDF5_VDS_PREFIX would redirect them";
    QTest::newRow("external link beside it") << "link" << "";
    QTest::newRow("external link to a missing file")
        << "link missing" << "Can't open /exchange/data in %1 : The data lie in \"source.h5\", which is missing";
    QTest::newRow("external link elsewhere") << "link absolute" << "Can't open /exchange/data in %1 : The data lie in";
    QTest::newRow("soft-link loop") << "soft loop" << "Can't open /exchange/data in %1 : ";
    QTest::newRow("dangling soft link") << "soft dangling" << "Can't open /exchange/data in %1 : ";
    QTest::newRow("damaged object header") << "damaged" << "/exchange/data";
}

// Data stored outside the HDF5 file are read only from regular files in its own folder, named
// by a relative path, and never from the working folder; a broken link is named with its
// reason. The working folder holds decoys of every name the files give.
void TestHdf5Stack::outsideData()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    static int serial = 0;
    const QString folder = dir.filePath(QStringLiteral("outside%1").arg(++serial));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere%1").arg(serial));
    const QString cwd = dir.filePath(QStringLiteral("cwd%1").arg(serial));
    for (const QString &f : {folder, elsewhere, cwd})
        QVERIFY(QDir().mkpath(f));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    QVERIFY(writeTestFile(elsewhere + QStringLiteral("/pixels.raw"), rawPixels()));
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("pixels.raw")), rawPixels()));
    for (const char *decoy : {"pixels.raw", "pipe.raw", "zero.raw", "sub/pixels.raw"}) {
        QDir().mkpath(QFileInfo(cwd + QLatin1Char('/') + QLatin1String(decoy)).absolutePath());
        QVERIFY(writeTestFile(cwd + QLatin1Char('/') + QLatin1String(decoy), rawPixels(100)));
    }
    const QString path = folder + QStringLiteral("/stack.h5");
    const std::vector<hsize_t> dims = {N, H, W};
    const QByteArray elsewhereRaw = QFile::encodeName(elsewhere + QStringLiteral("/pixels.raw"));
    // A source file of the right data, and its decoy in the working folder.
    auto source = [&](const QString &file, const char *set, double offset) {
        Writer s(file);
        s.stack(set, N, H5T_STD_U16LE, false, 0, offset);
    };
    source(cwd + QStringLiteral("/source.h5"), "/data", 100);
    {
        Writer w(path);
        if (kind != QLatin1String("raw energies"))
            w.energies("/exchange/energy", {8970, 8980, 8990}, "eV");
        if (kind == QLatin1String("raw") || kind == QLatin1String("raw env") || kind == QLatin1String("raw short")) {
            w.external("/exchange/data", dims, H5T_STD_U16LE, "pixels.raw");
            const QByteArray raw = rawPixels();
            QVERIFY(writeTestFile(folder + QStringLiteral("/pixels.raw"),
                                  kind == QLatin1String("raw short") ? raw.left(raw.size() / 2) : raw));
        } else if (kind == QLatin1String("raw sub")) {
            w.external("/exchange/data", dims, H5T_STD_U16LE, "sub/pixels.raw");
            QVERIFY(writeTestFile(folder + QStringLiteral("/sub/pixels.raw"), rawPixels()));
        } else if (kind == QLatin1String("raw absolute")) {
            w.external("/exchange/data", dims, H5T_STD_U16LE, elsewhereRaw.constData());
        } else if (kind == QLatin1String("raw up")) {
            w.external("/exchange/data", dims, H5T_STD_U16LE, "../pixels.raw");
        } else if (kind == QLatin1String("raw link out")) {
            w.external("/exchange/data", dims, H5T_STD_U16LE, "out.raw");
            QVERIFY(QFile::link(QFile::decodeName(elsewhereRaw), folder + QStringLiteral("/out.raw")));
        } else if (kind == QLatin1String("raw zero")) {
            w.external("/exchange/data", dims, H5T_STD_U16LE, "zero.raw");
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.raw")));
        } else if (kind == QLatin1String("raw missing")) {
            w.external("/exchange/data", dims, H5T_STD_U16LE, "pixels.raw");
        } else if (kind == QLatin1String("raw fifo")) {
            w.external("/exchange/data", dims, H5T_STD_U16LE, "pipe.raw");
            QCOMPARE(mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.raw")).constData(), 0600), 0);
        } else if (kind == QLatin1String("raw energies")) {
            w.stack("/exchange/data", N, H5T_STD_U16LE, false);
            QByteArray e;
            for (double v : {8970.0, 8980.0, 8990.0})
                e.append(reinterpret_cast<const char *>(&v), sizeof v);
            QVERIFY(writeTestFile(elsewhere + QStringLiteral("/energy.raw"), e));
            w.external("/exchange/energy", {N}, H5T_NATIVE_DOUBLE,
                       QFile::encodeName(elsewhere + QStringLiteral("/energy.raw")).constData());
        } else if (kind.startsWith(QLatin1String("vds"))) {
            const QByteArray from = kind == QLatin1String("vds absolute")
                                        ? QFile::encodeName(elsewhere + QStringLiteral("/source.h5"))
                                        : QByteArray("source.h5");
            w.virtualSet("/exchange/data", dims, H5T_STD_U16LE, from.constData(), "/data");
            if (kind == QLatin1String("vds") || kind == QLatin1String("vds env"))
                source(folder + QStringLiteral("/source.h5"), "/data", 0);
            else if (kind == QLatin1String("vds absolute"))
                source(elsewhere + QStringLiteral("/source.h5"), "/data", 0);
            else if (kind == QLatin1String("vds noset"))
                source(folder + QStringLiteral("/source.h5"), "/other", 0);
            else if (kind == QLatin1String("vds text"))
                QVERIFY(writeTestFile(folder + QStringLiteral("/source.h5"), "not HDF5\n"));
        } else if (kind.startsWith(QLatin1String("link"))) {
            const QByteArray to = kind == QLatin1String("link absolute")
                                      ? QFile::encodeName(elsewhere + QStringLiteral("/source.h5"))
                                      : QByteArray("source.h5");
            w.externalLink(to.constData(), "/data", "/exchange/data");
            if (kind == QLatin1String("link"))
                source(folder + QStringLiteral("/source.h5"), "/data", 0);
            else if (kind == QLatin1String("link absolute"))
                source(elsewhere + QStringLiteral("/source.h5"), "/data", 0);
        } else if (kind == QLatin1String("soft loop")) {
            w.group("/exchange");
            w.softLink("/exchange/loop", "/exchange/data");
            w.softLink("/exchange/data", "/exchange/loop");
        } else if (kind == QLatin1String("soft dangling")) {
            w.group("/exchange");
            w.softLink("/nowhere/data", "/exchange/data");
        } else if (kind == QLatin1String("damaged")) {
            w.stack("/exchange/data", N, H5T_STD_U16LE, false);
        }
    }
    if (kind == QLatin1String("damaged")) {
        // The dataset's object header overwritten.
        haddr_t address = 0;
        {
            Hdf5Lock lock;
            hid_t f = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
            H5O_info_t info;
            QVERIFY(H5Oget_info_by_name2(f, "/exchange/data", &info, H5O_INFO_BASIC, H5P_DEFAULT) >= 0);
            address = info.addr;
            H5Fclose(f);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(address)));
        f.write(QByteArray(64, '\x5a'));
    }
    const char *variable = kind == QLatin1String("raw env") ? "HDF5_EXTFILE_PREFIX"
                           : kind == QLatin1String("vds env") ? "HDF5_VDS_PREFIX"
                                                               : nullptr;
    if (variable)
        qputenv(variable, QFile::encodeName(cwd));
    // Should the reader open the pipe, the pipe is opened for writing and closed at once, so
    // that its read ends instead of blocking the test.
    std::atomic<bool> done{false}, unblocked{false};
    std::thread watchdog([&] {
        const QByteArray pipe = QFile::encodeName(folder + QStringLiteral("/pipe.raw"));
        while (!done && kind == QLatin1String("raw fifo")) {
            const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                unblocked = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const QString home = QDir::currentPath();
    QDir::setCurrent(cwd);
    const Outcome o = loadImages(path);
    QDir::setCurrent(home);
    done = true;
    watchdog.join();
    if (variable)
        qunsetenv(variable);
    QVERIFY(!unblocked);
    if (message.isEmpty()) {
        QVERIFY2(o.count == N, qPrintable(o.text));
        QVERIFY(o.pixelsRight);
        QCOMPARE(o.energies.value(2), 8990.0);
    } else {
        QCOMPARE(o.count, 0);
        const QString expected = message.contains(QLatin1String("%1")) ? message.arg(path) : message;
        QVERIFY2(o.text.contains(expected) && o.text.contains(path), qPrintable(o.text));
    }
}

void TestHdf5Stack::listing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("listed"); // the datasets the line lists
    QTest::addColumn<bool>("more");      // "… and more"
    QTest::newRow("two datasets") << "two" << "/a (2 x 2 x 2), /b (2 x 3 x 4)" << false;
    QTest::newRow("a hard link back to the root") << "cycle" << "/x (2 x 2 x 2)" << false;
    QTest::newRow("3000 groups deep") << "deep" << "/g/g/g/early (2 x 2 x 2)" << true;
    QTest::newRow("10 100 groups wide") << "wide" << "/a (2 x 2 x 2)" << true;
}

// The walk behind "No stack layout fits" stops at 64 groups deep and 10 000 objects, enters a
// group once however many links lead to it, and says when it stopped early.
void TestHdf5Stack::listing()
{
    QFETCH(QString, kind);
    QFETCH(QString, listed);
    QFETCH(bool, more);
    const QString path = dir.filePath(QStringLiteral("listing_%1.h5").arg(kind));
    {
        Writer w(path);
        Hdf5Lock lock;
        auto cube = [](hid_t at, const char *name, std::vector<hsize_t> dims) {
            hid_t space = H5Screate_simple(3, dims.data(), nullptr);
            H5Dclose(H5Dcreate2(at, name, H5T_STD_U8LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
            H5Sclose(space);
        };
        if (kind == QLatin1String("two")) {
            cube(w.file, "a", {2, 2, 2});
            cube(w.file, "b", {2, 3, 4});
        } else if (kind == QLatin1String("cycle")) {
            hid_t g = H5Gcreate2(w.file, "loop", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            H5Lcreate_hard(w.file, "/", g, "back", H5P_DEFAULT, H5P_DEFAULT);
            H5Gclose(g);
            cube(w.file, "x", {2, 2, 2});
        } else if (kind == QLatin1String("deep")) {
            hid_t g = H5Gcreate2(w.file, "g", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            for (int d = 2; d <= 3000; ++d) {
                if (d == 4)
                    cube(g, "early", {2, 2, 2});
                if (d == 100)
                    cube(g, "deep", {2, 2, 2});
                hid_t next = H5Gcreate2(g, "g", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
                H5Gclose(g);
                g = next;
            }
            H5Gclose(g);
        } else {
            cube(w.file, "a", {2, 2, 2});
            for (int k = 0; k < 10100; ++k)
                H5Gclose(H5Gcreate2(w.file,
                                    QStringLiteral("b%1").arg(k, 5, 10, QLatin1Char('0')).toLatin1().constData(),
                                    H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
            cube(w.file, "zzz", {2, 2, 2});
        }
    }
    const QString expected = QStringLiteral("No stack layout fits %1; its 3-D datasets: %2%3")
                                 .arg(path, listed, more ? QStringLiteral(" … and more") : QString());
    const Outcome o = loadImages(path);
    QCOMPARE(o.count, 0);
    QVERIFY2(o.text.split(QLatin1Char('\n')).contains(expected), qPrintable(o.text + QLatin1Char('\n') + expected));
    // The probe of the main thread leaves the walk to the loader.
    Hdf5Stack probe;
    QString error;
    QVERIFY(!probe.open(path, stackLayouts(), &error, false));
    QCOMPARE(error, QStringLiteral("No stack layout fits %1").arg(path));
}

void TestHdf5Stack::chunkedAcrossEnergies_data()
{
    QTest::addColumn<int>("c0");
    QTest::addColumn<int>("c1");
    QTest::addColumn<int>("c2");
    QTest::addColumn<int>("chunks"); // ceil(20 / c0) x ceil(160 / c1) x ceil(160 / c2)
    QTest::newRow("all energies a chunk, 80 x 80") << 20 << 80 << 80 << 4;
    QTest::newRow("10 energies a chunk, 80 x 80") << 10 << 80 << 80 << 8;
    QTest::newRow("all energies a chunk, 40 x 160") << 20 << 40 << 160 << 4;
}

// 20 images of 160 x 160 float, chunked along the energies: every chunk is decoded once for the
// whole load, not once for every image it holds (the chunks of one image exceed the default
// cache of 1 MB).
void TestHdf5Stack::chunkedAcrossEnergies()
{
    QFETCH(int, c0);
    QFETCH(int, c1);
    QFETCH(int, c2);
    QFETCH(int, chunks);
    {
        Hdf5Lock lock;
        QVERIFY(H5Zregister(&countingClass) >= 0);
    }
    const QString path = dir.filePath(QStringLiteral("chunked_%1_%2_%3.h5").arg(c0).arg(c1).arg(c2));
    const hsize_t chunk[3] = {hsize_t(c0), hsize_t(c1), hsize_t(c2)};
    filteredStack(path, 20, 160, chunk, countingId);
    decodedChunks = 0;
    CapturedMessages messages;
    Loaded got;
    load({path}, StackPart::Images, got);
    QCOMPARE(got.images.size(), 20);
    QCOMPARE(decodedChunks.load(), chunks);
    // Pixel (x, y) of image k is element (k * 160 + y) * 160 + x, modulo 9973.
    for (int k : {0, 7, 19})
        for (int y : {0, 79, 80, 159})
            for (int x : {0, 39, 40, 159})
                QCOMPARE(got.images.at(k)->pixelValue(x, y), double(((k * 160 + y) * 160 + x) % 9973));
}

void TestHdf5Stack::readInBlocksOfChunks_data()
{
    QTest::addColumn<int>("c0");
    QTest::addColumn<int>("side"); // of the chunk's rows and columns
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("reads");
    QTest::newRow("all energies a chunk, 1 x 1") << 20 << 1 << false << 1;
    QTest::newRow("all energies a chunk, 1 x 1, read backwards") << 20 << 1 << true << 1;
    QTest::newRow("8 energies a chunk, 4 x 4") << 8 << 4 << false << 3; // images 0-7, 8-15, 16-19
    QTest::newRow("8 energies a chunk, read backwards") << 8 << 4 << true << 3;
    QTest::newRow("one image a chunk") << 1 << 16 << false << 20;
}

// 20 images of 16 x 16 float chunked across the energies: the images of a chunk are read by one
// hyperslab, so that HDF5 looks each chunk up once for all of them and not once per image (with
// chunks of one pixel that takes far longer than the reading), whatever the order they are
// asked in; each image still has its own pixels.
void TestHdf5Stack::readInBlocksOfChunks()
{
    QFETCH(int, c0);
    QFETCH(int, side);
    QFETCH(bool, backwards);
    QFETCH(int, reads);
    {
        Hdf5Lock lock;
        QVERIFY(H5Zregister(&countingClass) >= 0);
    }
    const QString path = dir.filePath(QStringLiteral("blocks_%1_%2.h5").arg(c0).arg(side));
    const hsize_t chunk[3] = {hsize_t(c0), hsize_t(side), hsize_t(side)};
    filteredStack(path, 20, 16, chunk, countingId);
    decodedChunks = 0;
    Hdf5Stack stack;
    QString error;
    QVERIFY2(stack.open(path, stackLayouts(), &error), qPrintable(error));
    QCOMPARE(stack.count(StackPart::Images), 20);
    for (int n = 0; n < 20; ++n) {
        const int k = backwards ? 19 - n : n;
        TiffData image;
        QVERIFY2(stack.read(StackPart::Images, k, image, &error), qPrintable(error));
        // Pixel (x, y) of image k is element (k * 16 + y) * 16 + x, modulo 9973.
        for (int y : {0, 7, 15})
            for (int x : {0, 8, 15})
                QCOMPARE(image.pixelValue(x, y), double(((k * 16 + y) * 16 + x) % 9973));
    }
    QCOMPARE(stack.pixelReads(), reads);
    // Every chunk decoded once: ceil(20 / c0) x (16 / side)^2 of them.
    QCOMPARE(decodedChunks.load(), (20 + c0 - 1) / c0 * (16 / side) * (16 / side));
}

// A mandatory filter HDF5 cannot load is named before any image is read; a damaged chunk is
// told by the innermost reason, not by the API call that gave up.
void TestHdf5Stack::missingFilterAndInnermostReason()
{
    const QString path = dir.filePath(QStringLiteral("vanishing.h5"));
    const hsize_t chunk[3] = {1, 8, 8};
    {
        Hdf5Lock lock;
        QVERIFY(H5Zregister(&vanishingClass) >= 0);
    }
    filteredStack(path, 3, 8, chunk, vanishingId);
    {
        Hdf5Lock lock;
        QVERIFY(H5Zunregister(vanishingId) >= 0);
    }
    Outcome o = loadImages(path);
    QCOMPARE(o.count, 0);
    QVERIFY2(o.text.contains(QStringLiteral("filter 301 (vanishing filter) is not available: install")),
             qPrintable(o.text));
    QVERIFY2(o.text.contains(QStringLiteral("/exchange/data in %1").arg(path)), qPrintable(o.text));

    const QString gz = dir.filePath(QStringLiteral("damagedchunk.h5"));
    {
        Writer w(gz);
        w.stack("/exchange/data", N, H5T_STD_U16LE, false, 1);
        w.energies("/exchange/energy", {8970, 8980, 8990}, "eV");
    }
    haddr_t address = 0;
    {
        Hdf5Lock lock;
        hid_t f = H5Fopen(QFile::encodeName(gz).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        hid_t set = H5Dopen2(f, "/exchange/data", H5P_DEFAULT);
        const hsize_t offset[3] = {1, 0, 0};
        unsigned mask = 0;
        hsize_t size = 0;
        QVERIFY(H5Dget_chunk_info_by_coord(set, offset, &mask, &address, &size) >= 0);
        H5Dclose(set);
        H5Fclose(f);
    }
    QFile file(gz);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(qint64(address)));
    file.write(QByteArray(8, '\xff'));
    file.close();
    o = loadImages(gz);
    QCOMPARE(o.count, 0);
    const QString prefix = QStringLiteral("Can't read image 1 of /exchange/data in %1 : ").arg(gz);
    const int at = o.text.indexOf(prefix);
    QVERIFY2(at >= 0, qPrintable(o.text));
    const QString reason = o.text.mid(at + prefix.size()).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(!reason.isEmpty() && !reason.contains(QLatin1String("can't read data")), qPrintable(reason));
}

// A group of 2-D images whose names are a thousand bytes and more.
void TestHdf5Stack::longMemberNames()
{
    const QString path = dir.filePath(QStringLiteral("longnames.h5"));
    const QByteArray stem(1100, 'n');
    const int lengths[N] = {1100, 1024, 5000};
    {
        Writer w(path);
        for (int k = 0; k < N; ++k) {
            const QByteArray name = "/frames/" + QByteArray(lengths[k] - 1, char('a' + k)) + "x";
            std::vector<double> v;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    v.push_back(pixelOf(k, x, y, false));
            w.dataset(name.constData(), {H, W}, H5T_STD_U16LE, v);
            Hdf5Lock lock;
            hid_t set = H5Dopen2(w.file, name.constData(), H5P_DEFAULT);
            hid_t space = H5Screate(H5S_SCALAR);
            hid_t attr = H5Acreate2(set, "energy", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT);
            const double e = 700 + k;
            H5Awrite(attr, H5T_NATIVE_DOUBLE, &e);
            H5Aclose(attr);
            H5Sclose(space);
            H5Dclose(set);
        }
    }
    StackLayout layout;
    QString error;
    QVERIFY(StackLayout::parse(R"({"name":"frames","images":"/frames","energy":"@energy"})", layout, &error));
    Hdf5Stack stack;
    QVERIFY2(stack.open(path, {layout}, &error), qPrintable(error));
    QCOMPARE(stack.count(StackPart::Images), N);
    QCOMPARE(stack.energies, QVector<double>({700, 701, 702}));
    for (int k = 0; k < N; ++k) {
        TiffData d;
        QVERIFY2(stack.read(StackPart::Images, k, d, &error), qPrintable(error));
        QCOMPARE(d.pixelValue(4, 3), pixelOf(k, 4, 3, false));
    }
    // A member that is an external link out of the folder refuses the group, naming it.
    const QString linked = dir.filePath(QStringLiteral("inner/linkedmember.h5"));
    QVERIFY(QDir().mkpath(QFileInfo(linked).absolutePath()));
    const QString target = dir.filePath(QStringLiteral("elsewhere/member.h5"));
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    {
        Writer t(target);
        t.dataset("/image", {H, W}, H5T_STD_U16LE, std::vector<double>(H * W, 7.0));
    }
    {
        Writer w(linked);
        w.dataset("/frames/a", {H, W}, H5T_STD_U16LE, std::vector<double>(H * W, 1.0));
        w.externalLink("../elsewhere/member.h5", "/image", "/frames/b");
    }
    Hdf5Stack refused;
    QVERIFY(!refused.open(linked, {layout}, &error));
    QVERIFY2(error.contains(QStringLiteral("b: The data lie in \"../elsewhere/member.h5\", outside the file's folder"))
                 && error.contains(linked),
             qPrintable(error));
}

void TestHdf5Stack::groupHandlesClosed_data()
{
    QTest::addColumn<int>("lastHeight"); // of the group's last image
    QTest::addColumn<bool>("opens");
    QTest::newRow("a stack of three images") << H << true;
    QTest::newRow("refused at its last image") << H + 1 << false;
}

// The datasets of a group of 2-D images stay open while the stack reads them, and every handle
// is closed when the stack goes, also after it refused the group part way: nothing of the file
// is left open.
void TestHdf5Stack::groupHandlesClosed()
{
    QFETCH(int, lastHeight);
    QFETCH(bool, opens);
    const QString path = dir.filePath(QStringLiteral("handles-%1.h5").arg(lastHeight));
    {
        Writer w(path);
        for (int k = 0; k < N; ++k) {
            const hsize_t h = k == N - 1 ? hsize_t(lastHeight) : hsize_t(H);
            const QByteArray name = QByteArray("/frames/").append(char('a' + k));
            w.dataset(name.constData(), {h, W}, H5T_STD_U16LE, std::vector<double>(h * W, 10.0 + k));
            Hdf5Lock lock;
            hid_t set = H5Dopen2(w.file, name.constData(), H5P_DEFAULT);
            hid_t space = H5Screate(H5S_SCALAR);
            hid_t attr = H5Acreate2(set, "energy", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT);
            const double e = 700 + k;
            H5Awrite(attr, H5T_NATIVE_DOUBLE, &e);
            H5Aclose(attr);
            H5Sclose(space);
            H5Dclose(set);
        }
    }
    const auto openObjects = [] {
        Hdf5Lock lock;
        return H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL);
    };
    const ssize_t before = openObjects();
    StackLayout layout;
    QString error;
    QVERIFY(StackLayout::parse(R"({"name":"frames","images":"/frames","energy":"@energy"})", layout, &error));
    {
        Hdf5Stack stack;
        QCOMPARE(stack.open(path, {layout}, &error), opens);
        QVERIFY(openObjects() > before);
        if (opens) {
            QCOMPARE(stack.count(StackPart::Images), N);
            for (int k = 0; k < N; ++k) {
                TiffData d;
                QVERIFY2(stack.read(StackPart::Images, k, d, &error), qPrintable(error));
                d.finishPixels();
                QCOMPARE(d.pixelValue(1, 1), 10.0 + k);
            }
        } else {
            QVERIFY2(error.contains(QStringLiteral("c differs in size or type from the first image")),
                     qPrintable(error));
        }
    }
    QCOMPARE(openObjects(), before);
}

// HDF5 keeps its error printing per thread: a thread that calls it for the first time prints
// nothing to the standard error either.
void TestHdf5Stack::quietInEveryThread()
{
    const QString notHdf5 = dir.filePath(QStringLiteral("text.h5"));
    QVERIFY(writeTestFile(notHdf5, "not an HDF5 file\n"));
    {
        Hdf5Lock lock; // this thread has taken the lock before
    }
    QTemporaryFile capture;
    QVERIFY(capture.open());
    fflush(stderr);
    const int saved = dup(2);
    dup2(capture.handle(), 2);
    QString error;
    std::thread reader([&] {
        Hdf5Stack stack;
        stack.open(notHdf5, stackLayouts(), &error);
    });
    reader.join();
    fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    QVERIFY2(error.contains(QLatin1String("Can't open HDF5 file")), qPrintable(error));
    capture.seek(0);
    const QByteArray printed = capture.readAll();
    QVERIFY2(!printed.contains("HDF5-DIAG"), printed.constData());
}

QTEST_GUILESS_MAIN(TestHdf5Stack)
#include "tst_hdf5stack.moc"
