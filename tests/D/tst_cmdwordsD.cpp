// The batch words of this build: 114 command words with the codes 0 to 113, 114 for any other
// word; the I0 switch and the six edge-suggestion words of the other builds are no command
// words here, so the interpreter passes them on without its command log line and the script
// goes on.
#include "batch/ExecutorStandIn.h"

#include "batch/BatchDispatcher.h"
#include "batch/CmdLine.h"
#include "support/CoreTestSupport.h"

#include <QtTest>

namespace {

// Pairs a command code with its spelling. The entries stand in code order without gaps, so the
// index equals the code; tableOrder relies on this when it looks up words[w.code], and a new entry
// has to keep that order.
struct Word
{
    int code;
    const char *word;
};

// The command table of this build, by code.
const Word words[] = {
    {0, "clear_I1_files"},
    {1, "clear_I0_files"},
    {2, "set_i1_energy_pattern"},
    {3, "set_i0_energy_pattern"},
    {4, "load_I1_files"},
    {5, "load_I0_files"},
    {6, "load_I1_files_of_pattern"},
    {7, "load_I0_files_of_pattern"},
    {8, "cut_f_i0"},
    {9, "cut_f_i1"},
    {10, "cut_l_i0"},
    {11, "cut_l_i1"},
    {12, "skip_i0"},
    {13, "skip_i1"},
    {14, "show_latest_i0"},
    {15, "show_latest_i1"},
    {16, "eng_by_name_i0"},
    {17, "eng_by_name_i1"},
    {18, "eng_by_name_reg_exp_i0"},
    {19, "eng_by_name_reg_exp_i1"},
    {20, "eng_by_name_factor_i0"},
    {21, "eng_by_name_factor_i1"},
    {22, "eng_by_calc_i0"},
    {23, "eng_by_calc_i1"},
    {24, "eng_calc_base_i0"},
    {25, "eng_calc_base_i1"},
    {26, "eng_calc_delta_i0"},
    {27, "eng_calc_delta_i1"},
    {28, "eng_calc_end_i0"},
    {29, "eng_calc_end_i1"},
    {30, "eng_calc_num_i0"},
    {31, "eng_calc_num_i1"},
    {32, "eng_calc_even_in_eng_i0"},
    {33, "eng_calc_even_in_eng_i1"},
    {34, "eng_calc_even_in_deg_i0"},
    {35, "eng_calc_even_in_deg_i1"},
    {36, "eng_calc_disp_unit_i0"},
    {37, "eng_calc_disp_unit_i1"},
    {38, "eng_by_ref_i0"},
    {39, "eng_by_ref_i1"},
    {40, "set_fluo_type"},
    {41, "set_band_w"},
    {42, "set_band_h"},
    {43, "select_disp_image"},
    {44, "seek_image"},
    {45, "save_image"},
    {46, "save_image_w_num"},
    {47, "save_all_images"},
    {48, "save_data"},
    {49, "save_data_as_tiff"},
    {50, "move_position"},
    {51, "save_spectra"},
    {52, "cbar_set_range"},
    {53, "cbar_set_all"},
    {54, "select_region"},
    {55, "scale_reset"},
    {56, "zoom_in"},
    {57, "tavrinel_normalize"},
    {58, "tavrinel_enerugy_correction"},
    {59, "analyzer_show_window"},
    {60, "analyzer_set_LCF_std"},
    {61, "analyzer_set_LCF_mode"},
    {62, "analyzer_exec_LCF"},
    {63, "analyzer_select_image"},
    {64, "analyzer_select_image_type"},
    {65, "analyzer_set_ra_energy"},
    {66, "analyzer_set_ra_factor"},
    {67, "analyzer_exec_ra"},
    {68, "analyzer_set_fixed_scale"},
    {69, "analyzer_set_scale_max"},
    {70, "analyzer_set_scale_min"},
    {71, "analyzer_set_dMut_scale_max"},
    {72, "analyzer_set_dMut_scale_min"},
    {73, "analyzer_set_ratio_scale_max"},
    {74, "analyzer_set_ratio_scale_min"},
    {75, "analyzer_view_normalize"},
    {76, "analyzer_view_enerugy_correction"},
    {77, "analyzer_target_elements"},
    {78, "analyzer_select_analysis_mode"},
    {79, "analyzer_elems_select_target"},
    {80, "analyzer_elems_select_show"},
    {81, "analyzer_elems_set_deVs"},
    {82, "analyzer_elems_set_corr_th"},
    {83, "analyzer_elems_select_disp_mode"},
    {84, "analyzer_elems_set_use"},
    {85, "analyzer_elems_sort_by_an"},
    {86, "analyzer_elems_roi"},
    {87, "analyzer_elems_thdmut"},
    {88, "analyzer_elems_no_neg"},
    {89, "analyzer_elems_bg_dMut"},
    {90, "analyzer_elems_bg_dMutR"},
    {91, "analyzer_elems_bg_dE"},
    {92, "analyzer_elems_bg_ROI"},
    {93, "analyzer_elems_bg_NROI"},
    {94, "analyzer_exec_elems"},
    {95, "calib_show_window"},
    {96, "calib_load_std"},
    {97, "calib_set_edge_eV"},
    {98, "calib_exec"},
    {99, "calib_load_map"},
    {100, "calib_clear_map"},
    {101, "calib_save_map"},
    {102, "saveDataCfg_show_window"},
    {103, "saveDataCfg_save_as_tiff"},
    {104, "saveDataCfg_save_as_text"},
    {105, "saveDataCfg_tiff_fix_scale"},
    {106, "saveDataCfg_tiff_scale_min"},
    {107, "saveDataCfg_tiff_scale_max"},
    {108, "saveDataCfg_tiff_as_analyzed"},
    {109, "saveDataCfg_text_as_csv"},
    {110, "saveDataCfg_text_as_ssv"},
    {111, "saveDataCfg_text_as_xyz"},
    {112, "saveDataCfg_text_as_vals"},
    {113, "quit"},
};

// The words that must stay unknown here. interpreterPassesThemOn sends them in this order and
// compares by index, with the counts 7 and 9 written out, so a change to this list has to be
// carried over there.
const char *const missing[] = {"Use_I0",
                               "Suggest_Elm",
                               "Suggesting_Elm",
                               "Suggesting_Edge",
                               "Suggesting_Edge_eV",
                               "Suggesting_Pre_End_eV",
                               "Suggesting_Post_Start_eV"};

// Goes through CmdLine::parse instead of searching the table, so the lookup sees a word just as a
// script line delivers it.
int codeOf(const QString &word)
{
    CmdLine c;
    c.parse(word);
    return cmdWordCode(c);
}

// Takes a whole line, arguments and comment included, where codeOf is given the bare word.
bool isCommand(const QString &line)
{
    CmdLine c;
    c.parse(line);
    return c.isCmdWord();
}

} // namespace

class TestCmdWordsD : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The tables have to be filled before any test slot reads them. The type is registered by
        // name because Qt can store a CmdLine in a queued signal only when its meta-type is known.
        initCoreTestGlobals();
        initBatchWords();
        qRegisterMetaType<CmdLine>("CmdLine");
    }

    void commandWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("code");
        // The word doubles as the row name, so a failure names the command concerned.
        for (const Word &w : words)
            QTest::newRow(w.word) << QString::fromLatin1(w.word) << w.code;
    }
    void commandWords()
    {
        QFETCH(QString, word);
        QFETCH(int, code);
        QCOMPARE(codeOf(word), code);
        // Case must not matter in either direction: load_I1_files has to give 4 as LOAD_I1_FILES
        // and as load_i1_files, though the table holds mixed case.
        QCOMPARE(codeOf(word.toUpper()), code);
        QCOMPARE(codeOf(word.toLower()), code);
        // Arguments and a trailing comment must not hide the command word.
        QVERIFY(isCommand(word + QStringLiteral(" 1 2 # comment")));
    }

    void wordsThatAreNone_data()
    {
        QTest::addColumn<QString>("word");
        for (const char *w : missing)
            QTest::newRow(w) << QString::fromLatin1(w);
        // Since the lookup ignores case, the absence has to hold for another spelling as well.
        QTest::newRow("lower case use_i0") << QStringLiteral("use_i0");
        QTest::newRow("unknown") << QStringLiteral("no_such_word");
        // Control words have their own table and codes, so the command lookup must not find them.
        QTest::newRow("control word") << QStringLiteral(":echo");
        // The second check turns this row into the line " 1", an argument with no word before it,
        // which must not count as a command either.
        QTest::newRow("empty") << QString();
    }
    void wordsThatAreNone()
    {
        QFETCH(QString, word);
        // 114 is one past the last code, 113, and so cannot be mistaken for a real command.
        QCOMPARE(codeOf(word), 114);
        QVERIFY(!isCommand(word + QStringLiteral(" 1")));
    }

    // Checks the order of the entries apart from their codes: the table is not sorted by code, so
    // a position in it must not be used as one.
    void tableOrder()
    {
        // Appended as 0 to 40, 55 to 58, 41 to 50, 54, 51 to 53, 59 to 97, 99, 100, 98, 101 to 113.
        QVector<int> expected;
        // Both ends are included, so span(54, 54) adds the single code 54. The nine calls add 41 +
        // 4 + 10 + 1 + 3 + 39 + 2 + 1 + 13 = 114 codes.
        const auto span = [&expected](int from, int to) {
            for (int c = from; c <= to; ++c)
                expected << c;
        };
        span(0, 40);
        span(55, 58);
        span(41, 50);
        span(54, 54);
        span(51, 53);
        span(59, 97);
        span(99, 100);
        span(98, 98);
        span(101, 113);
        QVector<int> codes;
        // qAsConst keeps the range loop from detaching the shared global table.
        for (const CmdWord &w : qAsConst(cmdWordTable))
            codes << w.code;
        // initTestCase fills the tables once.
        QCOMPARE(codes, expected);
        // The comparison above ends the test on a mismatch, so each w.code is known to lie in 0 to
        // 113 before it indexes words. For example, the entry at position 41 has the code 55 and
        // must read "scale_reset".
        for (const CmdWord &w : qAsConst(cmdWordTable))
            QCOMPARE(w.word, QString::fromLatin1(words[w.code].word));
    }

    void controlWordsUnchanged()
    {
        // The index in this array is the expected control code, from 0 for ":for" to 5 for ":end".
        const char *const controls[] = {":for", ":next", ":echo", ":rem_start", ":rem_end", ":end"};
        QCOMPARE(ctlWordTable.size(), 6);
        for (int c = 0; c < 6; ++c) {
            CmdLine l;
            l.parse(QString::fromLatin1(controls[c]).toUpper());
            QCOMPARE(ctlWordCode(l), c);
            QVERIFY(l.isCtlWord());
        }
        // A valid command word is still no control word: it gets 6, one past the last control
        // code.
        CmdLine none;
        none.parse(QStringLiteral("zoom_in"));
        QCOMPARE(ctlWordCode(none), 6);
    }

    // The interpreter writes its "word : arguments" line only for command words; the seven
    // words still go to the executor, are answered and the script runs on to its end.
    void interpreterPassesThemOn()
    {
        BatchDispatcher d;
        // Declared after the dispatcher it points to, so it is destroyed first.
        ExecutorStandIn exec {&d};
        QStringList script;
        for (const char *w : missing)
            script << QString::fromLatin1(w) + QStringLiteral(" 1");
        // Two known words close the script: they are reached only if the seven before them did not
        // stop it, and they supply the only log lines expected.
        script << QStringLiteral("zoom_in") << QStringLiteral("set_band_w 3");
        d.doDispatchCmds(script);
        // Has to come before the checks, which look at the lines sent and the log of the whole
        // run.
        exec.settle();
        // Seven unknown words and two known ones.
        QCOMPARE(exec.sent.size(), 9);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(exec.sent.at(i).cmd, QString::fromLatin1(missing[i]));
            // The unknown words must arrive as ordinary lines, not as part of a comment block.
            QVERIFY(!exec.sent.at(i).inRem);
        }
        // The whole log is compared, so a line written for any of the seven words would fail here.
        // zoom_in has no arguments and leaves nothing after the colon.
        QCOMPARE(exec.log, QStringLiteral("zoom_in : \nset_band_w : 3\n"));
    }
};

QTEST_GUILESS_MAIN(TestCmdWordsD)
#include "tst_cmdwordsD.moc"
