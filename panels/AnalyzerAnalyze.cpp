// The analysis of one spectrum at a time with the suggestion it came with (Sorbentine's
// edge-search conditions, the earlier builds' suggested edge energy), kept for the refit that a
// reference row's energy shift asks for.
#include "panels/Analyzer.h"

#include "panels/AElemsConds.h"
#include "widgets/Tavrinel.h"

#include <QButtonGroup>

template <>
const SuggestElm &Analyzer::keptSuggestion<SuggestElm>() const
{
    return sElm;
}

template <>
const double &Analyzer::keptSuggestion<double>() const
{
    return suggestedEeV;
}

void Analyzer::analyzeSpectrum(XafsSpectrum &s, FitSuggestion suggestion)
{
    keepSuggestion(suggestion);
    if (SelMLCFA->isChecked()) {
        const double eE0 = LCFRange2->text().toDouble();
        const double sE0 = LCFRange1->text().toDouble();
        lastLCFRequest = ++requestCounter;
        noteRequest(lastLCFRequest);
#if SORBENTINE_BUILD == 0
        const LCFConstraint constraint = lcfConstraint();
        if (constraint != LCFConstraint::None) {
            emit analyzeSpectrumConstrained(s, referenceSet(), lastLCFRequest, MLCF->isChecked(), sE0, eE0,
                                            suggestion, int(constraint));
        } else
#endif
            emit analyzeSpectrum0(s, referenceSet(), lastLCFRequest, MLCF->isChecked(), sE0, eE0, suggestion);
    }
    if (SelElemA->isChecked()) {
        const int mainT = mainTargetGroup ? mainTargetGroup->checkedId() : 0;
        lastElemsRequest = ++requestCounter;
        noteRequest(lastElemsRequest);
        emit analyzeSpectrumElems0(s, elemSnapshots(), lastElemsRequest, mainT, AElemsCds->snapshot());
    }
}

void Analyzer::analyzeAndShowSpectrum(XafsSpectrum s, FitSuggestion suggestion)
{
    spectrum = s;
    analyzeSpectrum(spectrum, suggestion);
    view->setXafsSpectrum(spectrum);
}

// A refit during a 2D run would be answered as one of the run's bins: held back until the run
// is over.
void Analyzer::reAnalyzeSpectrum()
{
    if (contAccess)
        return;
    analyzeSpectrum(spectrum, keptSuggestion<FitSuggestion>());
}

Analyzer::LCFSettings Analyzer::lcfSettings() const
{
    LCFSettings l;
    l.mlcf = MLCF->isChecked();
    l.fitStart = LCFRange1->text().toDouble();
    l.fitEnd = LCFRange2->text().toDouble();
    l.constraint = lcfConstraint();
    l.bestSubset = BestSubset && BestSubset->isChecked();
    return l;
}

Analyzer::RASettings Analyzer::raSettings() const
{
    return {RAFactor->text().toDouble(), RAAtEV->text().toDouble()};
}

bool Analyzer::lcfModeChosen() const
{
    return SelMLCFA->isChecked();
}

bool Analyzer::elemsModeChosen() const
{
    return SelElemA->isChecked();
}

bool Analyzer::lcfMapsShownOnTheWay() const
{
    return DispOnTime->isChecked();
}

bool Analyzer::elemsMapsShownOnTheWay() const
{
    return ElemsDispOnTime->isChecked();
}

AElemsCondsSnapshot Analyzer::elemsBackgrounds() const
{
    return AElemsCds->snapshot();
}

QVector<SumUpRange> Analyzer::sumUpRanges() const
{
    return SumUpC->ranges;
}
