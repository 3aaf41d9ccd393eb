// The normalised form of the per-pixel spectra export: every block's spectrum normalised with
// the form's suggestion rule and the calibration panel's base-line form.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QRadioButton>

void Body::saveEachNormalizedXafsSpectrum(QString fname)
{
    const bool victoreen = calibCtrl->victoreenBackground();
    const double suggested = formSuggestedEeV();
    saveEachNormalizedWith(fname, [victoreen, suggested](const Spectrum &points, double shift) {
        return XafsSpectrum(points, QStringLiteral("Body-SaveEach"), victoreen, shift, suggested);
    });
}
