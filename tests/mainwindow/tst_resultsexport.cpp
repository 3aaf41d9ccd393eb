// Maps that leave with their values: a 2D LCF run and an element run on generated stacks, their
// maps saved as float TIFF (save_data_float) and as an HDF5 results file (save_results_h5), both
// read back through libtiff and HDF5's C API and compared value by value with the maps and with
// the fractions the stack was made of; NaN outside the bins of the region. A failed write keeps
// the old file and leaves one failure line naming it.
//
// The LCF stack is that of the run tests: 12 × 6 pixels, the left half (x < 6) 0.25 R1 + 0.75 R2,
// the right half the reverse, thickness 1 in the top half and 1.5 below; the region is the
// selection 0, 0, 9 × 6 in bins of 3 × 3, so 3 × 2 uniform blocks centred at x = 1, 4, 7 and
// y = 1, 4, and the pixels x ≥ 9 lie outside every block.

#include "BodyTestKit.h"
#include "support/BodyForm.h"
#include "support/Hdf5Reader.h"

#include "analysis/ResultsH5.h"
#include "app/Globals.h"
#include "app/Log.h"
#include "image/Hdf5.h"
#include "mainwindow/Body.h"
#include "mainwindow/Calibration.h"
#include "panels/Analyzer.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "panels/SaveDataCfg.h"
#include "runs/PhaseRuns.h"
#include "spectrum/ElementTable.h"
#include "support/AnalyzerFixture.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"
#include "widgets/ImgDispA.h"

#include <QDir>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace BodyTestKit;
using namespace AnalyzerFixture;

namespace {

// Pixel value at zero absorption. Pixels are K·exp(-mu) rounded to whole counts: mu = 1 gives
// 22073, and half a count there moves mu by about 2.3e-5, far below fitTolerance.
constexpr double K = 60000;
constexpr double fitTolerance = 1e-3; // as the run tests: tenfold the quantisation's effect

int quantised(double mu)
{
    return int(std::lround(K * std::exp(-mu)));
}

// Absorption as it can be recovered from a rounded pixel, without the constant ln K, so a single
// result is offset and only the difference of two is meaningful. Example: binMu(0.25) -
// binMu(0.05) = ln(57074 / 46728) = 0.200005, not exactly 0.2.
double binMu(double mu)
{
    return -std::log(double(quantised(mu)));
}

// lcfFraction is the share of R1 and 1 - lcfFraction that of R2. The steps at x = 6 and y = 3 fall
// on borders of the 3 × 3 bins; moving either one inside a bin would mix different pixels and
// invalidate the expected values.
constexpr int lcfW = 12, lcfH = 6;
double lcfFraction(int x)
{
    return x < 6 ? 0.25 : 0.75;
}
double lcfThickness(int y)
{
    return y < 3 ? 1.0 : 1.5;
}
// Thickness scales both references alike, so it changes the amounts but not the fractions. At x =
// 0, y = 3 the result is 1.5 · (0.25 R1 + 0.75 R2).
double lcfMu(int x, int y, double E)
{
    const double a = lcfFraction(x);
    return lcfThickness(y) * (a * referenceR1(E) + (1 - a) * referenceR2(E));
}

// Element stack: 8 × 4 one-pixel bins; Fe jumps 0.2 (x < 4) or 0.4, Cu 0.3, background 0.05.
constexpr int elW = 8, elH = 4;
// The signature is the one writeStack expects, hence the unused y. The Fe step also sits at a
// different energy in each half: at 7100 a pixel at x = 0 still has 0.05 while one at x = 4 has
// 0.45. Above both edges x = 0 reaches 0.05 + 0.2 + 0.3 = 0.55.
double elemMu(int x, int, double E)
{
    const bool fe = x < 4 ? E > 7113.26 : E > 7094.5;
    return 0.05 + (fe ? (x < 4 ? 0.2 : 0.4) : 0.0) + (E > 8984.36 ? 0.3 : 0.0);
}

// Writes one image per energy and returns the names in the order of the energies. One failed write
// gives an empty list, so callers check the count. Names are built from int(E), so the energies
// passed must differ in their integer part.
QStringList writeStack(const QString &dir, const QString &stem, int w, int h, const QVector<double> &energies,
                       double (*mu)(int, int, double))
{
    QStringList files;
    for (double E : energies) {
        const QString name = energyFileName(dir, stem, int(E));
        if (!writeImage(name, w, h, [&](int x, int y) { return quantised(mu(x, y, E)); }))
            return {};
        files << name;
    }
    return files;
}

// Reads a map by image pixel, not by bin: the index is y · W + x with the image width the map's
// run was made with. For a binned map, callers therefore pass block centres such as 4, 1 rather
// than block numbers 1, 0.
double mapAt(const Analyzed2DRes &m, int x, int y)
{
    return mapPixel(m, qint64(y) * m.cond.W + x);
}

// Equality that accepts a pair of NaN, which == would reject; pixels outside the region are NaN in
// both images being compared.
bool sameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// A float TIFF as libtiff reads it; empty when it is not one.
struct FloatImage
{
    // Both stay 0 unless the whole image was read, so a test that compares the size first also
    // catches an unreadable file. at() checks no bounds and relies on that comparison.
    int w = 0, h = 0;
    std::vector<float> values;
    float at(int x, int y) const { return values[size_t(y) * size_t(w) + size_t(x)]; }
};

// Accepts only 32-bit IEEE samples, one per pixel. Width and height are stored after the last row
// has been read, so a file that breaks off part way comes back empty instead of half filled.
FloatImage readFloatTiff(const QString &file)
{
    FloatImage img;
    TIFF *tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tif)
        return img;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 0, format = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted getter supplies the TIFF standard's value where a tag is absent, so a file
    // without a sample format tag counts as unsigned integer and is refused below.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (bits == 32 && samples == 1 && format == SAMPLEFORMAT_IEEEFP) {
        img.values.resize(size_t(w) * h);
        bool ok = true;
        for (uint32_t y = 0; y < h && ok; ++y)
            ok = TIFFReadScanline(tif, img.values.data() + size_t(y) * w, y, 0) == 1;
        if (ok) {
            img.w = int(w);
            img.h = int(h);
        } else {
            img.values.clear();
        }
    }
    TIFFClose(tif);
    return img;
}

// --- reading the results file through HDF5's C API ---

QString stringAttribute(hid_t obj, const char *name)
{
    Hdf5Lock lock;
    if (H5Aexists(obj, name) <= 0)
        return QStringLiteral("<none>");
    Hid a(H5Aopen(obj, name, H5P_DEFAULT));
    Hid type(H5Aget_type(a));
    Hid mem(H5Tcopy(H5T_C_S1));
    H5Tset_size(mem, H5T_VARIABLE);
    H5Tset_cset(mem, H5T_CSET_UTF8);
    char *s = nullptr;
    if (H5Tis_variable_str(type) <= 0 || H5Aread(a, mem, &s) < 0 || !s)
        return QStringLiteral("<unreadable>");
    const QString v = QString::fromUtf8(s);
    // HDF5 allocated the string during the read, so it has to be released by HDF5's own function
    // and not by free or delete.
    H5free_memory(s);
    return v;
}

// Variable-length strings read through a reader of the object (attribute or dataset).
QStringList readStringList(hid_t obj, hid_t space, const std::function<herr_t(hid_t mem, void *buf)> &read)
{
    // The count is negative on error; it is clamped to 0 for the buffer, and the n > 0 test below
    // then skips the read.
    const hssize_t n = H5Sget_simple_extent_npoints(space);
    Hid mem(H5Tcopy(H5T_C_S1));
    H5Tset_size(mem, H5T_VARIABLE);
    H5Tset_cset(mem, H5T_CSET_UTF8);
    std::vector<char *> ptrs(size_t(qMax<hssize_t>(n, 0)), nullptr);
    QStringList out;
    if (obj >= 0 && n > 0 && read(mem, ptrs.data()) >= 0) {
        for (char *p : ptrs) {
            out << QString::fromUtf8(p);
            // Each element is a separate allocation made by HDF5, copied into the list first and
            // then released.
            H5free_memory(p);
        }
    }
    return out;
}

QStringList stringListAttribute(hid_t obj, const char *name)
{
    Hdf5Lock lock;
    Hid a(H5Aopen(obj, name, H5P_DEFAULT));
    Hid space(H5Aget_space(a));
    return readStringList(a, space, [&](hid_t mem, void *buf) { return H5Aread(a, mem, buf); });
}

// HDF5 converts the stored number to double, so integer attributes can be read here too. A missing
// or unreadable one gives NaN, which equals nothing, so the comparison in the test fails.
double numberAttribute(hid_t obj, const char *name)
{
    Hdf5Lock lock;
    Hid a(H5Aopen(obj, name, H5P_DEFAULT));
    double v = std::nan("");
    if (!a || H5Aread(a, H5T_NATIVE_DOUBLE, &v) < 0)
        return std::nan("");
    return v;
}

using hdf5read::readValues;
using hdf5read::Values;

// Reads a whole string dataset in file order. The path may lead through groups, relative to
// parent.
QStringList readStrings(hid_t parent, const char *path)
{
    Hdf5Lock lock;
    Hid d(H5Dopen2(parent, path, H5P_DEFAULT));
    Hid space(H5Dget_space(d));
    return readStringList(d, space, [&](hid_t mem, void *buf) {
        return H5Dread(d, mem, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf);
    });
}

// H5Lexists answers with a negative value on error, which counts as absent here. It tells of the
// link only and does not open the object.
bool exists(hid_t parent, const char *path)
{
    Hdf5Lock lock;
    return H5Lexists(parent, path, H5P_DEFAULT) > 0;
}

} // namespace

// Qt Test calls the private slots: initTestCase once, then each test, once per row where a _data
// slot of the same name exists, with cleanup after each. The stacks and reference files are
// written once and shared; each test makes its own Body, because runs and panel settings live in
// it.
class TestResultsExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void floatTiffOfTheSavedMap_data();
    void floatTiffOfTheSavedMap();
    void floatTiffChoiceOfThePanel();
    void lcfResultsFile();
    void stackMetadataWritten();
    void elementResultsFile();
    void resultsOfAnEarlierStack();
    void failedWritesKeepOldFile_data();
    void failedWritesKeepOldFile();
    void refusedWritesLeaveNoFile_data();
    void refusedWritesLeaveNoFile();

private:
    Body *lcfRunBody();
    bool run(Body &b, const QString &line);
    bool runAndWait(Body &b, const QString &line);

    // One folder for all tests, emptied only at the end. Output names must therefore differ
    // between tests and rows, above all where a test lists the files beginning with its own name.
    QTemporaryDir dir;
    QString r1File, r2File;
    QStringList lcfFiles, elemFiles;
    // Owns the Body of the current test. The pointers that lcfRunBody returns are borrowed from it
    // and end with cleanup or the next reset.
    QScopedPointer<Body> body;
};

// Makes the input the tests share. A failed check here makes Qt Test skip the tests, so none of
// them runs on a partial stack.
void TestResultsExport::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    loadVictoreenTable();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    r1File = dir.filePath(QStringLiteral("r1.dat"));
    r2File = dir.filePath(QStringLiteral("r2.dat"));
    QVERIFY(writeSpectrumFile(r1File, lcfEnergies(), referenceR1));
    QVERIFY(writeSpectrumFile(r2File, lcfEnergies(), referenceR2));
    lcfFiles = writeStack(dir.path(), QStringLiteral("lcf"), lcfW, lcfH, lcfEnergies(), lcfMu);
    // writeStack returns an empty list on any failed write, so the count also proves that all
    // images were written.
    QCOMPARE(lcfFiles.size(), 100);
    elemFiles = writeStack(dir.path(), QStringLiteral("el"), elW, elH, elementEnergies(), elemMu);
    QCOMPARE(elemFiles.size(), 100);
}

// Runs even after a check has ended a test early, so the Body of a failed test does not reach the
// next one.
void TestResultsExport::cleanup()
{
    body.reset();
}

// A batch line through the executor, answered once.
bool TestResultsExport::run(Body &b, const QString &line)
{
    QSignalSpy answers(&b, &Body::finishBatchExec);
    b.execCmdSlot(cmdLine(line), false);
    return answers.count() == 1;
}

// A batch line whose answer waits for the work it started, and the pass it started, ended.
bool TestResultsExport::runAndWait(Body &b, const QString &line)
{
    QSignalSpy answers(&b, &Body::finishBatchExec);
    b.execCmdSlot(cmdLine(line), false);
    // The answer may already have come during execCmdSlot; waiting then would sit out the full
    // minute for another one.
    if (answers.isEmpty() && !answers.wait(60000))
        return false;
    // Delivers what the command has posted before waitForPass looks at the state of the pass. The
    // answers are counted last, so a second one sent during the pass is caught.
    QCoreApplication::sendPostedEvents();
    return waitForPass(b) && answers.count() == 1;
}

// The LCF run over the selection 0, 0, 9 × 6 in 3 × 3 bins, ended; the panel shows row 1's
// coefficient map.
Body *TestResultsExport::lcfRunBody()
{
    body.reset(new Body(nullptr));
    Body &b = *body;
    if (!loadI1Stack(b, lcfFiles))
        return nullptr;
    formWidget<QCheckBox>(b, "UseI0")->setChecked(false);
    // Half widths: 1 on each side of the centre gives bins of 2 · 1 + 1 = 3 pixels.
    formWidget<QLineEdit>(b, "HWidth")->setText(QStringLiteral("1"));
    formWidget<QLineEdit>(b, "VWidth")->setText(QStringLiteral("1"));
    // The selection is set directly on the display, in place of a mouse drag.
    formWidget<ImgDispA>(b, "dispA")->selected = true;
    formWidget<ImgDispA>(b, "dispA")->selX = 0;
    formWidget<ImgDispA>(b, "dispA")->selY = 0;
    formWidget<ImgDispA>(b, "dispA")->selW = 9;
    formWidget<ImgDispA>(b, "dispA")->selH = 6;
    b.parts().analyzer->selectAnalysisMode(0);
    b.parts().analyzer->setLCFStd(0, true, 0, r1File, QStringLiteral("0"));
    b.parts().analyzer->setLCFStd(1, true, 0, r2File, QStringLiteral("0"));
    b.parts().analyzer->setLCFMode(0);
    b.startLCF2DAnalysis();
    if (!QTest::qWaitFor([&b] { return !b.parts().runFrame.running(); }, 60000))
        return nullptr;
    // Row 1 holds R2, so the map shown has the values 1 - lcfFraction: 0.75 in the left half and
    // 0.25 in the right.
    if (!run(b, QStringLiteral("analyzer_select_image 1")) || !run(b, QStringLiteral("analyzer_select_image_type 0")))
        return nullptr;
    return &b;
}

void TestResultsExport::floatTiffOfTheSavedMap_data()
{
    QTest::addColumn<bool>("asAnalyzed");
    QTest::newRow("one value per block") << true;
    QTest::newRow("one value per pixel") << false;
}

// save_data_float saves the map save_data would save, under the name it would use
// (row 1 shown: FILE-1.tif), with the values as computed.
void TestResultsExport::floatTiffOfTheSavedMap()
{
    QFETCH(bool, asAnalyzed);
    Body *b = lcfRunBody();
    QVERIFY(b);
    const Analyzed2DRes *map = b->parts().analyzer->currentMap();
    QVERIFY(map && map->data);
    // Compares pointers: the map shown has to be the very object of row 1, index 1 being the
    // coefficient and index 0 the coefficient times thickness.
    QCOMPARE(map, b->parts().analyzer->refs[1]->maps[1]);
    QVERIFY(run(*b, QStringLiteral("saveDataCfg_tiff_as_analyzed %1").arg(asAnalyzed ? 1 : 0)));
    // One base name has a foreign suffix and the other none. Both have to end in -1.tif, so the
    // suffix is replaced and not kept.
    const QString base = dir.filePath(asAnalyzed ? QStringLiteral("blocks.dat") : QStringLiteral("pixels"));
    QVERIFY(run(*b, QStringLiteral("save_data_float \"%1\"").arg(base)));
    const QString file = dir.filePath(asAnalyzed ? QStringLiteral("blocks-1.tif") : QStringLiteral("pixels-1.tif"));
    const FloatImage img = readFloatTiff(file);
    if (asAnalyzed) {
        QCOMPARE(img.w, 3);
        QCOMPARE(img.h, 2);
        // Image pixel i, j stands for the block centred on cx[i], cy[j]. With the step at x = 6,
        // the expected rows are 0.75, 0.75, 0.25.
        const int cx[] = {1, 4, 7}, cy[] = {1, 4};
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 3; ++i) {
                const float v = img.at(i, j);
                // The map value is narrowed to float before the comparison, as the file stores it;
                // compared as double, most fractions would differ in the digits a float cannot
                // hold.
                QCOMPARE(v, float(mapAt(*map, cx[i], cy[j])));
                QVERIFY2(std::abs(v - (1 - lcfFraction(cx[i]))) < fitTolerance, qPrintable(QString::number(v)));
            }
        }
    } else {
        QCOMPARE(img.w, lcfW);
        QCOMPARE(img.h, lcfH);
        for (int y = 0; y < lcfH; ++y) {
            for (int x = 0; x < lcfW; ++x) {
                const float v = img.at(x, y);
                // The region ends at x = 9, so columns 9 to 11 belong to no bin. They are checked
                // for NaN and skipped, since the closeness test below is false for NaN.
                if (x >= 9) {
                    QVERIFY2(std::isnan(v), qPrintable(QStringLiteral("%1, %2: %3").arg(x).arg(y).arg(v)));
                    continue;
                }
                QCOMPARE(v, float(mapAt(*map, x, y)));
                QVERIFY(std::abs(v - (1 - lcfFraction(x))) < fitTolerance);
            }
        }
    }
    // The program reads its own file back with the same values.
    TiffData back;
    QVERIFY(back.load(file));
    QCOMPARE(back.pixelType, int(TiffData::Float32));
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x)
            QVERIFY(sameValue(back.pixelValue(x, y), double(img.at(x, y))));
    }
    // No colour scale, no 16-bit file: only the float TIFF was written.
    QCOMPARE(QDir(dir.path()).entryList({QFileInfo(base).completeBaseName() + QStringLiteral("*")}, QDir::Files),
             QStringList{QFileInfo(file).fileName()});
}

// The panel's third choice: save_data (the dialog's path) writes the float TIFF; the scale,
// which does not apply, is disabled while the size option stays.
void TestResultsExport::floatTiffChoiceOfThePanel()
{
    Body *b = lcfRunBody();
    QVERIFY(b);
    SaveDataCfg *cfg = b->parts().saveDataCfg;
    cfg->SaveAsFloatTiff->setChecked(true);
    QVERIFY(!cfg->SaveAsTiff->isChecked() && !cfg->SaveAsTextData->isChecked());
    QVERIFY(cfg->TiffCfg->isEnabled() && cfg->TiffAsAnalyzed->isEnabled() && !cfg->TextCfg->isEnabled());
    QVERIFY(!cfg->TiffFixedScale->isEnabled() && !cfg->TiffScaleMin->isEnabled() && !cfg->TiffScaleMax->isEnabled());
    b->showSaveDataDialog();
    QCOMPARE(b->parts().saveDataDialog()->nameFilters().value(0), QStringLiteral("Tiff File (*.tif)"));
    b->parts().saveDataDialog()->hide();
    QVERIFY(run(*b, QStringLiteral("save_data \"%1\"").arg(dir.filePath(QStringLiteral("panel.tif")))));
    const FloatImage img = readFloatTiff(dir.filePath(QStringLiteral("panel-1.tif")));
    QCOMPARE(img.w, 3);
    // The 16-bit save puts a colour scale beside the image under this name; the float TIFF has
    // none.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("panel-1-cBar.tif"))));

    // Back to text and to the 16-bit TIFF: the panel is as before.
    cfg->setSaveAsText();
    QVERIFY(!cfg->TiffCfg->isEnabled() && cfg->TextCfg->isEnabled());
    cfg->setSaveAsTiff();
    QVERIFY(cfg->TiffCfg->isEnabled() && !cfg->TextCfg->isEnabled());
    QVERIFY(cfg->TiffFixedScale->isEnabled() && cfg->TiffScaleMin->isEnabled() && cfg->TiffScaleMax->isEnabled());
    // Goes straight from float to 16-bit, unlike the steps above that pass through text, so the
    // scale fields have to be enabled again by this change alone.
    cfg->SaveAsFloatTiff->setChecked(true);
    cfg->setSaveAsTiff();
    QVERIFY(cfg->TiffFixedScale->isEnabled() && cfg->TiffCfg->isEnabled() && !cfg->TextCfg->isEnabled());
}

// What a stack file says of its pixels and images goes into every entry, with its units.
void TestResultsExport::stackMetadataWritten()
{
    ResultsContent c;
    c.program = QStringLiteral("Sorbentine");
    c.energies = {7100, 7110};
    c.xPixelSize = 0.025;
    c.yPixelSize = 0.03;
    c.angles = {-5, 5};
    c.exposureTimes = {1.5, 2};
    ResultsEntry e;
    e.name = QStringLiteral("lcf");
    c.entries = {e};
    const QString file = dir.filePath(QStringLiteral("meta.h5"));
    QVERIFY(writeResultsH5(file, c));
    Hdf5Lock lock;
    Hid f(H5Fopen(QFile::encodeName(file).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
    Hid entry(H5Gopen2(f, "lcf", H5P_DEFAULT));
    QVERIFY(entry.valid());
    const Values x = readValues(entry, "x_pixel_size");
    QVERIFY(x.dims.isEmpty()); // a scalar
    QCOMPARE(x.v, QVector<double>{0.025});
    QCOMPARE(readValues(entry, "y_pixel_size").v, QVector<double>{0.03});
    QCOMPARE(readValues(entry, "angles").v, (QVector<double>{-5, 5}));
    QCOMPARE(readValues(entry, "exposure_times").v, (QVector<double>{1.5, 2}));
    Hid d(H5Dopen2(entry, "x_pixel_size", H5P_DEFAULT));
    QCOMPARE(stringAttribute(d, "units"), QStringLiteral("um"));
    Hid a(H5Dopen2(entry, "angles", H5P_DEFAULT));
    QCOMPARE(stringAttribute(a, "units"), QStringLiteral("degree"));
}

// Checks the file from the root down: attributes, then the input of the run, then the maps, then
// the references. Each map is compared both with the one in memory and with the fractions of the
// stack, so a fault in the writing can be told from one in the fit.
void TestResultsExport::lcfResultsFile()
{
    Body *b = lcfRunBody();
    QVERIFY(b);
    const QString file = dir.filePath(QStringLiteral("lcf.h5"));
    QVERIFY(run(*b, QStringLiteral("save_results_h5 \"%1\"").arg(file)));

    // Declared before the HDF5 handles and so destroyed after them: the lock is still held when
    // they go, also when a check returns early.
    Hdf5Lock lock;
    Hid f(H5Fopen(QFile::encodeName(file).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
    QVERIFY(f.valid());
    QCOMPARE(stringAttribute(f, "NX_class"), QStringLiteral("NXroot"));
    QCOMPARE(stringAttribute(f, "default"), QStringLiteral("lcf"));
    // Only the run that was made has an entry.
    QVERIFY(!exists(f, "elements") && !exists(f, "residual_absorption") && !exists(f, "energy_shift"));
    Hid entry(H5Gopen2(f, "lcf", H5P_DEFAULT));
    QVERIFY(entry.valid());
    QCOMPARE(stringAttribute(entry, "NX_class"), QStringLiteral("NXentry"));
    // The region's ends are exclusive: x from 0 up to 9 with step 3 gives three bins, centred at
    // 1, 4 and 7.
    const std::pair<const char *, double> region[] = {
        {"image_width", 12}, {"image_height", 6}, {"region_x0", 0},      {"region_x1", 9},      {"region_y0", 0},
        {"region_y1", 6},    {"bin_half_width", 1}, {"bin_half_height", 1}, {"bin_step_x", 3}, {"bin_step_y", 3}};
    for (const auto &r : region)
        QVERIFY2(numberAttribute(entry, r.first) == r.second, r.first);
    QCOMPARE(stringAttribute(entry, "fit_mode"), QStringLiteral("LCF"));
    // The expected limits are taken from the panel's fields, so the test holds whatever range the
    // panel starts with.
    QCOMPARE(numberAttribute(entry, "fit_start_eV"), b->parts().analyzer->LCFRange1->text().toDouble());
    QCOMPARE(numberAttribute(entry, "fit_end_eV"), b->parts().analyzer->LCFRange2->text().toDouble());
    QCOMPARE(readStrings(entry, "program_name"), QStringList{QStringLiteral("Sorbentine")});
    {
        Hid program(H5Dopen2(entry, "program_name", H5P_DEFAULT));
        // Asks only that a version can be read: the placeholders of stringAttribute begin with
        // '<', and the number itself is left free.
        QVERIFY(!stringAttribute(program, "version").startsWith(QLatin1Char('<')));
    }
    QCOMPARE(readStrings(entry, "I1_files"), lcfFiles);
    QCOMPARE(readValues(entry, "energies").v, lcfEnergies());
    // TIFF images say nothing of their pixels, angles or exposures.
    QVERIFY(!exists(entry, "x_pixel_size") && !exists(entry, "angles") && !exists(entry, "exposure_times"));

    // amount_j = coefficient × thickness, fraction_j the coefficient, residual the fit's.
    const int cx[] = {1, 4, 7}, cy[] = {1, 4};
    // j is the reference row and k the index of its map, so amount_j is compared with maps[0] and
    // fraction_j with maps[1] of the same row.
    for (int j = 0; j < 2; ++j) {
        for (int k = 0; k < 2; ++k) {
            const QByteArray name = (k == 0 ? "amount_" : "fraction_") + QByteArray::number(j);
            Hid g(H5Gopen2(entry, name.constData(), H5P_DEFAULT));
            QVERIFY2(g.valid(), name.constData());
            QCOMPARE(stringAttribute(g, "NX_class"), QStringLiteral("NXdata"));
            QCOMPARE(stringAttribute(g, "signal"), QStringLiteral("data"));
            QCOMPARE(stringListAttribute(g, "axes"), (QStringList{QStringLiteral("y"), QStringLiteral("x")}));
            QCOMPARE(readValues(g, "x").v, (QVector<double>{1, 4, 7}));
            QCOMPARE(readValues(g, "y").v, (QVector<double>{1, 4}));
            const Values data = readValues(g, "data");
            // Rows come first, as in the axes list y, x, so the value at row r and column c is
            // number r · 3 + c.
            QCOMPARE(data.dims, (QVector<hsize_t>{2, 3}));
            const Analyzed2DRes &map = *b->parts().analyzer->refs[j]->maps[k];
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 3; ++c) {
                    const double v = data.v[r * 3 + c];
                    QCOMPARE(v, mapAt(map, cx[c], cy[r]));
                    const double f = j == 0 ? lcfFraction(cx[c]) : 1 - lcfFraction(cx[c]);
                    // For j = 1 and the block centred on 4, 4: f = 1 - 0.25 = 0.75 and the
                    // thickness is 1.5, so the amount is 1.125. The tolerance is widened by 1.5
                    // because the thickness scales the error of the fraction as well.
                    const double expected = k == 0 ? f * lcfThickness(cy[r]) : f;
                    QVERIFY2(std::abs(v - expected) < fitTolerance * 1.5, name.constData());
                }
            }
        }
    }
    const Values residual = readValues(entry, "residual/data");
    QCOMPARE(residual.v.size(), 6);
    // Value 0 belongs to the first block, whose centre is pixel 1, 1.
    QCOMPARE(residual.v[0], mapAt(b->parts().analyzer->zansaMap, 1, 1));
    QVERIFY(!exists(entry, "amount_2")); // rows the run did not fit with
    QVERIFY(!exists(entry, "references/reference_2"));

    // The references as the fit read them: on these step edges the double-normalised curves are
    // the references' own values.
    for (int j = 0; j < 2; ++j) {
        const QByteArray path = "references/reference_" + QByteArray::number(j);
        Hid g(H5Gopen2(entry, path.constData(), H5P_DEFAULT));
        QVERIFY(g.valid());
        QCOMPARE(stringAttribute(g, "NX_class"), QStringLiteral("NXdata"));
        QCOMPARE(stringAttribute(g, "signal"), QStringLiteral("mu"));
        QCOMPARE(readValues(g, "energy").v, lcfEnergies());
        const QVector<double> mu = readValues(g, "mu").v;
        QCOMPARE(mu.size(), 100);
        for (int i = 0; i < mu.size(); ++i) {
            const double E = lcfEnergies().at(i);
            QVERIFY(std::abs(mu[i] - (j == 0 ? referenceR1(E) : referenceR2(E))) < 1e-12);
        }
    }
}

// Uses bins of one pixel and no selection, so the maps cover the full 8 × 4 image and bin and
// pixel coordinates are the same.
void TestResultsExport::elementResultsFile()
{
    body.reset(new Body(nullptr));
    Body &b = *body;
    QVERIFY(loadI1Stack(b, elemFiles));
    formWidget<QCheckBox>(b, "UseI0")->setChecked(false);
    formWidget<QLineEdit>(b, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(b, "VWidth")->setText(QStringLiteral("0"));
    Analyzer *a = b.parts().analyzer;
    a->setTargetElements(QStringLiteral("Fe Cu"));
    a->setElemsDE(50);
    a->selectAnalysisMode(2);
    QCOMPARE(a->elems.size(), 2);
    // The order of the element rows is not assumed. The index found here also selects the
    // attribute element_N_name and the group dMut_N in the file.
    const int fe = a->elems[0]->Name->text() == QStringLiteral("Fe-K") ? 0 : 1;
    a->selectMainTarget(QStringLiteral("Fe-K"));
    b.startElems2DAnalysis();
    QVERIFY(QTest::qWaitFor([&b] { return !b.parts().runFrame.running(); }, 60000));

    const QString file = dir.filePath(QStringLiteral("elements.h5"));
    QVERIFY(run(b, QStringLiteral("save_results_h5 %1").arg(file)));
    Hdf5Lock lock;
    Hid f(H5Fopen(QFile::encodeName(file).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
    QVERIFY(f.valid());
    QVERIFY(!exists(f, "lcf"));
    Hid entry(H5Gopen2(f, "elements", H5P_DEFAULT));
    QVERIFY(entry.valid());
    QCOMPARE(numberAttribute(entry, "region_x1"), double(elW));
    QCOMPARE(stringAttribute(entry, QByteArray("element_" + QByteArray::number(fe) + "_name").constData()),
             QStringLiteral("Fe-K"));
    QCOMPARE(readValues(entry, "energies").v, elementEnergies());

    const QByteArray jumpPath = "dMut_" + QByteArray::number(fe) + "/data";
    const Values jump = readValues(entry, jumpPath.constData());
    QCOMPARE(jump.dims, (QVector<hsize_t>{hsize_t(elH), hsize_t(elW)}));
    const Values cor = readValues(entry, "correlation/data");
    QCOMPARE(cor.v.size(), elW * elH);
    for (int y = 0; y < elH; ++y) {
        for (int x = 0; x < elW; ++x) {
            const double j = jump.v[y * elW + x];
            QCOMPARE(j, mapAt(*a->elems[fe]->map(0), x, y));
            // The jump of a bin of equal pixels, from the quantised pixels on both sides.
            const double f = x < 4 ? 0.2 : 0.4;
            // The expected jump goes through the same rounding as the pixels: for x < 4 it is
            // 0.200005. Against the plain 0.2 the difference of 5e-6 would break the limit of
            // 1e-9.
            QVERIFY(nearlyEqual(j, binMu(0.05 + f) - binMu(0.05), 1e-9));
            QCOMPARE(cor.v[y * elW + x], mapAt(a->elemsCorMap, x, y));
        }
    }
}

// Each entry lists the stack it was made from: the LCF run, the phase analysis, the calibration
// and the element run were made from the LCF stack before a stack of two other images was
// loaded, and the residual-absorption run from that one; the file written afterwards says so entry by entry.
void TestResultsExport::resultsOfAnEarlierStack()
{
    Body *b = lcfRunBody();
    QVERIFY(b);
    const QVector<double> lcfE = lcfEnergies();
    QVERIFY(runAndWait(*b, QStringLiteral("pca_set_energy_range %1 %2").arg(lcfE.first()).arg(lcfE.last())));
    QVERIFY(runAndWait(*b, QStringLiteral("pca_exec")));
    QVERIFY(runAndWait(*b, QStringLiteral("cluster_exec")));
    // An answered command need not have given a result, so the clusters are checked before the
    // stack changes.
    QVERIFY(b->parts().phaseRuns.hasClusters());
    QVERIFY(runAndWait(*b, QStringLiteral("calib_load_std \"%1\"").arg(r1File)));
    QVERIFY(runAndWait(*b, QStringLiteral("calib_exec")));
    QVERIFY(QTest::qWaitFor([b] { return b->parts().calibration.binCount() > 0; }, 60000));
    QVERIFY(waitForPass(*b));
    Analyzer *a = b->parts().analyzer;
    a->setTargetElements(QStringLiteral("Cu"));
    a->selectAnalysisMode(2);
    QCOMPARE(a->elems.size(), 1);
    a->selectMainTarget(QStringLiteral("Cu-K"));
    b->startElems2DAnalysis();
    QVERIFY(QTest::qWaitFor([b] { return !b->parts().runFrame.running(); }, 60000));

    // Two energies on either side of the 9000 set below. The images have the same size as before
    // but number 2 instead of 100, so an entry that lists the wrong stack shows at once.
    const QVector<double> nextE = {8950, 9050};
    const QStringList nextFiles = writeStack(dir.path(), QStringLiteral("next"), lcfW, lcfH, nextE, lcfMu);
    QCOMPARE(nextFiles.size(), 2);
    QVERIFY(loadI1Stack(*b, nextFiles));
    QVERIFY(runAndWait(*b, QStringLiteral("analyzer_set_ra_energy 9000")));
    QVERIFY(runAndWait(*b, QStringLiteral("analyzer_exec_ra")));

    const QString file = dir.filePath(QStringLiteral("earlier.h5"));
    QVERIFY(run(*b, QStringLiteral("save_results_h5 \"%1\"").arg(file)));
    struct Case
    {
        const char *entry;
        QStringList files;
        QVector<double> energies;
    };
    // One row per entry. All but the last must still list the first stack, although it is no
    // longer loaded.
    const Case cases[] = {
        {"lcf", lcfFiles, lcfE},          {"pca", lcfFiles, lcfE},      {"clusters", lcfFiles, lcfE},
        {"energy_shift", lcfFiles, lcfE}, {"elements", lcfFiles, lcfE}, {"residual_absorption", nextFiles, nextE},
    };
    Hdf5Lock lock;
    Hid f(H5Fopen(QFile::encodeName(file).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
    QVERIFY(f.valid());
    for (const Case &c : cases) {
        Hid entry(H5Gopen2(f, c.entry, H5P_DEFAULT));
        QVERIFY2(entry.valid(), c.entry);
        QVERIFY2(readStrings(entry, "I1_files") == c.files, c.entry);
        QVERIFY2(readValues(entry, "energies").v == c.energies, c.entry);
    }
}

// The given and the written name differ for the float TIFF, which adds -1 for the row shown; the
// results file keeps its name.
void TestResultsExport::failedWritesKeepOldFile_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("name");    // as given on the line
    QTest::addColumn<QString>("written"); // the file it writes
    QTest::addColumn<bool>("limited");    // a file size limit, else a missing folder
    QTest::newRow("float TIFF, size limit") << "save_data_float" << "lim.tif" << "lim-1.tif" << true;
    QTest::newRow("float TIFF, missing folder") << "save_data_float" << "no/such/f.tif" << "no/such/f-1.tif" << false;
    QTest::newRow("results, size limit") << "save_results_h5" << "lim.h5" << "lim.h5" << true;
    QTest::newRow("results, missing folder") << "save_results_h5" << "no/such/r.h5" << "no/such/r.h5" << false;
}

void TestResultsExport::failedWritesKeepOldFile()
{
    QFETCH(QString, word);
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(bool, limited);
    Body *b = lcfRunBody();
    QVERIFY(b);
    // One value per pixel makes 12 × 6 × 4 = 288 bytes of uncompressed samples, more than the 200
    // the limit allows; one value per block would be only 24.
    QVERIFY(run(*b, QStringLiteral("saveDataCfg_tiff_as_analyzed 0")));
    const QString file = dir.filePath(written);
    // The old content is 200 bytes long and the limit is set to that size, so the old file fits
    // while a longer new one does not.
    const QByteArray old(200, 'o');
    if (limited)
        QVERIFY(writeTestFile(file, old));
    // Created after the run, so only messages of the save itself are counted.
    CapturedMessages messages;
    bool answered;
    {
        // The pointer is null in the rows with a missing folder, which then run without a limit.
        // The block ends the limit before the checks below read files or report.
        QScopedPointer<FileSizeLimit> limit(limited ? new FileSizeLimit(old.size()) : nullptr);
        answered = run(*b, QStringLiteral("%1 \"%2\"").arg(word, dir.filePath(name)));
    }
    QVERIFY(answered);
    // The first check asks for the line with the full name, the second that no other write failure
    // was reported beside it.
    QCOMPARE(messages.startingWith(QStringLiteral("Can't write ") + file + QStringLiteral(": ")).size(), 1);
    QCOMPARE(messages.startingWith(QStringLiteral("Can't write ")).size(), 1);
    if (limited) {
        QCOMPARE(readTestFile(file), old);
        // Hidden files are listed too, so a temporary file left beside the old one under the same
        // beginning would show.
        QCOMPARE(
            QDir(dir.path()).entryList({QFileInfo(file).fileName() + QStringLiteral("*")}, QDir::Files | QDir::Hidden),
            QStringList {QFileInfo(file).fileName()});
    } else {
        QVERIFY(!QFileInfo::exists(file));
    }
}

void TestResultsExport::refusedWritesLeaveNoFile_data()
{
    QTest::addColumn<bool>("withMap");       // after the LCF run, else before any run
    QTest::addColumn<QStringList>("lines");  // %1: the test's folder
    QTest::addColumn<QStringList>("failures");
    const QString noName = QStringLiteral("Can't write : No such file or directory");
    QTest::newRow("results file, no name") << true << QStringList{"save_results_h5 \"\""} << QStringList{noName};
    QTest::newRow("float TIFF, no name") << true << QStringList{"save_data_float \"\""} << QStringList{noName};
    // With neither a map nor a name, the missing map is the one reported.
    QTest::newRow("float TIFF, no name, no map") << false << QStringList{"save_data_float \"\""}
                                                 << QStringList{"No map to write to "};
    QTest::newRow("float TIFF, no map") << false << QStringList{"save_data_float \"%1/fl\""}
                                        << QStringList{"No map to write to %1/fl"};
    // This save makes two files, the image and its colour scale, yet one failure line is expected
    // for both.
    QTest::newRow("16-bit TIFF and its colour scale, no name")
        << true << QStringList{"saveDataCfg_save_as_tiff", "save_data \"\""} << QStringList{noName};
    QTest::newRow("text, no name") << true << QStringList{"saveDataCfg_save_as_text", "save_data \"\""}
                                   << QStringList{noName};
}

// A save refused for want of a name or of a map says so in one failure line and writes no file,
// neither where the name would be nor as "-N.tif" in the working folder.
void TestResultsExport::refusedWritesLeaveNoFile()
{
    QFETCH(bool, withMap);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, failures);
    // The comma expression makes a fresh Body without a run and then yields its pointer; either
    // way the member body owns it.
    Body *b = withMap ? lcfRunBody() : (body.reset(new Body(nullptr)), body.data());
    QVERIFY(b);
    QTemporaryDir working;
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    // Declared after working, so it runs first at the end of the test: the old folder is current
    // again before the temporary one is removed.
    const auto back = qScopeGuard([&] { QDir::setCurrent(started); });
    // Taken after the Body and its run are ready, so that the comparison at the end sees only what
    // the refused save did.
    const QStringList before
        = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    for (const QString &line : qAsConst(lines))
        QVERIFY(run(*b, line.arg(dir.path())));
    QStringList written;
    for (const QList<QVariant> &args : qAsConst(failed))
        written << args.at(0).toString();
    // The rows hold %1 because the folder is not known when the table is written. Texts without %1
    // come through arg unchanged.
    for (QString &f : failures)
        f = f.arg(dir.path());
    QCOMPARE(written, failures);
    // A relative name made from an empty one, such as -1.tif, would land in this folder, which
    // starts out empty.
    QCOMPARE(QDir(working.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

// Supplies main with an application object, which the widgets of Body need. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestResultsExport)
#include "tst_resultsexport.moc"
