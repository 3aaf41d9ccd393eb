// Batch commands of the analysis panel: references and the LCF mode, map selection and
// scales, residual absorption, element rows and their background values, and the 2D runs.
#include "mainwindow/Body.h"

#include "panels/AElemsConds.h"
#include "mainwindow/BodyCommands.h"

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
        if (!b.running)
            return Answer::Now;
        b.awaitRun();
        return Answer::Later;
    }

    static void setScale(Analyzer *a, QLineEdit *field, const QString &value)
    {
        field->setText(g6(toReal(value)));
        a->scaleChanged();
    }

    static void selectElemAndShow(Body &b, const CmdLine &c, bool mainTarget)
    {
        if (mainTarget)
            b.analyzer->selectMainTarget(c.arg(0));
        else
            b.analyzer->showElem(c.arg(0));
        b.showResAnalysis(true);
    }

    static void setBackground(Body &b, QLineEdit *AElemsConds::*field, const CmdLine &c)
    {
        (b.analyzer->AElemsCds->*field)->setText(g6(toReal(c.arg(1))));
    }
};

const QVector<Entry> &Body::AnalyzerCommands::table()
{
    using A = Body::AnalyzerCommands;
    static const QVector<Entry> commands = {
        {59, [](Body &b, const CmdLine &) { b.analyzer->show(); return Answer::Now; }},
        {60, [](Body &b, const CmdLine &c) {
             b.analyzer->setLCFStd(toInt(c.arg(0)), isOn(c.arg(1)), toReal(c.arg(2)), c.arg(3), c.arg(4));
             return Answer::Now;
         }},
        {61, [](Body &b, const CmdLine &c) { b.analyzer->MLCF->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {62, [](Body &b, const CmdLine &) { return A::startRun(b, true); }},
        {63, [](Body &b, const CmdLine &c) { b.analyzer->selectImage(toInt(c.arg(0))); return Answer::Now; }},
        {64, [](Body &b, const CmdLine &c) {
             qDebug().noquote() << "Selecting img Type" << toInt(c.arg(0));
             b.analyzer->selectLCFMapKind(toInt(c.arg(0)));
             return Answer::Now;
         }},
        {65, [](Body &b, const CmdLine &c) { b.analyzer->RAAtEV->setText(g6(toReal(c.arg(0)))); return Answer::Now; }},
        {66, [](Body &b, const CmdLine &c) { b.analyzer->RAFactor->setText(g6(toReal(c.arg(0)))); return Answer::Now; }},
        {67,
         [](Body &b, const CmdLine &) {
             b.startRA2DAnalysis();
             return b.answerAtPassEnd() ? Answer::Later : Answer::Now;
         }},
        {68, [](Body &b, const CmdLine &c) { b.analyzer->FixedScale->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {69, [](Body &b, const CmdLine &c) {
             A::setScale(b.analyzer, b.analyzer->DMutScaleMax, c.arg(0));
             A::setScale(b.analyzer, b.analyzer->RatioScaleMax, c.arg(0));
             return Answer::Now;
         }},
        {70, [](Body &b, const CmdLine &c) {
             A::setScale(b.analyzer, b.analyzer->DMutScaleMin, c.arg(0));
             A::setScale(b.analyzer, b.analyzer->RatioScaleMin, c.arg(0));
             return Answer::Now;
         }},
        {71, [](Body &b, const CmdLine &c) { A::setScale(b.analyzer, b.analyzer->DMutScaleMax, c.arg(0)); return Answer::Now; }},
        {72, [](Body &b, const CmdLine &c) { A::setScale(b.analyzer, b.analyzer->DMutScaleMin, c.arg(0)); return Answer::Now; }},
        {73, [](Body &b, const CmdLine &c) { A::setScale(b.analyzer, b.analyzer->RatioScaleMax, c.arg(0)); return Answer::Now; }},
        {74, [](Body &b, const CmdLine &c) { A::setScale(b.analyzer, b.analyzer->RatioScaleMin, c.arg(0)); return Answer::Now; }},
        {75, [](Body &b, const CmdLine &c) { b.analyzer->setNormalize(isOn(c.arg(0))); return Answer::Now; }},
        {76, [](Body &b, const CmdLine &c) { b.analyzer->setEnergyCorrection(isOn(c.arg(0))); return Answer::Now; }},
        {77, [](Body &b, const CmdLine &c) {
             b.analyzer->AElemNames->setText(c.arg(0));
             b.analyzer->newElems();
             return Answer::Now;
         }},
        {78, [](Body &b, const CmdLine &c) { b.analyzer->selectAnalysisMode(toInt(c.arg(0))); return Answer::Now; }},
        {79, [](Body &b, const CmdLine &c) { A::selectElemAndShow(b, c, true); return Answer::Now; }},
        {80, [](Body &b, const CmdLine &c) { A::selectElemAndShow(b, c, false); return Answer::Now; }},
        {81, [](Body &b, const CmdLine &c) { b.analyzer->setElemsDE(toReal(c.arg(0))); return Answer::Now; }},
        {82, [](Body &b, const CmdLine &c) {
             b.analyzer->CorTh->setText(g6(toReal(c.arg(0))));
             b.analyzer->corThreshold = toReal(c.arg(0));
             b.analyzer->recalcCorMap();
             return Answer::Now;
         }},
        {83, [](Body &b, const CmdLine &c) { b.analyzer->selectElemsDispMode(toInt(c.arg(0))); return Answer::Now; }},
        {84, [](Body &b, const CmdLine &c) { b.analyzer->setElemUse(c.arg(0), isOn(c.arg(1))); return Answer::Now; }},
        {85, [](Body &b, const CmdLine &c) { b.analyzer->setSortByANo(isOn(c.arg(0))); return Answer::Now; }},
        {86, [](Body &b, const CmdLine &c) {
             b.analyzer->setElemROI(c.arg(0), toReal(c.arg(1)), toReal(c.arg(2)));
             return Answer::Now;
         }},
        {87, [](Body &b, const CmdLine &c) { b.analyzer->setElemThDMut(c.arg(0), toReal(c.arg(1))); return Answer::Now; }},
        {88, [](Body &b, const CmdLine &c) { b.analyzer->setElemNoNeg(c.arg(0), isOn(c.arg(1))); return Answer::Now; }},
        {89, [](Body &b, const CmdLine &c) { A::setBackground(b, &AElemsConds::BGVDMut, c); return Answer::Now; }},
        {90, [](Body &b, const CmdLine &c) { A::setBackground(b, &AElemsConds::BGVDMutR, c); return Answer::Now; }},
        {91, [](Body &b, const CmdLine &c) { A::setBackground(b, &AElemsConds::BGVDE, c); return Answer::Now; }},
        {92, [](Body &b, const CmdLine &c) { A::setBackground(b, &AElemsConds::BGVROI, c); return Answer::Now; }},
        {93, [](Body &b, const CmdLine &c) { A::setBackground(b, &AElemsConds::BGVNROI, c); return Answer::Now; }},
        {94, [](Body &b, const CmdLine &) { return A::startRun(b, false); }},
    };
    return commands;
}

namespace BatchCommands {
const QVector<Entry> &analyzerCommands()
{
    return Body::AnalyzerCommands::table();
}
} // namespace BatchCommands
