// The window's stacks when a stack file is refused whole: the stack, its energies, the file
// list and the view stay as they were. An I0 spectrum becomes one flat I0 image per I1 energy,
// follows the I1 energies when they change and is refused, naming it, when it does not cover
// them. A TIFF series whose energies fall stays in its order with a line saying so, and a
// user's layout that cannot be read is reported as the window starts, not by each load.

#include "BodyTestKit.h"

#include "app/Globals.h"
#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "image/Hdf5.h"
#include "image/StackFile.h"
#include "image/StackLayout.h"
#include "image/XimStack.h"
#include "support/Hdf5Writer.h"
#include "support/TestSupport.h"
#include "widgets/ImgDispA.h"
#include "widgets/Tavrinel.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace BodyTestKit;

namespace {
// A ".hdr" header at the energies with one 3 x 2 ".xim" per energy, image k holding
// 100 k + x + 10 y.
bool writeHdr(const QString &hdr, const QVector<double> &energies)
{
    QByteArray points = "(" + QByteArray::number(energies.size());
    for (double e : energies)
        points += ", " + QByteArray::number(e, 'g', 12);
    points += ")";
    if (!writeTestFile(hdr, "ScanDefinition = { StackAxis = { Points = " + points + "; }; };\n"))
        return false;
    for (int k = 0; k < energies.size(); ++k) {
        QByteArray text;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                text += QByteArray::number(100 * k + x + 10 * y) + (x < 2 ? " " : "\n");
        if (!writeTestFile(XimStack::ximName(hdr, k), text))
            return false;
    }
    return true;
}

// A Data Exchange file of two 3 x 2 images with flats and one dark, energies in eV.
bool writeExchange(const QString &path, const double (&e)[2] = {8000, 8010})
{
    hdf5fixture::Writer file(path);
    auto stack = [&](const char *name, hsize_t n, double value) {
        file.dataset(name, {n, 2, 3}, H5T_STD_U16LE, std::vector<double>(size_t(n) * 6, value));
    };
    stack("/exchange/data", 2, 50);
    stack("/exchange/data_white", 2, 500);
    stack("/exchange/data_dark", 1, 5);
    file.energies("/exchange/energy", {e[0], e[1]}, "eV");
    return file.close();
}

QStringList failures(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &line : spy)
        lines << line.at(0).toString();
    return lines;
}

QVector<double> energiesOf(const QVector<TiffData *> &stack)
{
    QVector<double> e;
    for (const TiffData *d : stack)
        e << d->energy;
    return e;
}

QStringList listed(SelectDataFiles *panel)
{
    QStringList items;
    for (int i = 0; i < panel->Selected->count(); ++i)
        items << panel->Selected->itemText(i) + QLatin1Char('@') + panel->Selected->itemData(i).toString();
    return items;
}
} // namespace

class TestStackRefusal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { body.reset(new Body(nullptr)); }
    void cleanup() { body.reset(); }
    void cleanupTestCase() { QDir(userLayoutFolder()).removeRecursively(); }

    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void spectrumAtTheI1Energies();
    void spectrumBeforeTheImages();
    void fallingSeriesStaysWithALine();
    void badLayoutReportedAtStart();
    void linesInJapanese();

private:
    bool load(bool i1, const QStringList &files, bool newFile);

    QTemporaryDir dir;
    QString goodHdr; // 280, 285, 290 eV
    QScopedPointer<Body> body;
};

void TestStackRefusal::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("tst_stackrefusal-%1").arg(QCoreApplication::applicationPid()));
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    goodHdr = dir.filePath(QStringLiteral("good.hdr"));
    QVERIFY(writeHdr(goodHdr, {280, 285, 290}));
}

bool TestStackRefusal::load(bool i1, const QStringList &files, bool newFile)
{
    LoadWatch watch(i1 ? body->parts().stacks.loader(ImageStacks::Stack::I1)
                       : body->parts().stacks.loader(ImageStacks::Stack::I0));
    if (i1)
        body->readI1Files(files, newFile);
    else
        body->readI0Files(files, newFile);
    return watch.waitFor(1);
}

void TestStackRefusal::refusedFileChangesNothing_data()
{
    QTest::addColumn<bool>("i1");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // for the header: "hdr" and its energies follow
    QTest::addColumn<QString>("message");    // what the failure line holds besides the file's name
    QTest::newRow("truncated HDF5 as I1") << true << "cut.h5" << QByteArray("\x89HDF\r\n\x1a\n\0\0\0", 11) << "";
    QTest::newRow("energy twice as I1") << true << "twice.hdr" << QByteArray("hdr 280 281 280")
                                        << "listed twice, for images 1 and 3";
    QTest::newRow("energy 0 as I1") << true << "zero.hdr" << QByteArray("hdr 0 281") << "not above 0";
    QTest::newRow("HDF5 with flats and dark, energy twice, as I1")
        << true << "twice.h5" << QByteArray("h5") << "listed twice, for images 1 and 2";
    // A slice of a 3-D stack is refused as the file is (its flats and dark stay too).
    QTest::newRow("slice of a 3-D stack as I1")
        << true << "flat.h5?slice=1" << QByteArray("h5?") << "not a 4-D dataset";
    QTest::newRow("missing image as I1") << true << "short.hdr" << QByteArray("hdr- 280 281") << "short_a001.xim";
    QTest::newRow("truncated HDF5 as I0") << false << "cut0.h5" << QByteArray("\x89HDF\r\n\x1a\n\0\0\0", 11) << "";
    QTest::newRow("spectrum short of the I1 energies") << false << "short.xsp" << QByteArray("282 1\n300 2\n")
                                                        << "it covers 282 to 300 eV, not the I1 energies 280 to 290 eV";
    QTest::newRow("spectrum at zero") << false << "zero.xsp" << QByteArray("270 1\n286 0\n300 2\n")
                                      << "it counts 0 at 286 eV";
    QTest::newRow("spectrum not numbers") << false << "words.xsp" << QByteArray("energy counts\n") << "line 1";
    // Declared far beyond the memory left, never written (a file of a few kilobytes), with
    // flats and dark images of its size: refused before its flats and dark image are read.
    QTest::newRow("HDF5 beyond the memory left, as I1") << true << "sparse.h5" << QByteArray("h5big") << "MB needed";
    // Lists of images: every file refused leaves the stack as it was, whatever the reader.
    const QByteArray cutTiff("II*\0\x08\0\0\0\x0a\0", 10);
    QTest::newRow("truncated TIFF as I1") << true << "cut.tif" << cutTiff << "";
    QTest::newRow("truncated TIFF as I0") << false << "cut0.tif" << cutTiff << "";
    QTest::newRow("two truncated TIFFs as I1") << true << "cutA.tif|cutB.tif" << cutTiff << "";
    QTest::newRow("empty text image as I1") << true << "empty.txt" << QByteArray() << "";
}

// A good stack in both panels, the second image shown; then a new list of one file that is
// refused whole: nothing of it changes.
void TestStackRefusal::refusedFileChangesNothing()
{
    QFETCH(bool, i1);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // A list of several files: names joined by '|', each file of the same content.
    QStringList files;
    for (const QString &n : name.split(QLatin1Char('|')))
        files << dir.filePath(n);
    const QString file = files.first();
    if (files.size() > 1) {
        for (const QString &f : files)
            QVERIFY(writeTestFile(f, content));
    } else if (content == "h5") {
        QVERIFY(writeExchange(file, {8000, 8000}));
    } else if (content == "h5big") {
        hdf5fixture::Writer w(file);
        w.dataset("/exchange/data", {12, 8192, 8192}, H5T_STD_U16LE, {}, 1);
        w.dataset("/exchange/data_white", {1, 8192, 8192}, H5T_STD_U16LE, {}, 1);
        w.dataset("/exchange/data_dark", {1, 8192, 8192}, H5T_STD_U16LE, {}, 1);
        w.energies("/exchange/energy", {8000, 8001, 8002, 8003, 8004, 8005, 8006, 8007, 8008, 8009, 8010, 8011}, "eV");
        QVERIFY(w.close());
    } else if (content == "h5?") {
        QVERIFY(writeExchange(splitStackFileName(file).file));
    } else if (content.startsWith("hdr")) {
        QVector<double> e;
        for (const QByteArray &word : content.split(' ').mid(1))
            e << word.toDouble();
        QVERIFY(writeHdr(file, e));
        if (content.startsWith("hdr-"))
            QVERIFY(QFile::remove(XimStack::ximName(file, 1)));
    } else {
        QVERIFY(writeTestFile(file, content));
    }
    const QString xsp = dir.filePath(QStringLiteral("fits.xsp"));
    QVERIFY(writeTestFile(xsp, "270 100\n280 110\n300 130\n"));
    QVERIFY(load(true, {goodHdr}, true));
    QVERIFY(load(false, {xsp}, true));
    const QString darkFile = dir.filePath(QStringLiteral("dark.tif"));
    QVERIFY(writeImage(darkFile, 3, 2, [](int x, int y) { return x + y; }));
    body->selectedDark(darkFile);
    const TiffData *dark = body->parts().stacks.dark();
    QVERIFY(dark);
    body->seekImage(1);
    auto *panel1 = formWidget<SelectDataFiles>(*body, "SelectI1Files");
    auto *panel0 = formWidget<SelectDataFiles>(*body, "SelectI0Files");
    panel1->Selected->setCurrentIndex(1);
    const QVector<TiffData *> i1Before = body->parts().stacks.images(ImageStacks::Stack::I1);
    const QVector<TiffData *> i0Before = body->parts().stacks.images(ImageStacks::Stack::I0);
    QCOMPARE(i1Before.size(), 3);
    QCOMPARE(i0Before.size(), 3);
    const QStringList list1 = listed(panel1);
    const QStringList list0 = listed(panel0);
    auto *view = formWidget<ImgDispA>(*body, "dispA");
    const TiffData *shown = view->data;
    QCOMPARE(shown, i1Before.at(1));
    const QString imgNo = formWidget<QLineEdit>(*body, "ImgNo")->text();
    QCOMPARE(imgNo, QStringLiteral("1"));
    const int seekMax = formWidget<QSlider>(*body, "SeekBar")->maximum();
    body->parts().spectrumView->autoScale = false;

    QSignalSpy failed(failureLog(), &FailureLog::failed);
    // 1 GB left: room for the good stacks, not for 1.5 GB of images.
    struct Budget
    {
        explicit Budget(bool small)
        {
            if (small)
                MemoryBudget::setAvailableForTest(qint64(1) << 30);
        }
        ~Budget() { MemoryBudget::setAvailableForTest(-1); }
    } budget(content == "h5big");
    QVERIFY(load(i1, files, true));
    QCOMPARE(failed.count(), files.size());
    // Each line names its file (or, for a missing image, the image it names).
    for (int k = 0; k < files.size(); ++k) {
        const QString stem = QFileInfo(files.at(k)).completeBaseName();
        const QString line = failed.at(k).at(0).toString();
        QVERIFY2(line.contains(stem) && line.contains(message), qPrintable(failures(failed).join(QLatin1Char('|'))));
    }
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1), i1Before);
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I0), i0Before);
    QCOMPARE(energiesOf(body->parts().stacks.images(ImageStacks::Stack::I1)), (QVector<double> {280, 285, 290}));
    QCOMPARE(energiesOf(body->parts().stacks.images(ImageStacks::Stack::I0)), (QVector<double> {280, 285, 290}));
    QCOMPARE(listed(panel1), list1);
    QCOMPARE(listed(panel0), list0);
    QCOMPARE(panel1->Selected->currentIndex(), 1);
    QCOMPARE(view->data, shown);
    QCOMPARE(formWidget<QLineEdit>(*body, "ImgNo")->text(), imgNo);
    QCOMPARE(formWidget<QSlider>(*body, "SeekBar")->maximum(), seekMax);
    QVERIFY(!body->parts().spectrumView->autoScale);
    QCOMPARE(body->parts().stacks.dark(), dark);
    QCOMPARE(formWidget<QLabel>(*body, "DarkFileName")->text(), darkFile);
    // A good file after it replaces the stack as a new list does.
    QVERIFY(load(true, {goodHdr}, true));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 3);
    QVERIFY(!i1Before.contains(body->parts().stacks.images(ImageStacks::Stack::I1).first()));
}

// One flat I0 image per I1 energy, its value on the line between the spectrum's points; a new
// I1 list at other energies gets its own; one the spectrum does not cover empties the I0 stack.
void TestStackRefusal::spectrumAtTheI1Energies()
{
    const QString xsp = dir.filePath(QStringLiteral("i0.xsp"));
    QVERIFY(writeTestFile(xsp, "300 130\n270 100\n280 110\n"));
    QVERIFY(load(true, {goodHdr}, true));
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    QVERIFY(load(false, {xsp}, true));
    QVERIFY2(failed.isEmpty(), qPrintable(failures(failed).join(QLatin1Char('|'))));
    auto check = [&](const QVector<double> &energies, const QVector<double> &values) {
        const QVector<TiffData *> &i0 = body->parts().stacks.images(ImageStacks::Stack::I0);
        QCOMPARE(i0.size(), energies.size());
        for (int i = 0; i < i0.size(); ++i) {
            QVERIFY(i0.at(i)->isFlat());
            QCOMPARE(i0.at(i)->energy, energies.at(i));
            QCOMPARE(i0.at(i)->fileName, xsp);
            QCOMPARE(i0.at(i)->width, 3u);
            QCOMPARE(i0.at(i)->height, 2u);
            QCOMPARE(i0.at(i)->pixelValue(2, 1), values.at(i));
        }
        QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI0Files")->Selected->count(), energies.size());
    };
    // 280: a point's own 110; 285: 110 + 20 * 5 / 20 = 115; 290: 120.
    check({280, 285, 290}, {110, 115, 120});
    // 275: 100 + 10 * 5 / 10 = 105; 295: 110 + 20 * 15 / 20 = 125.
    const QString other = dir.filePath(QStringLiteral("other.hdr"));
    QVERIFY(writeHdr(other, {295, 275}));
    QVERIFY(load(true, {other}, true));
    QVERIFY(failed.isEmpty());
    check({275, 295}, {105, 125});
    // The window's bin spectrum takes them as I0: image 0 at 275 eV holds 100 at (0, 0) (the
    // 295 eV image, first in the file, comes second), so μ = ln(105 / 100).
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).at(0)->energy, 275.0);
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).at(0)->pixelValue(0, 0), 100.0);
    // Beyond the spectrum: refused, naming it, and the I0 stack goes.
    const QString beyond = dir.filePath(QStringLiteral("beyond.hdr"));
    QVERIFY(writeHdr(beyond, {280, 310}));
    QVERIFY(load(true, {beyond}, true));
    QCOMPARE(
        failures(failed),
        QStringList {QStringLiteral("The I0 spectrum does not fit the I1 images (it covers 270 to 300 eV, not the I1 "
                                    "energies 280 to 310 eV) : %1")
                         .arg(xsp)});
    QVERIFY(body->parts().stacks.images(ImageStacks::Stack::I0).isEmpty());
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI0Files")->Selected->count(), 0);
}

// A spectrum loaded before any I1 image waits for them.
void TestStackRefusal::spectrumBeforeTheImages()
{
    const QString xsp = dir.filePath(QStringLiteral("early.xsp"));
    QVERIFY(writeTestFile(xsp, "270 100\n280 110\n300 130\n"));
    QVERIFY(load(false, {xsp}, true));
    QVERIFY(body->parts().stacks.images(ImageStacks::Stack::I0).isEmpty());
    QVERIFY(load(true, {goodHdr}, true));
    QCOMPARE(energiesOf(body->parts().stacks.images(ImageStacks::Stack::I0)), (QVector<double> {280, 285, 290}));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I0).at(1)->pixelValue(0, 0), 115.0);
}

// A series given from high to low energy stays in its order; the load says the energies fall.
void TestStackRefusal::fallingSeriesStaysWithALine()
{
    QStringList files;
    for (int e : {9050, 9040, 9045}) {
        files << energyFileName(dir.path(), QStringLiteral("f"), e);
        QVERIFY(writeImage(files.last(), 3, 2, [e](int x, int) { return e - 9000 + x; }));
    }
    const QString line = QStringLiteral("The I1 energies fall: f_9040_0000.tif is at a lower energy than the image "
                                        "before it; the images stay in the order given");
    {
        CapturedMessages messages;
        QVERIFY(load(true, files, true));
        QCOMPARE(energiesOf(body->parts().stacks.images(ImageStacks::Stack::I1)), (QVector<double> {9050, 9040, 9045}));
        QCOMPARE(messages.startingWith(QStringLiteral("The I1 energies fall")), QStringList{line});
    }
    {
        CapturedMessages messages;
        QVERIFY(load(true, {files.at(1), files.at(2), files.at(0)}, true));
        QCOMPARE(energiesOf(body->parts().stacks.images(ImageStacks::Stack::I1)), (QVector<double> {9040, 9045, 9050}));
        QVERIFY(messages.startingWith(QStringLiteral("The I1 energies fall")).isEmpty());
    }
}

// A user's layout that cannot be read: one failure line as the window starts; an HDF5 file
// picked as I1 that brings its flats and dark along loads with none.
void TestStackRefusal::badLayoutReportedAtStart()
{
    body.reset();
    QDir().mkpath(userLayoutFolder());
    const QString layout = userLayoutFolder() + QStringLiteral("/broken.json");
    QVERIFY(writeTestFile(layout, "{\"name\": \"broken\""));
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    body.reset(new Body(nullptr));
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(layout));
    failed.clear();
    const QString file = dir.filePath(QStringLiteral("exchange.h5"));
    QVERIFY(writeExchange(file));
    LoadWatch i0(body->parts().stacks.loader(ImageStacks::Stack::I0));
    QVERIFY(load(true, {file}, true));
    QVERIFY(i0.waitFor(1));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 2);
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I0).size(), 2);
    QVERIFY(body->parts().stacks.dark() != nullptr);
    QCOMPARE(failures(failed), QStringList());
    QFile::remove(layout);
}

// The new lines read in Japanese in the Japanese interface.
void TestStackRefusal::linesInJapanese()
{
    Language japanese(true);
    QVERIFY(japanese.ok());
    // A series first: a stack file would set the energy panel to take the file's energies.
    QStringList files;
    for (int e : {9050, 9040}) {
        files << energyFileName(dir.path(), QStringLiteral("j"), e);
        QVERIFY(writeImage(files.last(), 3, 2, [](int x, int) { return x + 1; }));
    }
    CapturedMessages messages;
    QVERIFY(load(true, files, true));
    QCOMPARE(messages.startingWith(QStringLiteral("I1 のエネルギー")),
             QStringList{QStringLiteral("I1 のエネルギーが下がっています: j_9040_0000.tif はその前の画像より低いエネルギーです。"
                                        "画像は与えられた順のままです")});

    const QString twice = dir.filePath(QStringLiteral("twice_ja.hdr"));
    QVERIFY(writeHdr(twice, {280, 281, 280}));
    const QString shortXsp = dir.filePath(QStringLiteral("short_ja.xsp"));
    QVERIFY(writeTestFile(shortXsp, "282 1\n300 2\n"));
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    QVERIFY(load(true, {goodHdr}, true));
    QVERIFY(load(true, {twice}, true));
    QVERIFY(load(false, {shortXsp}, true));
    QCOMPARE(failures(failed),
             (QStringList{QStringLiteral("エネルギー 280 eV が画像 1 と 3 の 2 回あります: %1").arg(twice),
                          QStringLiteral("I0 スペクトルが I1 画像に合いません (範囲は 282 ～ 300 eV で、I1 のエネルギー "
                                         "280 ～ 290 eV を覆っていません): %1")
                              .arg(shortXsp)}));
}

QTEST_MAIN(TestStackRefusal)
#include "tst_stackrefusal.moc"
