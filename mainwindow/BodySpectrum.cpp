// Spectra at a point: the energy shift, the raw bin spectrum, the cross-section profiles and
// the suggested edge energy.
#include "mainwindow/Body.h"
#include "runs/BinSpectrumSource.h"

#include "panels/SelectDataFiles.h"
#include "spectrum/ElementTable.h"

double Body::energyShiftAt(int x, int y) const
{
    return imageStacks.energyShiftAt(x, y);
}

BinSpectrumSource Body::passSource() const
{
    return imageStacks.passSource(ui.UseI0->isChecked(), ui.FluoType->isChecked());
}

BinSpectrumSource Body::binSpectrumSource() const
{
    return imageStacks.binSpectrumSource(ui.UseI0->isChecked(), ui.FluoType->isChecked());
}

Spectrum Body::binSpectrumAt(int x, int y, int bx, int by)
{
    return binSpectrumSource().at(x, y, bx, by);
}

Spectrum Body::rawBinSpectrumAt(int x, int y, int bx, int by)
{
    return binSpectrumSource().rawAt(x, y, bx, by);
}

// The profiles run through the current image of the shown panel's selection, taken from the
// I1 stack for absorbance and from the I0 stack otherwise.
const TiffData *Body::profileImage(bool absorbance)
{
    return imageStacks.imageAt(absorbance ? ImageStacks::Stack::I1 : ImageStacks::Stack::I0,
                               shownPanel()->chosenImage());
}

Spectrum Body::verticalProfileAt(int x, int dx, int dy, bool absorbance)
{
    return imageStacks.verticalProfile(profileImage(absorbance), x, dx, dy, absorbance);
}

Spectrum Body::horizontalProfileAt(int y, int dx, int dy, bool absorbance)
{
    return imageStacks.horizontalProfile(profileImage(absorbance), y, dx, dy, absorbance);
}

void Body::showXafsSpectrum(double x, double y)
{
    cx = int(x);
    cy = int(y);
    showXafsSpectrum();
}

void Body::suggestEdgeEnergy()
{
    const int Z = atomicNumber(ui.SuggestingElm->text());
    if (Z < 1 || Z > 99)
        return;
    ui.SuggestingEeV->setText(QString::number(1000 * edgeEnergyKeV(Z, ui.SuggestingEdge->currentIndex()), 'g', 6));
}

void Body::newEdgeSuggested(int)
{
    suggestEdgeEnergy();
}

void Body::newElmSuggested()
{
    suggestEdgeEnergy();
}
