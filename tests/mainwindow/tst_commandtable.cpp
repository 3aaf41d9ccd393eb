// The batch command table checked whole, word by word, on the real main window: every word
// finds its code; its arguments are read by position and converted as the table says (integer,
// real with six digits, text as written, a flag on exactly for the integer 1); it acts through
// the widget or slot a user would use; and its line is answered exactly once, at once or at the
// end of the load or run it started, never for "quit". Lines whose work cannot start (no images,
// the wrong analysis mode, too few references, files that do not exist) are answered at once or
// when the loader has gone through the list, so that no script is left waiting.

#include "BodyTestKit.h"
#include "support/BodyForm.h"

#include "app/Globals.h"
#include "batch/CmdLine.h"
#include "mainwindow/Body.h"
#include "panels/AElemsConds.h"
#include "panels/Analyzer.h"
#include "panels/BatchCtrl.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "panels/SaveDataCfg.h"
#include "spectrum/ElementTable.h"
#include "support/AnalyzerFixture.h"
#include "support/MapPixels.h"
#include "support/TestSupport.h"
#include "widgets/ColorBar.h"
#include "widgets/Tavrinel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// The longest wait for a load or run to end: the waits return as soon as it ends, so this only
// keeps a busy machine (every test running at once) from failing a row that is merely slow.
constexpr int workTimeoutMs = 120000;

using namespace BodyTestKit;
using namespace AnalyzerFixture;

namespace {

// The words of the command table by code, as the batch language defines them.
struct TableWord
{
    // Value cmdWordCode must return for the word. Codes need not run on without gaps: 121 is
    // absent because the lookup returns it for a line that holds no command word, and 144 to 159
    // and 167 to 179 have no row either. A new word gets its own row here; a code that is already
    // used would make two words indistinguishable to the program.
    int code;
    const char *word;
};
// clang-format off
const TableWord tableWords[] = {
    {0, "clear_I1_files"}, {1, "clear_I0_files"}, {2, "set_i1_energy_pattern"}, {3, "set_i0_energy_pattern"},
    {4, "load_I1_files"}, {5, "load_I0_files"}, {6, "load_I1_files_of_pattern"}, {7, "load_I0_files_of_pattern"},
    {8, "cut_f_i0"}, {9, "cut_f_i1"}, {10, "cut_l_i0"}, {11, "cut_l_i1"}, {12, "skip_i0"}, {13, "skip_i1"},
    {14, "show_latest_i0"}, {15, "show_latest_i1"}, {16, "eng_by_name_i0"}, {17, "eng_by_name_i1"},
    {18, "eng_by_name_reg_exp_i0"}, {19, "eng_by_name_reg_exp_i1"}, {20, "eng_by_name_factor_i0"},
    {21, "eng_by_name_factor_i1"}, {22, "eng_by_calc_i0"}, {23, "eng_by_calc_i1"}, {24, "eng_calc_base_i0"},
    {25, "eng_calc_base_i1"}, {26, "eng_calc_delta_i0"}, {27, "eng_calc_delta_i1"}, {28, "eng_calc_end_i0"},
    {29, "eng_calc_end_i1"}, {30, "eng_calc_num_i0"}, {31, "eng_calc_num_i1"}, {32, "eng_calc_even_in_eng_i0"},
    {33, "eng_calc_even_in_eng_i1"}, {34, "eng_calc_even_in_deg_i0"}, {35, "eng_calc_even_in_deg_i1"},
    {36, "eng_calc_disp_unit_i0"}, {37, "eng_calc_disp_unit_i1"}, {38, "eng_by_ref_i0"}, {39, "eng_by_ref_i1"},
    {40, "set_fluo_type"}, {41, "set_band_w"}, {42, "set_band_h"}, {43, "select_disp_image"}, {44, "seek_image"},
    {45, "save_image"}, {46, "save_image_w_num"}, {47, "save_all_images"}, {48, "save_data"},
    {49, "save_data_as_tiff"}, {50, "move_position"}, {51, "save_spectra"}, {52, "cbar_set_range"},
    {53, "cbar_set_all"}, {54, "select_region"}, {55, "scale_reset"}, {56, "zoom_in"}, {57, "tavrinel_normalize"},
    {58, "tavrinel_enerugy_correction"}, {59, "analyzer_show_window"}, {60, "analyzer_set_LCF_std"},
    {61, "analyzer_set_LCF_mode"}, {62, "analyzer_exec_LCF"}, {63, "analyzer_select_image"},
    {64, "analyzer_select_image_type"}, {65, "analyzer_set_ra_energy"}, {66, "analyzer_set_ra_factor"},
    {67, "analyzer_exec_ra"}, {68, "analyzer_set_fixed_scale"}, {69, "analyzer_set_scale_max"},
    {70, "analyzer_set_scale_min"}, {71, "analyzer_set_dMut_scale_max"}, {72, "analyzer_set_dMut_scale_min"},
    {73, "analyzer_set_ratio_scale_max"}, {74, "analyzer_set_ratio_scale_min"}, {75, "analyzer_view_normalize"},
    {76, "analyzer_view_enerugy_correction"}, {77, "analyzer_target_elements"}, {78, "analyzer_select_analysis_mode"},
    {79, "analyzer_elems_select_target"}, {80, "analyzer_elems_select_show"}, {81, "analyzer_elems_set_deVs"},
    {82, "analyzer_elems_set_corr_th"}, {83, "analyzer_elems_select_disp_mode"}, {84, "analyzer_elems_set_use"},
    {85, "analyzer_elems_sort_by_an"}, {86, "analyzer_elems_roi"}, {87, "analyzer_elems_thdmut"},
    {88, "analyzer_elems_no_neg"}, {89, "analyzer_elems_bg_dMut"}, {90, "analyzer_elems_bg_dMutR"},
    {91, "analyzer_elems_bg_dE"}, {92, "analyzer_elems_bg_ROI"}, {93, "analyzer_elems_bg_NROI"},
    {94, "analyzer_exec_elems"}, {95, "calib_show_window"}, {96, "calib_load_std"}, {97, "calib_set_edge_eV"},
    {98, "calib_exec"}, {99, "calib_load_map"}, {100, "calib_clear_map"}, {101, "calib_save_map"},
    {102, "saveDataCfg_show_window"}, {103, "saveDataCfg_save_as_tiff"}, {104, "saveDataCfg_save_as_text"},
    {105, "saveDataCfg_tiff_fix_scale"}, {106, "saveDataCfg_tiff_scale_min"}, {107, "saveDataCfg_tiff_scale_max"},
    {108, "saveDataCfg_tiff_as_analyzed"}, {109, "saveDataCfg_text_as_csv"}, {110, "saveDataCfg_text_as_ssv"},
    {111, "saveDataCfg_text_as_xyz"}, {112, "saveDataCfg_text_as_vals"}, {113, "quit"}, {114, "Use_I0"},
    {115, "Suggest_Elm"}, {116, "Suggesting_Elm"}, {117, "Suggesting_Edge"}, {118, "Suggesting_Edge_eV"},
    {119, "Suggesting_Pre_End_eV"}, {120, "Suggesting_Post_Start_eV"},
    {122, "save_data_float"}, {123, "save_results_h5"}, {124, "load_I0_spectrum"},
    {125, "pca_set_energy_range"}, {126, "pca_set_values"}, {127, "pca_set_centred"}, {128, "pca_exec"},
    {129, "pca_set_components"}, {130, "cluster_set_count"}, {131, "cluster_set_seed"},
    {132, "cluster_set_weight_exponent"}, {133, "cluster_set_drop_first"}, {134, "cluster_exec"},
    {135, "cluster_save_spectra"}, {136, "cluster_use_as_references"}, {137, "pca_save_table"},
    {138, "analyzer_remove_LCF_std"}, {139, "analyzer_set_LCF_constraint"}, {140, "analyzer_save_weights_table"},
    {141, "view_square_pixels"}, {142, "pca_set_jump_threshold"}, {143, "pca_set_score_count"},
    {160, "edge_set_edge_window"}, {161, "edge_set_white_line_window"}, {162, "edge_set_method"},
    {163, "edge_set_threshold"}, {164, "edge_exec"}, {165, "edge_save_table"}, {166, "edge_save_map"},
    {180, "nnma_set_count"}, {181, "nnma_set_start"}, {182, "nnma_set_lambda_sparse"}, {183, "nnma_set_lambda_sim"},
    {184, "nnma_set_tolerance"}, {185, "nnma_set_max_iterations"}, {186, "nnma_set_stride"}, {187, "nnma_exec"},
    {188, "nnma_save_spectra"}, {189, "nnma_use_as_references"},
};
// clang-format on

// The small stacks: a 4 x 2 LCF stack (left half 0.25 R1 + 0.75 R2, right half the reverse)
// and a 4 x 2 element stack (Fe and Cu edges), each of 100 images, and three 5 x 4 images with
// two I0 images for the view commands.
constexpr int smallW = 4, smallH = 2;
// Counts of a pixel without absorption. The stacks are analysed without I0 and with a beam of 1
// for a one-pixel bin, so the value seen is ln(1/counts) = mu - ln 60000, about mu - 11.0. The
// offset is the same at each energy, so it shifts a spectrum without changing its shape or its
// edge jumps.
constexpr double K = 60000;

// Turns an absorption into whole detector counts: mu = 0 gives 60000 and mu = 1 gives 60000 ·
// 0.36788, rounded to 22073. The rounding moves a count by at most a half, about 0.00002 in mu at
// 22073 counts, far below the 0.01 that the checks on the finished maps allow.
int quantised(double mu)
{
    return int(std::lround(K * std::exp(-mu)));
}

double lcfMu(int x, int, double E)
{
    // Columns 0 and 1 hold a quarter of R1 and columns 2 and 3 three quarters; y is not used, so
    // both rows of the image are alike. The two shares add up to 1. The "@lcfDone" check expects
    // these numbers at pixels 0 and smallW - 1, so a change here has to be made there as well.
    const double a = x < 2 ? 0.25 : 0.75;
    return a * referenceR1(E) + (1 - a) * referenceR2(E);
}

double elemMu(int x, int, double E)
{
    // Only the second argument depends on the column: 0.2 for x below 2 and 0.4 from there on.
    // These are the Fe jumps that "@elemsDone" looks for at the two ends of the first image row,
    // so the two places have to be kept in step.
    return elementAbsorption(E, x < 2 ? 0.2 : 0.4, 0.3, 0.05);
}

// Writes one image per energy and returns the paths in the order of the energies. The first image
// that cannot be written ends the work with an empty list, which the caller notices by counting
// the files; images written before that stay on disk.
QStringList writeStack(const QString &dir, const QString &stem, const QVector<double> &energies,
                       double (*mu)(int, int, double))
{
    QStringList files;
    for (double E : energies) {
        // The name carries the energy cut to a whole number, so 9000.2 and 9000.7 would share one
        // name and the second image would overwrite the first. The energies given must therefore
        // differ in their whole part.
        const QString name = energyFileName(dir, stem, int(E));
        if (!writeImage(name, smallW, smallH, [&](int x, int y) { return quantised(mu(x, y, E)); }))
            return {};
        files << name;
    }
    return files;
}

// Text of the batch log just before the line under test runs, set by commandActs and read by
// probe. It lives outside the class because probe is a free function. The log text is taken to
// grow only at its end, since probe cuts off as many characters as are stored here.
QString logBefore;

// What a row looks at once its line is answered: "[root:]Object/Child.property", the roots
// being the energy panels "eofI1", "eofI0", the spectrum view "sv", the analysis panel "an",
// its spectrum view "av", the calibration panel "cal", the save panel "save", the reference rows
// "ref0", "ref1", the element rows "el0", "el1", the background values "aec" and the panel
// "Stack Analysis" "sa" (else the main form); an empty object path means the root itself. Or one of the "@" values
// below.
QVariant probe(Body &b, const QString &what, const QString &dir)
{
    // The "@" values are tried first and the general object path last. That order matters for
    // "@exists:", whose colon and file name would otherwise be split like a root and a property.
    Analyzer *a = b.parts().analyzer;
    if (what == "@i1Count")
        return b.parts().stacks.images(ImageStacks::Stack::I1).size();
    if (what == "@i0Count")
        return b.parts().stacks.images(ImageStacks::Stack::I0).size();
    // indexOf gives -1 when the shown image is not one of the I1 stack, so an expected index
    // proves both that an I1 image is shown and which one. The "view" preparation leaves index 2
    // on show, hence a row expecting 0 or 1 sees a real move.
    if (what == "@shownIndex")
        return b.parts().stacks.images(ImageStacks::Stack::I1).indexOf(formWidget<ImgDispA>(b, "dispA")->data);
    if (what == "@cx")
        return b.parts().cx;
    if (what == "@cy")
        return b.parts().cy;
    // Left, top, width and height, the size being the difference of the corners: "select_region 1
    // 2 4 3" gives (1, 2, 3, 1). With the last two corners missing they read as 0, so
    // "select_region 1 2" gives the negative size (0 - 1, 0 - 2) = (-1, -2), which the table
    // expects unchanged.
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
    // Cuts off what the log held before the line under test, so the messages of the preparation
    // and the setup lines do not count. A line that writes nothing gives an empty string, as the
    // control word row expects.
    if (what == "@log")
        return b.parts().batchCtrl->BatchLogs->toPlainText().mid(logBefore.size());
    if (what == "@running")
        return b.parts().runFrame.running();
    // value(0) gives a null pointer for an empty list where refs[0] would be out of range, so the
    // row is looked up that way before it is used. Without a first row the answer is false.
    if (what == "@ref0use")
        return a->refs.value(0) ? a->refs[0]->use : false;
    // A missing row reads as -1, a number none of the rows of the table expects, so it cannot be
    // taken for a shift that was set.
    if (what == "@ref0shift")
        return a->refs.value(0) ? a->refs[0]->shift : -1.0;
    if (what == "@ref0eCorr")
        return a->refs.value(0) ? a->refs[0]->eCorr : -1.0;
    if (what == "@corThreshold")
        return a->corThreshold;
    if (what == "@elemCount")
        return a->elems.size();
    // A standard counts as loaded only when it exists and holds points. A file that cannot be read
    // may leave either no standard or one without points, and both read as false here.
    if (what == "@stdLoaded")
        return b.parts().calibCtrl->standard != nullptr && !b.parts().calibCtrl->standard->points.isEmpty();
    if (what == "@shiftMap") // filled over the stack
        return b.parts().stacks.shiftMap().data != nullptr && b.parts().stacks.shiftMap().cond.W == smallW
            && b.parts().stacks.shiftMap().imgValid;
    // Asks that both maps of the ratio run are valid, the ratio and the dMut one, as the run has
    // to fill the two together. Their values are not compared, only that they are there.
    if (what == "@raDone")
        return a->ratioMap.data != nullptr && a->ratioMap.imgValid && a->dmutMap.imgValid;
    // Every map of the run complete, and the bins of both halves filed: R1's fraction is 0.25
    // on the left and 0.75 on the right.
    if (what == "@lcfDone") {
        // The run keeps two maps per reference row, so n rows give 2n maps, and index n, the first
        // of the second half, is R1's fraction. All rows of the panel count, used or not. The test
        // for n < 2 and the size come before the indexing below, so that index n exists when it is
        // read.
        const int n = a->refs.size();
        if (b.parts().runFrame.running() || b.parts().lcfRun.maps().size() != 2 * n || n < 2)
            return false;
        // Each map must have its shown result, marked valid, and its own data. One map left
        // unfinished is enough to fail the row, even if R1's fraction has come out right.
        for (const MapData *m : qAsConst(b.parts().lcfRun.maps())) {
            const Analyzed2DRes *shown = a->resultMap(m);
            if (!shown || !shown->imgValid || !m->data)
                return false;
        }
        const MapData *r1 = b.parts().lcfRun.maps()[n];
        // Pixel 0 is in the left half and pixel smallW - 1 = 3 is the last of the first image row,
        // in the right half. Testing both ends shows that the bins went to their own places: a map
        // filled with 0.25 throughout would pass the first test and fail the second.
        return std::abs(mapPixel(*r1, 0) - 0.25) < 0.01 && std::abs(mapPixel(*r1, smallW - 1) - 0.75) < 0.01;
    }
    // The Fe jump 0.2 on the left and 0.4 on the right, filed in row 0's dMut map.
    if (what == "@elemsDone") {
        // The list of maps is empty until an element run has been set up, so it is tested before
        // the first map is taken. A run still going also reads as not done, since its maps may be
        // partly filled.
        if (b.parts().runFrame.running() || b.parts().elementRun.maps().isEmpty())
            return false;
        const MapData *m = b.parts().elementRun.maps()[0];
        const Analyzed2DRes *shown = a->resultMap(m);
        if (!shown || !shown->imgValid || !m->data)
            return false;
        return std::abs(mapPixel(*m, 0) - 0.2) < 0.01 && std::abs(mapPixel(*m, smallW - 1) - 0.4) < 0.01;
    }
    // The edge and white-line run's settings: its windows' ends, method and threshold.
    if (what == "@edgeSettings") {
        // The six settings are joined into one text so that a row also proves that the ones its
        // command does not touch keep their defaults. Text is needed for windows that are not set:
        // they hold NaN, which is not equal to itself as a number but always prints as "nan".
        // After "edge_set_threshold 0.5" the text is "nan nan nan nan quadratic 0.5".
        const EdgeFeatureSettings &e = b.edges->settings();
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(e.edgeFrom)
            .arg(e.edgeTo)
            .arg(e.lineFrom)
            .arg(e.lineTo)
            .arg(whiteLineMethodName(e.method))
            .arg(e.threshold);
    }
    // A result alone is not enough, because one from an earlier run could be there while a new run
    // is still going.
    if (what == "@edgeDone")
        return b.edges->hasResult() && !b.edges->running();
    // The prefix is 8 characters long, so mid(8) is the file name: "@exists:v.png" looks for v.png
    // in the folder given. The name is kept relative because the temporary folder is different
    // each time the test runs.
    if (what.startsWith("@exists:"))
        return QFileInfo::exists(dir + QLatin1Char('/') + what.mid(8));

    // The path ends at the first dot and the rest is the property: "eofI1:Pattern.text" becomes
    // the path "eofI1:Pattern" and the property "text". In "an:.visible" nothing is left of the
    // path once the root is taken off, so the property of the panel itself is read.
    QString path = what.section(QLatin1Char('.'), 0, 0);
    const QByteArray prop = what.section(QLatin1Char('.'), 1).toLatin1();
    QObject *root = &b;
    if (path.contains(QLatin1Char(':'))) {
        const QString r = path.section(QLatin1Char(':'), 0, 0);
        path = path.section(QLatin1Char(':'), 1);
        // The table is built anew at each call because the reference and element rows come and go
        // with the commands. value() puts a null pointer in for a row that does not exist at that
        // moment, such as "el1" while fewer than two elements are set.
        const QHash<QString, QObject *> roots {
            {"eofI1", formWidget<SelectDataFiles>(b, "SelectI1Files")->eofSetup},
            {"eofI0", formWidget<SelectDataFiles>(b, "SelectI0Files")->eofSetup},
            {"sv", b.parts().spectrumView},
            {"an", a},
            {"av", a->view},
            {"cal", b.parts().calibCtrl},
            {"save", b.parts().saveDataCfg},
            {"ref0", a->refs.value(0)},
            {"ref1", a->refs.value(1)},
            {"el0", a->elems.value(0)},
            {"el1", a->elems.value(1)},
            {"aec", a->AElemsCds},
            {"sa", b.parts().stackAnalysis},
        };
        // An unknown name and a row that does not exist both come out as null. The text returned
        // for them matches none of the expected values, so the row fails and its message names the
        // root that was not found.
        root = roots.value(r);
        if (!root)
            return QStringLiteral("no root %1").arg(r);
    }
    QObject *o = path.isEmpty() ? root : formObject(root, path);
    if (!o)
        return QStringLiteral("no single object %1").arg(path);
    // Qt returns an invalid QVariant for a property the object does not have, instead of an error,
    // so a misspelt property shows up only in the comparison made by the caller.
    return o->property(prop.constData());
}

} // namespace

// Qt Test calls the private slots by itself: initTestCase once, then each test once per row of its
// _data function, with cleanup after every row. Each row builds its own main window, so settings
// made by one command do not reach the next row. The temporary folder and the input files are
// shared by all rows and must not be changed by them.
class TestCommandTable : public QObject
{
    Q_OBJECT

private slots:
    // A check that fails in here stops the whole run before the first row, so the rows may rely on
    // the input files being there.
    void initTestCase();
    // Runs after the test function has returned, which means that the window of the row, a local
    // variable there, is already destroyed.
    void cleanup();

    void wordsHaveTheirCodes_data();
    void wordsHaveTheirCodes();
    void commandActs_data();
    void commandActs();
    void flagCommands_data();
    void flagCommands();
    void quitIsNeverAnswered();

private:
    bool prepare(Body &b, const QString &prep);
    bool loadByHand(Body &b, bool i1, const QStringList &files);
    // Runs a line and waits for its one answer, as the interpreter would before the next.
    static bool runLine(Body &b, const QString &line);

    // Deletes the folder with everything in it when the test object goes, so the inputs and the
    // files saved by the commands last for the whole run.
    QTemporaryDir dir;
    QStringList viewFiles; // three 5 x 4 images at 9000, 9010, 9020 eV
    QStringList beamFiles; // two
    // One path per energy, 100 of them; the preparation compares the loaded stack with the same
    // number.
    QStringList lcfFiles;
    QStringList elemFiles;
    QString patternDir; // c_, a_, b_ ... .tif and notes.txt
    // Spectra of R1 and R2 on the energies of the LCF stack, from the same functions the stack is
    // mixed with. The stack is thus an exact mixture of the two apart from the rounding to counts,
    // which is why the fractions can be expected within 0.01.
    QString r1File, r2File;
};

void TestCommandTable::initTestCase()
{
    initTestGlobals();
    rejectModalDialogs();
    loadVictoreenTable();
    // Checked before the path is used, since a folder that could not be made would leave DataRoot
    // and the file names below without a usable place.
    QVERIFY(dir.isValid());
    DataRoot = dir.path();
    // The pixel is 10(k + 1) + x + y with x up to 4 and y up to 3, so the images hold 10 to 17, 20
    // to 27 and 30 to 37. The ranges do not overlap, and no two of the images can be mistaken for
    // each other by their values.
    for (int k = 0; k < 3; ++k) {
        viewFiles << energyFileName(dir.path(), QStringLiteral("v"), 9000 + 10 * k);
        QVERIFY(writeImage(viewFiles.last(), 5, 4, [k](int x, int y) { return 10 * (k + 1) + x + y; }));
    }
    // Even images of 100 counts at 9000 and 9020 eV. There are two against three I1 images, so a
    // row that counts the wrong stack gets 2 where it expects 3, or the reverse.
    for (int k = 0; k < 2; ++k) {
        beamFiles << energyFileName(dir.path(), QStringLiteral("j"), 9000 + 20 * k);
        QVERIFY(writeImage(beamFiles.last(), 5, 4, [](int, int) { return 100; }));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pattern")));
    patternDir = dir.filePath(QStringLiteral("pattern"));
    // Three images at the same energy whose names differ in the stem alone, so that patterns can
    // pick them apart: "*.tif" finds three and "a*.tif b*.tif" two. They sit in a folder of their
    // own because the main one holds hundreds of other images.
    for (const char *stem : {"c", "a", "b"})
        QVERIFY(
            writeImage(energyFileName(patternDir, QString::fromLatin1(stem), 9000), 5, 4, [](int, int) { return 7; }));
    // A file that the pattern "*.txt" does find but that the loader has to refuse. This is a
    // different case from a pattern that finds nothing, and both have to end with an answer.
    QVERIFY(writeTestFile(patternDir + QStringLiteral("/notes.txt"), "not an image\n"));
    r1File = dir.filePath(QStringLiteral("r1.dat"));
    r2File = dir.filePath(QStringLiteral("r2.dat"));
    QVERIFY(writeSpectrumFile(r1File, lcfEnergies(), referenceR1));
    QVERIFY(writeSpectrumFile(r2File, lcfEnergies(), referenceR2));
    lcfFiles = writeStack(dir.path(), QStringLiteral("lcf"), lcfEnergies(), lcfMu);
    // Catches the empty list of a failed write here, where the cause is plain, and not later as a
    // stack of the wrong size in each row that loads it.
    QCOMPARE(lcfFiles.size(), 100);
    elemFiles = writeStack(dir.path(), QStringLiteral("el"), elementEnergies(), elemMu);
    QCOMPARE(elemFiles.size(), 100);
}

// File dialogs are made without a parent and each keeps a thread that reads folders; their
// owners free them, so a row's window leaves none behind (hundreds would pile up over the table).
void TestCommandTable::cleanup()
{
    // Qt puts off deleteLater until control returns to an event loop, which has not happened yet
    // at this point. Naming the event type makes these deletions run now; without it a dialog
    // already released by its owner would still be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList left;
    // Hidden top-level widgets are in this list too, so a dialog that was made but never opened is
    // found as well. One without a title still adds an empty entry, which keeps the list from
    // being empty and fails the check.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QFileDialog *>(w))
            left << w->windowTitle();
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
}

void TestCommandTable::wordsHaveTheirCodes_data()
{
    // Code and word together make the row name, such as "41 set_band_w", so that a single row can
    // be picked on the command line of the test.
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("code");
    for (const TableWord &w : tableWords)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(w.code).arg(QLatin1String(w.word)))) << w.word << w.code;
    // 121 stands for a line without a command word. The three rows cover a word the table does not
    // have, a control word, which belongs to another table, and "set_band_w5", which begins with a
    // known word but must not be matched by that beginning.
    QTest::newRow("no command word") << "no_such_word" << 121;
    QTest::newRow("a control word") << ":for" << 121;
    QTest::newRow("a word run into its argument") << "set_band_w5" << 121;
}

// The lookup ignores case and reads the word alone, whatever follows it.
void TestCommandTable::wordsHaveTheirCodes()
{
    QFETCH(QString, word);
    QFETCH(int, code);
    QCOMPARE(cmdWordCode(cmdLine(word)), code);
    // Upper case, arguments and a trailing note are all tried in one line: "SET_BAND_W 1 2 # note"
    // must still give 41. The rows that expect 121 pass through here too, so arguments must not
    // turn an unknown word into a known one.
    QCOMPARE(cmdWordCode(cmdLine(word.toUpper() + QStringLiteral(" 1 2 # note"))), code);
    QCOMPARE(cmdWordCode(cmdLine(word.toLower())), code);
    // isCmdWord and the code are two ways to ask the same question and must agree for each row.
    QCOMPARE(cmdLine(word).isCmdWord(), code != 121);
    // 6 is what the control word lookup returns for a line that is not one of its words. It is
    // asked of the command words alone, so that a line cannot be taken for both kinds; a control
    // word such as ":for" has a code of its own there.
    if (code != 121)
        QCOMPARE(ctlWordCode(cmdLine(word)), 6);
}

bool TestCommandTable::loadByHand(Body &b, bool i1, const QStringList &files)
{
    // The watch is set up before the load starts, so that the end of a very quick load is not
    // missed. The files go straight to the window's own functions and not through "load_I1_files",
    // so the preparation does not lean on a command that is itself under test.
    LoadWatch watch(i1 ? b.parts().stacks.loader(ImageStacks::Stack::I1)
                       : b.parts().stacks.loader(ImageStacks::Stack::I0));
    if (i1)
        b.readI1Files(files, true);
    else
        b.readI0Files(files, true);
    return watch.waitFor(1);
}

bool TestCommandTable::runLine(Body &b, const QString &line)
{
    // The spy has to exist before the line is run, because many commands give their answer inside
    // the call.
    QSignalSpy answered(&b, &Body::finishBatchExec);
    b.execCmdSlot(cmdLine(line), false);
    // wait() looks for a new signal and does not count those already received. Called after an
    // answer given at once, it would sit out the whole timeout of two minutes and then report a
    // failure, so it is skipped when the spy already holds one.
    if (answered.isEmpty() && !answered.wait(workTimeoutMs))
        return false;
    // The queued work of the line (the calibration pass) runs before the next line arrives.
    QCoreApplication::sendPostedEvents();
    // The count is taken after the pass has ended, so a second answer sent by the late work makes
    // the line fail. The result is false as well when no answer came in time or the pass did not
    // end.
    return waitForPass(b) && answered.count() == 1;
}

// "view": shown, with both view stacks loaded and the last I1 image shown; "lcf": the LCF stack
// with R1 and R2 used in the first two reference rows; "elems": the element stack with Fe and Cu
// rows in the element mode; "lcfStack", "elemStack": the stacks alone. Bins of one pixel, the
// beam of a bin its pixel count.
bool TestCommandTable::prepare(Body &b, const QString &prep)
{
    // These three settings are made for the empty preparation too, so each row starts from the
    // same state whatever defaults the form has. With I0 off the small stacks need no beam images,
    // and half widths of 0 make each pixel its own bin.
    formWidget<QCheckBox>(b, "UseI0")->setChecked(false);
    formWidget<QLineEdit>(b, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(b, "VWidth")->setText(QStringLiteral("0"));
    if (prep.isEmpty())
        return true;
    if (prep == "view") {
        // The window must be on screen before the images are loaded, for the view commands work on
        // a view that has its real size. The conditions are joined with &&, so each step starts
        // only if the one before it succeeded.
        b.show();
        // A new I0 list clears the view too, so the I0 stack comes first.
        return QTest::qWaitForWindowExposed(&b) && loadByHand(b, false, beamFiles) && loadByHand(b, true, viewFiles)
            && formWidget<ImgDispA>(b, "dispA")->data == b.parts().stacks.images(ImageStacks::Stack::I1).last();
    }
    if (prep == "lcf" || prep == "lcfStack") {
        // The end of the load says only that the loader went through the list, and refused files
        // end it as well. The count makes sure that all 100 images were taken.
        if (!loadByHand(b, true, lcfFiles) || b.parts().stacks.images(ImageStacks::Stack::I1).size() != 100)
            return false;
        if (prep == "lcfStack")
            return true;
        // The arguments of the reference command are the row, the use flag, the energy shift, the
        // file and the form. Here each row is used, with no shift, and the form 0 takes the
        // spectrum as it is. The path is in quotes because a temporary folder may have blanks in
        // its name.
        return runLine(b, QStringLiteral("analyzer_select_analysis_mode 0"))
            && runLine(b, QStringLiteral("analyzer_set_LCF_std 0 1 0 \"%1\" 0").arg(r1File))
            && runLine(b, QStringLiteral("analyzer_set_LCF_std 1 1 0 \"%1\" 0").arg(r2File));
    }
    if (prep == "elems" || prep == "elemStack") {
        if (!loadByHand(b, true, elemFiles) || b.parts().stacks.images(ImageStacks::Stack::I1).size() != 100)
            return false;
        if (prep == "elemStack")
            return runLine(b, QStringLiteral("analyzer_select_analysis_mode 2"));
        // The elements come first because "analyzer_elems_set_deVs" writes its width into the rows
        // that exist at that moment; sent before them, the 50 would have no row to go to.
        return runLine(b, QStringLiteral("analyzer_target_elements \"Fe Cu\""))
            && runLine(b, QStringLiteral("analyzer_elems_set_deVs 50"))
            && runLine(b, QStringLiteral("analyzer_select_analysis_mode 2"));
    }
    if (prep == "rows") // element rows without a stack
        return runLine(b, QStringLiteral("analyzer_target_elements \"Fe Cu\""));
    // An unknown preparation counts as failed, so a misspelt name in the table stops the row and
    // does not run it on an empty window.
    return false;
}

void TestCommandTable::flagCommands_data()
{
    QTest::addColumn<QString>("prep");
    QTest::addColumn<QString>("word"); // with the arguments before the flag
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("offState");
    QTest::addColumn<QStringList>("onState");

    // `offState` leaves the widget off and `onState` on; a radio button is never unchecked by its
    // own flag, so for one the off values are tried from the off state.
    auto flag = [](const QString &code, const QString &word, const char *prep, const QString &what,
                   const QStringList &offState, const QStringList &onState) {
        // The word may already hold arguments, as in "analyzer_elems_set_use Cu-K"; the flag is
        // then added behind them as the last one.
        QTest::newRow(qPrintable(code + QLatin1Char(' ') + word))
            << QString::fromLatin1(prep) << word << what << offState << onState;
    };
    auto box = [&flag](const QString &code, const QString &word, const char *prep, const QString &what) {
        // A check box follows its flag both ways, so the command itself can put it in either
        // starting state. The word is then tried from off with the values that mean on, and from
        // on with the values that mean off.
        flag(code, word, prep, what, {word + " 0"}, {word + " 1"});
    };
    box("14", "show_latest_i0", "", "SelectI0Files/ShowLatest.checked");
    box("15", "show_latest_i1", "", "SelectI1Files/ShowLatest.checked");
    // Choosing another radio button is what turns this one off, so both lists use it. For the
    // value 0 the run is: "eng_by_name_i0" takes the mark away, "eng_by_calc_i0 0" must not bring
    // it back. Started from on, the button would stay checked and the row would fail.
    flag("22", "eng_by_calc_i0", "", "eofI0:FromFileNum.checked", {"eng_by_name_i0"}, {"eng_by_name_i0"});
    flag("23", "eng_by_calc_i1", "", "eofI1:FromFileNum.checked", {"eng_by_name_i1"}, {"eng_by_name_i1"});
    flag("32", "eng_calc_even_in_eng_i0", "", "eofI0:EvenInEnergy.checked", {"eng_calc_even_in_deg_i0 1"},
         {"eng_calc_even_in_deg_i0 1"});
    flag("33", "eng_calc_even_in_eng_i1", "", "eofI1:EvenInEnergy.checked", {"eng_calc_even_in_deg_i1 1"},
         {"eng_calc_even_in_deg_i1 1"});
    flag("34", "eng_calc_even_in_deg_i0", "", "eofI0:EvenInAngle.checked", {"eng_calc_even_in_eng_i0 1"},
         {"eng_calc_even_in_eng_i0 1"});
    flag("35", "eng_calc_even_in_deg_i1", "", "eofI1:EvenInAngle.checked", {"eng_calc_even_in_eng_i1 1"},
         {"eng_calc_even_in_eng_i1 1"});
    box("40", "set_fluo_type", "", "FluoType.checked");
    box("57", "tavrinel_normalize", "", "sv:Normalized.checked");
    box("58", "tavrinel_enerugy_correction", "", "sv:ECorrect.checked");
    box("114", "Use_I0", "", "UseI0.checked");
    box("115", "Suggest_Elm", "", "UseSuggestElm.checked");
    box("61", "analyzer_set_LCF_mode", "", "an:MLCF.checked");
    box("68", "analyzer_set_fixed_scale", "", "an:FixedScale.checked");
    box("75", "analyzer_view_normalize", "", "av:Normalized.checked");
    box("76", "analyzer_view_enerugy_correction", "", "av:ECorrect.checked");
    // The targets "Fe Cu" make the rows Fe-K and Cu-K in that order, so Cu-K is "el1". The flag is
    // the second argument here, which shows that the rule of the integer 1 does not depend on the
    // position.
    flag("84", "analyzer_elems_set_use Cu-K", "rows", "el1:Use.checked", {"analyzer_elems_set_use Cu-K 0"},
         {"analyzer_elems_set_use Cu-K 1"});
    box("85", "analyzer_elems_sort_by_an", "", "an:SortByANo.checked");
    flag("88", "analyzer_elems_no_neg Fe-K", "rows", "el0:NoNeg.checked", {"analyzer_elems_no_neg Fe-K 0"},
         {"analyzer_elems_no_neg Fe-K 1"});
    box("105", "saveDataCfg_tiff_fix_scale", "", "save:TiffFixedScale.checked");
    box("108", "saveDataCfg_tiff_as_analyzed", "", "save:TiffAsAnalyzed.checked");
}

// A flag is on for 1 (also written "01") and off for 0, 2, -1, "1.0", text and a missing
// argument; every line is answered once, at once.
void TestCommandTable::flagCommands()
{
    QFETCH(QString, prep);
    QFETCH(QString, word);
    QFETCH(QString, what);
    QFETCH(QStringList, offState);
    QFETCH(QStringList, onState);
    Body b(nullptr);
    QVERIFY(prepare(b, prep));
    // One window serves all eight values of a row. "01" is on because it converts to the integer
    // 1, while "1.0" is off because it does not convert to an integer at all; "2" and "-1" are
    // integers but not 1.
    const QStringList values {"1", "01", "0", "2", "-1", "1.0", "x", ""};
    for (const QString &v : values) {
        const bool on = v == "1" || v == "01";
        // Each value starts from the opposite state, so the command has to make a change to pass.
        // Without this, "0" tried on a box that is already off would pass even if the command did
        // nothing.
        for (const QString &l : on ? offState : onState)
            QVERIFY2(runLine(b, l), qPrintable(l));
        // Made afresh for each value and after the setup lines, whose answers would otherwise be
        // counted too.
        QSignalSpy answered(&b, &Body::finishBatchExec);
        // For the empty value trimmed() takes the blank off the end, so the line is the word with
        // nothing after it. That is the missing argument, which has to read as off.
        b.execCmdSlot(cmdLine((word + QLatin1Char(' ') + v).trimmed()), false);
        QCOMPARE(answered.count(), 1);
        QVERIFY2(probe(b, what, dir.path()) == QVariant(on), qPrintable(QStringLiteral("value '%1'").arg(v)));
    }
}

void TestCommandTable::commandActs_data()
{
    QTest::addColumn<QString>("prep");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("line");
    // "now"; "I1", "I0": at the end of that load; "run": at the end of the run; "once": either,
    // where the table leaves it to the run whether it starts (references that cannot be read).
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("debug"); // the leading text of a debug line the command writes

    const QString d = dir.path();
    // Builds a table row with its columns in the order in which they were added above; the stream
    // operators check the type but not the meaning, so two texts in the wrong order would go
    // unnoticed. The debug text is left empty for commands that write none.
    auto row = [](const QString &name, const char *prep, const QStringList &setup, const QString &line,
                  const char *answer, const QString &what, const QVariant &expected, const char *debug = "") {
        QTest::newRow(qPrintable(name)) << QString::fromLatin1(prep) << setup << line << QString::fromLatin1(answer)
                                        << what << expected << QString::fromLatin1(debug);
    };
    // A setting answered at once, from a fresh window.
    auto set = [&row](const QString &name, const QString &line, const QString &what, const QVariant &expected,
                      const QStringList &setup = {}) { row(name, "", setup, line, "now", what, expected); };

    // --- 0 to 7: stacks and loaders ---
    row("0 clear_I1_files", "view", {}, "clear_I1_files", "now", "@i1Count", 0);
    // The view preparation loads 3 I1 and 2 I0 images, and clearing one stack must leave the other
    // whole.
    row("0 clear_I1_files keeps I0", "view", {}, "clear_I1_files", "now", "@i0Count", 2);
    row("1 clear_I0_files", "view", {}, "clear_I0_files", "now", "@i0Count", 0);
    row("1 clear_I0_files keeps I1", "view", {}, "clear_I0_files", "now", "@i1Count", 3);
    set("2 set_i1_energy_pattern", "set_i1_energy_pattern ab\\d", "eofI1:Pattern.text", "ab\\d");
    set("2 set_i1_energy_pattern without argument", "set_i1_energy_pattern", "eofI1:Pattern.text", "");
    set("3 set_i0_energy_pattern", "set_i0_energy_pattern x1", "eofI0:Pattern.text", "x1");
    // The first two view images, which are already in the stack when the load rows use them. With
    // NEW the count goes from 3 to 2, and with ADD to 3 + 2 = 5, so a file loaded a second time is
    // kept as another image.
    const QString two = QStringLiteral("\"%1\" \"%2\"").arg(viewFiles.at(0), viewFiles.at(1));
    row("4 load_I1_files NEW", "view", {}, "load_I1_files NEW " + two, "I1", "@i1Count", 2);
    row("4 load_I1_files new in lower case", "view", {}, "load_I1_files new " + two, "I1", "@i1Count", 2);
    row("4 load_I1_files adds", "view", {}, "load_I1_files ADD " + two, "I1", "@i1Count", 5);
    // Files that are all refused leave the stack as it was.
    row("4 load_I1_files of missing files", "view", {}, "load_I1_files NEW /nonexistent/a.tif /nonexistent/b.tif", "I1",
        "@i1Count", 3);
    // The first argument is read as NEW or ADD, so a single path in its place leaves no file to
    // load. No load starts, and the line has to be answered at once or the script would wait for
    // an end that never comes.
    row("4 load_I1_files with one argument", "view", {}, "load_I1_files \"" + viewFiles.at(0) + "\"", "now", "@i1Count",
        3);
    row("4 load_I1_files without arguments", "", {}, "load_I1_files", "now", "@i1Count", 0);
    row("5 load_I0_files", "", {}, "load_I0_files NEW \"" + beamFiles.at(0) + "\"", "I0", "@i0Count", 1);
    // The missing file is given to the loader all the same, and the answer comes when the loader
    // has refused it and reached the end of its list.
    row("5 load_I0_files of a missing file", "", {}, "load_I0_files NEW /nonexistent/a.tif", "I0", "@i0Count", 0);
    row("5 load_I0_files with one argument", "", {}, "load_I0_files NEW", "now", "@i0Count", 0);
    row("6 load_I1_files_of_pattern", "", {}, "load_I1_files_of_pattern NEW \"" + patternDir + "/\" *.tif", "I1",
        "@i1Count", 3);
    row("6 load_I1_files_of_pattern of a missing directory", "", {}, "load_I1_files_of_pattern NEW /nonexistent/ *.tif",
        "I1", "@i1Count", 0);
    // Even an empty list of files goes through the loader, so this answer comes at the end of the
    // load too. ADD leaves the three images of the view as they are.
    row("6 load_I1_files_of_pattern matching nothing", "view", {},
        "load_I1_files_of_pattern ADD \"" + patternDir + "/\" *.none", "I1", "@i1Count", 3);
    row("6 load_I1_files_of_pattern of files that are no images", "", {},
        "load_I1_files_of_pattern NEW \"" + patternDir + "/\" *.txt", "I1", "@i1Count", 0);
    // More than one pattern may follow the folder. The two given here find a and b but not c,
    // hence 2.
    row("7 load_I0_files_of_pattern", "", {}, "load_I0_files_of_pattern ADD \"" + patternDir + "/\" a*.tif b*.tif",
        "I0", "@i0Count", 2);

    // --- 8 to 39: trimming, thinning and energies (the I0 twin first from 8 on) ---
    set("8 cut_f_i0", "cut_f_i0 3", "SelectI0Files/CutFirst.text", "3");
    set("8 cut_f_i0 leaves I1", "cut_f_i0 3", "SelectI1Files/CutFirst.text", "0");
    set("8 cut_f_i0 of text", "cut_f_i0 x", "SelectI0Files/CutFirst.text", "0", {"cut_f_i0 3"});
    set("8 cut_f_i0 without argument", "cut_f_i0", "SelectI0Files/CutFirst.text", "0", {"cut_f_i0 3"});
    set("8 cut_f_i0 of a fraction", "cut_f_i0 2.5", "SelectI0Files/CutFirst.text", "0");
    set("9 cut_f_i1", "cut_f_i1 4", "SelectI1Files/CutFirst.text", "4");
    set("10 cut_l_i0", "cut_l_i0 -2", "SelectI0Files/CutLast.text", "-2");
    set("11 cut_l_i1", "cut_l_i1 5", "SelectI1Files/CutLast.text", "5");
    set("12 skip_i0", "skip_i0 2", "SelectI0Files/Skip.text", "2");
    set("13 skip_i1", "skip_i1 3", "SelectI1Files/Skip.text", "3");
    set("13 skip_i1 of text", "skip_i1 x", "SelectI1Files/Skip.text", "0");
    set("16 eng_by_name_i0", "eng_by_name_i0", "eofI0:FromFileName.checked", true, {"eng_by_calc_i0 1"});
    set("17 eng_by_name_i1", "eng_by_name_i1", "eofI1:FromFileName.checked", true, {"eng_by_calc_i1 1"});
    set("18 eng_by_name_reg_exp_i0", "eng_by_name_reg_exp_i0 \\d+eV", "eofI0:Pattern.text", "\\d+eV");
    set("19 eng_by_name_reg_exp_i1", "eng_by_name_reg_exp_i1 p1", "eofI1:Pattern.text", "p1");
    set("20 eng_by_name_factor_i0", "eng_by_name_factor_i0 0.0012345678", "eofI0:Factor.text", "0.00123457");
    set("20 eng_by_name_factor_i0 of text", "eng_by_name_factor_i0 x", "eofI0:Factor.text", "0");
    set("21 eng_by_name_factor_i1", "eng_by_name_factor_i1 1e3", "eofI1:Factor.text", "1000");
    // Start 8000, Delta 1, End 9000 and 1000 points at first: End = Start + Num·Delta and
    // Delta = (End − Start) / Num.
    set("24 eng_calc_base_i0", "eng_calc_base_i0 8000.123456", "eofI0:Start.text", "8000.12");
    set("24 eng_calc_base_i0 moves End", "eng_calc_base_i0 8500", "eofI0:End.text", "9500");
    set("25 eng_calc_base_i1 of text", "eng_calc_base_i1 x", "eofI1:Start.text", "0");
    set("25 eng_calc_base_i1 moves End", "eng_calc_base_i1 9000", "eofI1:End.text", "10000");
    set("26 eng_calc_delta_i0 moves End", "eng_calc_delta_i0 0.5", "eofI0:End.text", "8500");
    set("27 eng_calc_delta_i1", "eng_calc_delta_i1 2", "eofI1:Delta.text", "2");
    set("28 eng_calc_end_i0 moves Delta", "eng_calc_end_i0 9500", "eofI0:Delta.text", "1.5");
    set("29 eng_calc_end_i1", "eng_calc_end_i1 8500.5", "eofI1:End.text", "8500.5");
    set("30 eng_calc_num_i0 moves Delta", "eng_calc_num_i0 500", "eofI0:Delta.text", "2");
    set("31 eng_calc_num_i1 of a fraction", "eng_calc_num_i1 3.7", "eofI1:NumOfPoints.text", "0");
    set("31 eng_calc_num_i1", "eng_calc_num_i1 250", "eofI1:NumOfPoints.text", "250");
    set("36 eng_calc_disp_unit_i0 2", "eng_calc_disp_unit_i0 2", "eofI0:DisplayUnit.currentIndex", 2);
    set("36 eng_calc_disp_unit_i0 of text is 0", "eng_calc_disp_unit_i0 x", "eofI0:DisplayUnit.currentIndex", 0,
        {"eng_calc_disp_unit_i0 1"});
    set("37 eng_calc_disp_unit_i1 past the units", "eng_calc_disp_unit_i1 3", "eofI1:DisplayUnit.currentIndex", 1,
        {"eng_calc_disp_unit_i1 1"});
    set("37 eng_calc_disp_unit_i1 1", "eng_calc_disp_unit_i1 1", "eofI1:DisplayUnit.currentIndex", 1);
    set("38 eng_by_ref_i0 checks", "eng_by_ref_i0 /nonexistent/r.dat", "eofI0:FromRefFile.checked", true);
    set("38 eng_by_ref_i0 path", "eng_by_ref_i0 /nonexistent/r.dat", "eofI0:RefFilePath.text", "/nonexistent/r.dat");
    set("39 eng_by_ref_i1 of a readable file", "eng_by_ref_i1 \"" + r1File + "\"", "eofI1:RefFilePath.text", r1File);
    set("39 eng_by_ref_i1 without a file", "eng_by_ref_i1", "eofI1:RefFilePath.text", "",
        {"eng_by_ref_i1 /nonexistent/r.dat"});

    // --- 40 to 58, 113 to 120: view, spectrum, colour scale, suggestion ---
    set("41 set_band_w", "set_band_w -3", "HWidth.text", "-3");
    set("41 set_band_w of a fraction", "set_band_w 7.9", "HWidth.text", "0");
    set("41 set_band_w of text", "set_band_w x", "HWidth.text", "0");
    set("42 set_band_h", "set_band_h 4", "VWidth.text", "4");
    set("42 set_band_h without argument", "set_band_h", "VWidth.text", "0", {"set_band_h 4"});
    set("43 select_disp_image 1", "select_disp_image 1", "ShowI0.checked", true);
    set("43 select_disp_image 3", "select_disp_image 3", "ShowResAnalysis.checked", true);
    set("43 select_disp_image 9 changes nothing", "select_disp_image 9", "ShowI0.checked", true,
        {"select_disp_image 1"});
    set("43 select_disp_image of text is 0", "select_disp_image x", "ShowData.checked", true, {"select_disp_image 1"});
    // The index counts from 0 and the last image, index 2, is on show at first, so 1 is the middle
    // one.
    row("44 seek_image", "view", {}, "seek_image 1", "now", "@shownIndex", 1);
    row("44 seek_image of text is 0", "view", {}, "seek_image x", "now", "@shownIndex", 0);
    // The colour scale is saved beside the image under the same name with "-cBar" put before the
    // ending, so v.png is joined by v-cBar.png.
    row("45 save_image", "view", {}, "save_image \"" + d + "/v.png\"", "now", "@exists:v.png", true);
    row("45 save_image colour bar", "view", {}, "save_image \"" + d + "/v.png\"", "now", "@exists:v-cBar.png", true);
    // Nothing can be written there, and the row asks only that the line is still answered at once
    // and that the stack is untouched.
    row("45 save_image to a missing folder", "view", {}, "save_image /nonexistent/v.png", "now", "@i1Count", 3);
    // The number goes between the name and the ending: w.png with 7 becomes w-7.png.
    row("46 save_image_w_num", "view", {}, "save_image_w_num \"" + d + "/w.png\" 7", "now", "@exists:w-7.png", true);
    row("47 save_all_images", "lcf", {"analyzer_exec_LCF"}, "save_all_images \"" + d + "/all.png\"", "now",
        "@exists:all-1-0.png", true);
    // The name given is only a base. The index of the shown row is added and the ending follows
    // the chosen format, so d1.txt in the text format for row 0 becomes d1-0.dat. The setup
    // therefore has to fix both the row and the format.
    row("48 save_data", "lcf", {"analyzer_exec_LCF", "analyzer_select_image 0", "saveDataCfg_save_as_text"},
        "save_data \"" + d + "/d1.txt\"", "now", "@exists:d1-0.dat", true);
    row("49 save_data_as_tiff of the shown row", "lcf", {"analyzer_exec_LCF", "analyzer_select_image 1"},
        "save_data_as_tiff \"" + d + "/d2\"", "now", "@exists:d2-1.tif", true);
    // Index 7 selects no reference row. The file is then numbered 0, where the row before, with
    // row 1 shown, gets d2-1.tif.
    row("49 save_data_as_tiff with no row shown", "lcf", {"analyzer_exec_LCF", "analyzer_select_image 7"},
        "save_data_as_tiff \"" + d + "/d3\"", "now", "@exists:d3-0.tif", true);
    row("122 save_data_float of the shown row", "lcf", {"analyzer_exec_LCF", "analyzer_select_image 1"},
        "save_data_float \"" + d + "/fl\"", "now", "@exists:fl-1.tif", true);
    // An ending that is already there is not doubled: fl2.tif gives fl2-0.tif, just as the bare
    // name "fl" gives fl-1.tif.
    row("122 save_data_float with no row shown", "lcf", {"analyzer_exec_LCF", "analyzer_select_image 7"},
        "save_data_float \"" + d + "/fl2.tif\"", "now", "@exists:fl2-0.tif", true);
    // Images are loaded but no analysis has been run, so there is no map to save and no file may
    // appear. The line is answered all the same.
    row("122 save_data_float without a map", "view", {}, "save_data_float \"" + d + "/fl3\"", "now",
        "@exists:fl3-0.tif", false);
    row("123 save_results_h5", "lcf", {"analyzer_exec_LCF"}, "save_results_h5 \"" + d + "/r.h5\"", "now",
        "@exists:r.h5", true);
    row("123 save_results_h5 to a missing folder", "lcf", {"analyzer_exec_LCF"},
        "save_results_h5 /nonexistent/r.h5", "now", "@i1Count", 100);
    row("50 move_position x", "view", {}, "move_position 2 3", "now", "@cx", 2);
    row("50 move_position y", "view", {}, "move_position 2 3", "now", "@cy", 3);
    // The setup first moves to (2, 3). Text reads as 0, so cx goes from 2 to 0 and the row sees a
    // change.
    row("50 move_position of text", "view", {"move_position 2 3"}, "move_position x 1", "now", "@cx", 0);
    row("51 save_spectra", "view", {}, "save_spectra \"" + d + "/sp.dat\"", "now", "@exists:sp-T.dat", true);
    set("52 cbar_set_range", "cbar_set_range 10 200", "@cbarRange", QPointF(10, 200));
    set("52 cbar_set_range of text", "cbar_set_range 1e3 x", "@cbarRange", QPointF(1000, 0));
    // The image count is only a filler here, 0 in a window without images; what the row is for is
    // the debug line in the last column. The same holds for the colour scale row that follows.
    row("52 cbar_set_range writes", "", {}, "cbar_set_range 10 200", "now", "@i1Count", 0, "setting cbar");
    row("53 cbar_set_all", "view", {}, "cbar_set_all", "now", "@i1Count", 3, "cbar set all");
    set("54 select_region", "select_region 1 2 4 3", "@selection", QRectF(1, 2, 3, 1));
    set("54 select_region marks", "select_region 1 2 4 3", "@selected", true);
    set("54 select_region with missing corners", "select_region 1 2", "@selection", QRectF(1, 2, -1, -2));
    row("55 scale_reset", "view", {"select_region 1 1 3 2", "zoom_in"}, "scale_reset", "now", "@view",
        QRectF(0, 0, 5, 4));
    // The corners (1, 1) and (3, 2) give a window of width 3 - 1 = 2 and height 2 - 1 = 1. The
    // reset row starts from this window and has to come back to the whole image of 5 x 4 pixels.
    row("56 zoom_in", "view", {"select_region 1 1 3 2"}, "zoom_in", "now", "@view", QRectF(1, 1, 2, 1));
    set("141 view_square_pixels", "view_square_pixels 1", "SquarePixels.checked", true);
    set("141 view_square_pixels off", "view_square_pixels 0", "SquarePixels.checked", false, {"view_square_pixels 1"});
    set("141 view_square_pixels of text changes nothing", "view_square_pixels yes", "SquarePixels.checked", true,
        {"view_square_pixels 1"});
    row("141 view_square_pixels keeps the view window", "view", {"select_region 1 1 3 2", "zoom_in"},
        "view_square_pixels 1", "now", "@view", QRectF(1, 1, 2, 1));
    // The edges: Cu K 8984.36 eV, Cu LIII 935 eV, Fe K 7113.26 eV.
    set("115 Suggest_Elm refills the energy", "Suggest_Elm 1", "SuggestingEeV.text", "8984.36",
        {"Suggesting_Edge_eV 5"});
    set("116 Suggesting_Elm", "Suggesting_Elm Fe", "SuggestingEeV.text", "7113.26");
    set("116 Suggesting_Elm in lower case finds nothing", "Suggesting_Elm cu", "SuggestingEeV.text", "1",
        {"Suggesting_Edge_eV 1"});
    set("116 Suggesting_Elm without argument", "Suggesting_Elm", "SuggestingEeV.text", "1", {"Suggesting_Edge_eV 1"});
    set("117 Suggesting_Edge", "Suggesting_Edge 3", "SuggestingEeV.text", "935");
    set("117 Suggesting_Edge of text is K", "Suggesting_Edge x", "SuggestingEdge.currentIndex", 0,
        {"Suggesting_Edge 3"});
    set("118 Suggesting_Edge_eV as written", "Suggesting_Edge_eV 9000.5x", "SuggestingEeV.text", "9000.5x");
    set("119 Suggesting_Pre_End_eV", "Suggesting_Pre_End_eV -30", "DPreE.text", "-30");
    set("120 Suggesting_Post_Start_eV as written", "Suggesting_Post_Start_eV 25x", "DPostS.text", "25x");

    // --- 59 to 94: analysis panel and the 2D runs ---
    set("59 analyzer_show_window", "analyzer_show_window", "an:.visible", true);
    set("59 analyzer_show_window shows the view", "analyzer_show_window", "av:.visible", true);
    // Row 0, used, shift 2.5 and the file, with the form left off so that the rows can add their
    // own. A line without a form turns IsVictreen on and "0" turns it off, which is why the rows
    // that expect it on are first set up with "0".
    const QString std0 = QStringLiteral("analyzer_set_LCF_std 0 1 2.5 \"%1\"").arg(r1File);
    set("60 analyzer_set_LCF_std use", std0 + " 0", "@ref0use", true);
    set("60 analyzer_set_LCF_std use box", std0 + " 0", "ref0:XFS/Use.checked", true);
    set("60 analyzer_set_LCF_std DeltaE", std0 + " 0", "ref0:DeltaE.text", "2.5");
    set("60 analyzer_set_LCF_std shift", std0 + " 0", "@ref0shift", 2.5);
    set("60 analyzer_set_LCF_std energy correction", std0 + " 0", "@ref0eCorr", 2.5);
    set("60 analyzer_set_LCF_std form 0 is straight", std0 + " 0", "ref0:IsVictreen.checked", false);
    set("60 analyzer_set_LCF_std without form", std0, "ref0:IsVictreen.checked", true, {std0 + " 0"});
    set("60 analyzer_set_LCF_std form vic", std0 + " vic", "ref0:IsVictreen.checked", true, {std0 + " 0"});
    set("60 analyzer_set_LCF_std form 2", std0 + " 2", "ref0:IsVictreen.checked", true, {std0 + " 0"});
    set("60 analyzer_set_LCF_std form -1", std0 + " -1", "ref0:IsVictreen.checked", false);
    set("60 analyzer_set_LCF_std form x", std0 + " x", "ref0:IsVictreen.checked", false);
    // The setup switches the row on with a 1, so that each of these values has to switch it off.
    // "2" and "-1" are integers and "x" is not, and none of them is 1.
    for (const char *v : {"2", "x", "-1"}) {
        set(QStringLiteral("60 analyzer_set_LCF_std use '%1' is off").arg(v),
            QStringLiteral("analyzer_set_LCF_std 0 %1 1 \"%2\" 0").arg(v, r1File), "@ref0use", false, {std0 + " 0"});
    }
    set("60 analyzer_set_LCF_std dE of text", QStringLiteral("analyzer_set_LCF_std 0 1 x \"%1\" 0").arg(r1File),
        "ref0:DeltaE.text", "0", {std0 + " 0"});
    set("60 analyzer_set_LCF_std dE rounded",
        QStringLiteral("analyzer_set_LCF_std 0 1 1.23456789 \"%1\" 0").arg(r1File), "ref0:DeltaE.text", "1.23457");
    set("60 analyzer_set_LCF_std row of text is row 0",
        QStringLiteral("analyzer_set_LCF_std x 1 3 \"%1\" 0").arg(r1File), "ref0:DeltaE.text", "3", {std0 + " 0"});
    set("60 analyzer_set_LCF_std row past the rows", QStringLiteral("analyzer_set_LCF_std 9 1 3 \"%1\" 0").arg(r1File),
        "ref0:DeltaE.text", "2.5", {std0 + " 0"});
    set("60 analyzer_set_LCF_std row -1", QStringLiteral("analyzer_set_LCF_std -1 1 3 \"%1\" 0").arg(r1File),
        "ref0:DeltaE.text", "2.5", {std0 + " 0"});
    set("60 analyzer_set_LCF_std of a missing file", "analyzer_set_LCF_std 0 1 4 /nonexistent/r.dat 0",
        "ref0:DeltaE.text", "4");
    row("62 analyzer_exec_LCF", "lcf", {}, "analyzer_exec_LCF", "run", "@lcfDone", true);
    row("62 analyzer_exec_LCF MLCF", "lcf", {"analyzer_set_LCF_mode 1"}, "analyzer_exec_LCF", "run", "@lcfDone", true);
    // Both corners are the same pixel, so the region has no width or height but still holds one
    // bin. So short a run must also give its answer after the call has returned and not inside it.
    row("62 analyzer_exec_LCF of one bin", "lcf", {"select_region 1 1 1 1"}, "analyzer_exec_LCF", "run", "@running",
        false);
    // The image is 4 x 2 pixels, so no pixel lies in this region. The run has to start and end all
    // the same, or the line would never be answered.
    row("62 analyzer_exec_LCF of a region off the image", "lcf", {"select_region 50 50 60 60"}, "analyzer_exec_LCF",
        "run", "@running", false);
    // The first run ends before the second starts, because each setup line is waited for. The
    // second then has to put up with the maps of the first and finish with a full set of its own.
    row("62 analyzer_exec_LCF twice", "lcf", {"analyzer_exec_LCF"}, "analyzer_exec_LCF", "run", "@lcfDone", true);
    row("62 analyzer_exec_LCF without images", "",
        {"analyzer_select_analysis_mode 0", QStringLiteral("analyzer_set_LCF_std 0 1 0 \"%1\" 0").arg(r1File),
         QStringLiteral("analyzer_set_LCF_std 1 1 0 \"%1\" 0").arg(r2File)},
        "analyzer_exec_LCF", "now", "@running", false);
    // Only a missing I1 stack or another mode keeps a run from starting: a run without used
    // references, or with one, runs and answers at its end.
    row("62 analyzer_exec_LCF without references", "lcfStack", {"analyzer_select_analysis_mode 0"}, "analyzer_exec_LCF",
        "run", "@running", false);
    // The second reference is set again with its use flag 0, which leaves R1 alone in use.
    row("62 analyzer_exec_LCF with one used reference", "lcf", {"analyzer_set_LCF_std 1 0 0 \"" + r2File + "\" 0"},
        "analyzer_exec_LCF", "run", "@running", false);
    // The preparation has chosen mode 0, and the setup line changes it last, so the references
    // stay in place and the mode is the one thing that holds the run back.
    row("62 analyzer_exec_LCF in the element mode", "lcf", {"analyzer_select_analysis_mode 2"}, "analyzer_exec_LCF",
        "now", "@running", false);
    row("62 analyzer_exec_LCF in the residual mode", "lcf", {"analyzer_select_analysis_mode 1"}, "analyzer_exec_LCF",
        "now", "@running", false);
    row("62 analyzer_exec_LCF of missing references", "lcfStack",
        {"analyzer_select_analysis_mode 0", "analyzer_set_LCF_std 0 1 0 /nonexistent/a.dat 0",
         "analyzer_set_LCF_std 1 1 0 /nonexistent/b.dat 0"},
        "analyzer_exec_LCF", "once", "@running", false);
    set("63 analyzer_select_image 1", "analyzer_select_image 1", "ref1:Show.checked", true);
    set("63 analyzer_select_image 4", "analyzer_select_image 4", "an:ShowDMuT.checked", true);
    set("63 analyzer_select_image 99 changes nothing", "analyzer_select_image 99", "ref1:Show.checked", true,
        {"analyzer_select_image 1"});
    set("63 analyzer_select_image of text is 0", "analyzer_select_image x", "ref0:Show.checked", true,
        {"analyzer_select_image 1"});
    row("64 analyzer_select_image_type 0", "", {}, "analyzer_select_image_type 0", "now", "an:SelRatio.checked", true,
        "Selecting img Type");
    set("64 analyzer_select_image_type 1", "analyzer_select_image_type 1", "an:SelDMut.checked", true,
        {"analyzer_select_image_type 0"});
    set("64 analyzer_select_image_type 2 changes nothing", "analyzer_select_image_type 2", "an:SelRatio.checked", true,
        {"analyzer_select_image_type 0"});
    set("64 analyzer_select_image_type of text is 0", "analyzer_select_image_type x", "an:SelRatio.checked", true,
        {"analyzer_select_image_type 1"});
    set("65 analyzer_set_ra_energy", "analyzer_set_ra_energy 9001.123456", "an:RAAtEV.text", "9001.12");
    set("65 analyzer_set_ra_energy of text", "analyzer_set_ra_energy x", "an:RAAtEV.text", "0");
    set("66 analyzer_set_ra_factor", "analyzer_set_ra_factor 0.25", "an:RAFactor.text", "0.25");
    set("66 analyzer_set_ra_factor without argument", "analyzer_set_ra_factor", "an:RAFactor.text", "0");
    // The ratio run needs neither references nor element rows, only the stack, and so starts from
    // the bare one. The energy and the factor are sent first because the run reads them when it
    // starts.
    row("67 analyzer_exec_ra", "lcfStack", {"analyzer_set_ra_energy 9050", "analyzer_set_ra_factor 0.5"},
        "analyzer_exec_ra", "run", "@raDone", true);
    row("67 analyzer_exec_ra without images", "", {}, "analyzer_exec_ra", "now", "@raDone", false);
    set("69 analyzer_set_scale_max dMut", "analyzer_set_scale_max 2.5", "an:DMutScaleMax.text", "2.5");
    set("69 analyzer_set_scale_max ratio", "analyzer_set_scale_max 2.5", "an:RatioScaleMax.text", "2.5");
    set("69 analyzer_set_scale_max of text", "analyzer_set_scale_max x", "an:RatioScaleMax.text", "0");
    set("70 analyzer_set_scale_min dMut", "analyzer_set_scale_min -1", "an:DMutScaleMin.text", "-1");
    set("70 analyzer_set_scale_min ratio", "analyzer_set_scale_min -1", "an:RatioScaleMin.text", "-1");
    set("71 analyzer_set_dMut_scale_max", "analyzer_set_dMut_scale_max 3.1415926", "an:DMutScaleMax.text", "3.14159");
    set("71 analyzer_set_dMut_scale_max leaves ratio", "analyzer_set_dMut_scale_max 3", "an:RatioScaleMax.text", "7",
        {"analyzer_set_ratio_scale_max 7"});
    set("72 analyzer_set_dMut_scale_min", "analyzer_set_dMut_scale_min 0.5", "an:DMutScaleMin.text", "0.5");
    set("73 analyzer_set_ratio_scale_max", "analyzer_set_ratio_scale_max 0.75", "an:RatioScaleMax.text", "0.75");
    set("74 analyzer_set_ratio_scale_min", "analyzer_set_ratio_scale_min 1e-7", "an:RatioScaleMin.text", "1e-07");
    set("77 analyzer_target_elements", "analyzer_target_elements \"Fe Cu\"", "@elemCount", 2);
    set("77 analyzer_target_elements names", "analyzer_target_elements \"Fe Cu\"", "el1:Name.text", "Cu-K");
    set("77 analyzer_target_elements without argument", "analyzer_target_elements", "@elemCount", 0,
        {"analyzer_target_elements Fe"});
    // The buttons stand in the order of the command's argument, so position m in this list is mode
    // m.
    const char *const modes[] = {"SelMLCFA", "SelRAA", "SelElemA", "SelSumUp", "SelProcMaps"};
    // Each mode is reached from another one, mode 2 in general and mode 3 when 2 itself is tested.
    // The button is therefore off before the line and the row cannot pass on the state the window
    // opens with.
    for (int m = 0; m < 5; ++m) {
        set(QStringLiteral("78 analyzer_select_analysis_mode %1").arg(m),
            QStringLiteral("analyzer_select_analysis_mode %1").arg(m), QStringLiteral("an:%1.checked").arg(modes[m]),
            true, {QStringLiteral("analyzer_select_analysis_mode %1").arg(m == 2 ? 3 : 2)});
    }
    set("78 analyzer_select_analysis_mode 7 checks nothing", "analyzer_select_analysis_mode 7", "an:SelElemA.checked",
        true, {"analyzer_select_analysis_mode 2"});
    set("78 analyzer_select_analysis_mode -1 checks nothing", "analyzer_select_analysis_mode -1", "an:SelElemA.checked",
        true, {"analyzer_select_analysis_mode 2"});
    set("78 analyzer_select_analysis_mode of text is 0", "analyzer_select_analysis_mode x", "an:SelMLCFA.checked", true,
        {"analyzer_select_analysis_mode 2"});
    row("79 analyzer_elems_select_target by name", "rows", {}, "analyzer_elems_select_target Cu-K", "now",
        "el1:MainTarget.checked", true);
    row("79 analyzer_elems_select_target by index", "rows", {}, "analyzer_elems_select_target 1", "now",
        "el1:MainTarget.checked", true);
    // An argument that is no row name is read as a number, and text gives 0. The setup marks row 1
    // first so that the fall back to row 0 can be seen. An index past the rows, as in the row
    // after this one, changes nothing instead.
    row("79 analyzer_elems_select_target of an unknown name is row 0", "rows", {"analyzer_elems_select_target 1"},
        "analyzer_elems_select_target Zn-K", "now", "el0:MainTarget.checked", true);
    row("79 analyzer_elems_select_target past the rows", "rows", {"analyzer_elems_select_target 1"},
        "analyzer_elems_select_target 5", "now", "el1:MainTarget.checked", true);
    row("80 analyzer_elems_select_show by name", "rows", {}, "analyzer_elems_select_show Cu-K", "now",
        "el1:Show.checked", true);
    row("80 analyzer_elems_select_show of text is row 0", "rows", {"analyzer_elems_select_show 1"},
        "analyzer_elems_select_show x", "now", "el0:Show.checked", true);
    // The command names no row and writes to all of them, so this row looks at the second element
    // and the next one at the first.
    row("81 analyzer_elems_set_deVs", "rows", {}, "analyzer_elems_set_deVs 30", "now", "el1:PrePostDE.text", "30");
    row("81 analyzer_elems_set_deVs of text", "rows", {}, "analyzer_elems_set_deVs x", "now", "el0:PrePostDE.text",
        "0");
    set("82 analyzer_elems_set_corr_th", "analyzer_elems_set_corr_th 0.95", "an:CorTh.text", "0.95");
    set("82 analyzer_elems_set_corr_th threshold", "analyzer_elems_set_corr_th 0.95", "@corThreshold", 0.95);
    set("82 analyzer_elems_set_corr_th of text", "analyzer_elems_set_corr_th x", "@corThreshold", 0.0,
        {"analyzer_elems_set_corr_th 0.95"});
    const char *const dispModes[]
        = {"ShowElemsDMut0",    "ShowElemsDMutN", "ShowElemsCorr", "ShowElemsCorrTh", "ShowElemsMutPlus",
           "ShowElemsMutMinus", "ShowElemsDE",    "ShowElemsROI",  "ShowElemsNROI"};
    // Mode m is the button at position m of the list above. As with the analysis modes, the setup
    // picks a different one first: 2, or 3 when m is 2.
    for (int m = 0; m < 9; ++m) {
        set(QStringLiteral("83 analyzer_elems_select_disp_mode %1").arg(m),
            QStringLiteral("analyzer_elems_select_disp_mode %1").arg(m),
            QStringLiteral("an:%1.checked").arg(dispModes[m]), true,
            {QStringLiteral("analyzer_elems_select_disp_mode %1").arg(m == 2 ? 3 : 2)});
    }
    set("83 analyzer_elems_select_disp_mode 9 checks nothing", "analyzer_elems_select_disp_mode 9",
        "an:ShowElemsCorr.checked", true, {"analyzer_elems_select_disp_mode 2"});
    // "1 0" means row 1 and flag 0. New rows start in use, which the next row relies on when it
    // expects row 0 still checked without any setup.
    row("84 analyzer_elems_set_use by index", "rows", {}, "analyzer_elems_set_use 1 0", "now", "el1:Use.checked",
        false);
    row("84 analyzer_elems_set_use leaves the other row", "rows", {}, "analyzer_elems_set_use 1 0", "now",
        "el0:Use.checked", true);
    row("86 analyzer_elems_roi start", "rows", {}, "analyzer_elems_roi Fe-K 7130 7200.5", "now", "el0:ROIs.text",
        "7130");
    row("86 analyzer_elems_roi end", "rows", {}, "analyzer_elems_roi Fe-K 7130 7200.5", "now", "el0:ROIe.text",
        "7200.5");
    // Unlike the commands before it, this one takes the element by name alone. "0" is no name, so
    // the range of Fe-K stays at the 7100 written by the setup.
    row("86 analyzer_elems_roi names only", "rows", {"analyzer_elems_roi Fe-K 7100 7200"}, "analyzer_elems_roi 0 1 2",
        "now", "el0:ROIs.text", "7100");
    // The end of the range is missing from the line and is read as 0, as a text would be.
    row("86 analyzer_elems_roi of text", "rows", {}, "analyzer_elems_roi Cu-K x", "now", "el1:ROIe.text", "0");
    row("87 analyzer_elems_thdmut", "rows", {}, "analyzer_elems_thdmut Fe-K 0.01", "now", "el0:ThDMut.text", "0.01");
    row("87 analyzer_elems_thdmut leaves the other row", "rows", {"analyzer_elems_thdmut Cu-K 0.5"},
        "analyzer_elems_thdmut Fe-K 0.01", "now", "el1:ThDMut.text", "0.5");
    // Words and fields are paired by position, and the codes follow from it: 89 + i, from 89 for
    // the first to 93 for the last. The order must be the same in both lists.
    const char *const bgWords[] = {"analyzer_elems_bg_dMut", "analyzer_elems_bg_dMutR", "analyzer_elems_bg_dE",
                                   "analyzer_elems_bg_ROI", "analyzer_elems_bg_NROI"};
    const char *const bgFields[] = {"BGVDMut", "BGVDMutR", "BGVDE", "BGVROI", "BGVNROI"};
    for (int i = 0; i < 5; ++i) {
        // These commands take their value from the second argument and ignore the first. "x
        // 0.123456789" gives 0.123457 with six digits, while "0.5" alone has no second argument
        // and gives 0. The setup writes a 3 first, so that the 0 is seen to be written.
        const QString w = QString::fromLatin1(bgWords[i]);
        set(QStringLiteral("%1 %2").arg(89 + i).arg(w), w + " x 0.123456789",
            QStringLiteral("aec:%1.text").arg(bgFields[i]), "0.123457");
        set(QStringLiteral("%1 %2 reads the second argument").arg(89 + i).arg(w), w + " 0.5",
            QStringLiteral("aec:%1.text").arg(bgFields[i]), "0", {w + " x 3"});
    }
    row("94 analyzer_exec_elems", "elems", {}, "analyzer_exec_elems", "run", "@elemsDone", true);
    // Corner (0, 0) twice gives a single bin, as in the LCF row of the same kind, here for the
    // element run.
    row("94 analyzer_exec_elems of one bin", "elems", {"select_region 0 0 0 0"}, "analyzer_exec_elems", "run",
        "@running", false);
    row("94 analyzer_exec_elems of a region off the image", "elems", {"select_region 50 50 60 60"},
        "analyzer_exec_elems", "run", "@running", false);
    row("94 analyzer_exec_elems without images", "rows", {"analyzer_select_analysis_mode 2"}, "analyzer_exec_elems",
        "now", "@running", false);
    // Without element rows the run fills the two correlation maps.
    row("94 analyzer_exec_elems without element rows", "elemStack", {}, "analyzer_exec_elems", "run", "@running",
        false);
    // Here the names are given but are not elements of the table. The run must still start and
    // reach its end, as it does without any rows.
    row("94 analyzer_exec_elems of unknown elements", "elemStack", {"analyzer_target_elements \"Xx Yy\""},
        "analyzer_exec_elems", "run", "@running", false);
    row("94 analyzer_exec_elems in the LCF mode", "elems", {"analyzer_select_analysis_mode 0"}, "analyzer_exec_elems",
        "now", "@running", false);

    // --- 95 to 101: calibration and the energy-shift map ---
    set("95 calib_show_window", "calib_show_window", "cal:.visible", true);
    set("96 calib_load_std", "calib_load_std \"" + r1File + "\"", "@stdLoaded", true);
    set("96 calib_load_std of a missing file", "calib_load_std /nonexistent/std.dat", "@stdLoaded", false);
    set("97 calib_set_edge_eV as written", "calib_set_edge_eV 8979.5x", "cal:EdgeEeV.text", "8979.5x");
    // The line is answered at once although the map is filled by a pass that is queued behind it.
    // The test waits for that pass before it looks at the map, so both the early answer and the
    // finished map are checked.
    row("98 calib_exec", "lcfStack", {"calib_load_std \"" + r1File + "\""}, "calib_exec", "now", "@shiftMap", true);
    // The missing standard does not hold the pass back: the map is filled here as well. Without
    // images there is nothing to size it by, and the next row expects none.
    row("98 calib_exec without a standard", "lcfStack", {}, "calib_exec", "now", "@shiftMap", true);
    row("98 calib_exec without images", "", {"calib_load_std \"" + r1File + "\""}, "calib_exec", "now", "@shiftMap",
        false);
    // The map is made, saved and cleared before it is loaded, so a filled map can come only from
    // the file. The save adds the ending: "m1" is written as m1.emp, and the load has to give the
    // full name.
    row("99 calib_load_map", "lcfStack", {"calib_exec", "calib_save_map \"" + d + "/m1\"", "calib_clear_map"},
        "calib_load_map \"" + d + "/m1.emp\"", "now", "@shiftMap", true);
    row("99 calib_load_map of a missing file", "lcfStack", {}, "calib_load_map /nonexistent/m.emp", "now", "@shiftMap",
        false);
    row("100 calib_clear_map", "lcfStack", {"calib_exec"}, "calib_clear_map", "now", "@shiftMap", false);
    row("101 calib_save_map", "lcfStack", {"calib_exec"}, "calib_save_map \"" + d + "/m2\"", "now", "@exists:m2.emp",
        true);
    // A fresh window has no map. The row asks that the line is answered and that saving does not
    // bring a map into being.
    row("101 calib_save_map of an empty map", "", {}, "calib_save_map \"" + d + "/m3\"", "now", "@shiftMap", false);

    // --- 102 to 112: the save panel ---
    set("102 saveDataCfg_show_window", "saveDataCfg_show_window", "save:.visible", true);
    // The text format is chosen first, so that the TIFF button has to change.
    row("103 saveDataCfg_save_as_tiff", "", {"saveDataCfg_save_as_text"}, "saveDataCfg_save_as_tiff", "now",
        "save:SaveAsTiff.checked", true, "setting save as tiff");
    row("104 saveDataCfg_save_as_text", "", {}, "saveDataCfg_save_as_text", "now", "save:SaveAsTextData.checked", true,
        "setting save as text");
    set("106 saveDataCfg_tiff_scale_min", "saveDataCfg_tiff_scale_min -0.0001234567", "save:TiffScaleMin.text",
        "-0.000123457");
    set("107 saveDataCfg_tiff_scale_max", "saveDataCfg_tiff_scale_max x", "save:TiffScaleMax.text", "0");
    // Buttons and words are paired by position. The setup chooses the next word, (i + 1) % 4, so 0
    // starts from 1 and 3 wraps round to 0, and the button under test is off beforehand.
    const char *const textForms[] = {"DataCommaSeparated", "DataSpaceSeparated", "DataXYVal", "DataValValVal"};
    const char *const textWords[]
        = {"saveDataCfg_text_as_csv", "saveDataCfg_text_as_ssv", "saveDataCfg_text_as_xyz", "saveDataCfg_text_as_vals"};
    for (int i = 0; i < 4; ++i) {
        set(QStringLiteral("%1 %2").arg(109 + i).arg(QLatin1String(textWords[i])), QString::fromLatin1(textWords[i]),
            QStringLiteral("save:%1.checked").arg(textForms[i]), true, {QString::fromLatin1(textWords[(i + 1) % 4])});
    }

    // --- 125 to 137: the phase analysis (the LCF stack holds two spectra) ---
    set("125 pca_set_energy_range", "pca_set_energy_range 9010 8990", "sa:EnergyFrom.text", "8990");
    set("125 pca_set_energy_range of all energies", "pca_set_energy_range 0 0", "sa:AllEnergies.checked", true,
        {"pca_set_energy_range 9010 8990"});
    set("126 pca_set_values", "pca_set_values 1", "sa:ValuesChoice.currentIndex", 1);
    set("127 pca_set_centred", "pca_set_centred 1", "sa:Centred.checked", true);
    // The button for saving the table is enabled once there is a result, so it serves as the sign
    // that the run went through and was filed.
    row("128 pca_exec", "lcfStack", {}, "pca_exec", "run", "sa:SaveTable.enabled", true);
    row("128 pca_exec without images", "", {}, "pca_exec", "now", "sa:SaveTable.enabled", false);
    row("129 pca_set_components", "lcfStack", {"pca_exec"}, "pca_set_components 1", "now", "sa:ComponentCount.value",
        1);
    // Before a run there are no components to choose from. The line is answered, and the field has
    // to stay disabled.
    row("129 pca_set_components before pca_exec", "lcfStack", {}, "pca_set_components 1", "now",
        "sa:ComponentCount.enabled", false);
    set("130 cluster_set_count", "cluster_set_count 5", "sa:ClusterCount.value", 5);
    set("131 cluster_set_seed", "cluster_set_seed 9", "sa:Seed.value", 9);
    set("132 cluster_set_weight_exponent", "cluster_set_weight_exponent 0.25", "sa:WeightExponent.value", 0.25);
    set("133 cluster_set_drop_first", "cluster_set_drop_first 1", "sa:DropFirst.checked", true);
    // Clustering works on the result of pca_exec, so that run comes first in the setup. Without
    // it, as the next row shows, nothing starts and the line is answered at once.
    row("134 cluster_exec", "lcfStack", {"pca_exec", "cluster_set_count 2"}, "cluster_exec", "run",
        "sa:UseAsReferences.enabled", true);
    row("134 cluster_exec before pca_exec", "lcfStack", {}, "cluster_exec", "now", "sa:UseAsReferences.enabled", false);
    row("135 cluster_save_spectra", "lcfStack", {"pca_exec", "cluster_set_count 2", "cluster_exec"},
        "cluster_save_spectra \"" + d + "/cs.csv\"", "now", "@exists:cs.csv", true);
    // The argument is a folder. The clusters are written into it as spectra and the first one,
    // cluster_1.dat, becomes the file of the first reference row.
    row("136 cluster_use_as_references", "lcfStack", {"pca_exec", "cluster_set_count 2", "cluster_exec"},
        "cluster_use_as_references \"" + d + "/cr\"", "now", "ref0:XFS/Selected.text", d + "/cr/cluster_1.dat");
    row("137 pca_save_table", "lcfStack", {"pca_exec"}, "pca_save_table \"" + d + "/pt.csv\"", "now", "@exists:pt.csv",
        true);
    set("142 pca_set_jump_threshold", "pca_set_jump_threshold 2.5", "sa:JumpThreshold.value", 2.5);
    set("143 pca_set_score_count", "pca_set_score_count 4", "sa:ScoreCount.value", 4);

    // --- 160 to 166: the edge and white-line maps ---
    set("160 edge_set_edge_window", "edge_set_edge_window 9010 8990", "@edgeSettings",
        QStringLiteral("8990 9010 nan nan quadratic 1"));
    set("161 edge_set_white_line_window", "edge_set_white_line_window 9000 9030", "@edgeSettings",
        QStringLiteral("nan nan 9000 9030 quadratic 1"));
    set("162 edge_set_method", "edge_set_method direct", "@edgeSettings", QStringLiteral("nan nan nan nan direct 1"));
    set("162 edge_set_method of no method", "edge_set_method spline", "@edgeSettings",
        QStringLiteral("nan nan nan nan quadratic 1"));
    set("163 edge_set_threshold", "edge_set_threshold 0.5", "@edgeSettings",
        QStringLiteral("nan nan nan nan quadratic 0.5"));
    row("164 edge_exec", "lcfStack", {}, "edge_exec", "run", "@edgeDone", true);
    row("164 edge_exec without images", "", {}, "edge_exec", "now", "@edgeDone", false);
    row("165 edge_save_table", "lcfStack", {"edge_exec"}, "edge_save_table \"" + d + "/et.csv\"", "now",
        "@exists:et.csv", true);
    // The first argument names the map and the second the base of the file. The map's name is
    // added to the base, and the ending follows the text format chosen in the setup: "em" becomes
    // em-jump.dat.
    row("166 edge_save_map", "lcfStack", {"edge_exec", "saveDataCfg_save_as_text"},
        "edge_save_map jump \"" + d + "/em\"", "now", "@exists:em-jump.dat", true);
    // --- 180 to 189: the non-negative components ---
    set("180 nnma_set_count", "nnma_set_count 2", "sa:NnmaCount.value", 2);
    set("180 nnma_set_count out of range", "nnma_set_count 17", "sa:NnmaCount.value", 0);
    set("181 nnma_set_start", "nnma_set_start 1", "sa:NnmaStart.currentIndex", 1);
    set("182 nnma_set_lambda_sparse", "nnma_set_lambda_sparse 0.5", "sa:NnmaLambdaSparse.value", 0.5);
    set("183 nnma_set_lambda_sim", "nnma_set_lambda_sim 2", "sa:NnmaLambdaSim.value", 2.0);
    set("184 nnma_set_tolerance", "nnma_set_tolerance 0.001", "sa:NnmaTolerance.value", 0.001);
    set("184 nnma_set_tolerance not a number", "nnma_set_tolerance x", "sa:NnmaTolerance.value", 0.0001);
    set("185 nnma_set_max_iterations", "nnma_set_max_iterations 50", "sa:NnmaMaxIterations.value", 50);
    set("186 nnma_set_stride", "nnma_set_stride 2", "sa:NnmaStride.value", 2);
    // On normalised values: the counts of the LCF stack without I0 give values below 0.
    const QStringList nnmaSetup {"pca_set_values 1", "pca_exec", "nnma_set_start 1", "nnma_set_count 2"};
    // The order within this setup matters: the kind of values has to be set before pca_exec, which
    // uses it, and pca_exec has to come before nnma_exec, which does not start without it, as the
    // next row shows.
    row("187 nnma_exec", "lcfStack", nnmaSetup, "nnma_exec", "run", "sa:SaveNnmaSpectra.enabled", true);
    row("187 nnma_exec before pca_exec", "lcfStack", {}, "nnma_exec", "now", "sa:SaveNnmaSpectra.enabled", false);
    row("188 nnma_save_spectra", "lcfStack", nnmaSetup + QStringList {"nnma_exec"},
        "nnma_save_spectra \"" + d + "/ns.csv\"", "now", "@exists:ns.csv", true);
    // Works like the clusters: the components go into the folder as files, and nnma_1.dat is put
    // in the first reference row.
    row("189 nnma_use_as_references", "lcfStack", nnmaSetup + QStringList {"nnma_exec"},
        "nnma_use_as_references \"" + d + "/nr\"", "now", "ref0:XFS/Selected.text", d + "/nr/nnma_1.dat");

    // --- 121: words that are no command words ---
    set("121 misspelt word", "set_band_ww 5 # wider", "@log", "Err: set_band_ww 5 \n");
    set("121 line of blanks", "   ", "@log", "Err:    \n");
    set("121 control word", ":next L", "@log", "");
}

// The line is answered exactly once: at once, or when the load or run it started ends; it acts
// as the row says.
void TestCommandTable::commandActs()
{
    QFETCH(QString, prep);
    QFETCH(QStringList, setup);
    QFETCH(QString, line);
    QFETCH(QString, answer);
    QFETCH(QString, what);
    QFETCH(QVariant, expected);
    QFETCH(QString, debug);
    Body b(nullptr);
    QVERIFY(prepare(b, prep));
    for (const QString &l : qAsConst(setup))
        QVERIFY2(runLine(b, l), qPrintable(l));
    // Taken after the setup lines, which may write to the log themselves, and before the line
    // under test.
    logBefore = b.parts().batchCtrl->BatchLogs->toPlainText();

    // The watches and spies are made after the setup, so its loads and answers are not counted,
    // and before the line, so that nothing sent during the call is lost.
    LoadWatch i1Watch(b.parts().stacks.loader(ImageStacks::Stack::I1));
    LoadWatch i0Watch(b.parts().stacks.loader(ImageStacks::Stack::I0));
    QSignalSpy answered(&b, &Body::finishBatchExec);
    QSignalSpy finishing(&b, &Body::finishing);
    // Has to be announced before the line runs. Qt Test then fails the row if no such message
    // comes, so this is a check and not only a way to keep the output quiet. The text is escaped
    // because it is matched as a regular expression, and the "^" ties it to the start of the
    // message.
    if (!debug.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(debug)));
    b.execCmdSlot(cmdLine(line), false);
    if (answer == "now") {
        QCOMPARE(answered.count(), 1);
    } else if (answer == "once") {
        // Here the answer may have come inside the call or may come later; the wait is skipped in
        // the first case because it would look for a further signal.
        QVERIFY(answered.count() == 1 || answered.wait(workTimeoutMs));
        QCOMPARE(answered.count(), 1);
    } else {
        // No event loop has run since the call, so a count of 0 shows that the answer was not
        // given early, before the work was done.
        QCOMPARE(answered.count(), 0);
        // For a load the test waits for the loader and not for the answer. The count right after
        // it then proves that the answer is there when the load ends and is not sent at some later
        // time.
        if (answer == "I1")
            QVERIFY(i1Watch.waitFor(1, workTimeoutMs));
        else if (answer == "I0")
            QVERIFY(i0Watch.waitFor(1, workTimeoutMs));
        else
            QVERIFY(answered.wait(workTimeoutMs));
        QCOMPARE(answered.count(), 1);
    }
    // Nothing later answers it a second time: not the queued work, nor a late bin.
    QCoreApplication::sendPostedEvents();
    // Lets the event loop go round once, for events such as expired timers that sendPostedEvents
    // alone does not deliver.
    QTest::qWait(0);
    QVERIFY(waitForPass(b));
    QCOMPARE(answered.count(), 1);
    // None of the rows holds "quit", so no line here may ask for the end of the program.
    QCOMPARE(finishing.count(), 0);
    // Looked at only now, after the queued work and the pass, because results such as the
    // energy-shift map are not complete when the answer comes.
    QCOMPARE(probe(b, what, dir.path()), expected);
    QVERIFY(!b.parts().runFrame.running());
}

// "quit" asks for the end of the program and is never answered; in a comment block it is
// answered like every line there, without any action. The application shell, not connected
// here, is what closes the windows.
void TestCommandTable::quitIsNeverAnswered()
{
    Body b(nullptr);
    QSignalSpy answered(&b, &Body::finishBatchExec);
    QSignalSpy finishing(&b, &Body::finishing);
    b.execCmdSlot(cmdLine(QStringLiteral("quit")), false);
    // An answer that had been queued would arrive here, so the 0 below covers a late answer as
    // well as one given inside the call.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(answered.count(), 0);
    QCOMPARE(finishing.count(), 1);
    // The spies add up over the whole test: the second "quit" brings the requests to 2 and the
    // answers stay at 0. Upper case and a further word make no difference.
    b.execCmdSlot(cmdLine(QStringLiteral("QUIT now")), false);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(finishing.count(), 2);
    // The second argument says that the line stands in a comment block. It is answered, so the
    // count goes from 0 to 1, and it asks for nothing, so the requests stay at 2.
    b.execCmdSlot(cmdLine(QStringLiteral("quit")), true);
    QCOMPARE(answered.count(), 1);
    QCOMPARE(finishing.count(), 2);
}

// Makes the application object that the windows need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header; it has
// to come after the class.
QTEST_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
