// The command words of each build and their codes; the control words are filled with the shared
// part.
#include "batch/CmdLine.h"

#include "app/BuildVariant.h"
#include "batch/CmdWordList.h"
#include "batch/CmdWordLookup.h"

namespace {

// Made from the same list as the enum, so the index is the code: commandWords[Cmd::quit] is
// "quit". It holds the whole common set in every build; the table filled from it is what differs.
const char *const commandWords[] = {
#define SORBENTINE_COMMAND_TEXT(word) #word,
    SORBENTINE_COMMAND_WORDS(SORBENTINE_COMMAND_TEXT)
#undef SORBENTINE_COMMAND_TEXT
};
static_assert(sizeof(commandWords) / sizeof(commandWords[0]) == NotCmdWord, "121 command words");
static_assert(Cmd::CommonWordCount == NotCmdWord && Cmd::nnma_use_as_references + 1 == CmdCodeCount);
// The codes after the common set are counted on from its size, so one more common word would make
// this 142 and stop the compilation here.
static_assert(Cmd::view_square_pixels == 141, "the square pixels' code");
static_assert(Cmd::pca_set_jump_threshold == 142 && Cmd::pca_set_score_count == 143, "the later phase words' codes");
// This group starts at a fixed 160, so growth of the common set does not move it; a word added or
// removed inside the group does shift its last code.
static_assert(Cmd::edge_set_edge_window == 160 && Cmd::edge_save_map == 166, "the edge words' codes");
static_assert(Cmd::nnma_set_count == 180 && Cmd::nnma_use_as_references == 189, "the non-negative words' codes");
static_assert(Cmd::pca_set_energy_range == 125 && Cmd::pca_save_table == 137, "the phase words' codes");

// SorbentineD has the common words less the I0 switch and the edge-suggestion words, the last
// seven codes; its code for a word that is none of its words is the first of them, 114.
constexpr int lackingInD[] = {Cmd::Use_I0, Cmd::Suggest_Elm, Cmd::Suggesting_Elm, Cmd::Suggesting_Edge,
                              Cmd::Suggesting_Edge_eV, Cmd::Suggesting_Pre_End_eV, Cmd::Suggesting_Post_Start_eV};
constexpr int lackingCount = int(sizeof(lackingInD) / sizeof(lackingInD[0]));
// Seven words are lacking, so the first must be 121 - 7 = 114 and the last 120. Only the two ends
// are checked, not the order between them.
static_assert(lackingInD[0] == NotCmdWord - lackingCount && lackingInD[lackingCount - 1] == NotCmdWord - 1,
              "the words SorbentineD lacks are the last codes of the common set");
// In SorbentineD 114 means "no command", although Cmd::Use_I0 has the same value. The two cannot
// be confused, because inThisBuild keeps Use_I0 out of that build's table.
constexpr int notCmdWordHere = thisBuild == Build::SorbentineD ? lackingInD[0] : NotCmdWord;

bool inThisBuild(int code)
{
    if (thisBuild != Build::SorbentineD)
        return true;
    for (int lacking : lackingInD)
        if (code == lacking)
            return false;
    return true;
}

// Both ends are included, and codes index commandWords directly, so the range must stay within 0
// to 120. Words the build lacks are skipped silently, so a range may add nothing.
void appendCommands(int from, int to)
{
    for (int c = from; c <= to; ++c)
        if (inThisBuild(c))
            cmdWordTable.append({c, QString::fromLatin1(commandWords[c])});
}

} // namespace

// Must run before the first lookup, since an empty table makes every word unknown. Clearing first
// lets a repeated call rebuild the tables without duplicates. The tables have no lock, and the
// batch thread reads them too, so they should not be refilled while a script runs.
void initBatchWords()
{
    fillCtlWordTable();
    cmdWordTable.clear();

    // Together these ranges cover codes 0 to 120 exactly once. Their order sets only the order of
    // the table: each entry carries its own code, so lookups find the same code wherever the entry
    // stands.
    appendCommands(0, 7);
    appendCommands(114, 114);
    appendCommands(8, 40);
    appendCommands(115, 120);
    appendCommands(55, 58);
    appendCommands(41, 50);
    appendCommands(54, 54);
    appendCommands(51, 53);
    appendCommands(59, 97);
    appendCommands(99, 100);
    appendCommands(98, 98);
    appendCommands(101, 113);
    // Only the current build has the exports that keep the maps' values, the I0 spectrum and the
    // phase analysis.
    if (thisBuild == Build::Sorbentine) {
        // These codes start at 122, because 121 is NotCmdWord and must never belong to a word.
        cmdWordTable.append({Cmd::save_data_float, QStringLiteral("save_data_float")});
        cmdWordTable.append({Cmd::save_results_h5, QStringLiteral("save_results_h5")});
        cmdWordTable.append({Cmd::load_I0_spectrum, QStringLiteral("load_I0_spectrum")});
        // The phase analysis.
        static const char *const phaseWords[] = {
            "pca_set_energy_range", "pca_set_values", "pca_set_centred", "pca_exec", "pca_set_components",
            "cluster_set_count", "cluster_set_seed", "cluster_set_weight_exponent", "cluster_set_drop_first",
            "cluster_exec", "cluster_save_spectra", "cluster_use_as_references", "pca_save_table"};
        // Checks the count only, 137 - 125 + 1 = 13. Two names swapped in the array would still
        // compile and each would get the other's code, so keep the enum's order.
        static_assert(sizeof(phaseWords) / sizeof(phaseWords[0]) == LastPhaseCode - FirstPhaseCode + 1);
        for (int c = FirstPhaseCode; c <= LastPhaseCode; ++c)
            cmdWordTable.append({c, QString::fromLatin1(phaseWords[c - FirstPhaseCode])});
        cmdWordTable.append({Cmd::analyzer_remove_LCF_std, QStringLiteral("analyzer_remove_LCF_std")});
        cmdWordTable.append({Cmd::analyzer_set_LCF_constraint, QStringLiteral("analyzer_set_LCF_constraint")});
        cmdWordTable.append({Cmd::analyzer_save_weights_table, QStringLiteral("analyzer_save_weights_table")});
        cmdWordTable.append({Cmd::view_square_pixels, QStringLiteral("view_square_pixels")});
        cmdWordTable.append({Cmd::pca_set_jump_threshold, QStringLiteral("pca_set_jump_threshold")});
        cmdWordTable.append({Cmd::pca_set_score_count, QStringLiteral("pca_set_score_count")});
        // The edge and white-line maps.
        static const char *const edgeWords[] = {"edge_set_edge_window",
                                                "edge_set_white_line_window",
                                                "edge_set_method",
                                                "edge_set_threshold",
                                                "edge_exec",
                                                "edge_save_table",
                                                "edge_save_map"};
        static_assert(sizeof(edgeWords) / sizeof(edgeWords[0]) == LastEdgeCode - FirstEdgeCode + 1);
        // Code 164 takes index 164 - 160 = 4, "edge_exec". Codes 144 to 159 have no word.
        for (int c = FirstEdgeCode; c <= LastEdgeCode; ++c)
            cmdWordTable.append({c, QString::fromLatin1(edgeWords[c - FirstEdgeCode])});
        static const char *const nnmaWords[]
            = {"nnma_set_count",     "nnma_set_start",          "nnma_set_lambda_sparse", "nnma_set_lambda_sim",
               "nnma_set_tolerance", "nnma_set_max_iterations", "nnma_set_stride",        "nnma_exec",
               "nnma_save_spectra",  "nnma_use_as_references"};
        static_assert(sizeof(nnmaWords) / sizeof(nnmaWords[0])
                      == Cmd::nnma_use_as_references - Cmd::nnma_set_count + 1);
        // The same offset scheme from 180: code 187 takes index 7, "nnma_exec".
        for (int c = Cmd::nnma_set_count; c <= Cmd::nnma_use_as_references; ++c)
            cmdWordTable.append({c, QString::fromLatin1(nnmaWords[c - Cmd::nnma_set_count])});
    }
}

int cmdWordCode(CmdLine c)
{
    return lookupWord(cmdWordTable, c.cmd, notCmdWordHere);
}

// Compares with the same build-dependent value that cmdWordCode returns for an unknown word;
// testing against NotCmdWord instead would accept every unknown word in SorbentineD, where the
// lookup gives 114.
bool CmdLine::isCmdWord() const
{
    return cmdWordCode(*this) != notCmdWordHere;
}
