// Batch commands of the image stacks: clearing and loading, the loaders' thinning and trimming,
// and how each image gets its energy.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "panels/SelectDataFiles.h"
#include "mainwindow/BodyCommands.h"

#include <QDir>

using namespace BatchCommands;

struct Body::FileCommands
{
    // The I1 stack's panel, or the I0 stack's.
    static SelectDataFiles *i1(Body &b) { return b.ui.SelectI1Files; }
    static SelectDataFiles *i0(Body &b) { return b.ui.SelectI0Files; }

    static bool isNew(const QString &mode)
    {
        return mode.toUpper() == QLatin1String("NEW");
    }

    // The line is answered when this very load ends.
    static Answer startLoad(Body &b, const QStringList &files, const QString &mode, bool i1Stack)
    {
        if (i1Stack)
            b.readI1Files(files, isNew(mode));
        else
            b.readI0Files(files, isNew(mode));
        b.awaitLoad(i1Stack ? Body::BatchWait::I1Load : Body::BatchWait::I0Load);
        return Answer::Later;
    }

    static Answer loadFiles(Body &b, const CmdLine &c, bool i1Stack)
    {
        if (c.args.size() < 2)
            return Answer::Now;
        return startLoad(b, c.args.mid(1), c.arg(0), i1Stack);
    }

    // The regular files of the directory a1 that match a2, a3, ... (all without filters), sorted
    // by name so that their order, and the energies given by position, never depend on the file
    // system; each is prefixed with a1 exactly as written.
    static Answer loadFilesOfPattern(Body &b, const CmdLine &c, bool i1Stack)
    {
        const QString dir = c.arg(1);
        const QStringList filters = c.args.mid(2);
        QStringList files;
        if (!QDir(dir).exists())
            logFailure(QCoreApplication::translate("Body", "Can not open folder %1").arg(dir));
        for (const QString &name : QDir(dir).entryList(filters, QDir::Files, QDir::Name))
            files.append(dir + name);
        return startLoad(b, files, c.arg(0), i1Stack);
    }

    static const QVector<Entry> &table();
};

const QVector<Entry> &Body::FileCommands::table()
{
    static const QVector<Entry> commands = {
        {Cmd::clear_I1_files,
         [](Body &b, const CmdLine &) {
             b.clearI1Files();
             return Answer::Now;
         }},
        {Cmd::clear_I0_files,
         [](Body &b, const CmdLine &) {
             b.clearI0Files();
             return Answer::Now;
         }},
        {Cmd::set_i1_energy_pattern,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEngByNameRegExp(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::set_i0_energy_pattern,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEngByNameRegExp(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::load_I1_files, [](Body &b, const CmdLine &c) { return loadFiles(b, c, true); }},
        {Cmd::load_I0_files, [](Body &b, const CmdLine &c) { return loadFiles(b, c, false); }},
        {Cmd::load_I1_files_of_pattern, [](Body &b, const CmdLine &c) { return loadFilesOfPattern(b, c, true); }},
        {Cmd::load_I0_files_of_pattern, [](Body &b, const CmdLine &c) { return loadFilesOfPattern(b, c, false); }},
        // From here on the I0 twin comes first.
        {Cmd::cut_f_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setCutF(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::cut_f_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setCutF(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::cut_l_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setCutL(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::cut_l_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setCutL(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::skip_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setSkip(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::skip_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setSkip(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::show_latest_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setShowLatest(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::show_latest_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setShowLatest(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_name_i0,
         [](Body &b, const CmdLine &) {
             i0(b)->setEngByName(true);
             return Answer::Now;
         }},
        {Cmd::eng_by_name_i1,
         [](Body &b, const CmdLine &) {
             i1(b)->setEngByName(true);
             return Answer::Now;
         }},
        {Cmd::eng_by_name_reg_exp_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEngByNameRegExp(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::eng_by_name_reg_exp_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEngByNameRegExp(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::eng_by_name_factor_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEngByNameFactor(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_name_factor_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEngByNameFactor(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_calc_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEngByCalc(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_calc_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEngByCalc(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_base_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEngCalcStart(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_base_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEngCalcStart(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_delta_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEngCalcDelta(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_delta_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEngCalcDelta(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_end_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEngCalcEnd(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_end_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEngCalcEnd(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_num_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEngCalcNum(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_num_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEngCalcNum(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_even_in_eng_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEvenInEng(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_even_in_eng_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEvenInEng(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_even_in_deg_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEvenInDeg(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_even_in_deg_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEvenInDeg(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_disp_unit_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setDispUnit(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_calc_disp_unit_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setDispUnit(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::eng_by_ref_i0,
         [](Body &b, const CmdLine &c) {
             i0(b)->setEngByRef(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::eng_by_ref_i1,
         [](Body &b, const CmdLine &c) {
             i1(b)->setEngByRef(c.arg(0));
             return Answer::Now;
         }},
        // The I0 loader reads an I0 spectrum (or an HDF5 file's I0) into flat I0 images.
        {Cmd::load_I0_spectrum,
         [](Body &b, const CmdLine &c) {
             return c.arg(0).isEmpty() ? Answer::Now : startLoad(b, {c.arg(0)}, QStringLiteral("NEW"), false);
         }},
    };
    return commands;
}

namespace BatchCommands {
const QVector<Entry> &fileCommands()
{
    return Body::FileCommands::table();
}
} // namespace BatchCommands
