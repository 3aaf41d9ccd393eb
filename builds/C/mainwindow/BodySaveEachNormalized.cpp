// The normalised form of the per-pixel spectra export: every block's spectrum normalised with
// the form's suggestion rule and the calibration panel's base-line form.
#include "mainwindow/Body.h"

#include "mainwindow/BodySpectraText.h"
#include "mainwindow/CalibCtrl.h"

#include <QRadioButton>

namespace {
struct NormalizedBlock : Body::SpectraBlockWriter
{
    bool victoreen = false;

    void append(Body &b, const AnalyzeCond &ac, QByteArray &line) override
    {
        const double s = b.energyShiftAt(ac.cx, ac.cy);
        line.append(' ');
        SpectraText::appendReal(line, s);
        const XafsSpectrum x(b.binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), QStringLiteral("Body-SaveEach"), victoreen, s,
                             b.formSuggestedEeV(), -10.0, 10.0);
        // (μ − post) / (post − pre): about −1 below the edge, about 0 above it.
        SpectraText::appendPairs(line, x, x.postBaseDoubleNormalized);
    }
};
} // namespace

void Body::saveEachNormalizedXafsSpectrum(QString fname)
{
    NormalizedBlock block;
    block.victoreen = calibCtrl->TargetBGVictreen->isChecked();
    saveEachSpectrumWith(fname, "# Sorbentine Save Normalized Xafs Spectra 1.0", block);
}
