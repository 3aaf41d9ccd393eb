#ifndef SORBENTINE_BINRECIPE_H
#define SORBENTINE_BINRECIPE_H

#include "analysis/AnalyzeProc.h"
#include "spectrum/XafsSpectrum.h"

#include <QString>

struct BinFastPathSettings;

// How the 2D runs make the spectrum of a bin and what the panel's fitted curve is normalised
// with, as the form stood when the run began (Body::binRecipe reads it); spectrum() reads
// nothing else, so pool threads may call it.
struct BinRecipe
{
    // Victoreen base lines (the calibration panel's target background), else straight ones.
    bool victoreen = false;
    // How the edge is found: the edge-search conditions in Sorbentine; in the earlier builds
    // the suggested edge energy, −1 for none (the form's SuggestElm box unchecked).
    FitSuggestion suggestion = noSuggestion();
    FitSuggestion fitSuggestion = noSuggestion();

    XafsSpectrum spectrum(const Spectrum &points, double shift) const;
    // The same normalisation for the other per-bin passes, whose spectra carry their own label.
    XafsSpectrum spectrum(const Spectrum &points, const QString &label, double shift) const;
    BinFastPathSettings fastPathSettings() const; // what the 2D LCF run's fast path reads
    static FitSuggestion noSuggestion();
};

#endif
