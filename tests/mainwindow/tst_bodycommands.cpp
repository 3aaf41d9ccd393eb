// The batch command executor of the main window: what each command word sets, and when a
// line is answered: at once, at the end of the load it started, or never.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "batch/BatchDispatcher.h"
#include "mainwindow/Body.h"
#include "panels/BatchCtrl.h"
#include "panels/EOFSetup.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/Tavrinel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

using namespace BodyTestKit;

namespace {

// The first display byte of the shown I1 image as it was built, before "marked" overwrote it.
QHash<const TiffData *, uchar> markedPixels;
// The colour bar's handles "marked" moved to without applying them to any image.
constexpr double markedLower = 0.3;
constexpr double markedUpper = 0.8;

// What a row of the command table looks at after its lines: "[root:]Object/Child.property"
// (roots: the two energy panels "eofI1", "eofI0" and "spectrumView"; else the main form), or
// one of the "@" values below.
QVariant probe(Body &b, const QString &what)
{
    if (what == "@cx")
        return b.parts().cx;
    if (what == "@cy")
        return b.parts().cy;
    if (what == "@selection")
        return QRectF(formWidget<ImgDispA>(b, "dispA")->selX, formWidget<ImgDispA>(b, "dispA")->selY,
                      formWidget<ImgDispA>(b, "dispA")->selW, formWidget<ImgDispA>(b, "dispA")->selH);
    if (what == "@selected")
        return formWidget<ImgDispA>(b, "dispA")->selected;
    if (what == "@view")
        return QRectF(formWidget<ImgDispA>(b, "dispA")->viewX, formWidget<ImgDispA>(b, "dispA")->viewY,
                      formWidget<ImgDispA>(b, "dispA")->viewW, formWidget<ImgDispA>(b, "dispA")->viewH);
    if (what == "@cbarRange")
        return QPointF(formWidget<ColorBar>(b, "CBar")->valueMin, formWidget<ColorBar>(b, "CBar")->valueMax);
    if (what == "@i1Count")
        return b.parts().stacks.images(ImageStacks::Stack::I1).size();
    if (what == "@i0Count")
        return b.parts().stacks.images(ImageStacks::Stack::I0).size();
    if (what == "@shownIndex")
        return b.parts().stacks.images(ImageStacks::Stack::I1).indexOf(formWidget<ImgDispA>(b, "dispA")->data);
    if (what == "@rebuiltImages") {
        int n = 0;
        for (const TiffData *d : qAsConst(b.parts().stacks.images(ImageStacks::Stack::I1)))
            n += (markedPixels.contains(d) && d->displayBuffer && d->displayBuffer[0] == markedPixels.value(d)) ? 1 : 0;
        return n;
    }
    if (what == "@imagesOnMovedHandles") {
        int n = 0;
        for (const TiffData *d : qAsConst(b.parts().stacks.images(ImageStacks::Stack::I1)))
            n += (d->displayLower == markedLower && d->displayUpper == markedUpper) ? 1 : 0;
        return n;
    }
    if (what.startsWith("@exists:"))
        return QFileInfo::exists(what.mid(8));

    QString path = what.section(QLatin1Char('.'), 0, 0);
    const QByteArray prop = what.section(QLatin1Char('.'), 1).toLatin1();
    QObject *root = &b;
    if (path.contains(QLatin1Char(':'))) {
        const QString r = path.section(QLatin1Char(':'), 0, 0);
        path = path.section(QLatin1Char(':'), 1);
        if (r == "eofI1")
            root = formWidget<SelectDataFiles>(b, "SelectI1Files")->eofSetup;
        else if (r == "eofI0")
            root = formWidget<SelectDataFiles>(b, "SelectI0Files")->eofSetup;
        else if (r == "spectrumView")
            root = b.parts().spectrumView;
        else
            return QStringLiteral("unknown root %1").arg(r);
    }
    QObject *o = formObject(root, path);
    if (!o)
        return QStringLiteral("no single object %1").arg(path);
    return o->property(prop.constData());
}

} // namespace

class TestBodyCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void commandSetsWidget_data();
    void commandSetsWidget();
    void answers_data();
    void answers();
    void loadCommands_data();
    void loadCommands();
    void handLoadWhileBatchWaits_data();
    void handLoadWhileBatchWaits();
    void execWhileALineWaits();

private:
    // "shown": on screen with both stacks loaded and the last I1 image shown; "marked": the
    // same with the first display byte of the shown image changed, so that a rebuild of its
    // display image shows, and the bar's handles moved as by a drag not yet applied.
    bool prepare(Body &b, const QString &prep);
    bool loadByHand(Body &b, bool i1, const QStringList &files, bool newFile);

    QTemporaryDir dir;
    QStringList i1Files; // three 5 x 4 images at 9000, 9010, 9020 eV
    QStringList i0Files; // two
    QString patternDir; // c_..., a_..., b_... .tif written in that order, z.dat, notes.txt
    QStringList patternSorted;
};

void TestBodyCommands::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    for (int k = 0; k < 3; ++k) {
        i1Files << energyFileName(dir.path(), QStringLiteral("f"), 9000 + 10 * k);
        QVERIFY(writeImage(i1Files.last(), 5, 4, [k](int x, int y) { return 10 * (k + 1) + x + y; }));
    }
    for (int k = 0; k < 2; ++k) {
        i0Files << energyFileName(dir.path(), QStringLiteral("j"), 9000 + 20 * k);
        QVERIFY(writeImage(i0Files.last(), 5, 4, [](int, int) { return 100; }));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pattern")));
    patternDir = dir.filePath(QStringLiteral("pattern"));
    for (const char *stem : {"c", "a", "b"}) {
        QVERIFY(
            writeImage(energyFileName(patternDir, QString::fromLatin1(stem), 9000), 5, 4, [](int, int) { return 7; }));
    }
    QVERIFY(writeImage(patternDir + QStringLiteral("/z.dat"), 5, 4, [](int, int) { return 7; }));
    QVERIFY(writeTestFile(patternDir + QStringLiteral("/notes.txt"), "not an image\n"));
    for (const char *stem : {"a", "b", "c"})
        patternSorted << energyFileName(patternDir, QString::fromLatin1(stem), 9000);
}

bool TestBodyCommands::loadByHand(Body &b, bool i1, const QStringList &files, bool newFile)
{
    LoadWatch watch(i1 ? b.parts().stacks.loader(ImageStacks::Stack::I1)
                       : b.parts().stacks.loader(ImageStacks::Stack::I0));
    if (i1)
        b.readI1Files(files, newFile);
    else
        b.readI0Files(files, newFile);
    return watch.waitFor(1);
}

bool TestBodyCommands::prepare(Body &b, const QString &prep)
{
    if (prep == "shown") {
        b.show();
        // A new I0 list clears the view too, so the I0 stack comes first.
        return QTest::qWaitForWindowExposed(&b) && loadByHand(b, false, i0Files, true)
            && loadByHand(b, true, i1Files, true)
            && formWidget<ImgDispA>(b, "dispA")->data == b.parts().stacks.images(ImageStacks::Stack::I1).last();
    }
    if (prep == "marked") {
        if (!prepare(b, QStringLiteral("shown")))
            return false;
        markedPixels.clear();
        formWidget<ImgDispA>(b, "dispA")->grab();
        TiffData *d = formWidget<ImgDispA>(b, "dispA")->data;
        if (!d || !d->displayBuffer)
            return false;
        markedPixels.insert(d, d->displayBuffer[0]);
        d->displayBuffer[0] = uchar(~d->displayBuffer[0]);
        formWidget<ColorBar>(b, "CBar")->lower = markedLower;
        formWidget<ColorBar>(b, "CBar")->upper = markedUpper;
        return true;
    }
    return prep.isEmpty();
}

void TestBodyCommands::commandSetsWidget_data()
{
    QTest::addColumn<QString>("prep");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QVariant>("expected");

    auto row
        = [](const char *name, const char *prep, const QStringList &lines, const char *what, const QVariant &expected) {
              QTest::newRow(name) << QString::fromLatin1(prep) << lines << QString::fromLatin1(what) << expected;
          };
    const QString spectra = dir.filePath(QStringLiteral("sp.dat"));

    // 0, 1: clearing one stack leaves the other.
    row("0 clear_I1_files", "shown", {"clear_I1_files"}, "@i1Count", 0);
    row("0 clear_I1_files keeps I0", "shown", {"clear_I1_files"}, "@i0Count", 2);
    row("0 clear_I1_files empties the list", "shown", {"clear_I1_files"}, "SelectI1Files/Selected.count", 0);
    row("1 clear_I0_files", "shown", {"clear_I0_files"}, "@i0Count", 0);
    row("1 clear_I0_files keeps I1", "shown", {"clear_I0_files"}, "@i1Count", 3);
    // 2, 3, 18, 19: the energy panels' pattern.
    row("2 set_i1_energy_pattern", "", {"set_i1_energy_pattern \\d\\d\\d\\d"}, "eofI1:Pattern.text", "\\d\\d\\d\\d");
    row("3 set_i0_energy_pattern", "", {"set_i0_energy_pattern abc"}, "eofI0:Pattern.text", "abc");
    row("3 set_i0_energy_pattern leaves I1", "", {"set_i0_energy_pattern abc"}, "eofI1:Pattern.text",
        "(\\d|)\\d\\d\\d\\d_\\d\\d\\d\\d");
    row("18 eng_by_name_reg_exp_i0", "", {"eng_by_name_reg_exp_i0 \\d+eV"}, "eofI0:Pattern.text", "\\d+eV");
    row("19 eng_by_name_reg_exp_i1", "", {"eng_by_name_reg_exp_i1 p1"}, "eofI1:Pattern.text", "p1");
    // 8 to 13: thinning and trimming, as integers.
    row("8 cut_f_i0", "", {"cut_f_i0 3"}, "SelectI0Files/CutFirst.text", "3");
    row("8 cut_f_i0 leaves I1", "", {"cut_f_i0 3"}, "SelectI1Files/CutFirst.text", "0");
    row("9 cut_f_i1 of no number", "", {"cut_f_i1 x"}, "SelectI1Files/CutFirst.text", "0");
    row("9 cut_f_i1", "", {"cut_f_i1 2"}, "SelectI1Files/CutFirst.text", "2");
    row("10 cut_l_i0", "", {"cut_l_i0 2"}, "SelectI0Files/CutLast.text", "2");
    row("11 cut_l_i1 negative", "", {"cut_l_i1 -1"}, "SelectI1Files/CutLast.text", "-1");
    row("12 skip_i0", "", {"skip_i0 4"}, "SelectI0Files/Skip.text", "4");
    row("13 skip_i1 of a fraction", "", {"skip_i1 2.5"}, "SelectI1Files/Skip.text", "0");
    // 14, 15: a flag is on for exactly 1.
    row("14 show_latest_i0 0", "", {"show_latest_i0 0"}, "SelectI0Files/ShowLatest.checked", false);
    row("15 show_latest_i1 2 is off", "", {"show_latest_i1 2"}, "SelectI1Files/ShowLatest.checked", false);
    row("15 show_latest_i1 1", "", {"show_latest_i1 0", "show_latest_i1 1"}, "SelectI1Files/ShowLatest.checked", true);
    // 16, 17, 22, 23: how the energies are found.
    row("22 eng_by_calc_i0", "", {"eng_by_calc_i0 1"}, "eofI0:FromFileNum.checked", true);
    row("23 eng_by_calc_i1", "", {"eng_by_calc_i1 1"}, "eofI1:FromFileNum.checked", true);
    row("23 eng_by_calc_i1 leaves I0", "", {"eng_by_calc_i1 1"}, "eofI0:FromFileName.checked", true);
    row("16 eng_by_name_i0", "", {"eng_by_calc_i0 1", "eng_by_name_i0"}, "eofI0:FromFileName.checked", true);
    row("17 eng_by_name_i1", "", {"eng_by_calc_i1 1", "eng_by_name_i1"}, "eofI1:FromFileName.checked", true);
    // 20, 21: 6 significant digits.
    row("20 eng_by_name_factor_i0", "", {"eng_by_name_factor_i0 0.0012345678"}, "eofI0:Factor.text", "0.00123457");
    row("21 eng_by_name_factor_i1", "", {"eng_by_name_factor_i1 1000"}, "eofI1:Factor.text", "1000");
    // 24 to 31: the even-spacing fields and their reactions (Start 8000, Delta 1, End 9000,
    // Num 1000 at start): End = Start + Num·Delta, Delta = (End − Start) / Num.
    row("25 eng_calc_base_i1 sets Start", "", {"eng_calc_base_i1 9000"}, "eofI1:Start.text", "9000");
    row("25 eng_calc_base_i1 sets End", "", {"eng_calc_base_i1 9000"}, "eofI1:End.text", "10000");
    row("24 eng_calc_base_i0 rounded", "", {"eng_calc_base_i0 8000.123456"}, "eofI0:Start.text", "8000.12");
    row("24 eng_calc_base_i0 End", "", {"eng_calc_base_i0 8000.123456"}, "eofI0:End.text", "9000.12");
    row("26 eng_calc_delta_i0 sets End", "", {"eng_calc_delta_i0 0.5"}, "eofI0:End.text", "8500");
    row("27 eng_calc_delta_i1", "", {"eng_calc_delta_i1 2"}, "eofI1:Delta.text", "2");
    row("28 eng_calc_end_i0 sets Delta", "", {"eng_calc_end_i0 9500"}, "eofI0:Delta.text", "1.5");
    row("29 eng_calc_end_i1", "", {"eng_calc_end_i1 8500"}, "eofI1:End.text", "8500");
    row("30 eng_calc_num_i0 sets Delta", "", {"eng_calc_num_i0 500"}, "eofI0:Delta.text", "2");
    row("31 eng_calc_num_i1", "", {"eng_calc_num_i1 250"}, "eofI1:NumOfPoints.text", "250");
    row("31 eng_calc_num_i1 of a fraction", "", {"eng_calc_num_i1 3.7"}, "eofI1:NumOfPoints.text", "0");
    // 32 to 35: even in energy or in angle (angle at start).
    row("32 eng_calc_even_in_eng_i0", "", {"eng_calc_even_in_eng_i0 1"}, "eofI0:EvenInEnergy.checked", true);
    row("33 eng_calc_even_in_eng_i1", "", {"eng_calc_even_in_eng_i1 1"}, "eofI1:EvenInEnergy.checked", true);
    row("34 eng_calc_even_in_deg_i0", "", {"eng_calc_even_in_eng_i0 1", "eng_calc_even_in_deg_i0 1"},
        "eofI0:EvenInAngle.checked", true);
    row("35 eng_calc_even_in_deg_i1", "", {"eng_calc_even_in_eng_i1 1", "eng_calc_even_in_deg_i1 1"},
        "eofI1:EvenInAngle.checked", true);
    // 36, 37: three units; an index at or past the count changes nothing.
    row("36 eng_calc_disp_unit_i0 2", "", {"eng_calc_disp_unit_i0 2"}, "eofI0:DisplayUnit.currentIndex", 2);
    row("37 eng_calc_disp_unit_i1 7", "", {"eng_calc_disp_unit_i1 7"}, "eofI1:DisplayUnit.currentIndex", 0);
    row("37 eng_calc_disp_unit_i1 3", "", {"eng_calc_disp_unit_i1 1", "eng_calc_disp_unit_i1 3"},
        "eofI1:DisplayUnit.currentIndex", 1);
    row("37 eng_calc_disp_unit_i1 -1", "", {"eng_calc_disp_unit_i1 1", "eng_calc_disp_unit_i1 -1"},
        "eofI1:DisplayUnit.currentIndex", 1);
    // 38, 39: a reference file; one that cannot be read still shows its path.
    row("38 eng_by_ref_i0 checks", "", {"eng_by_ref_i0 /nonexistent/ref.dat"}, "eofI0:FromRefFile.checked", true);
    row("38 eng_by_ref_i0 path", "", {"eng_by_ref_i0 /nonexistent/ref.dat"}, "eofI0:RefFilePath.text",
        "/nonexistent/ref.dat");
    row("39 eng_by_ref_i1 without a file", "", {"eng_by_ref_i1 /nonexistent/r.dat", "eng_by_ref_i1"},
        "eofI1:RefFilePath.text", "");
    // 40 to 42.
    row("40 set_fluo_type 1", "", {"set_fluo_type 1"}, "FluoType.checked", true);
    row("40 set_fluo_type yes is off", "", {"set_fluo_type 1", "set_fluo_type yes"}, "FluoType.checked", false);
    row("41 set_band_w -3", "", {"set_band_w -3"}, "HWidth.text", "-3");
    row("41 set_band_w of a fraction", "", {"set_band_w 7.9"}, "HWidth.text", "0");
    row("42 set_band_h", "", {"set_band_h 4"}, "VWidth.text", "4");
    // 43: the display-mode group by id; an id it does not have changes nothing.
    row("43 select_disp_image 1", "", {"select_disp_image 1"}, "ShowI0.checked", true);
    row("43 select_disp_image 2", "", {"select_disp_image 2"}, "ShowShiftMap.checked", true);
    row("43 select_disp_image 3", "", {"select_disp_image 3"}, "ShowResAnalysis.checked", true);
    row("43 select_disp_image 9", "", {"select_disp_image 9"}, "ShowData.checked", true);
    row("43 select_disp_image -1", "", {"select_disp_image -1"}, "ShowData.checked", true);
    // 44: as the slot does; past the stack only the number and the slider move.
    row("44 seek_image 1 shows it", "shown", {"seek_image 1"}, "@shownIndex", 1);
    row("44 seek_image 1 number", "shown", {"seek_image 1"}, "ImgNo.text", "1");
    row("44 seek_image 9 keeps the image", "shown", {"seek_image 9"}, "@shownIndex", 2);
    row("44 seek_image 9 number", "shown", {"seek_image 9"}, "ImgNo.text", "9");
    // 50: the point becomes the current one.
    row("50 move_position x", "shown", {"move_position 2 3"}, "@cx", 2);
    row("50 move_position y", "shown", {"move_position 2 3"}, "@cy", 3);
    row("50 move_position readout", "shown", {"move_position 2 3"}, "Position.text", "(   2,    3)");
    // 51: the view writes its target with the tag "T".
    row("51 save_spectra", "shown", {QStringLiteral("save_spectra %1").arg(spectra)},
        qPrintable(QStringLiteral("@exists:%1").arg(dir.filePath(QStringLiteral("sp-T.dat")))), true);
    // 52, 53: the range alone rebuilds no image; "set all" rebuilds the shown image and gives
    // every image of the stack the bar's handles for its picture.
    row("52 cbar_set_range", "", {"cbar_set_range 10 200"}, "@cbarRange", QPointF(10, 200));
    row("52 cbar_set_range of no numbers", "", {"cbar_set_range a"}, "@cbarRange", QPointF(0, 0));
    row("52 cbar_set_range rebuilds nothing", "marked", {"cbar_set_range 0 1"}, "@rebuiltImages", 0);
    row("52 cbar_set_range applies no handles", "marked", {"cbar_set_range 0 1"}, "@imagesOnMovedHandles", 0);
    row("53 cbar_set_all", "marked", {"cbar_set_all"}, "@rebuiltImages", 1);
    row("53 cbar_set_all applies the handles", "marked", {"cbar_set_all"}, "@imagesOnMovedHandles", 3);
    // 54 to 56: region and view window.
    row("54 select_region", "", {"select_region 1 2 4 3"}, "@selection", QRectF(1, 2, 3, 1));
    row("54 select_region marks", "", {"select_region 1 2 4 3"}, "@selected", true);
    row("54 select_region reversed", "", {"select_region 4 3 1 2"}, "@selection", QRectF(4, 3, -3, -1));
    row("56 zoom_in", "shown", {"select_region 1 1 3 2", "zoom_in"}, "@view", QRectF(1, 1, 2, 1));
    row("56 zoom_in without region", "shown", {"zoom_in"}, "@view", QRectF(0, 0, 5, 4));
    row("55 scale_reset", "shown", {"select_region 1 1 3 2", "zoom_in", "scale_reset"}, "@view", QRectF(0, 0, 5, 4));
    // 57, 58: the spectrum view's check boxes.
    row("57 tavrinel_normalize 0", "", {"tavrinel_normalize 0"}, "spectrumView:Normalized.checked", false);
    row("57 tavrinel_normalize 1", "", {"tavrinel_normalize 0", "tavrinel_normalize 1"},
        "spectrumView:Normalized.checked", true);
    row("58 tavrinel_enerugy_correction", "", {"tavrinel_enerugy_correction 1"}, "spectrumView:ECorrect.checked", true);
    // 114 to 120: I0 and the edge suggestion (Cu K 8984.36, Fe K 7113.26, Cu L3 935 eV).
    row("114 Use_I0 0", "", {"Use_I0 0"}, "UseI0.checked", false);
    row("114 Use_I0 1", "", {"Use_I0 0", "Use_I0 1"}, "UseI0.checked", true);
    row("115 Suggest_Elm", "", {"Suggest_Elm 1"}, "UseSuggestElm.checked", true);
    row("115 Suggest_Elm refills the energy", "", {"Suggesting_Edge_eV 5", "Suggest_Elm 1"}, "SuggestingEeV.text",
        "8984.36");
    row("116 Suggesting_Elm Fe", "", {"Suggesting_Elm Fe"}, "SuggestingEeV.text", "7113.26");
    row("116 Suggesting_Elm cu", "", {"Suggesting_Edge_eV 1", "Suggesting_Elm cu"}, "SuggestingEeV.text", "1");
    row("116 Suggesting_Elm text", "", {"Suggesting_Elm cu"}, "SuggestingElm.text", "cu");
    row("117 Suggesting_Edge", "", {"Suggesting_Edge 3"}, "SuggestingEdge.currentIndex", 3);
    row("117 Suggesting_Edge refills the energy", "", {"Suggesting_Edge 3"}, "SuggestingEeV.text", "935");
    // There are four edges: a fifth changes nothing.
    row("117 Suggesting_Edge 7 keeps the edge", "", {"Suggesting_Edge 7"}, "SuggestingEdge.currentIndex", 0);
    row("117 Suggesting_Edge 7 keeps the energy", "", {"Suggesting_Edge 7"}, "SuggestingEeV.text", "8984.36");
    row("117 Suggesting_Edge -1 keeps the edge", "", {"Suggesting_Edge -1"}, "SuggestingEdge.currentIndex", 0);
    row("118 Suggesting_Edge_eV", "", {"Suggesting_Edge_eV 9000.5"}, "SuggestingEeV.text", "9000.5");
    row("119 Suggesting_Pre_End_eV", "", {"Suggesting_Pre_End_eV -30"}, "DPreE.text", "-30");
    row("120 Suggesting_Post_Start_eV as written", "", {"Suggesting_Post_Start_eV 25x"}, "DPostS.text", "25x");
}

// Every line is answered once, as soon as it has been carried out.
void TestBodyCommands::commandSetsWidget()
{
    QFETCH(QString, prep);
    QFETCH(QStringList, lines);
    QFETCH(QString, what);
    QFETCH(QVariant, expected);
    Body b(nullptr);
    QVERIFY(prepare(b, prep));

    QSignalSpy answered(&b, &Body::finishBatchExec);
    for (const QString &line : qAsConst(lines))
        b.execCmdSlot(cmdLine(line), false);
    QCOMPARE(answered.count(), lines.size());
    QCOMPARE(probe(b, what), expected);
}

void TestBodyCommands::answers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("inRem");
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<QString>("loadEnds"); // "I1", "I0": one more answer when that load ends
    QTest::addColumn<int>("finishing");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("hWidth");

    auto row = [](const char *name, const QString &line, bool inRem, int atOnce, const char *loadEnds, int finishing,
                  const char *log, const char *hWidth) {
        QTest::newRow(name) << line << inRem << atOnce << QString::fromLatin1(loadEnds) << finishing
                            << QString::fromLatin1(log) << QString::fromLatin1(hWidth);
    };
    const QString two = i1Files.mid(0, 2).join(QLatin1Char(' '));
    row("setting", "set_band_w 5", false, 1, "", 0, "", "5");
    // A load ends with its summary line (the time left out here: it is the machine's).
    row("I1 load", "load_I1_files NEW " + two, false, 0, "I1", 0, "2 images of 5 \xd7 4 loaded, 9000-9010 eV\n", "10");
    row("I0 load", "load_I0_files ADD " + i0Files.at(0), false, 0, "I0", 0, "1 image of 5 \xd7 4 loaded, 9000 eV\n",
        "10");
    row("load without files", "load_I1_files NEW", false, 1, "", 0, "", "10");
    row("quit", "quit", false, 0, "", 1, "", "10");
    row("setting in a comment block", "set_band_w 5", true, 1, "", 0, "", "10");
    row("quit in a comment block", "quit", true, 1, "", 0, "", "10");
    // The log shows the line without its comment, the blank before "#" included.
    row("misspelt word", "set_band_ww 5 # wider", false, 1, "", 0, "Err: set_band_ww 5 \n", "10");
    row("line of blanks", "   ", false, 1, "", 0, "Err:    \n", "10");
    row("control word", ":for i 1 3", false, 1, "", 0, "", "10");
    row("control word in capitals", ":NEXT i", false, 1, "", 0, "", "10");
    row("echo", ":echo hello", false, 1, "", 0, "", "10");
}

void TestBodyCommands::answers()
{
    QFETCH(QString, line);
    QFETCH(bool, inRem);
    QFETCH(int, atOnce);
    QFETCH(QString, loadEnds);
    QFETCH(int, finishing);
    QFETCH(QString, log);
    QFETCH(QString, hWidth);
    Body b(nullptr);
    const QString logBefore = b.parts().batchCtrl->BatchLogs->toPlainText();
    LoadWatch i1Watch(b.parts().stacks.loader(ImageStacks::Stack::I1));
    LoadWatch i0Watch(b.parts().stacks.loader(ImageStacks::Stack::I0));
    QSignalSpy answered(&b, &Body::finishBatchExec);
    QSignalSpy finished(&b, &Body::finishing);

    b.execCmdSlot(cmdLine(line), inRem);
    QCOMPARE(answered.count(), atOnce);
    QCOMPARE(finished.count(), finishing);
    if (!loadEnds.isEmpty()) {
        QVERIFY((loadEnds == "I1" ? i1Watch : i0Watch).waitFor(1));
        QCOMPARE(answered.count(), atOnce + 1);
        QCOMPARE((loadEnds == "I1" ? b.parts().stacks.images(ImageStacks::Stack::I1)
                                   : b.parts().stacks.images(ImageStacks::Stack::I0))
                     .size(),
                 loadEnds == "I1" ? 2 : 1);
    }
    QString logged = b.parts().batchCtrl->BatchLogs->toPlainText().mid(logBefore.size());
    logged.replace(QRegularExpression(QStringLiteral(", in \\d+(\\.\\d+)? s\n")), QStringLiteral("\n"));
    QCOMPARE(logged, log);
    QCOMPARE(formWidget<QLineEdit>(b, "HWidth")->text(), hWidth);
}

void TestBodyCommands::loadCommands_data()
{
    QTest::addColumn<QStringList>("preload"); // I1 files loaded by hand first
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("i1");
    QTest::addColumn<QStringList>("expected");

    const QString &f0 = i1Files.at(0);
    const QString &f1 = i1Files.at(1);
    const QString &f2 = i1Files.at(2);
    QTest::newRow("NEW replaces") << QStringList {f0, f1} << "load_I1_files NEW " + f2 << true << QStringList {f2};
    QTest::newRow("new in lower case replaces")
        << QStringList {f0} << QStringLiteral("load_I1_files new %1 %2").arg(f1, f2) << true << QStringList {f1, f2};
    QTest::newRow("other mode adds") << QStringList {f0} << "load_I1_files ADD " + f1 << true << QStringList {f0, f1};
    QTest::newRow("I0 files") << QStringList {f0}
                              << QStringLiteral("load_I0_files NEW %1 %2").arg(i0Files.at(0), i0Files.at(1)) << false
                              << i0Files;
    // Written c, a, b; listed by name. "z.dat" is an image too, but no "*.tif".
    QTest::newRow("pattern sorted by name")
        << QStringList {} << "load_I1_files_of_pattern NEW " + patternDir + "/ *.tif" << true << patternSorted;
    QTest::newRow("pattern without filters")
        << QStringList {} << "load_I1_files_of_pattern NEW " + patternDir + "/" << true
        << QStringList(patternSorted + QStringList {patternDir + "/z.dat"});
    QTest::newRow("pattern of two filters to I0")
        << QStringList {} << "load_I0_files_of_pattern ADD " + patternDir + "/ b*.tif a*.tif" << false
        << QStringList(patternSorted.mid(0, 2));
    // Without a final separator the names run into the directory's: nothing can be read, and
    // the stack stays as it was.
    QTest::newRow("pattern directory without separator")
        << QStringList {f0} << "load_I1_files_of_pattern NEW " + patternDir + " *.tif" << true << QStringList {f0};
    QTest::newRow("pattern matching nothing")
        << QStringList {f0} << "load_I1_files_of_pattern ADD " + patternDir + "/ *.none" << true << QStringList {f0};
}

// A load line is answered when its load has ended, also when nothing could be read.
void TestBodyCommands::loadCommands()
{
    QFETCH(QStringList, preload);
    QFETCH(QString, line);
    QFETCH(bool, i1);
    QFETCH(QStringList, expected);
    Body b(nullptr);
    if (!preload.isEmpty())
        QVERIFY(loadByHand(b, true, preload, true));

    LoadWatch watch(i1 ? b.parts().stacks.loader(ImageStacks::Stack::I1)
                       : b.parts().stacks.loader(ImageStacks::Stack::I0));
    QSignalSpy answered(&b, &Body::finishBatchExec);
    b.execCmdSlot(cmdLine(line), false);
    QCOMPARE(answered.count(), 0);
    QVERIFY(watch.waitFor(1));
    QCOMPARE(answered.count(), 1);
    QCOMPARE(listedFiles(i1 ? formWidget<SelectDataFiles>(b, "SelectI1Files")
                            : formWidget<SelectDataFiles>(b, "SelectI0Files")),
             expected);
    QCOMPARE(stackFiles(i1 ? b.parts().stacks.images(ImageStacks::Stack::I1)
                           : b.parts().stacks.images(ImageStacks::Stack::I0)),
             expected);
    if (!i1)
        QCOMPARE(stackFiles(b.parts().stacks.images(ImageStacks::Stack::I1)), preload);
}

void TestBodyCommands::handLoadWhileBatchWaits_data()
{
    QTest::addColumn<bool>("handFirst");
    QTest::newRow("hand load asked for first") << true;
    QTest::newRow("batch load asked for first") << false;
}

// A load started by hand ends without answering the line that waits for a load of its own;
// that line is answered exactly once, when its own load ends. The batch load's list holds a
// gate, so that it cannot end before the test lets it.
void TestBodyCommands::handLoadWhileBatchWaits()
{
    QFETCH(bool, handFirst);
    Body b(nullptr);
    LoaderGate gate(b.parts().stacks.loader(ImageStacks::Stack::I1), i1Files.at(0),
                    dir.filePath(handFirst ? QStringLiteral("gate-hand") : QStringLiteral("gate-batch")));
    LoadWatch watch(b.parts().stacks.loader(ImageStacks::Stack::I1));
    QSignalSpy answered(&b, &Body::finishBatchExec);
    const QString batchLine = QStringLiteral("load_I1_files ADD %1 %2").arg(i1Files.at(0), gate.path);

    if (handFirst) {
        b.readI1Files({i1Files.at(1)}, false);
        b.execCmdSlot(cmdLine(batchLine), false);
        QVERIFY(watch.waitFor(1)); // the hand load
        QCOMPARE(answered.count(), 0);
    } else {
        b.execCmdSlot(cmdLine(batchLine), false);
        b.readI1Files({i1Files.at(1)}, false);
    }
    QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), 20000);
    QCOMPARE(answered.count(), 0); // the batch load is still on its list
    gate.release();
    QVERIFY(watch.waitFor(2));
    QCOMPARE(answered.count(), 1);
    const QStringList expected
        = handFirst ? QStringList {i1Files.at(1), i1Files.at(0)} : QStringList {i1Files.at(0), i1Files.at(1)};
    QCOMPARE(listedFiles(formWidget<SelectDataFiles>(b, "SelectI1Files")), expected);
}

// Exec pressed again while a load line of the first run waits: the new run starts at once, and
// the old line's answer, when its load ends, does not move the new run on. The new run stops on
// "quit", which is never answered (nothing closes the windows here), so any answer that moved
// it on would carry out its last line. The old load is held at a gate, so that it ends only
// when the test lets it.
void TestBodyCommands::execWhileALineWaits()
{
    Body b(nullptr);
    LoaderGate gate(b.parts().stacks.loader(ImageStacks::Stack::I1), i1Files.at(0),
                    dir.filePath(QStringLiteral("gate-old-run")));
    QSignalSpy finishing(&b, &Body::finishing);
    b.parts().batchCtrl->BatchCmds->setPlainText(
        QStringLiteral("load_I1_files ADD %1 %2\nset_band_w 5").arg(i1Files.at(0), gate.path));
    b.parts().batchCtrl->execCmdsSlot();
    QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), 20000);
    b.parts().batchCtrl->BatchCmds->setPlainText(QStringLiteral("set_band_w 6\nquit\nset_band_w 7"));
    b.parts().batchCtrl->execCmdsSlot();
    QTRY_COMPARE_WITH_TIMEOUT(finishing.count(), 1, 20000);
    QCOMPARE(formWidget<QLineEdit>(b, "HWidth")->text(), QStringLiteral("6"));

    LoadWatch watch(b.parts().stacks.loader(ImageStacks::Stack::I1));
    gate.release();
    QVERIFY(watch.waitFor(1));
    QCOMPARE(b.parts().stacks.images(ImageStacks::Stack::I1).size(), 1);
    // The old answer has reached the interpreter once a call queued after it has run there;
    // whatever it sent back is then waiting here.
    QMetaObject::invokeMethod(
        b.parts().dispatcher, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(formWidget<QLineEdit>(b, "HWidth")->text(), QStringLiteral("6"));
    const QString log = b.parts().batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(!log.contains(QStringLiteral("set_band_w : 7")) && !log.contains(QStringLiteral("set_band_w : 5")),
             qPrintable(log));
}

QTEST_MAIN(TestBodyCommands)
#include "tst_bodycommands.moc"
