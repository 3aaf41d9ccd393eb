// Batch commands of the image stacks: clearing and loading, the loaders' thinning and trimming,
// and how each image gets its energy.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "panels/SelectDataFiles.h"
#include "mainwindow/BodyCommands.h"

#include <QDir>

using namespace BatchCommands;

namespace {

// The I1 stack's panel, or the I0 stack's.
SelectDataFiles *i1(const WindowParts &w)
{
    // The files, and not the analysis, decide the panel: the handlers below go through i1 and i0,
    // so a row for the wrong stack shows at a glance.
    return w.ui.SelectI1Files;
}
SelectDataFiles *i0(const WindowParts &w)
{
    return w.ui.SelectI0Files;
}

// Upper and lower case are equal, so "new", "New" and "NEW" all give true. Blanks are not trimmed,
// and any other word, the empty one included, gives false without a message.
bool isNew(const QString &mode)
{
    return mode.toUpper() == QLatin1String("NEW");
}

// The line is answered when this very load ends.
Answer startLoad(Body &b, const QStringList &files, const QString &mode, bool i1Stack)
{
    // The load must be asked for before the numbers below are read. Read earlier, requestedLoads
    // would not yet cover this load, and the line would wait for the wrong one.
    if (i1Stack)
        b.readI1Files(files, isNew(mode));
    else
        b.readI0Files(files, isNew(mode));
    // The load just asked for, and for I1 the I0 load it brings with it.
    const ImageStacks &stacks = b.parts().stacks;
    // An I1 line also waits for the companion I0 load. An I0 line has no companion and passes 0 in
    // its place.
    if (i1Stack)
        b.parts().batch.awaitLoad(BatchAnswers::Wait::I1Load, stacks.requestedLoads(ImageStacks::Stack::I1),
                                  stacks.companionI0Load());
    else
        b.parts().batch.awaitLoad(BatchAnswers::Wait::I0Load, stacks.requestedLoads(ImageStacks::Stack::I0), 0);
    // Later whatever the list holds, even when it is empty, so the answer rests on the read call
    // above bringing a load to its end.
    return Answer::Later;
}

// The first argument is the mode and the rest are the files: "NEW a.tif b.tif" loads a.tif and
// b.tif with isNew true.
Answer loadFiles(Body &b, const CmdLine &c, bool i1Stack)
{
    // A mode without files asks for nothing. The line is answered at once and the stack stays as
    // it is, so "NEW" alone does not clear it.
    if (c.args.size() < 2)
        return Answer::Now;
    return startLoad(b, c.args.mid(1), c.arg(0), i1Stack);
}

// The regular files of the directory a1 that match a2, a3, ... (all without filters), sorted
// by name so that their order, and the energies given by position, never depend on the file
// system; each is prefixed with a1 exactly as written.
Answer loadFilesOfPattern(Body &b, const CmdLine &c, bool i1Stack)
{
    // The arguments are the mode, the folder and then the filters, so the filters begin at index
    // 2.
    const QString dir = c.arg(1);
    const QStringList filters = c.args.mid(2);
    QStringList files;
    // A missing folder is only reported. entryList then finds nothing, and the load below is still
    // asked for, with an empty list.
    if (!QDir(dir).exists())
        logFailure(QCoreApplication::translate("Body", "Can not open folder %1").arg(dir));
    // The name goes directly behind the folder text, so the script writes the separator: "data/"
    // gives "data/a.tif", while "data" would give "dataa.tif". Names are compared character by
    // character, so img10.tif comes before img2.tif unless the numbers have leading zeros.
    for (const QString &name : QDir(dir).entryList(filters, QDir::Files, QDir::Name))
        files.append(dir + name);
    return startLoad(b, files, c.arg(0), i1Stack);
}

// Most rows come in pairs that differ only in i0 or i1. A change to one of a pair usually belongs
// in the other too, or the two stacks would read the same argument differently.
const QVector<Entry> &table()
{
    // Filled on the first call only. The code and its handler stand in one row, so rows can be
    // moved without changing what a command does.
    static const QVector<Entry> commands = {
        {Cmd::clear_I1_files,
         [](Body &b, const WindowParts &, const CmdLine &) {
             // Clearing goes through the window and not through the file panel that the settings
             // below use.
             b.clearI1Files();
             return Answer::Now;
         }},
        {Cmd::clear_I0_files,
         [](Body &b, const WindowParts &, const CmdLine &) {
             b.clearI0Files();
             return Answer::Now;
         }},
        {Cmd::set_i1_energy_pattern,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The same call as eng_by_name_reg_exp_i1 below: the two words set one pattern, and
             // the later line wins.
             i1(w)->setEngByNameRegExp(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::set_i0_energy_pattern,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i0(w)->setEngByNameRegExp(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::load_I1_files, [](Body &b, const WindowParts &, const CmdLine &c) { return loadFiles(b, c, true); }},
        {Cmd::load_I0_files, [](Body &b, const WindowParts &, const CmdLine &c) { return loadFiles(b, c, false); }},
        {Cmd::load_I1_files_of_pattern,
         [](Body &b, const WindowParts &, const CmdLine &c) { return loadFilesOfPattern(b, c, true); }},
        {Cmd::load_I0_files_of_pattern,
         [](Body &b, const WindowParts &, const CmdLine &c) { return loadFilesOfPattern(b, c, false); }},
        // From here on the I0 twin comes first.
        {Cmd::cut_f_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Converted as an integer, so a word that is no number is passed on as 0.
             i0(w)->setCutF(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::cut_f_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setCutF(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::cut_l_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i0(w)->setCutL(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::cut_l_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setCutL(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::skip_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i0(w)->setSkip(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::skip_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setSkip(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::show_latest_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i0(w)->setShowLatest(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::show_latest_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setShowLatest(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_name_i0,
         [](Body &, const WindowParts &w, const CmdLine &) {
             // No argument is read: the word itself switches this on, and "0" after it does not
             // switch it off.
             i0(w)->setEngByName(true);
             return Answer::Now;
         }},
        {Cmd::eng_by_name_i1,
         [](Body &, const WindowParts &w, const CmdLine &) {
             i1(w)->setEngByName(true);
             return Answer::Now;
         }},
        {Cmd::eng_by_name_reg_exp_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i0(w)->setEngByNameRegExp(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::eng_by_name_reg_exp_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEngByNameRegExp(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::eng_by_name_factor_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // A real number is expected. Text that is no number becomes a factor of 0 and is
             // passed on.
             i0(w)->setEngByNameFactor(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_name_factor_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEngByNameFactor(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_calc_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Takes a flag, unlike eng_by_name_i0: only 1 is on, and a line without a number
             // switches it off.
             i0(w)->setEngByCalc(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_calc_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEngByCalc(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_base_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Start, step, end and number of the calculated energies arrive as separate lines.
             // Each is passed on alone, and nothing here checks that they fit together.
             i0(w)->setEngCalcStart(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_base_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEngCalcStart(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_delta_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i0(w)->setEngCalcDelta(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_delta_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEngCalcDelta(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_end_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i0(w)->setEngCalcEnd(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_end_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEngCalcEnd(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_num_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The number is an integer while start, step and end are real: "10.5" does not
             // convert here and becomes 0.
             i0(w)->setEngCalcNum(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_num_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEngCalcNum(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_even_in_eng_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Even steps in energy and in angle are two separate flags. This handler sets only
             // the one and does not clear the other.
             i0(w)->setEvenInEng(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_even_in_eng_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEvenInEng(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_even_in_deg_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i0(w)->setEvenInDeg(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_even_in_deg_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEvenInDeg(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_disp_unit_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The unit is given as a number and is not checked for range here.
             i0(w)->setDispUnit(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_disp_unit_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setDispUnit(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_ref_i0,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i0(w)->setEngByRef(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::eng_by_ref_i1,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             i1(w)->setEngByRef(c.arg(0));
             return Answer::Now;
         }},
        // The I0 loader reads an I0 spectrum (or an HDF5 file's I0) into flat I0 images.
        {Cmd::load_I0_spectrum,
         [](Body &b, const WindowParts &, const CmdLine &c) {
             // An empty name is answered at once, so no load is asked for with a nameless file.
             // Otherwise the list holds this one file, and the fixed "NEW" makes isNew true; false
             // sends it down the I0 path, so the line waits for the I0 load alone.
             return c.arg(0).isEmpty() ? Answer::Now : startLoad(b, {c.arg(0)}, QStringLiteral("NEW"), false);
         }},
    };
    return commands;
}

} // namespace

namespace BatchCommands {
// Entered first by buildTable, so a later group that used one of these codes would replace the
// handler given here.
const QVector<Entry> &fileCommands()
{
    return table();
}
} // namespace BatchCommands
