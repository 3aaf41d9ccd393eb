// Spectra at a point: the energy shift, the raw bin spectrum, the cross-section profiles and
// the suggested edge energy.
#include "mainwindow/Body.h"
#include "mainwindow/BinSpectrumSource.h"

#include "panels/SelectDataFiles.h"
#include "spectrum/ElementTable.h"

#include <QPoint>

#include <cmath>

double Body::energyShiftAt(int x, int y) const
{
    const Analyzed2DRes &map = energyShiftMap;
    return BinSpectrumSource::ShiftMap::valueAt(map.cellLayout(), map.cond.W, map.cond.H, map.data, x, y);
}

BinSpectrumSource Body::passSource() const
{
    BinSpectrumSource src = binSpectrumSource();
    const Analyzed2DRes &map = energyShiftMap;
    if (map.data) {
        src.shift.W = map.cond.W;
        src.shift.H = map.cond.H;
        src.shift.cells = map.cellLayout();
        src.shift.values = QVector<double>(map.data, map.data + map.cellLayout().count());
    }
    return src;
}

BinSpectrumSource Body::binSpectrumSource() const
{
    BinSpectrumSource src;
    src.i1 = i1Stack;
    src.i0 = i0Stack;
    src.dark = dark;
    src.imgW = imgW;
    src.imgH = imgH;
    src.useI0 = ui.UseI0->isChecked();
    src.fluo = ui.FluoType->isChecked();
    src.totalI0 = !totalI0ofI1.points.isEmpty();
    src.totalPoints = totalI0ofI1.i0Curve.points;
    return src;
}

Spectrum Body::binSpectrumAt(int x, int y, int bx, int by)
{
    return binSpectrumSource().at(x, y, bx, by);
}

Spectrum BinSpectrumSource::rawAt(int x, int y, int bx, int by) const
{
    Spectrum s;
    if (x < 0 || x >= imgW || y < 0 || y >= imgH)
        return s;
    for (const TiffData *image : i1)
        s.append(image->energy, image->boxSum(x, y, bx, by));
    return s;
}

Spectrum Body::rawBinSpectrumAt(int x, int y, int bx, int by)
{
    return binSpectrumSource().rawAt(x, y, bx, by);
}

namespace {
// ln(I0 / v) for a positive product, else 1: the absorbance of a profile point.
double absorbanceOf(double i0, double v)
{
    return i0 * v > 0 ? std::log(i0 / v) : 1.0;
}
} // namespace

namespace {
// One point per position j along a row or column of the image: the box sum of half sizes
// (dx, dy) around pixel at(j), as absorbance against the I0 stack when asked.
template<typename At>
Spectrum profileAlong(const TiffData *image, const QVector<TiffData *> &i0Stack, int count, int dx, int dy,
                      bool absorbance, At at)
{
    Spectrum s;
    for (int j = 0; j < count; ++j) {
        const QPoint p = at(j);
        double v = image->boxSum(p.x(), p.y(), dx, dy);
        if (absorbance)
            v = absorbanceOf(stackValue(i0Stack, image->energy, p.x(), p.y(), dx, dy), v);
        s.append(j, v);
    }
    return s;
}
} // namespace

// The profiles run through the current image of the shown panel's selection, taken from the
// I1 stack for absorbance and from the I0 stack otherwise.
const TiffData *Body::profileImage(bool absorbance)
{
    const QVector<TiffData *> &stack = absorbance ? i1Stack : i0Stack;
    const int i = (ui.ShowData->isChecked() ? ui.SelectI1Files : ui.SelectI0Files)->chosenImage();
    return (i >= 0 && i < stack.size()) ? stack.at(i) : nullptr;
}

Spectrum Body::verticalProfileAt(int x, int dx, int dy, bool absorbance)
{
    const TiffData *image = profileImage(absorbance);
    if (!image || x < 0 || x >= imgW)
        return Spectrum();
    return profileAlong(image, i0Stack, imgH, dx, dy, absorbance, [x](int j) { return QPoint(x, j); });
}

Spectrum Body::horizontalProfileAt(int y, int dx, int dy, bool absorbance)
{
    const TiffData *image = profileImage(absorbance);
    if (!image || y < 0 || y >= imgH)
        return Spectrum();
    return profileAlong(image, i0Stack, imgW, dx, dy, absorbance, [y](int j) { return QPoint(j, y); });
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
