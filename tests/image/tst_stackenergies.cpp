// The energies of stack files and I0 spectra: the images of a stack file come in order of
// rising energy whatever order the file lists them in, each numbered by its place in the file;
// energies listed twice, not above 0 or above 1 MeV refuse the file, naming it; an I0 spectrum
// gives one I0 value per I1 energy and is refused when it does not cover them or counts 0 or
// less among them; a stack that declares more than memory holds is refused before its first
// image is read; a user's layout that cannot be read is reported once until it changes.

#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "image/Hdf5.h"
#include "image/I0Spectrum.h"
#include "image/LoadTiff.h"
#include "image/StackFile.h"
#include "image/StackLayout.h"
#include "image/XimStack.h"
#include "support/CoreTestSupport.h"
#include "support/Hdf5Writer.h"
#include "support/LoadedStack.h"
#include "support/OleWriter.h"
#include "support/TiffPages.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {
// An HDF5 file in the Data Exchange layout: n images of w x h 16-bit pixels, image k holding
// 100 k + x + 10 y (flats 1000 more), energies in eV.
bool writeExchange(const QString &path, const std::vector<double> &energies, bool flats, int w = 3, int h = 2)
{
    hdf5fixture::Writer file(path);
    const hsize_t n = energies.size();
    auto stack = [&](const char *name, double offset) {
        std::vector<double> v;
        for (hsize_t k = 0; k < n; ++k)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    v.push_back(offset + 100.0 * double(k) + x + 10 * y);
        file.dataset(name, {n, hsize_t(h), hsize_t(w)}, H5T_STD_U16LE, v);
    };
    stack("/exchange/data", 0);
    if (flats)
        stack("/exchange/data_white", 1000);
    file.energies("/exchange/energy", energies, "eV");
    return file.close();
}

// A ".hdr" header at the energies with one 2 x 1 ".xim" per energy, image k holding k and 10 + k.
bool writeHdr(const QString &hdr, const QVector<double> &energies)
{
    QByteArray points = "(" + QByteArray::number(energies.size());
    for (double e : energies)
        points += ", " + QByteArray::number(e, 'g', 12);
    points += ")";
    if (!writeTestFile(hdr, "ScanDefinition = { StackAxis = { Points = " + points + "; }; };\n"))
        return false;
    for (int k = 0; k < energies.size(); ++k) {
        if (!writeTestFile(XimStack::ximName(hdr, k), QByteArray::number(k) + " " + QByteArray::number(10 + k) + "\n"))
            return false;
    }
    return true;
}

QStringList failures(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &line : spy)
        lines << line.at(0).toString();
    return lines;
}
} // namespace

class TestStackEnergies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(
            QStringLiteral("tst_stackenergies-%1").arg(QCoreApplication::applicationPid()));
        initCoreTestGlobals();
        QVERIFY(dir.isValid());
    }
    void cleanupTestCase() { QDir(userLayoutFolder()).removeRecursively(); }
    void cleanup() { MemoryBudget::setAvailableForTest(-1); }

    void stackOrder_data();
    void stackOrder();
    void energiesRefused_data();
    void energiesRefused();
    void flatsFollowTheImages();
    void xradiaEnergies_data();
    void xradiaEnergies();
    void monitorCountsRefused();
    void spectrumValues_data();
    void spectrumValues();
    void spectrumText_data();
    void spectrumText();
    void spectrumPointLimit();
    void spectrumHandedOverWhole();
    void declaredHugeStackRefusedBeforeReading();
    void badLayoutReportedOnce();

private:
    QTemporaryDir dir;
};

// Each kind of stack file listing its energies out of order: the images come by rising
// energy, numbered by their place in the file, each with its own pixels.
void TestStackEnergies::stackOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVector<double>>("energies"); // in the file's order
    QTest::newRow("hdr falling") << "hdr" << QVector<double>{290, 285, 280};
    QTest::newRow("hdr shuffled") << "hdr" << QVector<double>{285, 290, 280.5, 281};
    QTest::newRow("multi-page TIFF shuffled") << "tif" << QVector<double>{9010, 9000, 9020};
    QTest::newRow("HDF5 shuffled") << "h5" << QVector<double>{8030, 8010, 8020, 8000};
    QTest::newRow("HDF5 rising") << "h5" << QVector<double>{8000, 8010};
}

void TestStackEnergies::stackOrder()
{
    QFETCH(QString, kind);
    QFETCH(QVector<double>, energies);
    const QString file = dir.filePath(QStringLiteral("order_%1_%2.%3")
                                          .arg(QTest::currentDataTag())
                                          .arg(energies.size())
                                          .arg(kind)
                                          .replace(QLatin1Char(' '), QLatin1Char('_')));
    // The value at (0, 0) that tells image k of the file apart.
    std::function<double(int)> mark;
    if (kind == QLatin1String("hdr")) {
        QVERIFY(writeHdr(file, energies));
        mark = [](int k) { return double(k); };
    } else if (kind == QLatin1String("tif")) {
        QVERIFY(writeTiffPages(file, 2, 1, energies.size(), [](int k, int x, int) { return quint16(7 * k + x); }));
        QByteArray side;
        for (double e : energies)
            side += QByteArray::number(e) + "\n";
        QVERIFY(writeTestFile(file.left(file.size() - 4) + QStringLiteral(".energies.txt"), side));
        mark = [](int k) { return double(7 * k); };
    } else {
        QVERIFY(writeExchange(file, std::vector<double>(energies.begin(), energies.end()), false));
        mark = [](int k) { return 100.0 * k; };
    }
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    Loaded got;
    load({file}, StackPart::Images, got);
    QVERIFY2(failed.isEmpty(), qPrintable(failures(failed).join(QLatin1Char('|'))));
    QCOMPARE(got.images.size(), energies.size());
    QVector<double> sorted = energies;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i) {
        const int k = int(energies.indexOf(sorted.at(i)));
        QCOMPARE(got.images.at(i)->fileEnergy, sorted.at(i));
        QCOMPARE(got.numbers.at(i), k);
        QCOMPARE(got.images.at(i)->pixelValue(0, 0), mark(k));
    }
    // Thinned, the panel's steps go through the images in the order of energy.
    if (energies.size() >= 3) {
        Loaded thinned;
        load({file}, StackPart::Images, thinned, 2, 1, 0);
        // Images 1, 3, … of the sorted list: ceil((n - 1) / 2) of them.
        QCOMPARE(thinned.images.size(), sorted.size() / 2);
        QCOMPARE(thinned.images.at(0)->fileEnergy, sorted.at(1));
    }
}

void TestStackEnergies::energiesRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<QString>("message"); // %1: the file
    QTest::newRow("hdr twice") << "hdr" << QVector<double>{280, 285, 280}
                               << "The energy 280 eV is listed twice, for images 1 and 3 : %1";
    QTest::newRow("hdr all equal") << "hdr" << QVector<double>{300, 300, 300}
                                   << "The energy 300 eV is listed twice, for images 1 and 2 : %1";
    QTest::newRow("hdr zero") << "hdr" << QVector<double>{280, 0}
                              << "The energy of image 2, 0 eV, is not above 0 and at most 1 MeV : %1";
    QTest::newRow("hdr negative") << "hdr" << QVector<double>{-5, 280}
                                  << "The energy of image 1, -5 eV, is not above 0 and at most 1 MeV : %1";
    QTest::newRow("hdr above 1 MeV") << "hdr" << QVector<double>{280, 1000000.5}
                                     << "The energy of image 2, 1000000.5 eV, is not above 0 and at most 1 MeV : %1";
    QTest::newRow("hdr at 1 MeV loads") << "hdr" << QVector<double>{280, 1e6} << "";
    QTest::newRow("TIFF twice") << "tif" << QVector<double>{9000, 9010, 9010}
                                << "The energy 9010 eV is listed twice, for images 2 and 3 : %1";
    QTest::newRow("TIFF negative") << "tif" << QVector<double>{9000, -9010}
                                   << "The energy of image 2, -9010 eV, is not above 0 and at most 1 MeV : %1";
    QTest::newRow("HDF5 twice") << "h5" << QVector<double>{8020, 8010, 8020}
                                << "The energy 8020 eV is listed twice, for images 1 and 3 : %1";
    QTest::newRow("HDF5 all equal") << "h5" << QVector<double>{8020, 8020}
                                    << "The energy 8020 eV is listed twice, for images 1 and 2 : %1";
    QTest::newRow("HDF5 8.9 MeV") << "h5" << QVector<double>{8.9e6, 8.91e6}
                                  << "The energy of image 1, 8900000 eV, is not above 0 and at most 1 MeV : %1";
    QTest::newRow("HDF5 zero") << "h5" << QVector<double>{0, 10}
                               << "The energy of image 1, 0 eV, is not above 0 and at most 1 MeV : %1";
}

// Refused whole, naming the file and the images; the I0 loader refuses them as well.
void TestStackEnergies::energiesRefused()
{
    QFETCH(QString, kind);
    QFETCH(QVector<double>, energies);
    QFETCH(QString, message);
    const QString file = dir.filePath(QStringLiteral("refused_%1.%2").arg(QTest::currentDataTag(), kind)
                                          .replace(QLatin1Char(' '), QLatin1Char('_')));
    if (kind == QLatin1String("hdr")) {
        QVERIFY(writeHdr(file, energies));
    } else if (kind == QLatin1String("tif")) {
        QVERIFY(writeTiffPages(file, 2, 1, energies.size(), [](int k, int x, int) { return quint16(k + x); }));
        QByteArray side;
        for (double e : energies)
            side += QByteArray::number(e) + "\n";
        QVERIFY(writeTestFile(file.left(file.size() - 4) + QStringLiteral(".energies.txt"), side));
    } else {
        QVERIFY(writeExchange(file, std::vector<double>(energies.begin(), energies.end()), true));
    }
    const QVector<StackPart> parts = kind == QLatin1String("hdr")
        ? QVector<StackPart> {StackPart::Images}
        : QVector<StackPart> {StackPart::Images, StackPart::Flats};
    for (StackPart part : parts) {
        QSignalSpy failed(failureLog(), &FailureLog::failed);
        Loaded got;
        load({file}, part, got);
        if (message.isEmpty()) {
            QCOMPARE(got.images.size(), energies.size());
            QVERIFY(failed.isEmpty());
            continue;
        }
        QCOMPARE(got.images.size(), 0);
        QCOMPARE(failures(failed), QStringList{message.arg(file)});
    }
}

// Flats one per energy are put in the images' order, so that each keeps its image's energy;
// a monitor comes sorted as before.
void TestStackEnergies::flatsFollowTheImages()
{
    const QString file = dir.filePath(QStringLiteral("flats.h5"));
    QVERIFY(writeExchange(file, {8020, 8000, 8010}, true));
    Loaded flats;
    load({file}, StackPart::Flats, flats);
    QCOMPARE(flats.images.size(), 3);
    const double e[] = {8000, 8010, 8020};
    const int k[] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(flats.images.at(i)->fileEnergy, e[i]);
        QCOMPARE(flats.numbers.at(i), k[i]);
        QCOMPARE(flats.images.at(i)->pixelValue(1, 1), 1000.0 + 100 * k[i] + 11);
    }
}

void TestStackEnergies::xradiaEnergies_data()
{
    QTest::addColumn<QVector<double>>("energies"); // the Energy stream, in the file's order
    QTest::addColumn<QVector<int>>("numbers");     // the images' places in the file, as loaded
    QTest::addColumn<QString>("message");          // %1: the file; empty: loaded
    QTest::newRow("shuffled") << QVector<double>{9010, 9000, 9020} << QVector<int>{1, 0, 2} << "";
    // All of one energy: no energy stack, in the file's order, as ever.
    QTest::newRow("one energy") << QVector<double>{9000, 9000, 9000} << QVector<int>{0, 1, 2} << "";
    QTest::newRow("negative") << QVector<double>{9000, -5, 9010} << QVector<int>{}
                              << "The energy of image 2, -5 eV, is not above 0 and at most 1 MeV : %1";
    QTest::newRow("twice") << QVector<double>{9000, 9010, 9000} << QVector<int>{}
                           << "The energy 9000 eV is listed twice, for images 1 and 3 : %1";
}

void TestStackEnergies::xradiaEnergies()
{
    QFETCH(QVector<double>, energies);
    QFETCH(QVector<int>, numbers);
    QFETCH(QString, message);
    XradiaFixture f;
    for (int k = 0; k < energies.size(); ++k) {
        f.images.append(xradiaPixels(QVector<double>(int(f.width * f.height), 10.0 * k), 5));
        f.energyStream.append(float(energies.at(k)));
    }
    const QString file = dir.filePath(
        QStringLiteral("x_%1.txrm").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(f.write(file));
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    Loaded got;
    load({file}, StackPart::Images, got);
    if (!message.isEmpty()) {
        QCOMPARE(got.images.size(), 0);
        QCOMPARE(failures(failed), QStringList{message.arg(file)});
        return;
    }
    QVERIFY(failed.isEmpty());
    QCOMPARE(got.numbers, numbers);
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(got.images.at(i)->pixelValue(0, 0), 10.0 * numbers.at(i));
}

// A monitor that counts 0 or less is refused as I0, naming the file and the energy.
void TestStackEnergies::monitorCountsRefused()
{
    const QString file = dir.filePath(QStringLiteral("monitor.nxs"));
    {
        hdf5fixture::Writer f(file);
        f.dataset("/entry1/Counter0/data", {3, 2, 2}, H5T_IEEE_F32LE, std::vector<double>(12, 5.0));
        f.dataset("/entry1/Counter0/energy", {3}, H5T_NATIVE_DOUBLE, {280, 300, 290});
        f.dataset("/entry1/Control/data", {3}, H5T_NATIVE_DOUBLE, {10, 20, 0});
        QVERIFY(f.close());
    }
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    Loaded i0;
    load({file}, StackPart::Flats, i0);
    QCOMPARE(i0.images.size(), 0);
    QCOMPARE(failures(failed),
             QStringList {QStringLiteral("The monitor counts 0 at 290 eV (not above 0) : %1").arg(file)});
    // The images themselves load, in order of energy.
    Loaded i1;
    load({file}, StackPart::Images, i1);
    QCOMPARE(i1.numbers, (QVector<int>{0, 2, 1}));
}

void TestStackEnergies::spectrumValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVector<double>>("energies");
    QTest::addColumn<QVector<double>>("values"); // worked out by hand
    QTest::addColumn<QString>("error");          // empty: the values
    const QByteArray three = "100 10\n200 30\n400 70\n";
    // At a point its own value; between, the line: 10 + (30 - 10) * 50 / 100 = 20,
    // 30 + (70 - 30) * 50 / 200 = 40, 30 + 40 * 199 / 200 = 69.8.
    QTest::newRow("at and between points") << three << QVector<double>{100, 150, 200, 250, 399, 400}
                                           << QVector<double>{10, 20, 30, 40, 69.8, 70} << "";
    QTest::newRow("one energy") << three << QVector<double>{300} << QVector<double>{50} << "";
    QTest::newRow("below the first point") << three << QVector<double>{99.5, 200} << QVector<double>{}
                                           << "it covers 100 to 400 eV, not the I1 energies 99.5 to 200 eV";
    QTest::newRow("above the last point") << three << QVector<double>{150, 400.25} << QVector<double>{}
                                          << "it covers 100 to 400 eV, not the I1 energies 150 to 400.25 eV";
    QTest::newRow("keV against eV") << QByteArray("7 1\n7.1 2\n") << QVector<double>{7000, 7100} << QVector<double>{}
                                    << "it covers 7 to 7.1 eV, not the I1 energies 7000 to 7100 eV";
    // The points used run from the last one at or below the lowest energy to the first one at
    // or above the highest; a zero outside them does no harm.
    QTest::newRow("zero outside the range used") << QByteArray("100 0\n200 10\n300 20\n400 -1\n")
                                                 << QVector<double>{200, 250, 300} << QVector<double>{10, 15, 20} << "";
    QTest::newRow("zero inside") << QByteArray("100 5\n200 0\n300 20\n") << QVector<double>{150, 250}
                                 << QVector<double>{} << "it counts 0 at 200 eV, within the I1 energies";
    QTest::newRow("negative at the bracket") << QByteArray("100 -2\n200 10\n300 20\n") << QVector<double>{150, 300}
                                             << QVector<double>{} << "it counts -2 at 100 eV, within the I1 energies";
    QTest::newRow("zero at the upper bracket") << QByteArray("100 2\n200 10\n300 0\n") << QVector<double>{150, 201}
                                               << QVector<double>{} << "it counts 0 at 300 eV, within the I1 energies";
}

void TestStackEnergies::spectrumValues()
{
    QFETCH(QByteArray, text);
    QFETCH(QVector<double>, energies);
    QFETCH(QVector<double>, values);
    QFETCH(QString, error);
    QVector<QPointF> points;
    QString why;
    QVERIFY2(I0Spectrum::parse(text, points, &why), qPrintable(why));
    QVector<double> got;
    QCOMPARE(I0Spectrum::valuesAt(points, energies, got, &why), error.isEmpty());
    if (!error.isEmpty()) {
        QCOMPARE(why, error);
        return;
    }
    QCOMPARE(got.size(), values.size());
    for (int i = 0; i < values.size(); ++i)
        QVERIFY2(qAbs(got.at(i) - values.at(i)) < 1e-12, qPrintable(QString::number(got.at(i), 'g', 17)));
}

void TestStackEnergies::spectrumText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVector<QPointF>>("points"); // empty: refused with the error
    QTest::addColumn<QString>("error");
    const QVector<QPointF> two{QPointF(100, 1), QPointF(200, 2.5)};
    QTest::newRow("CR LF") << QByteArray("100 1\r\n200 2.5\r\n") << two << "";
    QTest::newRow("no last line break") << QByteArray("200 2.5\n100 1") << two << "";
    QTest::newRow("indented comment, tabs") << QByteArray("  # e i0\n\t100\t1  \n\n200 \t 2.5") << two << "";
    QTest::newRow("exponent") << QByteArray("1e2 1\n2.0E2 25e-1\n") << two << "";
    QTest::newRow("only blank lines") << QByteArray("\n \n\t\n") << QVector<QPointF>{} << "no points";
    QTest::newRow("nothing") << QByteArray() << QVector<QPointF>{} << "no points";
    QTest::newRow("comment after the numbers") << QByteArray("100 1\n200 2 # x\n") << QVector<QPointF>{}
                                               << "line 2 is not two numbers";
    QTest::newRow("line counted past blanks") << QByteArray("100 1\n\n# c\n200 x\n") << QVector<QPointF>{}
                                              << "line 4 is not two numbers";
}

void TestStackEnergies::spectrumText()
{
    QFETCH(QByteArray, text);
    QFETCH(QVector<QPointF>, points);
    QFETCH(QString, error);
    QVector<QPointF> got;
    QString why;
    QCOMPARE(I0Spectrum::parse(text, got, &why), error.isEmpty());
    QCOMPARE(why, error);
    QCOMPARE(got, points);
}

// At most 100 000 points: one more is refused, naming the limit; energies not above 0 or
// above 1 MeV are refused by line.
void TestStackEnergies::spectrumPointLimit()
{
    QByteArray text;
    for (int i = 1; i <= I0Spectrum::maxPoints; ++i)
        text += QByteArray::number(i) + " 1\n";
    QVector<QPointF> points;
    QString why;
    QVERIFY2(I0Spectrum::parse(text, points, &why), qPrintable(why));
    QCOMPARE(points.size(), 100000);
    text += "100001 1\n";
    QVERIFY(!I0Spectrum::parse(text, points, &why));
    QCOMPARE(why, QStringLiteral("more than 100000 points"));
    const QString xsp = dir.filePath(QStringLiteral("huge.xsp"));
    QVERIFY(writeTestFile(xsp, text));
    QVERIFY(!I0Spectrum::read(xsp, points, &why));
    QCOMPARE(why, QStringLiteral("Not an I0 spectrum (more than 100000 points) : %1").arg(xsp));
    QVERIFY(!I0Spectrum::parse("100 1\n0 2\n", points, &why));
    QCOMPARE(why, QStringLiteral("line 2: the energy is not above 0 and at most 1 MeV"));
    QVERIFY(!I0Spectrum::parse("100 1\n1000001 2\n", points, &why));
    QCOMPARE(why, QStringLiteral("line 2: the energy is not above 0 and at most 1 MeV"));
}

// The I0 loader hands an I0 spectrum over as its points, in order of energy, and no image.
void TestStackEnergies::spectrumHandedOverWhole()
{
    const QString xsp = dir.filePath(QStringLiteral("i0.xsp"));
    QVERIFY(writeTestFile(xsp, "# energy counts\n300 7\n100 10\n200\t30\n"));
    LoadTiff loader;
    loader.setStackPart(StackPart::Flats);
    QSignalSpy images(&loader, &LoadTiff::loaded);
    QSignalSpy spectra(&loader, &LoadTiff::spectrumLoaded);
    loader.loadTiffs({xsp}, false, 1, 0, 0);
    QCOMPARE(images.count(), 0);
    QCOMPARE(spectra.count(), 1);
    QCOMPARE(spectra.at(0).at(0).toString(), xsp);
    QCOMPARE(spectra.at(0).at(1).value<QVector<QPointF>>(),
             (QVector<QPointF>{QPointF(100, 10), QPointF(200, 30), QPointF(300, 7)}));
    // The I1 loader takes none.
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    Loaded none;
    load({xsp}, StackPart::Images, none);
    QCOMPARE(none.images.size(), 0);
    QCOMPARE(failures(failed), QStringList{QStringLiteral("An I0 spectrum gives I0, not images : %1").arg(xsp)});
}

// 12 images of 8192 x 8192 16-bit pixels declared in a file of a few KB: 1536 MB, refused as
// a whole against 1000 MB before any image is read (one image alone, 128 MB, would fit).
void TestStackEnergies::declaredHugeStackRefusedBeforeReading()
{
    const QString file = dir.filePath(QStringLiteral("sparse.h5"));
    {
        hdf5fixture::Writer f(file);
        // Declared, never written: the file stays small.
        f.chunked("/exchange/data", {12, 8192, 8192}, H5T_STD_U16LE, {}, {1, 512, 512});
        std::vector<double> e;
        for (int k = 0; k < 12; ++k)
            e.push_back(8.0 + 0.001 * k); // keV, without units
        f.energies("/exchange/energy", e);
        QVERIFY(f.close());
    }
    QVERIFY(QFileInfo(file).size() < 64 * 1024);
    MemoryBudget::setAvailableForTest(1000 * 1024 * 1024);
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    LoadTiff loader;
    QSignalSpy progress(&loader, &LoadTiff::progressed);
    Loaded got;
    QObject::connect(&loader, &LoadTiff::loaded, [&](TiffData *d, int n) {
        got.images.append(d);
        got.numbers.append(n);
    });
    loader.loadTiffs({file}, false, 1, 0, 0);
    QCOMPARE(got.images.size(), 0);
    QCOMPARE(failures(failed),
             QStringList{QStringLiteral("Not enough memory for %1: 1536 MB needed, 1000 MB available").arg(file)});
    // No image was started: the progress never began.
    QCOMPARE(progress.count(), 0);
}

// A user's layout that cannot be read: one failure line however often the layouts are read,
// one more when it changes and is still wrong, none while it is right.
void TestStackEnergies::badLayoutReportedOnce()
{
    QDir().mkpath(userLayoutFolder());
    const QString path = userLayoutFolder() + QStringLiteral("/broken.json");
    const QString first = QStringLiteral("Not a stack layout (no \"name\") : %1").arg(path);
    QVERIFY(writeTestFile(path, R"({"images":"/a","energy":"/e"})"));
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    for (int i = 0; i < 4; ++i)
        stackLayouts();
    QCOMPARE(failures(failed), QStringList{first});
    failed.clear();
    // The loaders read the layouts for every HDF5 file: still no further line.
    const QString file = dir.filePath(QStringLiteral("withbadlayout.h5"));
    QVERIFY(writeExchange(file, {8000, 8010}, true));
    Loaded i1;
    load({file}, StackPart::Images, i1);
    Loaded i0;
    load({file}, StackPart::Flats, i0);
    QCOMPARE(i1.images.size(), 2);
    QCOMPARE(i0.images.size(), 2);
    QCOMPARE(failures(failed), QStringList());
    // Changed and still wrong: reported again, once.
    QVERIFY(writeTestFile(path, "{name"));
    stackLayouts();
    stackLayouts();
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failures(failed).first().contains(path), qPrintable(failures(failed).first()));
    // Mended: used, and nothing reported; broken as at first: reported again.
    failed.clear();
    QVERIFY(writeTestFile(path, R"({"name":"mended","images":"/a","energy":"/e"})"));
    QCOMPARE(stackLayouts().first().name, QStringLiteral("mended"));
    QVERIFY(writeTestFile(path, R"({"images":"/a","energy":"/e"})"));
    stackLayouts();
    stackLayouts();
    QCOMPARE(failures(failed), QStringList{first});
    QFile::remove(path);
}

QTEST_GUILESS_MAIN(TestStackEnergies)
#include "tst_stackenergies.moc"
