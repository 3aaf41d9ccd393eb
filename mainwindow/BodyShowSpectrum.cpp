// The spectrum at the current point: shown in the spectrum view and handed to the analysis
// panel. It is normalised as the 2D runs normalise a bin (runs/BinRecipe.cpp), except
// in SorbentineC, where this spectrum alone takes its search window from the form.
#include "mainwindow/Body.h"

namespace {
template<class Form, class Suggestion>
XafsSpectrum shownSpectrum(const Form &ui, const BinRecipe &recipe, const Suggestion &suggestion,
                           const Spectrum &points, double shift)
{
    if constexpr (thisBuild == Build::SorbentineC)
        return XafsSpectrum(points, QStringLiteral("body-show"), recipe.victoreen, shift, suggestion,
                            ui.DPreE->text().toDouble(), ui.DPostS->text().toDouble());
    else
        return recipe.spectrum(points, QStringLiteral("body-show"), shift);
}
} // namespace

void Body::showXafsSpectrum()
{
    const TiffData *shown = currentImage();
    spectrumView->markerEnergy = shown ? shown->energy : -1;
    spectrumView->update(); // repaints and emits updated()

    const double d = energyShiftAt(cx, cy);
    const BinRecipe recipe = binRecipe();
    const int bx = boundedHalfSize(ui.HWidth->text(), imageStacks.width());
    const int by = boundedHalfSize(ui.VWidth->text(), imageStacks.height());
    const XafsSpectrum s = shownSpectrum(ui, recipe, recipe.suggestion, binSpectrumAt(cx, cy, bx, by), d);

    const double e = spectrumView->setXafsSpectrum(s);
    if (!(runs.frame && runs.frame->running())) {
        analyzer->spectrum = s;
        // The earlier builds' panel takes the number in SuggestingEeV, checked or not.
        analyzer->analyzeSpectrum(analyzer->spectrum, recipe.fitSuggestion);
        analyzer->view->setXafsSpectrum(analyzer->spectrum);
    }
    ui.Position->setText(QString::asprintf("(% 4d, % 4d)", cx, cy));
    ui.EShiftOnTbl->setText(QString::asprintf("%5.2f", d));
    ui.EShiftFromStd->setText(QString::asprintf("%5.2f", e));
    spectrumView->setSpectrum(rawBinSpectrumAt(cx, cy, bx, by));
}
