// The image stacks of the main window: which files a load lists, new and added lists, the
// shown image while images arrive and while the panels' selections move, the selection box,
// the readouts under the mouse, the dark image, loads that end in failures, loads that
// replace each other, and shutdown in the middle of a load.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "image/Hdf5.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/ImgProc.h"
#include "support/Hdf5Writer.h"
#include "support/OleWriter.h"
#include "support/TestSupport.h"
#include "support/TiffPages.h"
#include "widgets/ColorTables.h"
#include "widgets/Tavrinel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>

using namespace BodyTestKit;

class TestBodyStacks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadSelection_data();
    void loadSelection();
    void newAndAddedLists_data();
    void newAndAddedLists();
    void newListClearsOnArrival();
    void showLatest_data();
    void showLatest();
    void browsingWithoutShowLatest();
    void sliderKeysAndClicks();
    void i0SelectionNeverShows_data();
    void i0SelectionNeverShows();
    void switchingToStackWithoutSelection();
    void newI0ListKeepsTheI1Image_data();
    void newI0ListKeepsTheI1Image();
    void selectionBox_data();
    void selectionBox();
    void hugeBandsAndRegions_data();
    void hugeBandsAndRegions();
    void drawAfterMapBeforeImages();
    void valueReadout_data();
    void valueReadout();
    void darkImage();
    void xradiaFlatComesAsI0();
    void sliceBringsItsFlatsAndDark();
    void failingLastFilesStillSetSize();
    void loadShowsProgressInStatusLine();
    void backToBackNewLoads_data();
    void backToBackNewLoads();
    void destroyDuringLongLoad_data();
    void destroyDuringLongLoad();
    void loadRefusedWithoutMemory();
    void closeDuringRegisteredLoad();
    void multiPageTiffFromPanels();

private:
    // Loads the files into one stack and waits until the main window has handled the end.
    bool load(bool i1, const QStringList &files, bool newFile);
    bool showBody();

    QTemporaryDir dir;
    QStringList i1Files; // six 8 x 6 images at 9000, 9010, ... 9050 eV
    QStringList i0Files; // two 8 x 6 images at 9000 and 9050 eV
    QString darkFile;
    QScopedPointer<Body> body;
};

// Image k of the I1 stack holds 1000·(k + 1) + 10·y + x at (x, y): every pixel and every
// image tells itself apart, and the readout prints four digits with a separator.
static int i1Pixel(int k, int x, int y)
{
    return 1000 * (k + 1) + 10 * y + x;
}

// The dark image holds 7·x + y.
static int darkPixel(int x, int y)
{
    return 7 * x + y;
}

void TestBodyStacks::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    for (int k = 0; k < 6; ++k) {
        i1Files << energyFileName(dir.path(), QStringLiteral("a"), 9000 + 10 * k);
        QVERIFY(writeImage(i1Files.last(), 8, 6, [k](int x, int y) { return i1Pixel(k, x, y); }));
    }
    for (int k = 0; k < 2; ++k) {
        i0Files << energyFileName(dir.path(), QStringLiteral("b"), 9000 + 50 * k);
        QVERIFY(writeImage(i0Files.last(), 8, 6, [k](int, int) { return 500 + k; }));
    }
    darkFile = dir.filePath(QStringLiteral("dark.tif"));
    QVERIFY(writeImage(darkFile, 8, 6, darkPixel));
}

void TestBodyStacks::init()
{
    body.reset(new Body(nullptr));
}

void TestBodyStacks::cleanup()
{
    body.reset();
}

// An Xradia file picked as I1 brings its flat field along as the I0 image, scaled from the
// flat's exposure to the images'.
void TestBodyStacks::xradiaFlatComesAsI0()
{
    XradiaFixture f;
    f.width = 8;
    f.height = 6;
    QVector<double> flat;
    for (int k = 0; k < 3; ++k) {
        QVector<double> v;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                v.append(i1Pixel(k, x, y));
        f.images.append(xradiaPixels(v, 5));
        f.energyStream.append(float(9000 + 10 * k));
    }
    for (int p = 0; p < 48; ++p)
        flat.append(100.5 + p);
    f.reference = xradiaPixels(flat, 10);
    f.referenceExposure = 2;
    f.exposures = {4, 4, 4};
    f.pixelSize = 0.025f;
    const QString file = dir.filePath(QStringLiteral("scan.txrm"));
    QVERIFY(f.write(file));
    LoadWatch i0(body->parts().stacks.loader(ImageStacks::Stack::I0));
    QVERIFY(load(true, {file}, true));
    QVERIFY(i0.waitFor(1));
    QTRY_COMPARE(body->parts().stacks.images(ImageStacks::Stack::I0).size(), 1);
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 3);
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).at(2)->pixelValue(7, 5), double(i1Pixel(2, 7, 5)));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).at(1)->energy, 9010.0);
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I0).at(0)->pixelValue(1, 0), (100.5 + 1) * 2);
    // Its pixel size stays in the status line; a stack without one takes it away.
    auto *label = body->findChild<QLabel *>(QStringLiteral("pixelSizeLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Pixel size 0.025 µm"));
    QVERIFY(!label->isHidden());
    QVERIFY(load(true, i1Files, true));
    QVERIFY(label->isHidden());
}

// Slice 2 of a 4-D Data Exchange file picked as I1 brings slice 2 of its 4-D flats as I0 and its
// 3-D dark image; all are listed under the slice's name.
void TestBodyStacks::sliceBringsItsFlatsAndDark()
{
    const QString file = dir.filePath(QStringLiteral("vol.h5"));
    constexpr int E = 3, Z = 4, H = 6, W = 8;
    auto value = [](int e, int z, int x, int y) { return 1000.0 * z + i1Pixel(e, x, y); };
    {
        hdf5fixture::Writer f(file);
        auto write = [&](const char *path, std::vector<hsize_t> dims, const std::vector<double> &v) {
            f.dataset(path, dims, H5T_IEEE_F32LE, v);
        };
        std::vector<double> images, flats, dark, energies;
        for (int e = 0; e < E; ++e)
            for (int z = 0; z < Z; ++z)
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        images.push_back(value(e, z, x, y));
                        flats.push_back(5000 + 100 * z + e);
                    }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                dark.push_back(darkPixel(x, y));
        for (int e = 0; e < E; ++e)
            energies.push_back(9.0 + 0.5 * e); // keV, exact in float
        write("/exchange/data", {E, Z, H, W}, images);
        write("/exchange/data_white", {E, Z, H, W}, flats);
        write("/exchange/data_dark", {1, H, W}, dark);
        write("/exchange/energy", {E}, energies);
        QVERIFY(f.close());
    }
    const QString slice = file + QStringLiteral("?slice=2");
    LoadWatch i0(body->parts().stacks.loader(ImageStacks::Stack::I0));
    QVERIFY(load(true, {slice}, true));
    QVERIFY(i0.waitFor(1));
    QTRY_COMPARE(body->parts().stacks.images(ImageStacks::Stack::I0).size(), E);
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), E);
    for (int e = 0; e < E; ++e) {
        QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).at(e)->pixelValue(7, 5), value(e, 2, 7, 5));
        QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).at(e)->fileName, slice);
        QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).at(e)->energy, 9000.0 + 500 * e);
        QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I0).at(e)->pixelValue(3, 3), 5000.0 + 200 + e);
    }
    QVERIFY(body->parts().stacks.dark() != nullptr);
    QCOMPARE(body->parts().stacks.dark()->pixelValue(5, 4), double(darkPixel(5, 4)));
    QCOMPARE(formWidget<QLabel>(*body, "DarkFileName")->text(), slice);
    auto *list = formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected;
    QCOMPARE(list->count(), E);
    QVERIFY2(list->itemText(0).contains(QStringLiteral("vol.h5?slice=2")), qPrintable(list->itemText(0)));
}

bool TestBodyStacks::load(bool i1, const QStringList &files, bool newFile)
{
    LoadWatch watch(i1 ? body->parts().stacks.loader(ImageStacks::Stack::I1)
                       : body->parts().stacks.loader(ImageStacks::Stack::I0));
    if (i1)
        body->readI1Files(files, newFile);
    else
        body->readI0Files(files, newFile);
    return watch.waitFor(1);
}

// On screen, so that the view maps image points through its real size.
bool TestBodyStacks::showBody()
{
    body->show();
    return QTest::qWaitForWindowExposed(body.data());
}

void TestBodyStacks::loadSelection_data()
{
    QTest::addColumn<bool>("i1");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("cutFirst");
    QTest::addColumn<QString>("cutLast");
    QTest::addColumn<QVector<int>>("indices");

    auto row = [](const char *name, bool i1, const char *skip, const char *cutFirst, const char *cutLast,
                  const QVector<int> &indices) {
        QTest::newRow(name) << i1 << QString::fromLatin1(skip) << QString::fromLatin1(cutFirst)
                            << QString::fromLatin1(cutLast) << indices;
    };
    const QVector<int> all {0, 1, 2, 3, 4, 5};
    row("defaults", true, "1", "0", "0", all);
    row("skip 0 loads all", true, "0", "0", "0", all);
    row("skip -3 loads all", true, "-3", "0", "0", all);
    row("skip x loads all", true, "x", "0", "0", all);
    row("skip 2", true, "2", "0", "0", {0, 2, 4});
    row("cut first -2 starts at the first", true, "1", "-2", "0", all);
    row("cut first 2", true, "1", "2", "0", {2, 3, 4, 5});
    row("cut last 1", true, "1", "0", "1", {0, 1, 2, 3, 4});
    row("cut last -1 keeps the last", true, "1", "0", "-1", all);
    // i = 1, 3 (5 is not below 6 - 1).
    row("skip 2 cut first 1 cut last 1", true, "2", "1", "1", {1, 3});
    row("I0 skip 3", false, "3", "0", "0", {0, 3});
    row("I0 skip x cut first 4", false, "x", "4", "0", {4, 5});
}

void TestBodyStacks::loadSelection()
{
    QFETCH(bool, i1);
    QFETCH(QString, skip);
    QFETCH(QString, cutFirst);
    QFETCH(QString, cutLast);
    QFETCH(QVector<int>, indices);

    SelectDataFiles *panel = i1 ? formWidget<SelectDataFiles>(*body, "SelectI1Files")
                                : formWidget<SelectDataFiles>(*body, "SelectI0Files");
    panel->Skip->setText(skip);
    panel->CutFirst->setText(cutFirst);
    panel->CutLast->setText(cutLast);
    QVERIFY(load(i1, i1Files, true));

    QStringList expected;
    for (int i : indices)
        expected << i1Files.at(i);
    QCOMPARE(listedFiles(panel), expected);
    QCOMPARE(stackFiles(i1 ? body->parts().stacks.images(ImageStacks::Stack::I1)
                           : body->parts().stacks.images(ImageStacks::Stack::I0)),
             expected);
    // Each image is listed at the energy its name gives.
    const QVector<TiffData *> &stack = i1 ? body->parts().stacks.images(ImageStacks::Stack::I1)
                                          : body->parts().stacks.images(ImageStacks::Stack::I0);
    for (int j = 0; j < indices.size(); ++j)
        QCOMPARE(stack.at(j)->energy, 9000.0 + 10 * indices.at(j));
    if (i1) {
        QCOMPARE(body->parts().stacks.width(), 8);
        QCOMPARE(body->parts().stacks.height(), 6);
        QCOMPARE(formWidget<QSlider>(*body, "SeekBar")->maximum(), indices.size() - 1);
    } else {
        QCOMPARE(body->parts().stacks.width(), -1); // only I1 images size the view
    }
}

void TestBodyStacks::newAndAddedLists_data()
{
    QTest::addColumn<bool>("i1");
    QTest::addColumn<bool>("newFile");
    QTest::newRow("I1 new list replaces") << true << true;
    QTest::newRow("I1 added list appends") << true << false;
    QTest::newRow("I0 new list replaces") << false << true;
    QTest::newRow("I0 added list appends") << false << false;
}

void TestBodyStacks::newAndAddedLists()
{
    QFETCH(bool, i1);
    QFETCH(bool, newFile);
    const QStringList first = i1Files.mid(0, 2);
    const QStringList second = i1Files.mid(3, 2);
    QVERIFY(load(i1, first, true));
    QVERIFY(load(i1, second, newFile));

    const QStringList expected = newFile ? second : first + second;
    SelectDataFiles *panel = i1 ? formWidget<SelectDataFiles>(*body, "SelectI1Files")
                                : formWidget<SelectDataFiles>(*body, "SelectI0Files");
    QCOMPARE(listedFiles(panel), expected);
    QCOMPARE(stackFiles(i1 ? body->parts().stacks.images(ImageStacks::Stack::I1)
                           : body->parts().stacks.images(ImageStacks::Stack::I0)),
             expected);
    QCOMPARE(panel->Count->text(), QString::number(expected.size()));
    // The other stack is never touched.
    QVERIFY(
        (i1 ? body->parts().stacks.images(ImageStacks::Stack::I0) : body->parts().stacks.images(ImageStacks::Stack::I1))
            .isEmpty());
}

// A new I1 list keeps the old images until its first image arrives (a list whose files are
// all refused leaves them), then forgets them, the shown one included, and lets the spectrum
// view follow the new energies until the list has been read; the end of the list shows the
// spectrum of pixel (0, 0).
void TestBodyStacks::newListClearsOnArrival()
{
    QVERIFY(load(true, i1Files.mid(0, 2), true));
    body->showXafsSpectrum(3.0, 2.0);
    QCOMPARE(QPoint(body->parts().cx, body->parts().cy), QPoint(3, 2));
    body->parts().spectrumView->autoScale = false;
    QVERIFY(formWidget<ImgDispA>(*body, "dispA")->data != nullptr);
    const QVector<TiffData *> before = body->parts().stacks.images(ImageStacks::Stack::I1);

    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    // The view follows the new energies from the first arrival on.
    bool autoScaleAtArrival = false;
    QObject probe;
    connect(
        body->parts().stacks.loader(ImageStacks::Stack::I1), &LoadTiff::loaded, &probe,
        [this, &autoScaleAtArrival](TiffData *, int) {
            if (body->parts().stacks.images(ImageStacks::Stack::I1).size() == 1)
                autoScaleAtArrival = body->parts().spectrumView->autoScale;
        },
        Qt::QueuedConnection);
    body->readI1Files(i1Files.mid(2, 3), true);
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1), before);
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->count(), 2);

    QVERIFY(watch.waitFor(1));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 3);
    for (const TiffData *d : body->parts().stacks.images(ImageStacks::Stack::I1))
        QVERIFY(!before.contains(const_cast<TiffData *>(d)));
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->count(), 3);
    QVERIFY(autoScaleAtArrival);
    QVERIFY(!body->parts().spectrumView->autoScale);
    QVERIFY(!body->parts().analyzer->view->autoScale);
    QCOMPARE(body->parts().cx, 0);
    QCOMPARE(body->parts().cy, 0);
    QCOMPARE(formWidget<QLabel>(*body, "Position")->text(), QStringLiteral("(   0,    0)"));
    QCOMPARE(body->parts().spectrumView->target.points.size(), 3);
}

void TestBodyStacks::showLatest_data()
{
    QTest::addColumn<bool>("showLatest");
    QTest::newRow("checked: each arriving image is shown") << true;
    QTest::newRow("unchecked: the view stays") << false;
}

void TestBodyStacks::showLatest()
{
    QFETCH(bool, showLatest);
    QVERIFY(load(true, i1Files.mid(0, 2), true));
    TiffData *before = formWidget<ImgDispA>(*body, "dispA")->data;
    QCOMPARE(before, body->parts().stacks.images(ImageStacks::Stack::I1).at(1));
    QCOMPARE(formWidget<QLineEdit>(*body, "ImgNo")->text(), QStringLiteral("1"));

    formWidget<SelectDataFiles>(*body, "SelectI1Files")->ShowLatest->setChecked(showLatest);
    // What the view shows as each image has been taken in (queued after the main window's
    // own handling of the same image).
    QVector<TiffData *> shownAtArrival;
    QVector<int> stackSizeAtArrival;
    QObject probe;
    connect(
        body->parts().stacks.loader(ImageStacks::Stack::I1), &LoadTiff::loaded, &probe,
        [this, &shownAtArrival, &stackSizeAtArrival](TiffData *, int) {
            shownAtArrival << formWidget<ImgDispA>(*body, "dispA")->data;
            stackSizeAtArrival << body->parts().stacks.images(ImageStacks::Stack::I1).size();
        },
        Qt::QueuedConnection);
    QVERIFY(load(true, i1Files.mid(2, 3), false));

    QCOMPARE(shownAtArrival.size(), 3);
    for (int j = 0; j < 3; ++j) {
        TiffData *expected = showLatest
            ? body->parts().stacks.images(ImageStacks::Stack::I1).at(stackSizeAtArrival.at(j) - 1)
            : before;
        QCOMPARE(shownAtArrival.at(j), expected);
    }
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data,
             showLatest ? body->parts().stacks.images(ImageStacks::Stack::I1).last() : before);
    QCOMPARE(formWidget<QLineEdit>(*body, "ImgNo")->text(), showLatest ? QStringLiteral("4") : QStringLiteral("1"));
    // Listed either way, with the selection on the last image.
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->count(), 5);
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->currentIndex(), 4);
    QCOMPARE(formWidget<QSlider>(*body, "SeekBar")->maximum(), 4);
}

// Without ShowLatest, Prev, Next and the slider move the panel's selection (the slider also
// the spectrum view's energy marker) but not the shown image; with it the selection shows.
void TestBodyStacks::browsingWithoutShowLatest()
{
    QVERIFY(load(true, i1Files, true));
    TiffData *shown = formWidget<ImgDispA>(*body, "dispA")->data;
    QCOMPARE(shown, body->parts().stacks.images(ImageStacks::Stack::I1).at(5));
    formWidget<SelectDataFiles>(*body, "SelectI1Files")->ShowLatest->setChecked(false);

    formWidget<QToolButton>(*body, "Prev")->click();
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->currentIndex(), 4);
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data, shown);
    body->sliderMoved(2);
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->currentIndex(), 2);
    QCOMPARE(body->parts().spectrumView->markerEnergy, 9020.0);
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data, shown);
    body->sliderMoved(9); // outside the stack: nothing moves
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->currentIndex(), 2);
    QCOMPARE(body->parts().spectrumView->markerEnergy, 9020.0);

    formWidget<SelectDataFiles>(*body, "SelectI1Files")->ShowLatest->setChecked(true);
    formWidget<QToolButton>(*body, "Next")->click();
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->currentIndex(), 3);
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data, body->parts().stacks.images(ImageStacks::Stack::I1).at(3));
    QCOMPARE(formWidget<QLineEdit>(*body, "ImgNo")->text(), QStringLiteral("3"));
    QCOMPARE(formWidget<QSlider>(*body, "SeekBar")->value(), 3);
    QCOMPARE(formWidget<QLineEdit>(*body, "ImgNo")->toolTip(), i1Files.at(3));
}

// Keys and clicks on the groove move the slider as a drag does: the selection follows, and with
// ShowLatest the image and "Img. No." with it, once for every move.
void TestBodyStacks::sliderKeysAndClicks()
{
    QVERIFY(showBody());
    QVERIFY(load(true, i1Files, true));
    QSlider *bar = formWidget<QSlider>(*body, "SeekBar");
    QCOMPARE(bar->value(), 5);
    QSignalSpy shows(formWidget<SelectDataFiles>(*body, "SelectI1Files"), &SelectDataFiles::currentIndexChanged);
    const auto shown = [this, bar](int k) {
        return bar->value() == k && formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->currentIndex() == k
            && formWidget<ImgDispA>(*body, "dispA")->data == body->parts().stacks.images(ImageStacks::Stack::I1).at(k)
            && formWidget<QLineEdit>(*body, "ImgNo")->text() == QString::number(k)
            && body->parts().spectrumView->markerEnergy == 9000.0 + 10 * k;
    };

    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Left);
    QVERIFY(shown(4));
    QTest::keyClick(bar, Qt::Key_Home);
    QVERIFY(shown(0));
    QTest::keyClick(bar, Qt::Key_PageUp); // a page is more than the stack: to the end
    QVERIFY(shown(5));
    QCOMPARE(shows.count(), 3);

    // A click on the groove left of the handle pages back.
    const QPoint left(bar->width() / 20, bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, left);
    QVERIFY(shown(0));
    QTest::keyClick(bar, Qt::Key_Right);
    QVERIFY(shown(1));
    QCOMPARE(shows.count(), 5);

    // Without ShowLatest the keys move the selection and the marker, as a drag does.
    formWidget<SelectDataFiles>(*body, "SelectI1Files")->ShowLatest->setChecked(false);
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->currentIndex(), 2);
    QCOMPARE(body->parts().spectrumView->markerEnergy, 9020.0);
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data, body->parts().stacks.images(ImageStacks::Stack::I1).at(1));
}

void TestBodyStacks::i0SelectionNeverShows_data()
{
    QTest::addColumn<bool>("showI0");
    QTest::newRow("showing I1") << false;
    QTest::newRow("showing I0") << true;
}

void TestBodyStacks::i0SelectionNeverShows()
{
    QFETCH(bool, showI0);
    QVERIFY(load(false, i0Files, true));
    QVERIFY(load(true, i1Files.mid(0, 3), true));
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI0Files")->Selected->count(), 2);
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data, body->parts().stacks.images(ImageStacks::Stack::I1).at(2));

    if (showI0) {
        formWidget<QRadioButton>(*body, "ShowI0")->setChecked(true);
        const int current = formWidget<SelectDataFiles>(*body, "SelectI0Files")->Selected->currentIndex();
        QVERIFY(current >= 0);
        QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data,
                 body->parts().stacks.images(ImageStacks::Stack::I0).at(current));
    }
    TiffData *shown = formWidget<ImgDispA>(*body, "dispA")->data;
    const int other = formWidget<SelectDataFiles>(*body, "SelectI0Files")->Selected->currentIndex() == 0 ? 1 : 0;
    formWidget<SelectDataFiles>(*body, "SelectI0Files")->Selected->setCurrentIndex(other);
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data, shown);
    formWidget<SelectDataFiles>(*body, "SelectI0Files")->next();
    formWidget<SelectDataFiles>(*body, "SelectI0Files")->prev();
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data, shown);
}

void TestBodyStacks::switchingToStackWithoutSelection()
{
    QVERIFY(load(true, i1Files.mid(0, 3), true));
    TiffData *shown = formWidget<ImgDispA>(*body, "dispA")->data;
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI0Files")->Selected->currentIndex(), -1);

    formWidget<QRadioButton>(*body, "ShowI0")->setChecked(true);
    QCOMPARE(formWidget<QLineEdit>(*body, "ImgNo")->text(), QStringLiteral("-1"));
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data, shown);

    formWidget<QRadioButton>(*body, "ShowData")->setChecked(true);
    QCOMPARE(formWidget<QLineEdit>(*body, "ImgNo")->text(), QStringLiteral("2"));
    QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data, body->parts().stacks.images(ImageStacks::Stack::I1).at(2));
}

// A new I0 list, by its panel or a script, leaves the I1 image on the view while it loads and
// after; an I0 image on the view goes with its list.
void TestBodyStacks::newI0ListKeepsTheI1Image_data()
{
    QTest::addColumn<bool>("showI0");
    QTest::newRow("showing I1") << false;
    QTest::newRow("showing I0") << true;
}

void TestBodyStacks::newI0ListKeepsTheI1Image()
{
    QFETCH(bool, showI0);
    QVERIFY(showBody());
    QVERIFY(load(true, i1Files.mid(0, 3), true));
    QVERIFY(load(false, i0Files, true));
    auto *view = formWidget<ImgDispA>(*body, "dispA");
    if (showI0)
        formWidget<QRadioButton>(*body, "ShowI0")->setChecked(true);
    TiffData *shown = view->data;
    QVERIFY(shown);
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I0));
    body->readI0Files(i0Files, true);
    // The old list stays, and with it the image shown, until the new list's first image comes.
    QCOMPARE(view->data, shown);
    QVERIFY(watch.waitFor(1));
    if (showI0) {
        // Then an I0 image on the view goes with its list: nothing or an image of the new one.
        const QVector<TiffData *> &i0 = body->parts().stacks.images(ImageStacks::Stack::I0);
        QVERIFY(!view->data || i0.contains(view->data));
        return;
    }
    QCOMPARE(view->data, shown);
    view->grab(); // drawn with its picture
    QVERIFY(view->image != nullptr);
}

void TestBodyStacks::selectionBox_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<QString>("text");

    // Corners truncated: (10.7, 20.2) and (16.2, 23.2), each right-aligned in four places.
    QTest::newRow("fractional corners") << true << QRectF(10.7, 20.2, 5.5, 3.0) << "(  10,   20)-(  16,   23)";
    // int(-1.5) = -1 and int(1.5) = 1: towards zero, not down.
    QTest::newRow("negative corner") << true << QRectF(-1.5, 2, 3, 4) << "(  -1,    2)-(   1,    6)";
    // The blank flag puts a blank before every number that has no sign.
    QTest::newRow("wide numbers") << true << QRectF(0, 0, 12345, 1) << "(   0,    0)-( 12345,    1)";
    QTest::newRow("no selection") << false << QRectF(10.7, 20.2, 5.5, 3.0) << "";
}

void TestBodyStacks::selectionBox()
{
    QFETCH(bool, selected);
    QFETCH(QRectF, selection);
    QFETCH(QString, text);
    formWidget<ImgDispA>(*body, "dispA")->selected = selected;
    formWidget<ImgDispA>(*body, "dispA")->selX = selection.x();
    formWidget<ImgDispA>(*body, "dispA")->selY = selection.y();
    formWidget<ImgDispA>(*body, "dispA")->selW = selection.width();
    formWidget<ImgDispA>(*body, "dispA")->selH = selection.height();
    body->grab(); // paints the view, and with it the overlay
    QCOMPARE(formWidget<QLabel>(*body, "BoxSize")->text(), text);
}

void TestBodyStacks::hugeBandsAndRegions_data()
{
    QTest::addColumn<QString>("hWidth");
    QTest::addColumn<QString>("vWidth");
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<int>("bx");
    QTest::addColumn<int>("by");
    QTest::addColumn<QRect>("region"); // x0, y0 and x1 - x0, y1 - y0 of the walk
    const QRectF all(0, 0, 8, 6);
    QTest::newRow("largest int bands") << "2147483647" << "2147483647" << all << 8 << 6 << QRect(0, 0, 8, 6);
    QTest::newRow("smallest int bands") << "-2147483648" << "-2147483648" << all << 8 << 6 << QRect(0, 0, 8, 6);
    QTest::newRow("largest int region") << "0" << "0" << QRectF(0, 0, 2147483647.0, 2147483647.0) << 0 << 0
                                        << QRect(0, 0, 9, 7);
    QTest::newRow("smallest int region") << "1"
                                         << "2" << QRectF(-2147483648.0, -2147483648.0, 2147483647.0, 2147483647.0) << 1
                                         << 2 << QRect(-3, -5, 2, 4);
}

// Bands and regions typed or given by a script as the largest and smallest ints: the walks of
// a run or a calibration stay within a bin of the image, and painting, the cursor and the
// spectrum at it have nothing that overflows (checked by the sanitizer builds).
void TestBodyStacks::hugeBandsAndRegions()
{
    QFETCH(QString, hWidth);
    QFETCH(QString, vWidth);
    QFETCH(QRectF, selection);
    QFETCH(int, bx);
    QFETCH(int, by);
    QFETCH(QRect, region);
    QVERIFY(load(true, i1Files, true));
    formWidget<QLineEdit>(*body, "HWidth")->setText(hWidth);
    formWidget<QLineEdit>(*body, "VWidth")->setText(vWidth);
    formWidget<ImgDispA>(*body, "dispA")
        ->setSelectedArea(int(selection.x()), int(selection.y()), int(selection.x() + selection.width()),
                          int(selection.y() + selection.height()));
    QVERIFY(showBody());
    body->grab();
    formWidget<ImgDispA>(*body, "dispA")->setRealMousePos(3, 2);
    QCOMPARE(body->parts().cx, 3);

    AnalyzeCond ac;
    QVERIFY(body->fillAnalyzeCond(ac));
    body->execCalibration(); // sets up its region at once, the pass follows as an event
    QCoreApplication::processEvents();
    for (const AnalyzeCond &c : {ac, body->parts().calibration.region()}) {
        QCOMPARE(c.bx, bx);
        QCOMPARE(c.by, by);
        QCOMPARE(QRect(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0), region);
        AnalyzeCond w = c;
        int bins = 1;
        while (w.next())
            ++bins;
        QVERIFY(bins <= 9 * 7);
    }
}

// A map file read before any image sets the image size alone; the view's overlay then maps
// points of a size the view has never shown.
void TestBodyStacks::drawAfterMapBeforeImages()
{
    const QString file = dir.filePath(QStringLiteral("wide.emp"));
    QVERIFY(writeTestFile(file, "###Sorbentine::SRBT\n"
                                "Std Edge Energy [eV]    : 9000\n"
                                "Spacing [nm]            : 3.1355316\n"
                                "Width [pix]             : 8000\n"
                                "Height [pix]            : 2\n"
                                "##-----------------\n"));
    body->loadEMap(file);
    QCOMPARE(body->parts().stacks.width(), 8000);
    formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("2147483647"));
    formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("-2147483648"));
    QVERIFY(showBody());
    body->grab();
    formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647);
    body->grab();
    QCOMPARE(formWidget<QLabel>(*body, "BoxSize")->text(),
             QStringLiteral("(-2147483648, -2147483648)-( 2147483647,  2147483647)"));
}

void TestBodyStacks::valueReadout_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<QString>("value");

    // The shown image is the last one, k = 5: 6000 + 10·y + x at stored (x, y).
    QTest::newRow("no offset") << QPoint(0, 0) << QPoint(5, 4) << "6,045";
    QTest::newRow("offset (2, 1) reads stored (3, 3)") << QPoint(2, 1) << QPoint(5, 4) << "6,033";
    QTest::newRow("offset (-3, 0) reads stored (7, 5)") << QPoint(-3, 0) << QPoint(4, 5) << "6,057";
    QTest::newRow("offset (2, 1) before the stored image") << QPoint(2, 1) << QPoint(1, 0) << "0";
    QTest::newRow("offset (-3, 0) past the stored image") << QPoint(-3, 0) << QPoint(5, 5) << "0";
}

void TestBodyStacks::valueReadout()
{
    QFETCH(QPoint, offset);
    QFETCH(QPoint, mouse);
    QFETCH(QString, value);
    QVERIFY(showBody());
    QVERIFY(load(true, i1Files, true));
    TiffData *shown = formWidget<ImgDispA>(*body, "dispA")->data;
    QCOMPARE(shown, body->parts().stacks.images(ImageStacks::Stack::I1).last());
    shown->xOffset = offset.x();
    shown->yOffset = offset.y();

    formWidget<ImgDispA>(*body, "dispA")->setRealMousePos(mouse.x() + 0.5, mouse.y() + 0.5);
    QCOMPARE(formWidget<QLineEdit>(*body, "Value")->text(), value);
    // The same move is the new current point.
    QCOMPARE(body->parts().cx, mouse.x());
    QCOMPARE(body->parts().cy, mouse.y());
    QCOMPARE(formWidget<CrossSView>(*body, "HCross")->marker, mouse.x());
    QCOMPARE(formWidget<CrossSView>(*body, "VCross")->marker, mouse.y());
    QCOMPARE(formWidget<QLabel>(*body, "DarkValue")->text(), QStringLiteral("0.0")); // no dark image
}

void TestBodyStacks::darkImage()
{
    QVERIFY(showBody());
    QVERIFY(load(true, i1Files, true));
    formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);

    body->selectedDark(dir.filePath(QStringLiteral("missing.tif")));
    QVERIFY(body->parts().stacks.dark() == nullptr);
    QCOMPARE(formWidget<QLabel>(*body, "DarkFileName")->text(), QString());

    body->selectedDark(darkFile);
    QVERIFY(body->parts().stacks.dark() != nullptr);
    QCOMPARE(formWidget<QLabel>(*body, "DarkFileName")->text(), darkFile);
    formWidget<ImgDispA>(*body, "dispA")->setRealMousePos(5.5, 4.5);
    QCOMPARE(formWidget<QLabel>(*body, "DarkValue")->text(), QStringLiteral("39")); // 7·5 + 4
    // Bin 1 x 1 at (5, 4), I0 = N = 1: μ = ln(1 / (I1 − dark)); image 0: 1045 − 39 = 1006.
    Spectrum s = body->binSpectrumAt(5, 4, 0, 0);
    QCOMPARE(s.points.size(), 6);
    QVERIFY(nearlyEqual(s.points.at(0).y(), -std::log(1006.0)));
    QVERIFY(nearlyEqual(s.points.at(5).y(), -std::log(6045.0 - 39.0)));

    // Over a result map that does not exist the value stays; the dark value still follows.
    const QString value = formWidget<QLineEdit>(*body, "Value")->text();
    formWidget<QRadioButton>(*body, "ShowResAnalysis")->setChecked(true);
    formWidget<ImgDispA>(*body, "dispA")->setRealMousePos(6.5, 1.5);
    QCOMPARE(formWidget<QLineEdit>(*body, "Value")->text(), value);
    QCOMPARE(formWidget<QLabel>(*body, "DarkValue")->text(), QStringLiteral("43")); // 7·6 + 1
    formWidget<QRadioButton>(*body, "ShowData")->setChecked(true);
    formWidget<ImgDispA>(*body, "dispA")->setRealMousePos(5.5, 4.5);

    formWidget<QPushButton>(*body, "ClearDark")->click();
    QVERIFY(body->parts().stacks.dark() == nullptr);
    QCOMPARE(formWidget<QLabel>(*body, "DarkFileName")->text(), QString());
    formWidget<ImgDispA>(*body, "dispA")->setRealMousePos(2.5, 2.5);
    QCOMPARE(formWidget<QLabel>(*body, "DarkValue")->text(), QStringLiteral("39")); // no longer follows the mouse
    s = body->binSpectrumAt(5, 4, 0, 0);
    QVERIFY(nearlyEqual(s.points.at(0).y(), -std::log(1045.0)));
    QVERIFY(nearlyEqual(s.points.at(5).y(), -std::log(6045.0)));
}

// With ShowLatest unchecked, images that arrive while the loader still works on the list are
// only listed; when the last files of the list then fail, the end of the list still sizes
// the view, the slider and the selection.
void TestBodyStacks::failingLastFilesStillSetSize()
{
    LoaderGate gate(body->parts().stacks.loader(ImageStacks::Stack::I1), i1Files.at(1),
                    dir.filePath(QStringLiteral("gate-size")));
    formWidget<SelectDataFiles>(*body, "SelectI1Files")->ShowLatest->setChecked(false);
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files({i1Files.at(0), i1Files.at(1), gate.path, dir.filePath(QStringLiteral("missing.tif"))}, true);

    QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), 20000);
    QTRY_COMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 2);
    QCOMPARE(body->parts().stacks.width(), -1); // both arrived while the loader was busy
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->count(), 2);

    gate.release();
    QVERIFY(watch.waitFor(1));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 2);
    QCOMPARE(body->parts().stacks.width(), 8);
    QCOMPARE(body->parts().stacks.height(), 6);
    QCOMPARE(formWidget<QSlider>(*body, "SeekBar")->maximum(), 1);
    QCOMPARE(formWidget<SelectDataFiles>(*body, "SelectI1Files")->Selected->currentIndex(), 1);
    QVERIFY(formWidget<ImgDispA>(*body, "dispA")->data == nullptr); // listed, not shown
}

// A load of six images shows its progress in the status line while it runs: held after the
// third image, its bar stands at 2 of 6 steps done; once the last image has arrived the status
// line is gone again.
void TestBodyStacks::loadShowsProgressInStatusLine()
{
    QVERIFY(showBody());
    QVERIFY(!body->findChild<QProgressBar *>(QStringLiteral("workProgress"))); // nothing has run yet
    LoaderGate gate(body->parts().stacks.loader(ImageStacks::Stack::I1), i1Files.at(2),
                    dir.filePath(QStringLiteral("gate-progress")));
    LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
    body->readI1Files(i1Files, true);

    QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), 20000);
    QProgressBar *bar = nullptr;
    QTRY_VERIFY((bar = body->findChild<QProgressBar *>(QStringLiteral("workProgress"))) && bar->value() == 333);
    QCOMPARE(bar->maximum(), 1000);
    QVERIFY2(bar->text().startsWith(QLatin1String("33%")), qPrintable(bar->text()));
    auto *line = qobject_cast<QStatusBar *>(bar->parentWidget());
    QVERIFY(line);
    QVERIFY(line->isVisible());
    QVERIFY(bar->isVisible());

    gate.release();
    QVERIFY(watch.waitFor(1));
    QTRY_VERIFY(line->isHidden());
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 6);
}

void TestBodyStacks::backToBackNewLoads_data()
{
    QTest::addColumn<bool>("i1");
    QTest::newRow("I1") << true;
    QTest::newRow("I0") << false;
}

// The second list is asked for before any image of the first has been taken in: only the
// second list may end up in the stack and the panel.
void TestBodyStacks::backToBackNewLoads()
{
    QFETCH(bool, i1);
    const QStringList first = i1Files.mid(0, 3);
    const QStringList second = i1Files.mid(4, 2);
    LoadWatch watch(i1 ? body->parts().stacks.loader(ImageStacks::Stack::I1)
                       : body->parts().stacks.loader(ImageStacks::Stack::I0));
    if (i1) {
        body->readI1Files(first, true);
        body->readI1Files(second, true);
    } else {
        body->readI0Files(first, true);
        body->readI0Files(second, true);
    }
    QVERIFY(watch.waitFor(2));
    QCOMPARE(stackFiles(i1 ? body->parts().stacks.images(ImageStacks::Stack::I1)
                           : body->parts().stacks.images(ImageStacks::Stack::I0)),
             second);
    QCOMPARE(listedFiles(i1 ? formWidget<SelectDataFiles>(*body, "SelectI1Files")
                            : formWidget<SelectDataFiles>(*body, "SelectI0Files")),
             second);
    if (i1) {
        QCOMPARE(formWidget<QSlider>(*body, "SeekBar")->maximum(), 1);
        QCOMPARE(formWidget<ImgDispA>(*body, "dispA")->data,
                 body->parts().stacks.images(ImageStacks::Stack::I1).last());
    }
}

void TestBodyStacks::destroyDuringLongLoad_data()
{
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<bool>("fromBatch");
    QTest::newRow("destroyed") << false << false;
    QTest::newRow("closed, then destroyed") << true << false;
    QTest::newRow("destroyed while a batch line waits") << false << true;
}

void TestBodyStacks::destroyDuringLongLoad()
{
    QFETCH(bool, closeFirst);
    QFETCH(bool, fromBatch);
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << i1Files.at(i % i1Files.size());

    body->show();
    if (fromBatch) {
        body->execCmdSlot(cmdLine(QStringLiteral("load_I1_files NEW ") + many.join(QLatin1Char(' '))), false);
    } else {
        body->readI1Files(many, true);
        body->readI0Files(many, true);
    }
    QCoreApplication::processEvents(); // some images are taken in, most are still on the way
    if (closeFirst)
        QVERIFY(body->close());
    body.reset();
    QVERIFY(currentColorBar == nullptr);
    // Nothing of the old window may still be reached by a late event.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// An image that does not fit is refused with its size before anything is allocated for it.
void TestBodyStacks::loadRefusedWithoutMemory()
{
    QSignalSpy failed(failureLog(), &FailureLog::failed);
    MemoryBudget::setAvailableForTest(100);
    const bool ended = load(true, i1Files.mid(0, 2), true);
    MemoryBudget::setAvailableForTest(-1);
    QVERIFY(ended);
    QVERIFY(body->parts().stacks.images(ImageStacks::Stack::I1).isEmpty());
    QStringList refusals;
    for (const QList<QVariant> &line : qAsConst(failed))
        if (line.at(0).toString().startsWith(QLatin1String("Not enough memory")))
            refusals << line.at(0).toString();
    // 8 x 6 16-bit rows and their grey display image: far below one MB.
    QCOMPARE(refusals,
             QStringList({QStringLiteral("Not enough memory for %1: 1 MB needed, 0 MB available").arg(i1Files.at(0)),
                          QStringLiteral("Not enough memory for %1: 1 MB needed, 0 MB available").arg(i1Files.at(1))}));
    QVERIFY(load(true, i1Files.mid(0, 2), true));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), 2);
}

// Each arriving image is edge-detected, climbed to its best shift and given it; a close in the
// middle drops the images on their way at once, and the window is gone within 2 s.
// A close ends the window within 2 s; the sanitizer builds run the program several times
// slower, so there the bound only tells a hang from an end.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
static constexpr qint64 closeBoundMs = 10000;
#else
static constexpr qint64 closeBoundMs = 2000;
#endif

void TestBodyStacks::closeDuringRegisteredLoad()
{
    QStringList files;
    ImgProc &p = body->parts().imgProc;
    QSignalSpy shifts(&p, &ImgProc::imgShift);
    body->show();
    QVERIFY(startRegisteredLoad(*body, dir.path(), 60, 256, &files));
    QVERIFY(QTest::qWaitFor([&] { return body->parts().stacks.images(ImageStacks::Stack::I1).size() >= 4; }, 20000));
    int atClose = -1;
    QElapsedTimer sinceClose;
    // From the event loop, as a click on the window's close button comes.
    QTimer::singleShot(0, body.data(), [&] {
        atClose = body->parts().stacks.images(ImageStacks::Stack::I1).size();
        sinceClose.start();
        QVERIFY(body->close());
    });
    QVERIFY(QTest::qWaitFor([&] { return atClose >= 0; }, 20000));
    // The loader ends its list at the next file, and what it had handed over is deleted.
    QVERIFY(QTest::qWaitFor([&] { return !body->parts().stacks.loader(ImageStacks::Stack::I1)->busy; }, 20000));
    QCoreApplication::processEvents();
    QVERIFY2(sinceClose.elapsed() < closeBoundMs, qPrintable(QString::number(sinceClose.elapsed())));
    QCOMPARE(body->parts().stacks.images(ImageStacks::Stack::I1).size(), atClose);
    QVERIFY2(atClose < files.size(), "the load ended before the close");
    QVERIFY(shifts.count() >= 3);
    // The rest is the window's own teardown: its file dialogs write their settings once.
    body.reset();
    QVERIFY2(sinceClose.elapsed() < closeBoundMs, qPrintable(QString::number(sinceClose.elapsed())));
}

// One TIFF file of four pages picked in the I1 panel, then in the I0 panel: its pages are the
// stack, at the energies of the side file beside it, which the panel takes "From the data file".
void TestBodyStacks::multiPageTiffFromPanels()
{
    const QString file = dir.filePath(QStringLiteral("pages.tif"));
    QVERIFY(writeTiffPages(file, 8, 6, 4, [](int k, int x, int y) { return quint16(i1Pixel(k, x, y)); }));
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("pages.energies.txt")), "8990\n9000.5\n9011\n9020\n"));
    const double energies[] = {8990, 9000.5, 9011, 9020};
    for (const bool i1 : {true, false}) {
        QVERIFY(load(i1, {file}, true));
        const QVector<TiffData *> &stack = i1 ? body->parts().stacks.images(ImageStacks::Stack::I1)
                                              : body->parts().stacks.images(ImageStacks::Stack::I0);
        QCOMPARE(stack.size(), 4);
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(stack.at(k)->fileName, file);
            QCOMPARE(stack.at(k)->energy, energies[k]);
            QCOMPARE(stack.at(k)->pixelValue(7, 5), double(i1Pixel(k, 7, 5)));
        }
    }
    QCOMPARE(body->parts().stacks.width(), 8);
    QCOMPARE(body->parts().stacks.height(), 6);
    QCOMPARE(formWidget<QSlider>(*body, "SeekBar")->maximum(), 3);
}

QTEST_MAIN(TestBodyStacks)
#include "tst_bodystacks.moc"
