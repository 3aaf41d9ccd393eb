// The analysis panel on its own: construction, reference rows, one spectrum at a time through
// the real worker thread, element rows and results, correlation, current map, scales, capture,
// map files and map processing.
#include "panels/AElemsConds.h"
#include "support/MapPixels.h"
#include "panels/Analyzer.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "app/Startup.h"
#include "panels/XafsFileSelect.h"
#include "spectrum/ElementTable.h"
#include "support/AnalyzerFixture.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"
#include "widgets/Tavrinel.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace AnalyzerFixture;

namespace {

// Whether a line edit shows its whole text: it lays the text out in the style's contents
// rectangle less two pixels on either side.
bool showsWholeText(const QLineEdit *e)
{
    // The option is filled from the widget itself, its state, rectangle and frame width, so that
    // the style reports the same contents rectangle that it gives the line edit when drawing. The
    // 4 pixels taken off are the two margins: a contents rectangle 60 wide leaves 56, so a text 56
    // wide passes and one of 57 does not.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - 4;
    return e->fontMetrics().horizontalAdvance(e->text()) <= room;
}

} // namespace

// Tests that count signals, add reference rows or depend on initial texts mostly build their own
// panel. The others use the shared one and must set each state they read, since an earlier test
// may have left any mode, element list or map behind. Because the worker runs in a thread of its
// own, results are awaited with QTRY macros, while requests are counted as soon as they are sent.
class TestAnalyzer : public QObject
{
    Q_OBJECT

private:
    // The folder lives as long as the test object, so r1.dat and r2.dat can be read by every test.
    // It is removed with its files when the object is destroyed.
    QTemporaryDir dir;
    QString r1File, r2File;
    // Owned here and published through the global currentColorBar. It has to outlive the panels
    // that use it, and tests read its colours and its value range.
    ColorBar *bar = nullptr;
    // A panel costs a quarter of a second (seven file dialogs); the table-driven tests share
    // one and set every state they read.
    Analyzer *shared = nullptr;

    // Rows 0 and 1 hold R1 and R2 with straight base lines, in use; rows 2 and 3 are unused.
    void loadReferences(Analyzer &a)
    {
        // The third argument is the energy shift and the last one picks the base line: "0" selects
        // the straight one, where an empty text or "VIC" would select Victoreen.
        a.setLCFStd(0, true, 0, r1File, QStringLiteral("0"));
        a.setLCFStd(1, true, 0, r2File, QStringLiteral("0"));
    }

    // A map over a W × H region of single-pixel bins holding value(x, y), with its image.
    static void fillMap(Analyzed2DRes &m, int W, int H, const std::function<double(int, int)> &value)
    {
        // The two zeros after the size make the bins single pixels, where 1, 1 would give blocks
        // of 3 × 3. The condition object is also the cursor: cx and cy start on the first bin and
        // next() moves them until it returns false, which is why the loop tests at its end. The
        // region must be set before data is written, and genImg() comes last, since it makes the
        // picture from the finished data.
        AnalyzeCond ac;
        ac.init(W, H, 0, 0, QRectF(0, 0, W, H), -1, -1);
        m.resetToRegion(ac);
        do {
            m.setData(ac.cx, ac.cy, 0, 0, value(ac.cx, ac.cy));
        } while (ac.next());
        m.genImg();
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void construction();
    void fifthRow();
    void closeHidesAndShowBringsBoth();
    void setters();
    void analysisModes_data();
    void analysisModes();
    void lcfMapKinds_data();
    void lcfMapKinds();
    void lcfMode_data();
    void lcfMode();
    void setLCFStd_data();
    void setLCFStd();
    void legendNamesTheReferences();
    void requestsByMode_data();
    void requestsByMode();
    void lcfOfOneSpectrum();
    void mlcfOfOneSpectrum();
    void contAccessKeepsRowsAndView();
    void staleLCFAnswersDropped();
    void runTakesEveryAnswerOfTheRun();
    void earlyEndedRequestAnswered();
    void refitHeldBackDuringRun();

    void elementRows_data();
    void elementRows();
    void elementRowPastEdgeTable();
    void elementResults();
    void resultFieldsShowWholeValues_data();
    void resultFieldsShowWholeValues();
    void narrowBoxesKeepLongValuesWhole_data();
    void narrowBoxesKeepLongValuesWhole();
    void fitsTheScreenWithElementRows_data();
    void fitsTheScreenWithElementRows();
    void staleElementAnswerAfterRebuild();
    void correlation();
    void correlationDisplay();
    void correlationMaps();
    void corThreshold();
    void setElemsStd();
    void elementHelpers_data();
    void elementHelpers();
    void elementDisplayCodes();

    void currentMap_data();
    void currentMap();
    void scales();
    void legendFollowsShownMap();
    void scaleSetters();
    void processMaps_data();
    void processMaps();
    void processMapsNeedsBothImages();
    void capture();
    void loadMapFiles();
    void selectImage();
};

void TestAnalyzer::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    loadVictoreenTable(); // the main window's first step
    QVERIFY(dir.isValid());
    r1File = dir.filePath(QStringLiteral("r1.dat"));
    r2File = dir.filePath(QStringLiteral("r2.dat"));
    QVERIFY(writeSpectrumFile(r1File, lcfEnergies(), referenceR1));
    QVERIFY(writeSpectrumFile(r2File, lcfEnergies(), referenceR2));
    // The bar is in place before the shared panel is built and before any map makes its picture,
    // so all of them find a current colour bar.
    bar = new ColorBar();
    currentColorBar = bar;
    shared = new Analyzer();
}

void TestAnalyzer::cleanupTestCase()
{
    // The reverse of the set-up: the panel goes while the bar still exists, then the global
    // pointer is cleared, and only then is the bar deleted, so that the pointer never refers to a
    // deleted bar.
    delete shared;
    currentColorBar = nullptr;
    delete bar;
}

void TestAnalyzer::construction()
{
    Analyzer a;
    QCOMPARE(a.objectName(), QStringLiteral("Analyzer"));
    QCOMPARE(a.windowTitle(), QStringLiteral("Analyzer"));
    QCOMPARE(a.refs.size(), 4);
    // A fresh panel has four reference rows, of which the first two are in use. The button text
    // counts from 1 while the radio id counts from 0, and XFS->Use and the row's own flag have to
    // agree.
    for (int i = 0; i < 4; ++i) {
        LCFReference *row = a.refs[i];
        QCOMPARE(row->XFS->Select->text(), QStringLiteral("Select Ref%1").arg(i + 1));
        QCOMPARE(row->XFS->Use->isChecked(), i < 2);
        QCOMPARE(row->use, i < 2);
        QCOMPARE(a.refGroup->id(row->Show), i);
        QCOMPARE(row->parentWidget(), a.RefBase);
    }
    // Row 1's radio was checked first; ShowDMuT took the group's choice over.
    QCOMPARE(a.refGroup->checkedId(), 4);
    // The group is exclusive across the rows' radios and the panel's own four, ids 4 to 7, so
    // ShowDMuT being checked means that no row is.
    QVERIFY(!a.refs[0]->Show->isChecked());
    QCOMPARE(a.refGroup->id(a.ShowDMuT), 4);
    QCOMPARE(a.refGroup->id(a.ShowRest), 5);
    QCOMPARE(a.refGroup->id(a.ShowRatio), 6);
    QCOMPARE(a.refGroup->id(a.ShowZ), 7);
    // The buttons that must be on at the start, one for each choice the panel offers. Later tests
    // with a fresh panel rely on them, for example on the LCF mode and on the sorted element list.
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(a.SelMLCFA), static_cast<QAbstractButton *>(a.SelDMut),
          static_cast<QAbstractButton *>(a.ShowElemsDMut0), static_cast<QAbstractButton *>(a.ShowProcessedMap),
          static_cast<QAbstractButton *>(a.ProcTypeSub), static_cast<QAbstractButton *>(a.SortByANo)})
        QVERIFY2(b->isChecked(), qPrintable(b->objectName()));
    QCOMPARE(a.CorTh->text(), QStringLiteral("0.999"));
    QCOMPARE(a.corThreshold, 0.999);
    QVERIFY(!a.corAbove);
    QCOMPARE(a.ElemsProgress->text(), QStringLiteral("100.00"));
    // The two kinds are the dMut map, index 0 in a row's maps, and the ratio map, index 1.
    QCOMPARE(a.lcfKinds, 2);
    QVERIFY(!a.contAccess);
    QVERIFY(!a.worker->contAccess);
    // These two groups belong to the element rows and do not exist until a list of elements has
    // been set.
    QVERIFY(a.mainTargetGroup == nullptr && a.elemShowGroup == nullptr);
    QCOMPARE(a.elemsDispGroup->buttons().size(), 9);
    QCOMPARE(a.modeGroup->buttons().size(), 5);
    // The worker object has been moved to the panel's running thread. Requests sent to it are
    // therefore queued, and its answers reach the panel only while the event loop runs.
    QVERIFY(a.thread->isRunning());
    QCOMPARE(a.worker->thread(), a.thread);

    QCOMPARE(a.view->windowTitle(), QStringLiteral("Analyzing Spectrum"));
    // The fit comes first and the four reference rows follow, five curves in all. A reference row
    // is both a widget and a spectrum, so the cast to its spectrum base is needed for the two
    // addresses to compare equal.
    QCOMPARE(a.view->curves.first(), &a.fitted);
    QCOMPARE(a.view->curves.size(), 5);
    QCOMPARE(a.view->curves[1], static_cast<XafsSpectrum *>(a.refs[0]));
    QCOMPARE(a.view->curvePens.size(), 1);
    QCOMPARE(a.view->curvePens[0].color(), QColor(255, 128, 192));
    QCOMPARE(a.view->curvePens[0].width(), 2);
    // The view marks the panel's element rows, read when it paints.
    QVERIFY(bool(a.view->elementMarks));
    const QVector<Tavrinel::ElementMark> marks = a.view->elementMarks();
    QCOMPARE(marks.size(), a.elems.size());
    for (int i = 0; i < marks.size(); ++i) {
        QCOMPARE(marks[i].energy, a.elems[i]->Eng->text().toDouble());
        QCOMPARE(marks[i].name, a.elems[i]->Name->text());
    }

    const QPair<Analyzed2DRes *, const char *> maps[] = {
        {&a.zansaMap, "a2d Zansa"},         {&a.dmutMap, "a2d DMut"},          {&a.restMap, "a2d Rest"},
        {&a.ratioMap, "a2d Rati"},          {&a.elemsCorMap, "a2d ElemsCor"},  {&a.elemsCorThMap, "a2d ElemsCorTh"},
        {&a.sumUpMap, "Sum Up Img"},        {&a.processedMap, "Processed Map"}, {&a.eShiftMap1, "E-Shift Map 1"},
        {&a.eShiftMap2, "E-Shift Map 2"}};
    for (const auto &m : maps)
        QCOMPARE(m.first->name, QLatin1String(m.second));
    QCOMPARE(a.map1Dialog()->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(a.map2Dialog()->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(a.Progress->text(), QStringLiteral("0%"));
    QCOMPARE(a.DispZansa->text(), QStringLiteral("0.0"));
    QVERIFY(a.DispZansa->isReadOnly());
}

// Ids stay unique: the fifth row's radio continues after the panel's own four (4 to 7).
void TestAnalyzer::fifthRow()
{
    Analyzer a;
    // Taken before the click, so that the growth by one row, 22 pixels, can be measured against
    // it.
    const int height = a.height();
    a.AddRef->click();
    QCOMPARE(a.refs.size(), 5);
    // The new row is at index 4 but its radio has id 8, because id 4 is already ShowDMuT's. An id
    // used directly as a row index would turn ShowDMuT into this row, which the last checks of
    // this test rule out.
    LCFReference *row = a.refs[4];
    QCOMPARE(row->XFS->Select->text(), QStringLiteral("Select Ref5"));
    QVERIFY(!row->XFS->Use->isChecked());
    QVERIFY(!row->use);
    QCOMPARE(a.refGroup->id(row->Show), 8);
    QCOMPARE(a.height(), height + 22);
    QCOMPARE(a.view->curves.last(), static_cast<XafsSpectrum *>(row));

    // ShowDMuT keeps naming no row in the LCF mode.
    a.ShowDMuT->click();
    QVERIFY(a.currentMap() == nullptr);
    row->Show->click();
    QCOMPARE(a.currentMap(), row->maps[0]);
}

void TestAnalyzer::closeHidesAndShowBringsBoth()
{
    // Closing the panel only hides it, with its spectrum view, and leaves the worker thread
    // running, so showing it again needs no new set-up. The view can also be closed by itself and
    // is brought back by ShowView.
    Analyzer a;
    a.show();
    QVERIFY(a.isVisible());
    QVERIFY(a.view->isVisible());
    QVERIFY(a.close());
    QVERIFY(!a.isVisible());
    QVERIFY(a.thread->isRunning());
    a.show();
    QVERIFY(a.isVisible() && a.view->isVisible());
    a.view->close();
    a.ShowView->click();
    QVERIFY(a.view->isVisible());
}

void TestAnalyzer::setters()
{
    // Progress is written with two decimals and padded to five characters: 5 becomes " 5.00" with
    // a leading blank, while 100 needs six characters and is not cut. The energy and the factor
    // use six significant digits instead, so 8333.3333 becomes 8333.33 and 0.1234567 becomes
    // 0.123457.
    Analyzer a;
    a.setProgress(12.345);
    QCOMPARE(a.Progress->text(), QStringLiteral("12.35"));
    a.setProgress(5);
    QCOMPARE(a.Progress->text(), QStringLiteral(" 5.00"));
    a.setElemsProgress(100);
    QCOMPARE(a.ElemsProgress->text(), QStringLiteral("100.00"));
    a.setRaEnergy(8333.3333);
    QCOMPARE(a.RAAtEV->text(), QStringLiteral("8333.33"));
    a.setRaFactor(0.1234567);
    QCOMPARE(a.RAFactor->text(), QStringLiteral("0.123457"));
    a.setNormalize(false);
    QVERIFY(!a.view->Normalized->isChecked());
    a.setEnergyCorrection(false);
    QVERIFY(!a.view->ECorrect->isChecked());
    // The flag is kept twice, in the panel and in the worker, and the setter must change both. If
    // they differed, the two sides would disagree on whether a run is going on.
    a.setContAccess(true);
    QVERIFY(a.contAccess && a.worker->contAccess);
    a.setContAccess(false);
    QVERIFY(!a.contAccess && !a.worker->contAccess);
}

void TestAnalyzer::analysisModes_data()
{
    // Codes 0 to 4 each have a button of their own. Codes outside that range must end on SelSumUp
    // and must not fail.
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("checked");
    QTest::newRow("0 LCF") << 0 << "SelMLCFA";
    QTest::newRow("1 residual absorption") << 1 << "SelRAA";
    QTest::newRow("2 elements") << 2 << "SelElemA";
    QTest::newRow("3 sum up") << 3 << "SelSumUp";
    QTest::newRow("4 map processing") << 4 << "SelProcMaps";
    QTest::newRow("5 unknown") << 5 << "SelSumUp";
    QTest::newRow("-1 unknown") << -1 << "SelSumUp";
}

void TestAnalyzer::analysisModes()
{
    QFETCH(int, n);
    QFETCH(QString, checked);
    Analyzer &a = *shared;
    // Starting from mode 3 gives every row the same known state on the shared panel. For the
    // unknown codes 5 and -1 the button checked here is also the one expected afterwards.
    a.selectAnalysisMode(3);
    a.selectAnalysisMode(n);
    QCOMPARE(a.modeGroup->checkedButton()->objectName(), checked);
}

void TestAnalyzer::lcfMapKinds_data()
{
    // The argument and the stored kind run in opposite directions: 0 selects the ratio map, which
    // is kind 1, and 1 selects the dMut map, which is kind 0. Swapping them would show the wrong
    // map without any error.
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("kind");
    QTest::newRow("0 is the ratio map") << 0 << 1;
    QTest::newRow("1 is the dMut map") << 1 << 0;
    QTest::newRow("2 changes nothing") << 2 << 1;
}

void TestAnalyzer::lcfMapKinds()
{
    QFETCH(int, n);
    QFETCH(int, kind);
    Analyzer &a = *shared;
    // Kind 0 is set and checked first, then the argument 0 moves the panel to kind 1. The unknown
    // argument 2 must leave that 1 as it is.
    a.selectLCFMapKind(1);
    QCOMPARE(a.lcfMapKind(), 0);
    a.selectLCFMapKind(0);
    a.selectLCFMapKind(n);
    QCOMPARE(a.lcfMapKind(), kind);
    QCOMPARE(a.SelRatio->isChecked(), kind == 1);
}

void TestAnalyzer::lcfMode_data()
{
    QTest::addColumn<int>("f");
    QTest::addColumn<bool>("mlcf");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("2") << 2 << false;
}

void TestAnalyzer::lcfMode()
{
    QFETCH(int, f);
    QFETCH(bool, mlcf);
    Analyzer &a = *shared;
    // The box is put in the opposite state first, so that a setter doing nothing would fail. Only
    // the code 1 turns it on; 2 turns it off just as 0 does.
    a.MLCF->setChecked(!mlcf);
    a.setLCFMode(f);
    QCOMPARE(a.MLCF->isChecked(), mlcf);
}

void TestAnalyzer::setLCFStd_data()
{
    // The base line comes as text. Empty, "1" and "VIC" in any mixture of cases mean Victoreen,
    // and other words, such as "no", mean the straight line.
    QTest::addColumn<QString>("isVic");
    QTest::addColumn<bool>("victoreen");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("VIC") << "VIC" << true;
    QTest::newRow("vIc") << "vIc" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("no") << "no" << false;
}

void TestAnalyzer::setLCFStd()
{
    QFETCH(QString, isVic);
    QFETCH(bool, victoreen);
    Analyzer &a = *shared;
    LCFReference *row = a.refs[3];
    // Setting a row from code has to load the file and report it once, but must not report the
    // shift as a new user entry. The count of 0 for newDeltaE guards against that second signal.
    QSignalSpy deltaE(row, &LCFReference::newDeltaE);
    QSignalSpy loaded(row, &LCFReference::newFileSelected);
    a.setLCFStd(3, true, 2.5, r1File, isVic);
    QCOMPARE(row->IsVictreen->isChecked(), victoreen);
    QCOMPARE(row->XFS->Selected->text(), r1File);
    QVERIFY(row->XFS->Use->isChecked());
    QVERIFY(row->use);
    QVERIFY(row->isUsed());
    // The shift is held in two fields, and both must take the 2.5 that the text box shows.
    QCOMPARE(row->shift, 2.5);
    QCOMPARE(row->eCorr, 2.5);
    QCOMPARE(row->DeltaE->text(), QStringLiteral("2.5"));
    QCOMPARE(deltaE.count(), 0);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(row->points.size(), 100);

    // Numbers outside the rows change nothing.
    a.setLCFStd(4, true, 1, r2File, isVic);
    // With four rows, 4 is the first number past the end and -1 lies before the start. Neither
    // loads a file nor adds a row.
    a.setLCFStd(-1, true, 1, r2File, isVic);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(a.refs.size(), 4);
}

// The panel's spectrum view names the fit and each reference row's curve by its file in the
// legend, not "curve 2"; a row taken away takes its name along, and a file that cannot be read
// gives its row no name from it.
void TestAnalyzer::legendNamesTheReferences()
{
    Analyzer a;
    loadReferences(a);
    // The fit's internal name, "anal-LCF", is not what the legend shows: the entry reads "LCF
    // fit", and it is there even though the curve has no points.
    a.fitted.points.clear();
    a.fitted.name = QStringLiteral("anal-LCF");
    auto names = [&a] {
        QStringList out;
        for (const Tavrinel::LegendEntry &e : a.view->legendEntries())
            out << e.name;
        return out;
    };
    QCOMPARE(names(), (QStringList {QStringLiteral("LCF fit"), QStringLiteral("r1"), QStringLiteral("r2")}));
    // With row 0 gone, r2 keeps its own name, so a legend name follows its row and not the
    // position in the list. The unused rows have no entry at all.
    a.removeRef(0);
    QCOMPARE(names(), (QStringList {QStringLiteral("LCF fit"), QStringLiteral("r2")}));
    a.setLCFStd(0, true, 0, dir.filePath(QStringLiteral("missing.dat")), QStringLiteral("0"));
    QVERIFY(!names().contains(QStringLiteral("missing")));
}

void TestAnalyzer::requestsByMode_data()
{
    // Only two modes send anything when a spectrum arrives: LCF sends one fit request and the
    // element mode one element request. The other three must send neither, or the worker would do
    // work that nobody shows.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("lcfRequests");
    QTest::addColumn<int>("elemRequests");
    QTest::newRow("LCF") << 0 << 1 << 0;
    QTest::newRow("residual absorption") << 1 << 0 << 0;
    QTest::newRow("elements") << 2 << 0 << 1;
    QTest::newRow("sum up") << 3 << 0 << 0;
    QTest::newRow("map processing") << 4 << 0 << 0;
}

void TestAnalyzer::requestsByMode()
{
    QFETCH(int, mode);
    QFETCH(int, lcfRequests);
    QFETCH(int, elemRequests);
    Analyzer &a = *shared;
    // Element rows exist in every mode here, so the absence of an element request comes from the
    // mode and not from an empty list.
    a.setTargetElements(QStringLiteral("Cu Fe"));
    a.selectAnalysisMode(mode);
    a.LCFRange1->setText(QStringLiteral("abc"));
    a.LCFRange2->setText(QStringLiteral("9050"));
    a.MLCF->setChecked(true);
    // The spies sit on the panel's outgoing signals, which are recorded at the moment of sending.
    // The counts can be checked at once, without waiting for the worker to answer.
    QSignalSpy lcf(&a, &Analyzer::analyzeSpectrum0);
    QSignalSpy el(&a, &Analyzer::analyzeSpectrumElems0);
    SuggestElm s;
    s.use = true;
    s.Z = 26;
    XafsSpectrum sample = spectrumOf(lcfEnergies(), referenceR1);
    a.analyzeSpectrum(sample, s);
    // The suggested element is remembered in every mode, also in those that send no request.
    QCOMPARE(a.sElm.Z, 26);
    QVERIFY(a.sElm.use);
    QCOMPARE(lcf.count(), lcfRequests);
    QCOMPARE(el.count(), elemRequests);
    if (lcfRequests) {
        const QList<QVariant> args = lcf.first();
        // All four reference rows travel with the request, including the two that are not in use.
        QCOMPARE(args[1].value<LCFRefSnapshots>().size(), 4);
        QCOMPARE(args[3].toBool(), true);
        QCOMPARE(args[4].toDouble(), 0.0); // "abc" reads as 0
        QCOMPARE(args[5].toDouble(), 9050.0);
    }
    if (elemRequests) {
        const QList<QVariant> args = el.first();
        QCOMPARE(args[1].value<ElemCtrlSnapshots>().size(), 2);
        QCOMPARE(args[1].value<ElemCtrlSnapshots>()[0].eng, 7113.26); // sorted: Fe first
        QCOMPARE(args[3].toInt(), 0);
        QCOMPARE(args[4].value<AElemsCondsSnapshot>().bgROI, -1.0);
    }
}

// Sample 2 × (0.25·R1 + 0.75·R2): fractions 0.25 and 0.75, amounts 0.5 and 1.5 (edge jump 2);
// the exact fit leaves only the 48 inner pre-edge points, each adding 1.
void TestAnalyzer::lcfOfOneSpectrum()
{
    Analyzer a;
    loadReferences(a);
    // The spies are connected before the request is made, so that no answer can pass unseen. The
    // panel and the view take the sample at once, whereas the result is waited for.
    QSignalSpy relayed(&a, &Analyzer::finished);
    QSignalSpy viewUpdated(a.view, &Tavrinel::updated);
    const XafsSpectrum sample =
        spectrumOf(lcfEnergies(), [](double E) { return 2 * (0.25 * referenceR1(E) + 0.75 * referenceR2(E)); });
    a.analyzeAndShowSpectrum(sample, SuggestElm());
    QCOMPARE(a.spectrum.points, sample.points);
    QCOMPARE(a.view->target.points, sample.points);
    QTRY_COMPARE(relayed.count(), 1);
    QCOMPARE(a.lcfResult.status, LCFResult::Fitted);
    // The result covers only the rows in use and names them by index. An entry of coef or amount
    // belongs to the row at the same place in this list.
    QCOMPARE(a.lcfResult.rows, (QVector<int>{0, 1}));
    QVERIFY(nearlyEqual(a.lcfResult.coef[0], 0.25, 1e-9));
    QVERIFY(nearlyEqual(a.lcfResult.coef[1], 0.75, 1e-9));
    QVERIFY(nearlyEqual(a.lcfResult.amount[0], 0.5, 1e-9));
    QVERIFY(nearlyEqual(a.lcfResult.amount[1], 1.5, 1e-9));
    // The inner points before the edge each add 1 to the sum and the others add nothing, so Z is
    // their number divided by the number of inner points and then by 100.
    const double Z = double(lcfZeroInnerPoints) / lcfInnerPoints / 100;
    QVERIFY(nearlyEqual(a.lcfResult.Z, Z, 1e-9));
    QCOMPARE(a.DispZansa->text(), QString::number(Z, 'g', 6));
    // R shows the fraction in percent with two decimals, T the amount in six significant digits:
    // amounts 0.5 and 1.5 add up to 2, which gives 25.00 and 75.00. A row out of use keeps an
    // empty box.
    QCOMPARE(a.refs[0]->R->text(), QStringLiteral("25.00"));
    QCOMPARE(a.refs[1]->R->text(), QStringLiteral("75.00"));
    QCOMPARE(a.refs[0]->T->text(), QStringLiteral("0.5"));
    QCOMPARE(a.refs[1]->T->text(), QStringLiteral("1.5"));
    QVERIFY(a.refs[2]->R->text().isEmpty());
    QCOMPARE(a.fitted.name, QStringLiteral("anal-LCF"));
    QCOMPARE(a.fitted.points.size(), 100);
    // Point 50 lies at 9000 eV. The fitted curve is the normalised mixture, so the sample's factor
    // of 2 does not appear in it.
    QVERIFY(nearlyEqual(a.fitted.points[50].y(), 0.25 * referenceR1(9000) + 0.75 * referenceR2(9000), 1e-9));
    QVERIFY(viewUpdated.count() >= 1);
}

// With a base line of its own the MLCF is still exact: the raw sample
// 0.2 + 1e-4·(E − 8900) + 0.6·R1 + 1.4·R2 gives amounts 0.6 and 1.4, fractions 0.3 and 0.7.
void TestAnalyzer::mlcfOfOneSpectrum()
{
    Analyzer a;
    loadReferences(a);
    a.setLCFMode(1);
    QSignalSpy relayed(&a, &Analyzer::finished);
    // At 9000 eV the added base line alone is 0.2 + 0.01 = 0.21. The fit has to separate it from
    // the references, or it would shift the amounts. Their sum is 2, hence 0.6 / 2 = 0.3 and 1.4 /
    // 2 = 0.7.
    const XafsSpectrum sample = spectrumOf(lcfEnergies(), [](double E) {
        return 0.2 + 1e-4 * (E - 8900) + 0.6 * referenceR1(E) + 1.4 * referenceR2(E);
    });
    a.analyzeAndShowSpectrum(sample, SuggestElm());
    QTRY_COMPARE(relayed.count(), 1);
    QCOMPARE(a.lcfResult.status, LCFResult::Fitted);
    QVERIFY(nearlyEqual(a.lcfResult.amount[0], 0.6, 1e-7));
    QVERIFY(nearlyEqual(a.lcfResult.amount[1], 1.4, 1e-7));
    QVERIFY(nearlyEqual(a.lcfResult.coef[0], 0.3, 1e-7));
    QVERIFY(nearlyEqual(a.lcfResult.coef[1], 0.7, 1e-7));
    QCOMPARE(a.refs[0]->R->text(), QStringLiteral("30.00"));
    // The curve's name tells which fit made it: "anal-LCF" in the plain mode and "anal-MLCF" here.
    QCOMPARE(a.fitted.name, QStringLiteral("anal-MLCF"));
}

// While a run goes on, answers still update the stored result, the residual field and the name of
// the fitted curve. The reference rows' boxes and the spectrum view are left alone, so a long run
// does not spend its time on redrawing them.
void TestAnalyzer::contAccessKeepsRowsAndView()
{
    Analyzer a;
    loadReferences(a);
    a.setContAccess(true);
    QSignalSpy relayed(&a, &Analyzer::finished);
    QSignalSpy viewUpdated(a.view, &Tavrinel::updated);
    XafsSpectrum sample = spectrumOf(lcfEnergies(), referenceR2);
    a.analyzeSpectrum(sample, SuggestElm());
    QTRY_COMPARE(relayed.count(), 1);
    QVERIFY(a.refs[0]->R->text().isEmpty());
    QVERIFY(a.refs[1]->T->text().isEmpty());
    QCOMPARE(viewUpdated.count(), 0);
    // The sample is R2 itself, so the second row's fraction is 1. The result was thus taken, even
    // though the row's box stayed empty.
    QVERIFY(nearlyEqual(a.lcfResult.coef[1], 1.0, 1e-9));
    QCOMPARE(a.DispZansa->text(), QString::number(a.lcfResult.Z, 'g', 6));
    QCOMPARE(a.fitted.name, QStringLiteral("anal-LCF"));
}

// Answers to earlier requests still arrive, in order, before the last one's: only the last is
// shown and relayed.
void TestAnalyzer::staleLCFAnswersDropped()
{
    Analyzer a;
    loadReferences(a);
    QSignalSpy relayed(&a, &Analyzer::finished);
    XafsSpectrum first = spectrumOf(lcfEnergies(), referenceR1);
    XafsSpectrum second
        = spectrumOf(lcfEnergies(), [](double E) { return 0.5 * referenceR1(E) + 0.5 * referenceR2(E); });
    // Five requests are queued before the one that counts. Each newer request makes the earlier
    // ones out of date, so their answers must be dropped when they arrive.
    for (int i = 0; i < 5; ++i)
        a.analyzeSpectrum(first, SuggestElm());
    a.analyzeSpectrum(second, SuggestElm());
    QTRY_COMPARE(relayed.count(), 1);
    // The wait above ends as soon as one answer has been relayed. Another 50 ms of event loop give
    // a surplus answer time to show itself before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(relayed.count(), 1);
    QVERIFY(nearlyEqual(a.lcfResult.coef[0], 0.5, 1e-9));
    QCOMPARE(a.refs[0]->R->text(), QStringLiteral("50.00"));
    QVERIFY(nearlyEqual(a.fitted.points[50].y(), 0.5 * (0.5 + 1.6), 1e-9));
}

// During a run every request sent since the run began is answered, in order; the one sent
// for the cursor before it is not.
void TestAnalyzer::runTakesEveryAnswerOfTheRun()
{
    Analyzer a;
    loadReferences(a);
    QVector<double> fractions;
    // The fraction is read inside the signal, while lcfResult still holds that very answer.
    // Reading it after the run would give the last value only.
    connect(&a, &Analyzer::finished, this, [&] { fractions.append(a.lcfResult.coef.value(0)); });
    XafsSpectrum cursor = spectrumOf(lcfEnergies(), referenceR2);
    // This sample is pure R2 and would add a fraction of 0 to the list. Since the run starts only
    // with the next line, its answer belongs to the time before and must not appear.
    a.analyzeSpectrum(cursor, SuggestElm());
    a.setContAccess(true);
    for (double f : {0.2, 0.4, 0.6}) {
        XafsSpectrum s
            = spectrumOf(lcfEnergies(), [f](double E) { return f * referenceR1(E) + (1 - f) * referenceR2(E); });
        a.analyzeSpectrum(s, SuggestElm());
    }
    QTRY_COMPARE(fractions.size(), 3);
    // The expected values 0.2, 0.4 and 0.6 check the order as well as the number: a lost, doubled
    // or swapped answer would not match.
    for (int i = 0; i < 3; ++i)
        QVERIFY(nearlyEqual(fractions[i], 0.2 * (i + 1), 1e-9));
    // Ending the run must not let a held-back answer through, so the list is checked once more
    // after a short wait.
    a.setContAccess(false);
    QTest::qWait(50);
    QCOMPARE(fractions.size(), 3);
}

// A request the worker ends at once (no points) is still answered, so a waiting run moves on;
// it shows nothing.
void TestAnalyzer::earlyEndedRequestAnswered()
{
    Analyzer a;
    loadReferences(a);
    QSignalSpy relayed(&a, &Analyzer::finished);
    // A spectrum without points cannot be fitted, yet exactly one answer is due. Its status is
    // NoPoints and ranFit() is false, and the residual field keeps its initial "0.0".
    XafsSpectrum empty;
    a.analyzeSpectrum(empty, SuggestElm());
    QTRY_COMPARE(relayed.count(), 1);
    QCOMPARE(a.lcfResult.status, LCFResult::NoPoints);
    QVERIFY(!a.lcfResult.ranFit());
    QCOMPARE(a.DispZansa->text(), QStringLiteral("0.0"));
}

void TestAnalyzer::refitHeldBackDuringRun()
{
    Analyzer a;
    loadReferences(a);
    QSignalSpy sent(&a, &Analyzer::analyzeSpectrum0);
    // The spectrum is assigned directly, which sends nothing, so the first request counted comes
    // from the edit of the energy shift.
    a.spectrum = spectrumOf(lcfEnergies(), referenceR1);
    a.refs[0]->DeltaE->setText(QStringLiteral("1"));
    // setText() does not emit editingFinished, so the test emits it as the end of a user's entry.
    // Outside a run this asks for a new fit; during a run the same entry must send nothing, or the
    // run would receive an answer it did not ask for.
    emit a.refs[0]->DeltaE->editingFinished();
    QCOMPARE(sent.count(), 1);
    a.setContAccess(true);
    emit a.refs[0]->DeltaE->editingFinished();
    QCOMPARE(sent.count(), 1);
}

void TestAnalyzer::elementRows_data()
{
    // Commas and blanks separate the entries and empty entries are skipped. A bare symbol gets
    // "-K" added, and a suffix after the dash selects the edge: 0 for K, 3 for L3 in either case.
    // An unknown or empty suffix keeps the text as typed and falls back to edge 0. The symbol
    // itself is case-sensitive, so "fe" makes no row, while "Fe Fe" makes two.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVector<int>>("edges");
    QTest::newRow("sorted list") << "Fe, Cu Zn-K" << true << QStringList{"Fe-K", "Cu-K", "Zn-K"}
                                 << QVector<int>{0, 0, 0};
    QTest::newRow("sorted pair") << "Cu Fe" << true << QStringList{"Fe-K", "Cu-K"} << QVector<int>{0, 0};
    QTest::newRow("unsorted pair") << "Cu Fe" << false << QStringList{"Cu-K", "Fe-K"} << QVector<int>{0, 0};
    QTest::newRow("L3 edge") << "Pb-L3" << true << QStringList{"Pb-L3"} << QVector<int>{3};
    QTest::newRow("edge in lower case") << "Pb-l3" << true << QStringList{"Pb-l3"} << QVector<int>{3};
    QTest::newRow("empty edge") << "Fe-" << true << QStringList{"Fe-"} << QVector<int>{0};
    QTest::newRow("unknown edge") << "Fe-M5" << true << QStringList{"Fe-M5"} << QVector<int>{0};
    QTest::newRow("wrong case") << "fe" << true << QStringList{} << QVector<int>{};
    QTest::newRow("leading dash") << "-Fe" << true << QStringList{} << QVector<int>{};
    QTest::newRow("twice") << "Fe Fe" << true << QStringList{"Fe-K", "Fe-K"} << QVector<int>{0, 0};
    QTest::newRow("empty") << "" << true << QStringList{} << QVector<int>{};
    QTest::newRow("blanks and commas") << " ,Zn ,, Cu,  " << false << QStringList{"Zn-K", "Cu-K"}
                                       << QVector<int>{0, 0};
}

void TestAnalyzer::elementRows()
{
    QFETCH(QString, text);
    QFETCH(bool, sorted);
    QFETCH(QStringList, names);
    QFETCH(QVector<int>, edges);
    Analyzer &a = *shared;
    a.setTargetElements(QStringLiteral("Ni Co Mn")); // replaced below
    QPointer<ElemCtrl> old = a.elems.first();
    // The sort option is set before the new text, because the rows are built in that order when
    // the entry is finished. "Cu Fe" gives Fe first when sorted and Cu first when not.
    a.setSortByANo(sorted);
    a.AElemNames->setText(text);
    emit a.AElemNames->editingFinished();
    QCOMPARE(a.elems.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        ElemCtrl *row = a.elems[i];
        QCOMPARE(row->Name->text(), names[i]);
        QCOMPARE(row->edge, edges[i]);
        QCOMPARE(row->No->text(), QString::number(row->Z));
        QCOMPARE(row->Eng->text(), QString::number(1000 * edgeEnergyKeV(row->Z, row->edge), 'g', 6));
        // Radio ids must equal the row index in both groups, since the panel finds the main target
        // and the shown row through them. A rebuild therefore has to number them from 0 again.
        QCOMPARE(a.mainTargetGroup->id(row->MainTarget), i);
        QCOMPARE(a.elemShowGroup->id(row->Show), i);
        QCOMPARE(row->parentWidget(), a.AElemBaseFrame);
        QCOMPARE(row->map0.name, names[i] + QStringLiteral(" Elem Ctrl 0"));
        QCOMPARE(row->mapNROI.name, names[i] + QStringLiteral(" Elem Ctrl NROI"));
        QCOMPARE(row->mapMM.name, names[i] + QStringLiteral(" Elem Ctrl MM"));
    }
    if (!names.isEmpty()) {
        // A new list always has its first row as main target and as shown row. With an empty list
        // nothing is checked and the id is -1.
        QCOMPARE(a.mainTargetGroup->checkedId(), 0);
        QCOMPARE(a.elemShowGroup->checkedId(), 0);
    } else {
        QCOMPARE(a.mainTargetGroup->checkedId(), -1);
    }
    // The rows replaced go once control is back in the event loop.
    QVERIFY(!old.isNull());
    // The old row is hidden at once but still exists, as the pointer shows, and is deleted later
    // by the event loop. This keeps it valid for code that is still running when the rows are
    // replaced.
    QVERIFY(old->isHidden());
    QTRY_VERIFY(old.isNull());
}

void TestAnalyzer::elementRowPastEdgeTable()
{
    Analyzer a;
    // Fm is element 100 and has no edge energy in the table. The row is made all the same, with
    // energy 0, and the Fe row beside it is not disturbed.
    a.setTargetElements(QStringLiteral("Fe Fm"));
    QCOMPARE(a.elems.size(), 2);
    QCOMPARE(a.elems[1]->Z, 100);
    QCOMPARE(a.elems[1]->Eng->text(), QStringLiteral("0"));
    QCOMPARE(a.elems[0]->Eng->text(), QStringLiteral("7113.26"));
}

// Fe jump 0.123456789, Cu jump 0.4 over a background of 0.05: the Fe row's ROI over 7130 to
// 7200 eV takes the points 7126 … 7189 eV, each 0.123456789 above μ−.
void TestAnalyzer::elementResults()
{
    Analyzer a;
    a.setTargetElements(QStringLiteral("Cu Fe"));
    a.selectAnalysisMode(2);
    // The region is set by row name, so this works although Fe was typed second and sorted to the
    // front. Cu keeps its initial region, and its ROI comes out as 0.
    a.setElemROI(QStringLiteral("Fe-K"), 7130, 7200);
    QSignalSpy relayed(&a, &Analyzer::analyzeElemsFinished);
    QSignalSpy cor(&a, &Analyzer::setNewCorrelation);
    const double fe = 0.123456789, cu = 0.4;
    XafsSpectrum s = spectrumOf(elementEnergies(), [fe, cu](double E) { return elementAbsorption(E, fe, cu, 0.05); });
    a.analyzeSpectrum(s, SuggestElm());
    QTRY_COMPARE(relayed.count(), 1);
    ElemCtrl *feRow = a.elems[0], *cuRow = a.elems[1];
    QCOMPARE(feRow->Name->text(), QStringLiteral("Fe-K"));
    QVERIFY(nearlyEqual(feRow->dMut, fe, 1e-12));
    QVERIFY(nearlyEqual(cuRow->dMut, cu, 1e-12));
    // The first row, Fe, is the main target, and each ratio is the row's jump divided by the main
    // target's. Fe gets 1 and Cu gets 0.4 / 0.123456789, about 3.24.
    QVERIFY(nearlyEqual(feRow->ratio, 1, 1e-12));
    QVERIFY(nearlyEqual(cuRow->ratio, cu / fe, 1e-12));
    QVERIFY(nearlyEqual(feRow->muPlus, 0.05 + fe, 1e-12));
    QVERIFY(nearlyEqual(feRow->muMinus, 0.05, 1e-12));
    QCOMPARE(feRow->DMuT->text(), QStringLiteral("0.123457"));
    QCOMPARE(cuRow->Ratio->text(), QString::number(cu / fe, 'g', 6));
    // Half height crossed between 7105 and 7126 eV (Fe) and between 8974 and 8995 eV (Cu).
    QCOMPARE(feRow->DE->text(), QString::number(7115.5 - 7113.26, 'g', 6));
    // The crossing is placed midway between the two points around it, and the table's edge energy
    // is taken off: 8984.5 - 8984.36 = 0.14 for Cu, and 7115.5 - 7113.26 = 2.24 for Fe.
    QCOMPARE(cuRow->DE->text(), QString::number(8984.5 - 8984.36, 'g', 6));
    QCOMPARE(feRow->ROI->text(), QStringLiteral("0.123")); // five characters of 0.123457
    // The whole value is under the field's own tool tip.
    QVERIFY(feRow->ROI->toolTip().contains(QStringLiteral("ROI Value")));
    QVERIFY(feRow->ROI->toolTip().contains(QStringLiteral("0.123457")));
    // NROI is the ROI value divided by the row's jump. Here both are 0.123456789, hence 1.
    QCOMPARE(feRow->NROI->text(), QStringLiteral("1"));
    QCOMPARE(cuRow->ROI->text(), QStringLiteral("0"));
    QCOMPARE(a.jumps.size(), 2);
    QVERIFY(nearlyEqual(a.jumps[1], cu, 1e-12));
    QCOMPARE(a.elemsResult.dMut.size(), 2);
    // Ratios (1, cu/fe) against the standard ratios (1, 1).
    const double r = cu / fe;
    QCOMPARE(cor.count(), 1);
    // The correlation is the cosine between the measured and the standard ratios. With r near 3.24
    // that is 4.24 / sqrt(11.5 · 2), about 0.884.
    QVERIFY(nearlyEqual(cor.first()[0].toDouble(), (1 + r) / std::sqrt((1 + r * r) * 2), 1e-12));
    QCOMPARE(a.correlation, cor.first()[0].toDouble());

    // The main target decides the ratios.
    a.selectMainTarget(QStringLiteral("Cu-K"));
    // The spectrum is analysed again under the new main target. Now Cu has the ratio 1 and Fe has
    // 0.123456789 / 0.4, about 0.31.
    a.analyzeSpectrum(s, SuggestElm());
    QTRY_COMPARE(relayed.count(), 2);
    QVERIFY(nearlyEqual(feRow->ratio, fe / cu, 1e-12));
    QVERIFY(nearlyEqual(cuRow->ratio, 1, 1e-12));
}

// The longest texts the panel writes into its result fields, shown at the panel's own size:
// whole, and at the panel's own lettering. The element rows' fields were once about 30 pixels
// wide and showed 0.104216 as "216".
void TestAnalyzer::resultFieldsShowWholeValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("inRows");
    QTest::addColumn<QString>("text");
    // Six significant digits, as the panel writes its results. The format turns to an exponent
    // below 0.0001, so -0.000123457 and -1.23457e-05 are both among the longest texts, at 12
    // characters each, and both are tried.
    const auto g6 = [](double v) { return QString::number(v, 'g', 6); };
    QTest::newRow("dmut, small and negative") << "DMuT" << true << g6(-0.000123456789);
    QTest::newRow("dmut, with exponent") << "DMuT" << true << g6(-1.23456789e-05);
    QTest::newRow("dmut, plain") << "DMuT" << true << g6(0.104216);
    QTest::newRow("ratio") << "Ratio" << true << g6(-0.000987654321);
    QTest::newRow("ratio, large") << "Ratio" << true << g6(12345.6789);
    QTest::newRow("edge shift") << "DE" << true << g6(-0.000123456789);
    QTest::newRow("ROI, five characters") << "ROI" << true << g6(88888.8).left(5);
    QTest::newRow("NROI, five characters") << "NROI" << true << g6(-0.0123457).left(5);
    QTest::newRow("row name") << "Name" << true << "Mo-L3";
    QTest::newRow("atomic number") << "No" << true << "100";
    QTest::newRow("dmut threshold typed") << "ThDMut" << true << "0.005";
    QTest::newRow("fit residual") << "DispZansa" << false << g6(-1.23456789e-05);
    QTest::newRow("correlation") << "ElemsCorrelation" << false << g6(-0.000123456789);
}

void TestAnalyzer::resultFieldsShowWholeValues()
{
    QFETCH(QString, field);
    QFETCH(bool, inRows);
    QFETCH(QString, text);

    Analyzer a;
    a.setTargetElements(QStringLiteral("Fe Cu Zn"));
    // A field of the element rows is tested in every row at once, one of the panel by itself. Both
    // are found by object name, and a wrong name gives a null pointer, which the loop below
    // catches.
    QVector<QLineEdit *> fields;
    if (inRows) {
        for (ElemCtrl *row : qAsConst(a.elems))
            fields << row->findChild<QLineEdit *>(field);
    } else {
        fields << a.findChild<QLineEdit *>(field);
    }
    for (QLineEdit *e : qAsConst(fields)) {
        QVERIFY(e);
        e->setText(text);
    }
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    // Drawing the panel makes sure that the layout and any change of lettering made while painting
    // are done before the widths are measured.
    QVERIFY(!a.grab().isNull());
    for (QLineEdit *e : qAsConst(fields)) {
        QCOMPARE(e->text(), text);
        QVERIFY(e->fontMetrics().horizontalAdvance(text) <= e->contentsRect().width());
        QVERIFY2(showsWholeText(e), qPrintable(QStringLiteral("%1 px for %2").arg(e->width()).arg(text)));
        // The text must fit because the box is wide enough. A smaller font would also make it fit,
        // so the font is compared with the panel's.
        QCOMPARE(e->font(), a.font());
    }
}

void TestAnalyzer::fitsTheScreenWithElementRows_data()
{
    addLanguageRows();
}

// With element rows the panel still fits a screen 1600 pixels wide (less a window frame), it is
// as wide before they arrive, and at that width every field of a row shows its longest value whole.
void TestAnalyzer::fitsTheScreenWithElementRows()
{
    QFETCH(bool, japanese);
    DesktopFont font;
    Language language(japanese);
    QVERIFY(language.ok());
    Analyzer a;
    // The width without any element row, measured on the same panel and in the same language, for
    // the comparison after four rows have been added.
    const int before = a.minimumSizeHint().width();
    a.setTargetElements(QStringLiteral("Fe Cu Zn Mo"));
    language.leave();
    // The first rows do not widen the panel.
    QCOMPARE(a.minimumSizeHint().width(), before);
    QCOMPARE(a.elems.size(), 4);
    ElemCtrl *row = a.elems.last();
    // One long text for each field, written mostly with the digit 8 to take up room. They go into
    // the last row only, as the rows share the same form.
    const QList<QPair<QLineEdit *, QString>> longest = {
        {row->Name, QStringLiteral("Mo-L3")},      {row->No, QStringLiteral("888")},
        {row->Eng, QStringLiteral("88888.8")},     {row->DMuT, QStringLiteral("-0.000888888")},
        {row->Ratio, QStringLiteral("-0.000888888")},        {row->DE, QStringLiteral("-0.000888888")},
        {row->ROI, QStringLiteral("88888")},       {row->NROI, QStringLiteral("88888")},
        {row->ThDMut, QStringLiteral("0.005")},
    };
    for (const auto &f : longest)
        f.first->setText(f.second);
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    // 20 pixels are kept for the window frame, which leaves 1580 for the panel.
    QVERIFY2(a.minimumSizeHint().width() <= 1600 - 20, qPrintable(QString::number(a.minimumSizeHint().width())));
    // The panel is brought down to its minimum width, the narrowest that the layout allows. If all
    // texts fit here in the panel's font, they fit in any wider window too.
    a.resize(a.minimumSizeHint());
    QTRY_COMPARE(a.width(), a.minimumSizeHint().width());
    for (const auto &f : longest)
        QVERIFY2(showsWholeText(f.first) && f.first->font() == a.font(), qPrintable(f.first->objectName()));
}

// The reference rows' result boxes are capped at 60 and 80 pixels by the row's form: a long
// value is lettered smaller but shown whole, with the value in the tool tip; a short one is
// shown at full size again.
void TestAnalyzer::narrowBoxesKeepLongValuesWhole_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // True for the two boxes written through the row's own functions, which also set the tool tip.
    // The other two are filled with plain setText() here, so no tip is expected from them.
    QTest::addColumn<bool>("tipped");
    QTest::newRow("amount") << "T" << -1.23456789e-05 << "-1.23457e-05" << true;
    QTest::newRow("fraction") << "R" << -1.2345 << "-123.45" << true;
    QTest::newRow("edge jump") << "DMut" << -1.23456789e-05 << "-1.23457e-05" << false;
    QTest::newRow("edge energy") << "MidE" << 24350.3 << "24350.3" << false;
}

void TestAnalyzer::narrowBoxesKeepLongValuesWhole()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(bool, tipped);

    Analyzer a;
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    LCFReference *row = a.refs[1];
    QLineEdit *e = row->findChild<QLineEdit *>(field);
    QVERIFY(e);
    // The amount and the fraction go through the row, as results do. setFraction() takes a
    // fraction and shows percent, so -1.2345 must read "-123.45". The remaining boxes take six
    // significant digits directly.
    const auto write = [&](double v) {
        if (field == QLatin1String("T"))
            row->showAmount(v);
        else if (field == QLatin1String("R"))
            row->setFraction(v);
        else
            e->setText(QString::number(v, 'g', 6));
    };
    write(value);
    QVERIFY(!a.grab().isNull());
    QCOMPARE(e->text(), text);
    // The box may not grow past the maximum set by its form, so the whole text can be shown only
    // in smaller letters.
    QVERIFY(e->width() <= e->maximumWidth());
    QVERIFY2(showsWholeText(e),
             qPrintable(QStringLiteral("%1 px, %2 pt for %3").arg(e->width()).arg(e->font().pointSizeF()).arg(text)));
    QVERIFY(e->font().pointSizeF() <= a.font().pointSizeF());
    if (tipped)
        QCOMPARE(e->toolTip(), text);

    // A short value after a long one: the lettering must return to the panel's font, or a box once
    // shrunk would stay small for good.
    write(0.5);
    QVERIFY(!a.grab().isNull());
    QCOMPARE(e->font(), a.font());
    QVERIFY(showsWholeText(e));

    // A loaded reference puts its edge jump and edge energy under the tool tips as well.
    a.setLCFStd(1, true, 0, r1File, QStringLiteral("0"));
    QCOMPARE(row->DMut->toolTip(), row->DMut->text());
    QCOMPARE(row->MidE->toolTip(), row->MidE->text());
}

// The answer to a request sent for rows since rebuilt belongs to rows that are gone: dropped,
// while the answer to the next request, for the new rows, is taken.
void TestAnalyzer::staleElementAnswerAfterRebuild()
{
    Analyzer a;
    a.setTargetElements(QStringLiteral("Fe Cu"));
    a.selectAnalysisMode(2);
    QSignalSpy relayed(&a, &Analyzer::analyzeElemsFinished);
    XafsSpectrum s = spectrumOf(elementEnergies(), [](double E) { return elementAbsorption(E, 0.3, 0.6, 0); });
    // This pointer turns null when the row is deleted. It shows that the request outlived the row
    // it was made for.
    QPointer<ElemCtrl> oldRow = a.elems[0];
    a.analyzeSpectrum(s, SuggestElm());
    // As many rows as before, so that only the request number tells the answer is theirs.
    a.setTargetElements(QStringLiteral("Zn Ni"));
    // Long enough for the worker's answer to arrive and for the old rows to be deleted. A count of
    // 0 after the wait means that the answer was dropped and not merely late.
    QTest::qWait(100);
    QCOMPARE(relayed.count(), 0);
    QVERIFY(oldRow.isNull());
    QCOMPARE(a.elems.size(), 2);
    // "0.0" is the initial text of a row that no answer has reached, while a result of 0 is
    // written as "0". The two texts tell an untouched row from one with an empty result, as in the
    // check at the end.
    for (ElemCtrl *row : qAsConst(a.elems))
        QCOMPARE(row->DMuT->text(), QStringLiteral("0.0"));
    a.analyzeSpectrum(s, SuggestElm());
    QTRY_COMPARE(relayed.count(), 1);
    // No edge of Ni or Zn in the spectrum: both rows below threshold, background 0.
    for (ElemCtrl *row : qAsConst(a.elems))
        QCOMPARE(row->DMuT->text(), QStringLiteral("0"));
}

void TestAnalyzer::correlation()
{
    Analyzer a;
    a.setTargetElements(QStringLiteral("Fe Cu Zn"));
    QSignalSpy cor(&a, &Analyzer::setNewCorrelation);
    const double ratios[] = {1, 2, 5}, stds[] = {2, 4, 1};
    for (int i = 0; i < 3; ++i) {
        a.elems[i]->ratio = ratios[i];
        a.elems[i]->stdRatio = stds[i];
    }
    // Only the rows in use count. Fe and Cu give (1, 2) against (2, 4), so 10 / sqrt(5 · 20) = 1.
    // With Zn included it would be 15 / sqrt(30 · 21), about 0.6, so the row's exclusion is
    // visible in the number.
    a.elems[2]->Use->setChecked(false);
    QMetaObject::invokeMethod(&a, "calcCorrelation");
    QCOMPARE(cor.count(), 1);
    QVERIFY(nearlyEqual(cor.first()[0].toDouble(), 1.0, 1e-15));
    QCOMPARE(a.ElemsCorrelation->text(), QStringLiteral("1"));

    // With no row in use there is nothing to correlate and the division would be 0 by 0. The
    // calculation then sends no signal, and the text and the last value stay.
    for (ElemCtrl *row : qAsConst(a.elems))
        row->Use->setChecked(false);
    a.ElemsCorrelation->setText(QStringLiteral("kept"));
    QMetaObject::invokeMethod(&a, "calcCorrelation");
    QCOMPARE(cor.count(), 1);
    QCOMPARE(a.ElemsCorrelation->text(), QStringLiteral("kept"));
    QCOMPARE(a.correlation, 1.0);
}

void TestAnalyzer::correlationDisplay()
{
    Analyzer a;
    const QString formStyle = a.ElemsCorrelation->styleSheet();
    // Sending the signal directly tests the display for chosen values, without ratios that would
    // have to produce them.
    const auto show = [&a](double c) { emit a.setNewCorrelation(c); };
    show(0.5);
    QCOMPARE(a.ElemsCorrelation->text(), QStringLiteral("0.5"));
    QCOMPARE(a.ElemsCorrelation->styleSheet(), formStyle); // no change of the comparison yet
    // The style is rewritten only when the value passes from one side of the threshold, 0.999, to
    // the other. A fresh panel counts as below, so 0.5 changed nothing and this value brings the
    // first change.
    show(0.9995);
    QCOMPARE(a.ElemsCorrelation->text(), QStringLiteral("0.9995"));
    QCOMPARE(a.ElemsCorrelation->styleSheet(), QStringLiteral("background-color: rgb(211, 255, 241);"));
    QVERIFY(a.corAbove);
    show(0.999); // equal to the threshold: not above
    QCOMPARE(a.ElemsCorrelation->styleSheet(), QStringLiteral("background-color: rgb(176, 192, 192);"));
    // A text that the panel would never set. It survives the next value, also below the threshold,
    // only if the style is really left alone while the side stays the same.
    a.ElemsCorrelation->setStyleSheet(QStringLiteral("marker"));
    show(0.998);
    QCOMPARE(a.ElemsCorrelation->styleSheet(), QStringLiteral("marker"));
    QCOMPARE(a.correlation, 0.998);
}

// Ratio maps that are twice the standard ratios everywhere correlate exactly.
void TestAnalyzer::correlationMaps()
{
    Analyzer a;
    a.setTargetElements(QStringLiteral("Fe Cu"));
    AnalyzeCond ac;
    // Blocks of 3 × 3 over 6 × 6 pixels: four of them, which together cover all 36 pixels. Both
    // correlation maps need this region before they are recalculated.
    ac.init(6, 6, 1, 1, QRectF(0, 0, 6, 6), -1, -1);
    a.elemsCorMap.resetToRegion(ac);
    a.elemsCorThMap.resetToRegion(ac);
    const double stds[] = {0.5, 3};
    // The ratios are (1, 6) against the standards (0.5, 3), so the cosine is 18.5 / sqrt(37 ·
    // 9.25) = 1 at every block.
    for (int i = 0; i < 2; ++i) {
        a.elems[i]->stdRatio = stds[i];
        fillMap(a.elems[i]->mapN, 6, 6, [&](int, int) { return 2 * stds[i]; });
    }
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    QMetaObject::invokeMethod(&a, "recalcCorMap");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(a.ElemsProgress->text(), QStringLiteral("100.00"));
    for (int i = 0; i < 36; ++i) {
        QVERIFY(nearlyEqual(mapPixel(a.elemsCorMap, i), 1.0, 1e-15));
        QVERIFY(nearlyEqual(mapPixel(a.elemsCorThMap, i), 1.0, 1e-15));
    }
    QVERIFY(a.elemsCorMap.imgValid && a.elemsCorThMap.imgValid);

    // A correlation cannot exceed 1, so a threshold of 1.5 empties the threshold map everywhere.
    // The plain correlation map must keep its values.
    a.CorTh->setText(QStringLiteral("1.5"));
    emit a.CorTh->editingFinished();
    for (int i = 0; i < 36; ++i) {
        QVERIFY(nearlyEqual(mapPixel(a.elemsCorMap, i), 1.0, 1e-15));
        QCOMPARE(mapPixel(a.elemsCorThMap, i), 0.0);
    }

    // A row out of the test and one whose map is orthogonal: cos 0 where Cu's ratio is 0.
    fillMap(a.elems[1]->mapN, 6, 6, [](int x, int) { return x < 3 ? 0.0 : 6.0; });
    QMetaObject::invokeMethod(&a, "recalcCorMap");
    const double s2 = 0.25 + 9; // Σ s²
    // In the left half Cu's ratio is 0 and Fe's is 1, so only Fe's standard of 0.5 contributes:
    // 0.5 / sqrt(9.25), about 0.164. Pixel 5 lies in the right half, where the ratios are (1, 6)
    // as before.
    QVERIFY(nearlyEqual(mapPixel(a.elemsCorMap, 0), (0.5 * 1) / std::sqrt(s2 * 1), 1e-15));
    QVERIFY(nearlyEqual(mapPixel(a.elemsCorMap, 5), 1.0, 1e-15));
}

void TestAnalyzer::corThreshold()
{
    Analyzer a;
    a.CorTh->setText(QStringLiteral("0.95000001"));
    emit a.CorTh->editingFinished();
    QCOMPARE(a.CorTh->text(), QStringLiteral("0.95"));
    // The box is rewritten with six significant digits, but the comparison keeps the full number
    // that was typed. A text that is no number counts as 0, in the box as well as in the
    // threshold.
    QCOMPARE(a.corThreshold, 0.95000001);
    a.CorTh->setText(QStringLiteral("high"));
    emit a.CorTh->editingFinished();
    QCOMPARE(a.CorTh->text(), QStringLiteral("0"));
    QCOMPARE(a.corThreshold, 0.0);
}

void TestAnalyzer::setElemsStd()
{
    Analyzer a;
    a.setTargetElements(QStringLiteral("Fe Cu"));
    a.elems[0]->ratio = 1;
    a.elems[1]->ratio = 0.333333333;
    a.SetSTD->click();
    QCOMPARE(a.elems[1]->StdRatio->text(), QStringLiteral("0.333333"));
    // The standard takes the row's full ratio and not the rounded text beside it, so later
    // correlations lose no digits.
    QCOMPARE(a.elems[1]->stdRatio, 0.333333333);
    QCOMPARE(a.elems[0]->StdRatio->text(), QStringLiteral("1"));
}

void TestAnalyzer::elementHelpers_data()
{
    // A row is looked up by its exact name first and otherwise by the text read as a position from
    // 0. Text that is no number reads as 0 and so means the first row, and a position past the end
    // means none.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::newRow("by name") << "Cu-K" << 1;
    QTest::newRow("by position") << "2" << 2;
    QTest::newRow("not a number: first row") << "Xx" << 0;
    QTest::newRow("position past the rows") << "7" << -1;
    QTest::newRow("name is case-sensitive") << "cu-k" << 0;
}

void TestAnalyzer::elementHelpers()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    Analyzer &a = *shared;
    a.setSortByANo(true);
    a.setTargetElements(QStringLiteral("Fe Cu Zn"));
    // All rows are switched off, so the one row that is in use afterwards is the one the lookup
    // found.
    for (ElemCtrl *r : qAsConst(a.elems))
        r->Use->setChecked(false);
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.setElemUse(name, true);
    a.showElem(name);
    a.selectMainTarget(name);
    // The count is 2 for each name in the table, even for "7", where no row is found and nothing
    // is selected.
    QCOMPARE(changed.count(), 2);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(a.elems[i]->Use->isChecked(), i == row);
        // Where the lookup finds no row, the choice made when the list was built stays, which is
        // the first row. Use has no such default and remains off everywhere.
        QCOMPARE(a.elems[i]->Show->isChecked(), i == (row < 0 ? 0 : row));
        QCOMPARE(a.elems[i]->MainTarget->isChecked(), i == (row < 0 ? 0 : row));
    }

    // The name-only setters act on every row of that name, and on none otherwise.
    a.setElemNoNeg(name, false);
    a.setElemThDMut(name, 0.25);
    a.setElemROI(name, 7100.5, 7200);
    for (int i = 0; i < 3; ++i) {
        // These setters compare names only. "2" and "Xx" found a row above but match no name here,
        // so the rows keep their initial values: threshold 0.1, region 7000 to 7005, NoNeg on.
        const bool named = a.elems[i]->Name->text() == name;
        QCOMPARE(a.elems[i]->NoNeg->isChecked(), !named);
        QCOMPARE(a.elems[i]->ThDMut->text(), named ? QStringLiteral("0.25") : QStringLiteral("0.1"));
        QCOMPARE(a.elems[i]->ROIs->text(), named ? QStringLiteral("7100.5") : QStringLiteral("7000"));
        QCOMPARE(a.elems[i]->ROIe->text(), named ? QStringLiteral("7200") : QStringLiteral("7005"));
    }
    a.setElemsDE(12.3456789);
    for (ElemCtrl *r : qAsConst(a.elems))
        QCOMPARE(r->PrePostDE->text(), QStringLiteral("12.3457"));
    a.setSortByANo(false);
    QVERIFY(!a.SortByANo->isChecked());
}

void TestAnalyzer::elementDisplayCodes()
{
    Analyzer a;
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    const char *radios[] = {"ShowElemsDMut0", "ShowElemsDMutN", "ShowElemsCorr", "ShowElemsCorrTh", "ShowElemsMutPlus",
                            "ShowElemsMutMinus", "ShowElemsDE", "ShowElemsROI", "ShowElemsNROI"};
    for (int n = 0; n < 9; ++n) {
        a.selectElemsDispMode(n);
        QCOMPARE(a.elemsDispGroup->checkedButton()->objectName(), QLatin1String(radios[n]));
    }
    // An unknown code leaves the last radio checked but still announces a change: nine calls with
    // valid codes and this one make ten. The click that follows adds exactly one more.
    a.selectElemsDispMode(9);
    QCOMPARE(a.elemsDispGroup->checkedButton()->objectName(), QLatin1String(radios[8]));
    QCOMPARE(changed.count(), 10);
    a.ShowElemsCorr->click();
    QCOMPARE(changed.count(), 11);
}

// Names the map a table row expects. The panels and their maps do not exist when the table is
// filled, so the test turns the name into an address once it has set the panel up.
enum ExpectedMap {
    None,
    RefMap,
    Zansa,
    DMut,
    Rest,
    Ratio,
    ElemMap,
    ElemsCor,
    ElemsCorTh,
    SumUp,
    Processed,
    Map1,
    Map2
};
// Lets the enumeration be used as a column of test data. It has to stand before the functions that
// add or fetch such a column.
Q_DECLARE_METATYPE(ExpectedMap)

void TestAnalyzer::currentMap_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("radio"); // checked before asking
    QTest::addColumn<bool>("withContent"); // elements and residual-absorption images exist
    QTest::addColumn<ExpectedMap>("expected");
    QTest::addColumn<int>("index"); // row (LCF or element) and kind
    QTest::addColumn<int>("kind");
    QTest::newRow("LCF row 2 dMut") << 0 << "row2" << false << RefMap << 1 << 0;
    QTest::newRow("LCF row 4 ratio") << 0 << "row4ratio" << false << RefMap << 3 << 1;
    QTest::newRow("LCF zansa") << 0 << "ShowZ" << false << Zansa << 0 << 0;
    QTest::newRow("LCF ShowDMuT is no row") << 0 << "ShowDMuT" << false << None << 0 << 0;
    QTest::newRow("LCF ShowRatio is no row") << 0 << "ShowRatio" << false << None << 0 << 0;
    QTest::newRow("RA dmut without image") << 1 << "ShowDMuT" << false << None << 0 << 0;
    QTest::newRow("RA rest without image") << 1 << "ShowRest" << false << None << 0 << 0;
    QTest::newRow("RA dmut") << 1 << "ShowDMuT" << true << DMut << 0 << 0;
    QTest::newRow("RA rest") << 1 << "ShowRest" << true << Rest << 0 << 0;
    QTest::newRow("RA ratio") << 1 << "ShowRatio" << true << Ratio << 0 << 0;
    QTest::newRow("RA with a row radio") << 1 << "row2" << true << None << 0 << 0;
    // The element maps belong to the rows, so without rows there is no map to show. The two
    // correlation maps belong to the panel and are found even then.
    QTest::newRow("elements, no rows, dMut") << 2 << "ShowElemsDMut0" << false << None << 0 << 0;
    QTest::newRow("elements, no rows, ROI") << 2 << "ShowElemsROI" << false << None << 0 << 0;
    QTest::newRow("elements, no rows, correlation") << 2 << "ShowElemsCorr" << false << ElemsCor << 0 << 0;
    QTest::newRow("elements, no rows, cor. th") << 2 << "ShowElemsCorrTh" << false << ElemsCorTh << 0 << 0;
    // The position in this list is the number passed to ElemCtrl::map(). It differs from the
    // display codes, which count the two correlation radios in between: ShowElemsMutPlus is
    // display code 4 but map kind 2.
    const char *kinds[] = {"ShowElemsDMut0", "ShowElemsDMutN", "ShowElemsMutPlus", "ShowElemsMutMinus",
                           "ShowElemsDE",    "ShowElemsROI",   "ShowElemsNROI"};
    for (int k = 0; k < 7; ++k)
        QTest::addRow("elements, row 2, %s", kinds[k]) << 2 << kinds[k] << true << ElemMap << 1 << k;
    QTest::newRow("elements, correlation") << 2 << "ShowElemsCorr" << true << ElemsCor << 0 << 0;
    QTest::newRow("sum up") << 3 << "ShowZ" << false << SumUp << 0 << 0;
    QTest::newRow("processed") << 4 << "ShowProcessedMap" << false << Processed << 0 << 0;
    QTest::newRow("map 1") << 4 << "ShowMap1" << false << Map1 << 0 << 0;
    QTest::newRow("map 2") << 4 << "ShowMap2" << false << Map2 << 0 << 0;
}

void TestAnalyzer::currentMap()
{
    QFETCH(int, mode);
    QFETCH(QString, radio);
    QFETCH(bool, withContent);
    QFETCH(ExpectedMap, expected);
    QFETCH(int, index);
    QFETCH(int, kind);
    Analyzer &a = *shared;
    // The shared panel may still hold rows and pictures from earlier tests. They are removed
    // first, because the rows without content expect no map at all.
    a.setTargetElements(QString());
    for (Analyzed2DRes *m : {&a.dmutMap, &a.restMap, &a.ratioMap})
        m->clear();
    a.selectLCFMapKind(1);
    if (withContent) {
        a.setTargetElements(QStringLiteral("Fe Cu"));
        for (Analyzed2DRes *m : {&a.dmutMap, &a.restMap, &a.ratioMap})
            fillMap(*m, 3, 3, [](int x, int) { return x; });
    }
    // The mode is set before the radio is clicked. The same radio can mean different maps:
    // ShowDMuT gives the residual-absorption map in mode 1 and nothing in mode 0.
    a.selectAnalysisMode(mode);
    if (radio == QLatin1String("row2")) {
        a.refs[1]->Show->click();
    } else if (radio == QLatin1String("row4ratio")) {
        a.refs[3]->Show->click();
        a.selectLCFMapKind(0);
    } else {
        auto *b = a.findChild<QAbstractButton *>(radio);
        QVERIFY(b);
        b->click();
    }
    if (withContent)
        a.elems[1]->Show->click();

    // Stays null for None, so the comparison at the end also checks that the panel reports no map.
    // Addresses are compared, not contents, as several maps here hold the same values.
    Analyzed2DRes *want = nullptr;
    switch (expected) {
    case None: break;
    case RefMap: want = a.refs[index]->maps[kind]; break;
    case Zansa: want = &a.zansaMap; break;
    case DMut: want = &a.dmutMap; break;
    case Rest: want = &a.restMap; break;
    case Ratio: want = &a.ratioMap; break;
    case ElemMap: want = a.elems[index]->map(kind); break;
    case ElemsCor: want = &a.elemsCorMap; break;
    case ElemsCorTh: want = &a.elemsCorThMap; break;
    case SumUp: want = &a.sumUpMap; break;
    case Processed: want = &a.processedMap; break;
    case Map1: want = &a.eShiftMap1; break;
    case Map2: want = &a.eShiftMap2; break;
    }
    QCOMPARE(a.currentMap(), want);
}

// The ranges reach every scaled map; the fixed-scale flag decides which colours change.
void TestAnalyzer::scales()
{
    Analyzer a;
    a.setTargetElements(QStringLiteral("Fe"));
    ElemCtrl *row = a.elems[0];
    // One map that follows the dMut range and one that follows the ratio range, filled with the
    // same values. Any difference in their colours later on can come only from the two ranges.
    Analyzed2DRes *elemMap = &row->map0, *refRatio = a.refs[0]->maps[1];
    fillMap(*elemMap, 4, 1, [](int x, int) { return 0.5 * x; }); // 0 … 1.5
    fillMap(*refRatio, 4, 1, [](int x, int) { return 0.5 * x; });
    const QImage before = elemMap->img()->copy();

    a.DMutScaleMax->setText(QStringLiteral("2"));
    a.RatioScaleMax->setText(QStringLiteral("4"));
    // Two boxes were changed but only one reports the end of its entry. Both ranges are expected
    // in the maps, so all scale boxes are read on each report.
    emit a.DMutScaleMax->editingFinished();
    QCOMPARE(elemMap->scaleMax, 2.0);
    QCOMPARE(a.zansaMap.scaleMax, 2.0);
    QCOMPARE(a.ratioMap.scaleMax, 4.0);
    QCOMPARE(refRatio->scaleMax, 4.0);
    QCOMPARE(a.refs[0]->maps[0]->scaleMax, 2.0);
    // -1e300 is the initial value of a map that has not been given a range.
    QCOMPARE(a.sumUpMap.scaleMax, -1e300); // not a scaled map
    // The new range is stored but not used while the fixed scale is off, so the picture must still
    // equal the copy taken before the edits.
    QCOMPARE(elemMap->img()->copy(), before);

    a.FixedScale->setChecked(true);
    for (Analyzed2DRes *m : {elemMap, refRatio, &a.zansaMap, &a.dmutMap, &a.restMap, &a.ratioMap})
        QVERIFY(m->fixedScale);
    QVERIFY(!a.elemsCorMap.fixedScale && !a.processedMap.fixedScale);
    // Value 1.5 over 0 … 2, and over 0 … 4 for the ratio map.
    unsigned char grey[3];
    // 1.5 / 2 = 0.75 and 1.5 / 4 = 0.375 are the places on the bar that pixel 3 must be coloured
    // by. The first colour component stands for the whole grey value in the comparison.
    bar->colorOf(0.75, grey);
    QCOMPARE(qGray(elemMap->img()->pixel(3, 0)), int(grey[0]));
    bar->colorOf(0.375, grey);
    QCOMPARE(qGray(refRatio->img()->pixel(3, 0)), int(grey[0]));

    // A row made after the last scaleChanged keeps its maps' own initial range: switching the
    // fixed scale alone does not hand it the edits.
    a.setTargetElements(QStringLiteral("Cu"));
    // The scale is switched off and on to make the panel handle the new row. That passes on the
    // flag but not the edited range, which the older maps still have.
    a.FixedScale->setChecked(false);
    a.FixedScale->setChecked(true);
    QVERIFY(a.elems[0]->map0.fixedScale);
    QCOMPARE(a.elems[0]->map0.scaleMax, -1e300);
    QCOMPARE(refRatio->scaleMax, 4.0);
}

// The legend shows the range of the map on display, not that of the last map a pass handled.
void TestAnalyzer::legendFollowsShownMap()
{
    Analyzer a;
    a.setTargetElements(QStringLiteral("Fe Cu"));
    fillMap(*a.refs[0]->maps[0], 4, 2, [](int x, int y) { return x + 10 * y; }); // 0 … 13
    fillMap(a.ratioMap, 4, 2, [](int x, int) { return 100 + x; });
    fillMap(a.elems[1]->mapNROI, 4, 2, [](int x, int) { return -x; });
    a.refs[0]->Show->click();
    QCOMPARE(a.currentMap(), a.refs[0]->maps[0]);
    // A value that none of the maps contains, so that the range found afterwards must have been
    // written by scaleChanged(). The ratio map, at 100 to 103, would show up if the last map
    // handled set the legend.
    bar->valueMin = bar->valueMax = -7;
    QMetaObject::invokeMethod(&a, "scaleChanged");
    QCOMPARE(bar->valueMin, 0.0);
    QCOMPARE(bar->valueMax, 13.0);

    a.FixedScale->setChecked(true); // the shown map is coloured over 0 … 1 now
    QCOMPARE(bar->valueMin, 0.0);
    QCOMPARE(bar->valueMax, 1.0);

    a.selectAnalysisMode(2);
    // Element row 0 is still the shown one, and its NROI map was never filled. With no picture to
    // describe, the legend keeps the range it had.
    a.ShowElemsNROI->click(); // row 0 shown, its map has no image: the legend stays
    QCOMPARE(bar->valueMax, 1.0);
    a.elems[1]->Show->click();
    QCOMPARE(bar->valueMin, 0.0);
    QCOMPARE(bar->valueMax, 1.0); // fixed: over the dMut range
    a.FixedScale->setChecked(false);
    // Without the fixed scale the legend takes the shown map's own range, here -3 to 0 for the
    // values -x.
    QCOMPARE(bar->valueMin, -3.0);
    QCOMPARE(bar->valueMax, 0.0);
}

void TestAnalyzer::scaleSetters()
{
    Analyzer a;
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.setDMutScaleMax(2.123456789);
    a.setDMutScaleMin(-1);
    a.setRatioScaleMax(0.5);
    a.setRatioScaleMin(0.25);
    QCOMPARE(a.DMutScaleMax->text(), QStringLiteral("2.12346"));
    QCOMPARE(a.DMutScaleMin->text(), QStringLiteral("-1"));
    // The maps receive the number read back from the box, so 2.123456789 arrives as 2.12346. What
    // is shown and what is used are the same here, unlike the correlation threshold, which keeps
    // its full digits.
    QCOMPARE(a.zansaMap.scaleMax, 2.12346);
    QCOMPARE(a.zansaMap.scaleMin, -1.0);
    QCOMPARE(a.ratioMap.scaleMin, 0.25);
    QCOMPARE(a.ratioMap.scaleMax, 0.5);
    // Each of the four setters announces one change. Setting the fixed scale adds a fifth, but
    // only when the state really changes.
    QCOMPARE(changed.count(), 4);
    a.setFixedScale(true);
    QVERIFY(a.FixedScale->isChecked());
    QVERIFY(a.dmutMap.fixedScale);
    QCOMPARE(changed.count(), 5);
    a.setFixedScale(true); // no change of state, nothing runs
    QCOMPARE(changed.count(), 5);
    a.DMutScaleMax->setText(QStringLiteral("x"));
    QMetaObject::invokeMethod(&a, "scaleChanged");
    QCOMPARE(a.dmutMap.scaleMax, 0.0);
}

void TestAnalyzer::processMaps_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("m2");
    QTest::addColumn<double>("expected");
    // Blocks of 3 × 3 pixels inside both maps: sums 27 · 3 and 9 · 1.
    QTest::newRow("sub") << "ProcTypeSub" << 1.0 << 18.0;
    // The operation works on the sums of a block, 27 and 9, and each of its nine pixels gets the
    // result: 27 - 9 = 18 and 27 / 9 = 3. The mask keeps the first sum where the second is above 0
    // and gives 0 elsewhere, negative sums included. A zero divisor gives 1 instead of an infinite
    // value.
    QTest::newRow("div") << "ProcTypeDiv" << 1.0 << 3.0;
    QTest::newRow("mask") << "ProcTypeMask" << 1.0 << 27.0;
    QTest::newRow("div by 0") << "ProcTypeDiv" << 0.0 << 1.0;
    QTest::newRow("mask by 0") << "ProcTypeMask" << 0.0 << 0.0;
    QTest::newRow("mask by negative") << "ProcTypeMask" << -1.0 << 0.0;
    QTest::newRow("sub by 0") << "ProcTypeSub" << 0.0 << 27.0;
}

void TestAnalyzer::processMaps()
{
    QFETCH(QString, kind);
    QFETCH(double, m2);
    QFETCH(double, expected);
    Analyzer &a = *shared;
    // The main window's answer for a 12 × 9 image with a selection: blocks of 3 × 3 centred at
    // (4, 1), (7, 1), (4, 4), (7, 4).
    QObject mainWindow; // the connection ends with the test
    // The panel asks for the region through a signal whose argument is a reference. The connection
    // is direct, so the condition is filled in when the emission returns and the panel can use it
    // straight away.
    connect(&a, &Analyzer::askAnalyzeCond, &mainWindow,
            [](AnalyzeCond &ac) { ac.init(12, 9, 1, 1, QRectF(3, 0, 6, 6), -1, -1); });
    fillMap(a.eShiftMap1, 12, 9, [](int, int) { return 3.0; });
    fillMap(a.eShiftMap2, 12, 9, [m2](int, int) { return m2; });
    a.findChild<QRadioButton *>(kind)->click();
    a.AskProcessMaps->click();
    const Analyzed2DRes &p = a.processedMap;
    QCOMPARE(p.cond.W, 12);
    QCOMPARE(p.cond.H, 9);
    QVERIFY(p.imgValid);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The selection covers x from 3 to 8 and y from 0 to 5, exactly the four blocks.
            // Pixels outside are never written and stay 0, and the processed map still has the
            // full size of 12 × 9.
            const bool inBlocks = x >= 3 && x <= 8 && y <= 5;
            QCOMPARE(mapPixel(p, y * 12 + x), inBlocks ? expected : 0.0);
        }
    }
}

void TestAnalyzer::processMapsNeedsBothImages()
{
    Analyzer a;
    int asked = 0;
    connect(&a, &Analyzer::askAnalyzeCond, this, [&asked](AnalyzeCond &) { ++asked; });
    fillMap(a.eShiftMap1, 3, 3, [](int, int) { return 1.0; });
    // The second map has no picture yet. The panel has to stop before it asks for a region, so
    // both the question and the data must be missing.
    QMetaObject::invokeMethod(&a, "processMaps");
    QCOMPARE(asked, 0);
    QVERIFY(a.processedMap.data == nullptr);

    // Without an image loaded the region stays the default one: one block, written nowhere.
    fillMap(a.eShiftMap2, 3, 3, [](int, int) { return 1.0; });
    QMetaObject::invokeMethod(&a, "processMaps");
    QCOMPARE(asked, 1);
    QVERIFY(a.processedMap.data == nullptr);
    // One block was calculated although no data array exists, so its value is visible only in the
    // running maximum.
    QCOMPARE(a.processedMap.dataMax, 0.0); // the block at (0, 0): 1 − 1
}

void TestAnalyzer::capture()
{
    Analyzer a;
    // Pixel 5 of the 3 × 2 map is (2, 1), so its value is 2 · 1 = 2. The same pixel is followed
    // through all the captures below.
    fillMap(*a.refs[1]->maps[1], 3, 2, [](int x, int y) { return x * y; });
    a.refs[1]->Show->click();
    a.selectLCFMapKind(0);
    a.CaptureAsMap1->click();
    // The captured map is named after its source row, counted from 1, and the label shows the same
    // name.
    QCOMPARE(a.eShiftMap1.name, QStringLiteral("LCF Ref 2"));
    QCOMPARE(a.Map1Name->text(), QStringLiteral("LCF Ref 2"));
    QVERIFY(a.eShiftMap1.imgValid);
    QCOMPARE(mapPixel(a.eShiftMap1, 5), 2.0);
    // The capture has its own data, so a later run that overwrites the reference map does not
    // change it.
    QVERIFY(a.eShiftMap1.data != a.refs[1]->maps[1]->data);

    // Capturing map 1 into itself leaves it; map 1 into map 2 copies it.
    a.selectAnalysisMode(4);
    // Map 1 is now the shown map, so capturing it as map 1 makes source and target the same
    // object. Emptying the target first would destroy the data, hence the check of name and pixel.
    a.ShowMap1->click();
    a.CaptureAsMap1->click();
    QCOMPARE(a.eShiftMap1.name, QStringLiteral("LCF Ref 2"));
    QCOMPARE(mapPixel(a.eShiftMap1, 5), 2.0);
    a.CaptureAsMap2->click();
    QCOMPARE(a.Map2Name->text(), QStringLiteral("LCF Ref 2"));
    QCOMPARE(mapPixel(a.eShiftMap2, 5), 2.0);

    // Nothing shown: the map keeps what it had and shows its own name.
    a.selectAnalysisMode(1);
    // The label is emptied beforehand to show that it is written again from the map's own name,
    // although in mode 1 there is no picture to capture.
    a.Map2Name->clear();
    a.CaptureAsMap2->click();
    QCOMPARE(a.Map2Name->text(), QStringLiteral("LCF Ref 2"));
    QCOMPARE(mapPixel(a.eShiftMap2, 5), 2.0);
}

void TestAnalyzer::loadMapFiles()
{
    Analyzer a;
    QString asked;
    Analyzed2DRes *target = nullptr;
    // The main window's loadMap, answering in the panel's thread before the emission returns.
    connect(&a, &Analyzer::loadMap, this, [&](const QString &fname, Analyzed2DRes &map, EMPHeader &h) {
        QVERIFY(!h.valid);
        // The lambda records which file and which map were asked for, then reports success only
        // for names ending in ".emp". The header comes in as not valid, so a handler that does
        // nothing counts as a failed load.
        asked = fname;
        target = &map;
        h.valid = fname.endsWith(QLatin1String(".emp"));
    });
    emit a.map1Dialog()->fileSelected(QStringLiteral("/data/a.emp"));
    QCOMPARE(asked, QStringLiteral("/data/a.emp"));
    QCOMPARE(target, &a.eShiftMap1);
    QCOMPARE(a.Map1Name->text(), QStringLiteral("/data/a.emp"));
    // A failed load leaves the label with the last file that was read, and does not name one whose
    // contents are not in the map.
    emit a.map1Dialog()->fileSelected(QStringLiteral("/data/b.txt"));
    QCOMPARE(a.Map1Name->text(), QStringLiteral("/data/a.emp"));
    a.loadMap2(QStringLiteral("/data/c.emp"));
    QCOMPARE(target, &a.eShiftMap2);
    QCOMPARE(a.Map2Name->text(), QStringLiteral("/data/c.emp"));

    // The dialogs open without modality.
    a.SelMap2->click();
    QVERIFY(a.map2Dialog()->isVisible());
    QVERIFY(!a.map2Dialog()->isModal());
    // The dialog is not modal and remains open after the click returns, so the test closes it
    // itself.
    a.map2Dialog()->reject();
}

void TestAnalyzer::selectImage()
{
    Analyzer a;
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    // The number is the radio's id: 0 to 3 for the rows and 7 for ShowZ. An id without a button,
    // such as 42, leaves the choice alone but still announces a change, which is why three calls
    // give three signals.
    a.selectImage(7);
    QVERIFY(a.ShowZ->isChecked());
    a.selectImage(2);
    QVERIFY(a.refs[2]->Show->isChecked());
    a.selectImage(42);
    QVERIFY(a.refs[2]->Show->isChecked());
    QCOMPARE(changed.count(), 3);
    // A click by the user announces exactly one change, like a call from code. Were both the click
    // and the state change connected, the count would rise by two.
    a.refs[0]->Show->click();
    QCOMPARE(changed.count(), 4);
    a.SelRatio->click();
    QCOMPARE(changed.count(), 5);
}

QTEST_MAIN(TestAnalyzer)
#include "tst_analyzer.moc"
