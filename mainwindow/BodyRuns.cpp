// The 2D LCF and element runs: the analysis region, one bin at a time through the analysis
// worker and back, the results filed into the maps, progress, stop and the result images.
#include "mainwindow/Body.h"

#include "analysis/ElemCtrl.h"
#include "analysis/LCFReference.h"
#include "app/Log.h"

#include <QDebug>

namespace {
// Percent of the region's rows done once cy starts a row; a region of no height is done.
double rowProgress(const AnalyzeCond &ac)
{
    return ac.y1 != ac.y0 ? double(ac.cy - ac.y0) / (ac.y1 - ac.y0) * 100 : 100;
}

int usedReferences(const Analyzer *a)
{
    int n = 0;
    for (const LCFReference *row : a->refs)
        n += row->isUsed() ? 1 : 0;
    return n;
}
} // namespace

bool Body::fillAnalyzeCond(AnalyzeCond &ac)
{
    if (i1Stack.isEmpty())
        return false;
    const QRectF area = dispA->selected ? QRectF(dispA->selX, dispA->selY, dispA->selW, dispA->selH)
                                        : QRectF(dispA->viewX, dispA->viewY, dispA->viewW, dispA->viewH);
    // Negative half sizes are taken as their magnitudes, so the steps always move on.
    const int bx = std::abs(HWidth->text().toInt());
    const int by = std::abs(VWidth->text().toInt());
    const TiffData *first = i1Stack.first();
    ac.init(int(first->width), int(first->height), bx, by, area, -1, -1);
    return true;
}

void Body::stopPassBeforeDataChange()
{
    runEngine.stop();
}

void Body::askAnalyzeCond(AnalyzeCond &ac)
{
    fillAnalyzeCond(ac);
}

void Body::awaitRun()
{
    batchWait = BatchWait::Run;
    batchWaitCall = runSerial;
    batchWaitLine = batchLine;
}

void Body::endRun(RunKind kind)
{
    running = false;
    runKind = RunKind::None;
    analyzer->setContAccess(false);
    if (kind == RunKind::LCF)
        analyzer->setProgress(100);
    else
        analyzer->setElemsProgress(100);
    if (batchWait == BatchWait::Run && batchWaitCall == runSerial) {
        batchWait = BatchWait::None;
        answerBatch(batchWaitLine);
    }
}

// --- LCF / MLCF ---

void Body::startLCF2DAnalysis()
{
    if (running) {
        stop2DAnalysis();
        return;
    }
    if (!fillAnalyzeCond(lcfCond))
        return;
    // Without the fit mode or two used references the worker fits nothing: no run starts.
    if (!analyzer->SelMLCFA->isChecked() || usedReferences(analyzer) < 2) {
        qDebug().noquote() << "2D LCF needs the LCF mode and at least two used references";
        return;
    }
    running = true;
    runKind = RunKind::LCF;
    ++runSerial;
    analyzer->setContAccess(true);
    analyzer->setProgress(0);
    logWithTime(QStringLiteral("2da 1:"));

    lcfRows = analyzer->refs.size();
    lcfMaps.clear();
    for (int k = 0; k < analyzer->lcfKinds; ++k) {
        for (int j = 0; j < lcfRows; ++j) {
            Analyzed2DRes *map = analyzer->refs[j]->maps[k];
            map->resetToRegion(lcfCond);
            map->setNo(j + k * lcfRows);
            lcfMaps.append(map);
        }
    }
    analyzer->zansaMap.resetToRegion(lcfCond);
    analyzer->zansaMap.setNo(2 * lcfRows);
    logWithTime(QStringLiteral("2da 2:"));
    analyzeAPoint(lcfCond);
}

void Body::stop2DAnalysis()
{
    running = false;
    runKind = RunKind::None;
    analyzer->setContAccess(false);
    logWithTime(QStringLiteral("2da 4:"));
}

void Body::analyzeASpectrumFinished()
{
    if (runKind != RunKind::LCF)
        return; // after a stop, or an answer of another kind of analysis
    recordResForAPoint();
    if (lcfCond.next()) {
        if (lcfCond.newRow) {
            if (analyzer->DispOnTime->isChecked())
                generateResImages();
            analyzer->setProgress(rowProgress(lcfCond));
        }
        analyzeAPoint(lcfCond);
        return;
    }
    generateResImages();
    dispA->update();
    logWithTime(QStringLiteral("2da 3:"));
    endRun(RunKind::LCF);
}

// The answer names the row of each of its values; rows added since the run began have no map
// in the run and are passed over.
void Body::recordResForAPoint()
{
    const LCFResult &r = analyzer->lcfResult;
    const AnalyzeCond &ac = lcfCond;
    const int n = lcfRows;
    for (int c = 0; c < r.rows.size() && c < r.coef.size() && c < r.amount.size(); ++c) {
        const int j = r.rows.at(c);
        if (j < 0 || j >= n)
            continue;
        lcfMaps[j]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.amount.at(c));
        lcfMaps[n + j]->setData(ac.cx, ac.cy, ac.bx, ac.by, r.coef.at(c));
    }
    if (r.ranFit())
        analyzer->zansaMap.setData(ac.cx, ac.cy, ac.bx, ac.by, r.Z);
}

void Body::generateResImages()
{
    for (Analyzed2DRes *map : qAsConst(lcfMaps))
        map->genImg();
    analyzer->zansaMap.genImg();
    dispA->overlay = analyzer->currentMap();
}

// --- element analysis ---

void Body::startElems2DAnalysis()
{
    if (running) {
        stopElems2DAnalysis();
        return;
    }
    if (!fillAnalyzeCond(elemsCond))
        return;
    if (!analyzer->SelElemA->isChecked() || analyzer->elems.isEmpty()) {
        qDebug().noquote() << "2D element analysis needs the element mode and at least one element row";
        return;
    }
    running = true;
    runKind = RunKind::Elems;
    ++runSerial;
    analyzer->setContAccess(true);
    analyzer->setElemsProgress(0);

    elemsRows = analyzer->elems.size();
    elemsMaps.clear();
    for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
        for (int j = 0; j < elemsRows; ++j) {
            Analyzed2DRes *map = analyzer->elems[j]->map(k);
            map->setNo(j + k * elemsRows);
            elemsMaps.append(map);
        }
    }
    analyzer->elemsCorMap.setNo(7 * elemsRows);
    analyzer->elemsCorThMap.setNo(7 * elemsRows + 1);
    elemsMaps.append(&analyzer->elemsCorMap);
    elemsMaps.append(&analyzer->elemsCorThMap);
    for (Analyzed2DRes *map : qAsConst(elemsMaps))
        map->resetToRegion(elemsCond);
    analyzeAPoint(elemsCond);
}

void Body::stopElems2DAnalysis()
{
    running = false;
    runKind = RunKind::None;
    analyzer->setContAccess(false);
}

void Body::analyzeElemsFinished()
{
    if (runKind != RunKind::Elems)
        return;
    recordElemsResForAPoint();
    if (elemsCond.next()) {
        if (elemsCond.newRow) {
            if (analyzer->ElemsDispOnTime->isChecked())
                generateElemsResImages();
            analyzer->setElemsProgress(rowProgress(elemsCond));
        }
        analyzeAPoint(elemsCond);
        return;
    }
    generateElemsResImages();
    dispA->update();
    endRun(RunKind::Elems);
}

void Body::recordElemsResForAPoint()
{
    const ElemResult &r = analyzer->elemsResult;
    const AnalyzeCond &ac = elemsCond;
    const int n = elemsRows;
    const QVector<double> *kinds[ElemCtrl::mapKinds] = {&r.dMut, &r.ratioToMain, &r.muPlus, &r.muMinus,
                                                        &r.dE,   &r.roi,         &r.nroi};
    for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
        for (int j = 0; j < n && j < kinds[k]->size(); ++j)
            elemsMaps[j + k * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, kinds[k]->at(j));
    }
    const double cor = analyzer->correlation;
    elemsMaps[7 * n]->setData(ac.cx, ac.cy, ac.bx, ac.by, cor);
    elemsMaps[7 * n + 1]->setData(ac.cx, ac.cy, ac.bx, ac.by, analyzer->corThreshold > cor ? 0 : cor);
}

void Body::generateElemsResImages()
{
    for (Analyzed2DRes *map : qAsConst(elemsMaps))
        map->genImg();
    dispA->overlay = analyzer->currentMap();
}

void Body::setupResAnalysisImage()
{
    if (Analyzed2DRes *map = analyzer->currentMap())
        map->genImg();
}
