#include "analysis/RowSnapshots.h"

#include "app/Log.h"
#include "spectrum/XafsSpectrum.h"

#include <QDebug>

#include <cmath>

namespace {

// The offset b at which `curve` was built from `reference`: normalisation stores one curve
// point per spectrum point, at the point's stored energy less the shift then in force.
double builtOffset(const XafsSpectrum &reference, const Spectrum &curve)
{
    if (curve.points.isEmpty() || curve.points.size() != reference.points.size())
        return 0;
    return reference.points.first().x() - curve.points.first().x();
}

double lookupShift(const XafsSpectrum &reference, const Spectrum &curve, double deltaE)
{
    // valueAt subtracts the curve's own shift from its points; the system never shifts a
    // derived curve, but the lookup stays right if one is.
    const double own = curve.shifted ? curve.shift : 0;
    return deltaE - builtOffset(reference, curve) - own;
}

} // namespace

LCFRefSnapshot LCFRefSnapshot::of(int row, bool used, const XafsSpectrum &reference)
{
    LCFRefSnapshot r;
    r.row = row;
    r.used = used;
    r.minX = reference.minX;
    r.maxX = reference.maxX;
    r.deltaE = reference.shifted ? reference.shift : 0;
    r.preBase = reference.preBaseDoubleNormalized;
    r.postBase = reference.postBaseDoubleNormalized;
    r.preLookupShift = lookupShift(reference, r.preBase, r.deltaE);
    r.postLookupShift = lookupShift(reference, r.postBase, r.deltaE);
    return r;
}

double LCFRefSnapshot::doubleNormalizedPreBase(double E) const
{
    if (std::isnan(E))
        debugLine(QStringLiteral("nan EeV in XafsSpectrum::doubleNormalizedPreBase"));
    return preBase.valueAt(E + preLookupShift);
}

double LCFRefSnapshot::doubleNormalizedPostBase(double E) const
{
    return postBase.valueAt(E + postLookupShift);
}

ElemCtrlSnapshot ElemCtrlSnapshot::fromTexts(const QString &eng, const QString &prePostDE, const QString &roiStart,
                                             const QString &roiEnd, const QString &thDMut, bool noNeg)
{
    ElemCtrlSnapshot e;
    e.eng = eng.toDouble();
    e.prePostDE = prePostDE.toDouble();
    e.roiStart = roiStart.toDouble();
    e.roiEnd = roiEnd.toDouble();
    e.thDMut = thDMut.toDouble();
    e.noNeg = noNeg;
    return e;
}

AElemsCondsSnapshot AElemsCondsSnapshot::fromTexts(const QString &bgDMut, const QString &bgDE, const QString &bgROI,
                                                   const QString &bgNROI)
{
    AElemsCondsSnapshot b;
    b.bgDMut = bgDMut.toDouble();
    b.bgDE = bgDE.toDouble();
    b.bgROI = bgROI.toDouble();
    b.bgNROI = bgNROI.toDouble();
    return b;
}
