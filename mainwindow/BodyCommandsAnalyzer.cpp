// Batch commands of the analysis panel: references and the LCF mode, map selection and
// scales, residual absorption, element rows and their background values, and the 2D runs.
#include "mainwindow/Body.h"

#include "panels/AElemsConds.h"
#include "mainwindow/BodyCommands.h"

#include "app/Log.h"

#include <QCoreApplication>
#include <QDebug>

using namespace BatchCommands;

struct Body::AnalyzerCommands
{
    static const QVector<Entry> &table();

    // A 2D run answers the line when it ends; one that does not start answers at once.
    static Answer startRun(Body &b, bool lcf)
    {
        if (lcf)
            b.startLCF2DAnalysis();
        else
            b.startElems2DAnalysis();
        if (!b.runInProgress())
            return Answer::Now;
        b.awaitRun();
        return Answer::Later;
    }

    static void selectElemAndShow(Body &b, const CmdLine &c, bool mainTarget)
    {
        if (mainTarget)
            b.analyzer->selectMainTarget(c.arg(0));
        else
            b.analyzer->showElem(c.arg(0));
        b.showResAnalysis(true);
    }

    static void setBackground(Body &b, AElemsConds::Background field, const CmdLine &c)
    {
        b.analyzer->setElemsBackground(field, toReal(c.arg(1)));
    }
};

const QVector<Entry> &Body::AnalyzerCommands::table()
{
    using A = Body::AnalyzerCommands;
    static const QVector<Entry> commands = {
        {Cmd::analyzer_show_window,
         [](Body &b, const CmdLine &) {
             b.analyzer->show();
             return Answer::Now;
         }},
        {Cmd::analyzer_set_LCF_std,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setLCFStd(toInt(c.arg(0)), isOn(c.arg(1)), toReal(c.arg(2)), c.arg(3), c.arg(4));
             return Answer::Now;
         }},
        {Cmd::analyzer_remove_LCF_std,
         [](Body &b, const CmdLine &c) {
             b.analyzer->removeRef(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_LCF_mode,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setLCFMode(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_exec_LCF, [](Body &b, const CmdLine &) { return A::startRun(b, true); }},
        {Cmd::analyzer_select_image,
         [](Body &b, const CmdLine &c) {
             b.analyzer->selectImage(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_select_image_type,
         [](Body &b, const CmdLine &c) {
             qDebug().noquote() << "Selecting img Type" << toInt(c.arg(0));
             b.analyzer->selectLCFMapKind(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_ra_energy,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setRaEnergy(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_ra_factor,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setRaFactor(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_exec_ra,
         [](Body &b, const CmdLine &) {
             b.startRA2DAnalysis();
             return b.parts().batch.answerAtPassEnd() ? Answer::Later : Answer::Now;
         }},
        {Cmd::analyzer_set_fixed_scale,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setFixedScale(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_scale_max,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setDMutScaleMax(toReal(c.arg(0)));
             b.analyzer->setRatioScaleMax(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_scale_min,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setDMutScaleMin(toReal(c.arg(0)));
             b.analyzer->setRatioScaleMin(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_dMut_scale_max,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setDMutScaleMax(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_dMut_scale_min,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setDMutScaleMin(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_ratio_scale_max,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setRatioScaleMax(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_set_ratio_scale_min,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setRatioScaleMin(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_view_normalize,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setNormalize(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_view_enerugy_correction,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setEnergyCorrection(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_target_elements,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setTargetElements(c.arg(0));
             return Answer::Now;
         }},
        {Cmd::analyzer_select_analysis_mode,
         [](Body &b, const CmdLine &c) {
             b.analyzer->selectAnalysisMode(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_select_target,
         [](Body &b, const CmdLine &c) {
             A::selectElemAndShow(b, c, true);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_select_show,
         [](Body &b, const CmdLine &c) {
             A::selectElemAndShow(b, c, false);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_set_deVs,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setElemsDE(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_set_corr_th,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setCorThreshold(toReal(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_select_disp_mode,
         [](Body &b, const CmdLine &c) {
             b.analyzer->selectElemsDispMode(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_set_use,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setElemUse(c.arg(0), isOn(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_sort_by_an,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setSortByANo(isOn(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_roi,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setElemROI(c.arg(0), toReal(c.arg(1)), toReal(c.arg(2)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_thdmut,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setElemThDMut(c.arg(0), toReal(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_no_neg,
         [](Body &b, const CmdLine &c) {
             b.analyzer->setElemNoNeg(c.arg(0), isOn(c.arg(1)));
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_dMut,
         [](Body &b, const CmdLine &c) {
             A::setBackground(b, AElemsConds::Background::DMut, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_dMutR,
         [](Body &b, const CmdLine &c) {
             A::setBackground(b, AElemsConds::Background::DMutR, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_dE,
         [](Body &b, const CmdLine &c) {
             A::setBackground(b, AElemsConds::Background::DE, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_ROI,
         [](Body &b, const CmdLine &c) {
             A::setBackground(b, AElemsConds::Background::ROI, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_elems_bg_NROI,
         [](Body &b, const CmdLine &c) {
             A::setBackground(b, AElemsConds::Background::NROI, c);
             return Answer::Now;
         }},
        {Cmd::analyzer_exec_elems, [](Body &b, const CmdLine &) { return A::startRun(b, false); }},
        {Cmd::analyzer_set_LCF_constraint,
         [](Body &b, const CmdLine &c) {
             bool ok = false;
             const int n = c.arg(0).trimmed().toInt(&ok);
             if (!ok || !b.analyzer->setLCFConstraint(n))
                 logFailure(QCoreApplication::translate("Body", "analyzer_set_LCF_constraint: 0, 1 or 2, not \"%1\"")
                                .arg(c.arg(0)));
             return Answer::Now;
         }},
        {Cmd::analyzer_save_weights_table,
         [](Body &b, const CmdLine &c) {
             b.mapRuns().saveWeightsTable(c.arg(0));
             return Answer::Now;
         }},
    };
    return commands;
}

namespace BatchCommands {
const QVector<Entry> &analyzerCommands()
{
    return Body::AnalyzerCommands::table();
}
} // namespace BatchCommands
