// Batch commands of the analysis panel: references and the LCF mode, map selection and
// scales, residual absorption, element rows and their background values, and the 2D runs.
#include "mainwindow/Body.h"

#include "panels/AElemsConds.h"
#include "mainwindow/BodyCommands.h"

#include "app/Log.h"

#include <QCoreApplication>
#include <QDebug>

using namespace BatchCommands;

namespace {

// A 2D run answers the line when it ends; one that does not start answers at once.
Answer startRun(Body &b, bool lcf)
{
    // The two exec commands share this function: analyzer_exec_LCF passes true and
    // analyzer_exec_elems passes false. Neither start call's result is used, so whether a run
    // began is asked of the run frame below.
    if (lcf)
        b.startLCF2DAnalysis();
    else
        b.startElems2DAnalysis();
    const WindowParts &w = b.parts();
    // This must follow the start call. A line whose run did not begin has no end to wait for, so
    // it is answered here and the script goes on.
    if (!w.runFrame.running())
        return Answer::Now;
    // Answered when the run just started ends (batch/BatchAnswers.h); work started by hand while
    // a script waits never answers it.
    w.batch.awaitRun(w.runFrame.serial());
    // The serial handed over above was read after the start, so it belongs to this run and not to
    // an earlier one. Later keeps the executor from answering now as well.
    return Answer::Later;
}

// Two commands differ only in whether the named element becomes the main target or is just shown.
// The name is passed on as text, without a check here.
void selectElemAndShow(Body &b, const WindowParts &w, const CmdLine &c, bool mainTarget)
{
    if (mainTarget)
        w.analyzer->selectMainTarget(c.arg(0));
    else
        w.analyzer->showElem(c.arg(0));
    // This comes after the choice, so that the display is brought up with the new element already
    // set.
    b.showResAnalysis(true);
}

// The five background commands come here and differ only in the field. The value is the second
// argument and the first is not read: with the arguments "Fe 0.25" the field is set to 0.25.
void setBackground(const WindowParts &w, AElemsConds::Background field, const CmdLine &c)
{
    w.analyzer->setElemsBackground(field, toReal(c.arg(1)));
}

// The rows carry their own codes, so their order here is free. buildTable writes each handler at
// t[code] without a range check, so a code must lie from 0 to CmdCodeCount - 1, and a code listed
// twice keeps the handler written last.
const QVector<Entry> &table()
{
    // Built on the first call and kept until the program ends, which is why a reference to it can
    // be handed out. The lambdas must capture nothing, or they would no longer convert to the
    // plain function pointer Handler.
    static const QVector<Entry> commands = {
        {Cmd::analyzer_show_window,
         [](Body &, const WindowParts &w, const CmdLine &) {
             w.analyzer->show();
             return Answer::Now;
         }},
        {Cmd::analyzer_set_LCF_std,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Five arguments: an integer, a flag, a real number and two texts passed as written.
             // With "2 1 0.5 a b" the panel gets 2, true, 0.5, "a" and "b"; a flag written "true"
             // reads as 0 and so counts as off.
             w.analyzer->setLCFStd(toInt(c.arg(0)), isOn(c.arg(1)), toReal(c.arg(2)), c.arg(3), c.arg(4));
             return Answer::Now;
         }},
        {Cmd::analyzer_remove_LCF_std,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // A word that is no integer converts to 0, so it is passed on as index 0 and not
             // turned away here.
             w.analyzer->removeRef(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_LCF_mode,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setLCFMode(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_exec_LCF, [](Body &b, const WindowParts &, const CmdLine &) { return startRun(b, true); }},
        {Cmd::analyzer_select_image,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->selectImage(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_select_image_type,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The log shows the converted number, not the word in the script: "x" appears as 0,
             // which is also what the panel receives.
             qDebug().noquote() << "Selecting img Type" << toInt(c.arg(0));
             w.analyzer->selectLCFMapKind(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_ra_energy,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setRaEnergy(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_ra_factor,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setRaFactor(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_exec_ra,
         [](Body &b, const WindowParts &w, const CmdLine &) {
             // The pass is asked for first, because answerAtPassEnd then tells whether there is an
             // end to wait for. Unlike startRun, this handler does not look at the run frame or
             // its serial.
             b.startRA2DAnalysis();
             return w.batch.answerAtPassEnd() ? Answer::Later : Answer::Now;
         }},
        {Cmd::analyzer_set_fixed_scale,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // Only the integer 1 switches the fixed scale on. "2" switches it off, and so does
             // "1.0", which does not convert as an integer and reads as 0.
             w.analyzer->setFixedScale(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_scale_max,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // One value goes to both the dMut and the ratio scale. A script that needs them to
             // differ uses the separate commands below, after this one, since this line overwrites
             // both.
             w.analyzer->setDMutScaleMax(toReal(c.arg(0)));
             w.analyzer->setRatioScaleMax(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_scale_min,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The lower ends are set in the same way. Minimum and maximum come in separate lines
             // and are not compared here.
             w.analyzer->setDMutScaleMin(toReal(c.arg(0)));
             w.analyzer->setRatioScaleMin(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_dMut_scale_max,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setDMutScaleMax(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_dMut_scale_min,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setDMutScaleMin(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_ratio_scale_max,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setRatioScaleMax(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_ratio_scale_min,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setRatioScaleMin(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_view_normalize,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setNormalize(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_view_enerugy_correction,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setEnergyCorrection(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_target_elements,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setTargetElements(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::analyzer_select_analysis_mode,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->selectAnalysisMode(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_select_target,
         [](Body &b, const WindowParts &w, const CmdLine &c) {
             // True makes the element the main target.
             selectElemAndShow(b, w, c, true);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_select_show,
         [](Body &b, const WindowParts &w, const CmdLine &c) {
             // False only shows the element and leaves the main target call out.
             selectElemAndShow(b, w, c, false);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_set_deVs,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setElemsDE(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_set_corr_th,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setCorThreshold(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_select_disp_mode,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->selectElemsDispMode(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_set_use,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setElemUse(c.arg(0), isOn(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_sort_by_an,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setSortByANo(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_roi,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The two bounds are passed in the order written. They are not sorted here, unlike
             // the windows of the edge commands.
             w.analyzer->setElemROI(c.arg(0), toReal(c.arg(1)), toReal(c.arg(2)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_thdmut,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setElemThDMut(c.arg(0), toReal(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_no_neg,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             w.analyzer->setElemNoNeg(c.arg(0), isOn(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_dMut,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // This and the next four handlers differ only in the field they name, so a change to
             // how the value is read belongs in setBackground.
             setBackground(w, AElemsConds::Background::DMut, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_dMutR,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             setBackground(w, AElemsConds::Background::DMutR, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_dE,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             setBackground(w, AElemsConds::Background::DE, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_ROI,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             setBackground(w, AElemsConds::Background::ROI, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_NROI,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             setBackground(w, AElemsConds::Background::NROI, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_exec_elems, [](Body &b, const WindowParts &, const CmdLine &) { return startRun(b, false); }},
        {Cmd::analyzer_set_LCF_constraint,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // A failed conversion leaves n at 0, which is itself a permitted constraint. ok keeps
             // such a word from being taken for a real 0.
             bool ok = false;
             const int n = c.arg(0).trimmed().toInt(&ok);
             // The panel is asked for a reason before anything is set, and only about a real
             // number. An empty text means that it has no objection to report.
             const QString refused = ok ? w.analyzer->lcfConstraintRefusal(n) : QString();
             // Three ways out: a refusal is logged with its reason, a word that is no number or a
             // number that the setter rejects is logged with the permitted values, and otherwise
             // the constraint is set. For "abc", ok is false, so the setter is not called and the
             // log quotes "abc".
             if (!refused.isEmpty())
                 logFailure(QStringLiteral("analyzer_set_LCF_constraint: ") + refused);
             else if (!ok || !w.analyzer->setLCFConstraint(n))
                 logFailure(QCoreApplication::translate("Body", "analyzer_set_LCF_constraint: 0, 1 or 2, not \"%1\"")
                                .arg(c.arg(0)));
             // Failures are answered too, so a wrong constraint leaves its line in the log and
             // does not hold up the script.
             return Answer::Now;
         }},
        {Cmd::analyzer_save_weights_table,
         [](Body &, const WindowParts &w, const CmdLine &c) {
             // The table comes from the LCF run object and not from the panel. The argument is
             // handed over as written.
             w.lcfRun.saveWeightsTable(c.arg(0));
             return Answer::Now;
         }},
    };
    return commands;
}

} // namespace

namespace BatchCommands {
// The one name that this file gives to buildTable. Each command file has its own table() in an
// unnamed namespace, so the equal names do not clash when linked.
const QVector<Entry> &analyzerCommands()
{
    return table();
}
} // namespace BatchCommands
