// The spectrum at the current point: shown in the spectrum view and handed to the analysis
// panel.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QRadioButton>

void Body::showXafsSpectrum()
{
    const TiffData *shown = currentImage();
    spectrumView->markerEnergy = shown ? shown->energy : -1;
    spectrumView->update(); // repaints and emits updated()

    const double d = energyShiftAt(cx, cy);
    const SuggestElm cond = readSuggestElm();
    const int linear = calibCtrl->victoreenBackground() ? 0 : 1;
    const int bx = boundedHalfSize(ui.HWidth->text(), imgW);
    const int by = boundedHalfSize(ui.VWidth->text(), imgH);
    const XafsSpectrum s(binSpectrumAt(cx, cy, bx, by), QStringLiteral("body-show"), linear, d, cond);

    const double e = spectrumView->setXafsSpectrum(s);
    if (!runInProgress()) {
        analyzer->spectrum = s;
        analyzer->analyzeSpectrum(analyzer->spectrum, cond);
        analyzer->view->setXafsSpectrum(analyzer->spectrum);
    }
    ui.Position->setText(QString::asprintf("(% 4d, % 4d)", cx, cy));
    ui.EShiftOnTbl->setText(QString::asprintf("%5.2f", d));
    ui.EShiftFromStd->setText(QString::asprintf("%5.2f", e));
    spectrumView->setSpectrum(rawBinSpectrumAt(cx, cy, bx, by));
}
