// The spectrum at the current point: shown in the spectrum view and handed to the analysis
// panel with the number in SuggestingEeV.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QRadioButton>

void Body::showXafsSpectrum()
{
    const TiffData *shown = currentImage();
    spectrumView->markerEnergy = shown ? shown->energy : -1;
    spectrumView->update(); // repaints and emits updated()

    const double d = energyShiftAt(cx, cy);
    const bool victoreen = calibCtrl->TargetBGVictreen->isChecked();
    const int bx = boundedHalfSize(HWidth->text(), imgW);
    const int by = boundedHalfSize(VWidth->text(), imgH);
    // The fit windows are the spectrum's fixed ones: DPreE and DPostS are not read.
    const XafsSpectrum s(binSpectrumAt(cx, cy, bx, by), QStringLiteral("body-show"), victoreen, d, formSuggestedEeV());

    const double e = spectrumView->setXafsSpectrum(s);
    if (!running) {
        analyzer->spectrum = s;
        analyzer->analyzeSpectrum(analyzer->spectrum, SuggestingEeV->text().toDouble());
        analyzer->view->setXafsSpectrum(analyzer->spectrum);
    }
    Position->setText(QString::asprintf("(% 4d, % 4d)", cx, cy));
    EShiftOnTbl->setText(QString::asprintf("%5.2f", d));
    EShiftFromStd->setText(QString::asprintf("%5.2f", e));
    spectrumView->setSpectrum(rawBinSpectrumAt(cx, cy, bx, by));
}
