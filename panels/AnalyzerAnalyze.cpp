// The analysis of one spectrum at a time with the edge-search conditions it came with, kept
// for the refit that a reference row's energy shift asks for.
#include "panels/Analyzer.h"

#include "panels/AElemsConds.h"
#include "widgets/Tavrinel.h"

#include <QButtonGroup>

void Analyzer::analyzeSpectrum(XafsSpectrum &s, SuggestElm sElm)
{
    this->sElm = sElm;
    if (SelMLCFA->isChecked()) {
        const double eE0 = LCFRange2->text().toDouble();
        const double sE0 = LCFRange1->text().toDouble();
        lastLCFRequest = ++requestCounter;
        noteRequest(lastLCFRequest);
        emit analyzeSpectrum0(s, referenceSet(), lastLCFRequest, MLCF->isChecked(), sE0, eE0, sElm);
    }
    if (SelElemA->isChecked()) {
        const int mainT = mainTargetGroup ? mainTargetGroup->checkedId() : 0;
        lastElemsRequest = ++requestCounter;
        noteRequest(lastElemsRequest);
        emit analyzeSpectrumElems0(s, elemSnapshots(), lastElemsRequest, mainT, AElemsCds->snapshot());
    }
}

void Analyzer::analyzeAndShowSpectrum(XafsSpectrum s, SuggestElm sElm)
{
    spectrum = s;
    analyzeSpectrum(spectrum, sElm);
    view->setXafsSpectrum(spectrum);
}

// A refit during a 2D run would be answered as one of the run's bins: held back until the run
// is over.
void Analyzer::reAnalyzeSpectrum()
{
    if (contAccess)
        return;
    analyzeSpectrum(spectrum, sElm);
}
