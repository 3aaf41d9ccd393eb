// The normalised form of the per-pixel spectra export: every block's spectrum normalised with
// the form's edge-search conditions and the calibration panel's base-line form.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QRadioButton>

void Body::saveEachNormalizedXafsSpectrum(QString fname)
{
    const SuggestElm cond = readSuggestElm();
    const int linear = calibCtrl->victoreenBackground() ? 0 : 1;
    saveEachNormalizedWith(fname, [cond, linear](const Spectrum &points, double shift) {
        return XafsSpectrum(points, QStringLiteral("Body-SaveEach"), linear, shift, cond);
    });
}
