// The workflow classes of the main window driven through their hooks alone, on a run engine of
// their own and without the window: what each does when it cannot start, how a complete pass
// ends (the sum-up's row lines and picture, the Fourier diagnostic's lines, a spectra file),
// and what a pass stopped early leaves (no picture, the old file as it was).

#include "analysis/MapData.h"
#include "app/Log.h"
#include "mainwindow/FourierDiagnostic.h"
#include "mainwindow/ResidualAbsorption.h"
#include "mainwindow/SpectraExport.h"
#include "mainwindow/SumUp.h"
#include "runs/RunEngine.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int W = 4;
constexpr int H = 3;

// Image k: 1 + x + 4y + 20k at (x, y), energy 9000 + 10k eV.
TiffData *image(int k)
{
    auto *d = new TiffData;
    if (!d->preparePixels(TiffData::Float32, W, H)) {
        delete d;
        return nullptr;
    }
    d->energy = 9000 + 10 * k;
    float *p = static_cast<float *>(d->pixelStart());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p[y * W + x] = float(1 + x + 4 * y + 20 * k);
    d->finishPixels();
    return d;
}

AnalyzeCond wholeImage(int w = W, int h = H)
{
    AnalyzeCond ac;
    ac.init(w, h, 0, 0, QRectF(0, 0, w, h), -1, -1);
    return ac;
}

QStringList *messages = nullptr;
void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (messages)
        messages->append(msg);
}

// The debug lines written while it lives.
struct Lines
{
    QStringList got;
    QtMessageHandler previous;
    Lines()
    {
        messages = &got;
        previous = qInstallMessageHandler(collect);
    }
    ~Lines()
    {
        qInstallMessageHandler(previous);
        messages = nullptr;
    }
};

bool waitIdle(const RunEngine &engine)
{
    return QTest::qWaitFor([&] { return !engine.isActive(); }, 20000);
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestWorkflows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void sumUpComplete();
    void sumUpStopped();
    void sumUpWithoutImages();
    void fourierLines();
    void fourierWithoutImages();
    void residualRefused();
    void ratioBeforeAnyRun();
    void spectraRawFile();
    void spectraCannotOpen();
    void spectraStoppedKeepsOldFile();

private:
    SumUp::Hooks sumUpHooks();
    SpectraExport::Hooks spectraHooks();

    QVector<TiffData *> stack;
    QTemporaryDir dir;
    QString previousDir;
    RunEngine engine;
    int started = 0; // passes started through a hook
    int rendered = 0; // pictures asked for
};

void TestWorkflows::initTestCase()
{
    initTestGlobals();
    for (int k = 0; k < 2; ++k) {
        stack << image(k);
        QVERIFY(stack.last());
    }
    QVERIFY(dir.isValid());
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
}

void TestWorkflows::cleanupTestCase()
{
    QDir::setCurrent(previousDir);
    qDeleteAll(stack);
}

void TestWorkflows::cleanup()
{
    engine.setBlockGate(-1);
    engine.cancel();
    started = 0;
    rendered = 0;
    QFile::remove(dir.filePath(QStringLiteral("sumUpImg.png")));
}

SumUp::Hooks TestWorkflows::sumUpHooks()
{
    SumUp::Hooks h;
    h.region = [](AnalyzeCond &ac) {
        ac = wholeImage();
        return true;
    };
    h.ranges = [] { return QVector<SumUpSpan> {{0, 1}}; };
    h.images = [this] { return stack; };
    h.stopPassBeforeDataChange = [this] { engine.stop(); };
    h.startHoldingPass = [this](RunEngine::Pass<double> pass) {
        ++started;
        engine.start(std::move(pass));
    };
    h.renderMap = [this] {
        ++rendered;
        QImage picture(W, H, QImage::Format_RGB32);
        picture.fill(Qt::red);
        return picture;
    };
    return h;
}

// Image 0 alone: each pixel's own value. Each row starts with the map's extremes so far, none
// before the first row.
void TestWorkflows::sumUpComplete()
{
    MapData map(QStringLiteral("Sum Up Img"));
    SumUp sum(map, sumUpHooks());
    Lines lines;
    sum.start();
    QVERIFY(waitIdle(engine));
    QCOMPARE(started, 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            QCOMPARE(map.valueAt(x, y), double(1 + x + 4 * y));
    QStringList rows = lines.got.filter(QStringLiteral("Sum Up : "));
    QCOMPARE(rows,
             QStringList({QStringLiteral("Sum Up : 0 1e+300 -1e+300"), QStringLiteral("Sum Up : 1 1 4"),
                          QStringLiteral("Sum Up : 2 1 8")}));
    QCOMPARE(rendered, 1);
    QCOMPARE(QImage(dir.filePath(QStringLiteral("sumUpImg.png"))).size(), QSize(W, H));
}

// A sum-up stopped before its end makes no picture and writes none.
void TestWorkflows::sumUpStopped()
{
    MapData map(QStringLiteral("Sum Up Img"));
    SumUp sum(map, sumUpHooks());
    engine.setBlockGate(0);
    sum.start();
    QVERIFY(engine.isActive());
    engine.stop();
    engine.setBlockGate(-1);
    QVERIFY(waitIdle(engine));
    QCoreApplication::processEvents();
    QCOMPARE(rendered, 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("sumUpImg.png"))));
}

void TestWorkflows::sumUpWithoutImages()
{
    MapData map(QStringLiteral("Sum Up Img"));
    map.resetToRegion(wholeImage());
    map.setData(1, 1, 0, 0, 7);
    SumUp::Hooks h = sumUpHooks();
    h.region = [](AnalyzeCond &) { return false; };
    SumUp sum(map, std::move(h));
    sum.start();
    QCOMPARE(started, 0);
    QCOMPARE(map.valueAt(1, 1), 7.0);
}

// One pixel, two images of 1 and 21: the raw spectrum (1, 21) has |FFT| (22, 20); g = 1, so
// Σg² = 1, Σh² = (484, 400), Σgh = (22, 20) and every correlation is 1.
void TestWorkflows::fourierLines()
{
    FourierDiagnostic::Hooks h;
    h.hasImages = [] { return true; };
    h.region = [](AnalyzeCond &ac) {
        ac = wholeImage(1, 1);
        return true;
    };
    h.stopPassBeforeDataChange = [this] { engine.stop(); };
    h.source = [this] {
        BinSpectrumSource s;
        s.i1 = stack;
        s.imgW = 1;
        s.imgH = 1;
        return s;
    };
    h.startHoldingPass = [this](RunEngine::Pass<FourierDiagnostic::Record> pass) {
        ++started;
        engine.start(std::move(pass));
    };
    FourierDiagnostic fourier(std::move(h));
    Lines lines;
    fourier.start();
    QVERIFY(waitIdle(engine));
    QCOMPARE(started, 1);
    QCOMPARE(lines.got.filter(QStringLiteral("2da FA 1:")).size(), 1);
    QCOMPARE(lines.got.filter(QRegularExpression(QStringLiteral("^Res "))),
             QStringList({QStringLiteral("Res 0 1 484 22 1"), QStringLiteral("Res 1 1 400 20 1")}));
}

void TestWorkflows::fourierWithoutImages()
{
    FourierDiagnostic::Hooks h;
    h.hasImages = [] { return false; };
    h.startHoldingPass = [this](RunEngine::Pass<FourierDiagnostic::Record>) { ++started; };
    FourierDiagnostic fourier(std::move(h));
    Lines lines;
    fourier.start();
    QCOMPARE(started, 0);
    QVERIFY(lines.got.filter(QStringLiteral("2da FA")).isEmpty());
}

// Maps that would not fit leave the maps, the region and the settings of the last run alone.
void TestWorkflows::residualRefused()
{
    MapData dmut(QStringLiteral("a2d DMuT")), rest(QStringLiteral("a2d Rest")), ratio(QStringLiteral("a2d Rati"));
    for (MapData *m : {&dmut, &rest, &ratio}) {
        m->resetToRegion(wholeImage());
        m->setData(2, 1, 0, 0, 5);
        m->setNo(3);
    }
    int settingsRead = 0;
    ResidualAbsorption::Hooks h;
    h.region = [](AnalyzeCond &ac) {
        ac = wholeImage(2, 2);
        return true;
    };
    h.mapsFit = [](const AnalyzeCond &) { return false; };
    h.settings = [&] {
        ++settingsRead;
        return ResidualAbsorption::Settings {0.5, 9050};
    };
    h.startHoldingPass = [this](RunEngine::Pass<ResidualAbsorption::Record>) { ++started; };
    ResidualAbsorption ra({dmut, rest, ratio}, std::move(h));
    ra.start();
    QCOMPARE(started, 0);
    QCOMPARE(settingsRead, 0);
    QCOMPARE(ra.settings().factor, 0.0);
    for (MapData *m : {&dmut, &rest, &ratio}) {
        QCOMPARE(m->cond.W, W);
        QCOMPARE(m->valueAt(2, 1), 5.0);
        QCOMPARE(m->no(), 3);
    }
}

// The ratio asked for before any run has nothing to divide: the maps stay empty and are shown.
void TestWorkflows::ratioBeforeAnyRun()
{
    MapData dmut(QStringLiteral("a2d DMuT")), rest(QStringLiteral("a2d Rest")), ratio(QStringLiteral("a2d Rati"));
    int shown = 0;
    ResidualAbsorption::Hooks h;
    h.showMaps = [&] { ++shown; };
    ResidualAbsorption ra({dmut, rest, ratio}, std::move(h));
    ra.makeRatio();
    QCOMPARE(shown, 1);
    QVERIFY(!ratio.data);
}

SpectraExport::Hooks TestWorkflows::spectraHooks()
{
    SpectraExport::Hooks h;
    h.region = [](AnalyzeCond &ac) {
        ac = wholeImage();
        return true;
    };
    h.stopPass = [this] { engine.stop(); };
    h.source = [this] {
        BinSpectrumSource s;
        s.i1 = stack;
        s.imgW = W;
        s.imgH = H;
        return s;
    };
    h.recipe = [] { return BinRecipe(); };
    h.progressLine = [](double) { return QStringLiteral("row"); };
    h.startHoldingPass = [this](RunEngine::Pass<SpectraExport::Record> pass) {
        ++started;
        engine.start(std::move(pass));
    };
    return h;
}

// The raw form: after the header, one line a pixel with its raw I1 values at both energies.
void TestWorkflows::spectraRawFile()
{
    SpectraExport spectra(spectraHooks());
    const QString file = dir.filePath(QStringLiteral("raw.dat"));
    QVERIFY(spectra.save(file, SpectraExport::Form::Raw));
    QVERIFY(waitIdle(engine));
    const QList<QByteArray> lines = contents(file).split('\n');
    QCOMPARE(lines.size(), 7 + W * H + 1); // the last one empty, after the final newline
    QCOMPARE(lines.at(0), QByteArray("# Sorbentine Save Raw Spectra 1.0"));
    QCOMPARE(lines.at(6), QByteArray("# End of Header"));
    QCOMPARE(lines.at(7), QByteArray("0 0 9000 1 9010 21"));
    QCOMPARE(lines.at(7 + W * H - 1), QByteArray("3 2 9000 12 9010 32"));
    QCOMPARE(lines.last(), QByteArray());
}

// A file that cannot be made starts no pass.
void TestWorkflows::spectraCannotOpen()
{
    SpectraExport spectra(spectraHooks());
    QVERIFY(!spectra.save(dir.filePath(QStringLiteral("no-such-folder/x.dat")), SpectraExport::Form::RawXafs));
    QCOMPARE(started, 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("no-such-folder/x.dat"))));
}

// An export stopped before its end leaves the file that was there.
void TestWorkflows::spectraStoppedKeepsOldFile()
{
    const QString file = dir.filePath(QStringLiteral("kept.dat"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    SpectraExport spectra(spectraHooks());
    engine.setBlockGate(0);
    QVERIFY(spectra.save(file, SpectraExport::Form::Raw));
    QVERIFY(engine.isActive());
    engine.stop();
    engine.setBlockGate(-1);
    QVERIFY(waitIdle(engine));
    QCOMPARE(contents(file), QByteArray("old\n"));
}

QTEST_MAIN(TestWorkflows)
#include "tst_workflows.moc"
