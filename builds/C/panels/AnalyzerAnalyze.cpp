// The analysis of one spectrum at a time with the suggested edge energy it came with, kept for
// the refit that a reference row's energy shift asks for.
#include "panels/Analyzer.h"

#include "panels/AElemsConds.h"
#include "widgets/Tavrinel.h"

#include <QButtonGroup>

void Analyzer::analyzeSpectrum(XafsSpectrum &s, double suggestedEeV)
{
    this->suggestedEeV = suggestedEeV;
    if (SelMLCFA->isChecked()) {
        const double eE0 = LCFRange2->text().toDouble();
        const double sE0 = LCFRange1->text().toDouble();
        lastLCFRequest = ++requestCounter;
        noteRequest(lastLCFRequest);
        emit analyzeSpectrum0(s, referenceSet(), lastLCFRequest, MLCF->isChecked(), sE0, eE0, suggestedEeV);
    }
    if (SelElemA->isChecked()) {
        const int mainT = mainTargetGroup ? mainTargetGroup->checkedId() : 0;
        lastElemsRequest = ++requestCounter;
        noteRequest(lastElemsRequest);
        emit analyzeSpectrumElems0(s, elemSnapshots(), lastElemsRequest, mainT, AElemsCds->snapshot());
    }
}

void Analyzer::analyzeAndShowSpectrum(XafsSpectrum s, double suggestedEeV)
{
    spectrum = s;
    analyzeSpectrum(spectrum, suggestedEeV);
    view->setXafsSpectrum(spectrum);
}

// A refit during a 2D run would be answered as one of the run's bins: held back until the run
// is over.
void Analyzer::reAnalyzeSpectrum()
{
    if (contAccess)
        return;
    analyzeSpectrum(spectrum, suggestedEeV);
}
