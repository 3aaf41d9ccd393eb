/*
 * Answers the worker's two kinds of request and publishes the results as signals. fit() hands the
 * spectrum to LCFFit, with buffers in Scratch that the next fit uses again, and stores
 * coefficients, amounts and Z in the members before newZ and finished go out. The element analysis
 * is computed by elementsOf(), which is static and touches no member, so it can run on several
 * threads with separate results; analyzeSpectrumElems0() adds the request number, keeps copies and
 * emits the answer.
 */
#include "analysis/AnalyzeProc.h"

#include "analysis/LCFFit.h"

#include <QDebug>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

struct AnalyzeProc::Scratch
{
    LCFFit::Scratch fit;
    Spectrum curve;
};

AnalyzeProc::AnalyzeProc()
    : scratch(new Scratch)
{
    registerMetaTypes();
}

// Defaulted here, where Scratch is a complete type, because QScopedPointer has to delete it.
AnalyzeProc::~AnalyzeProc() = default;

void AnalyzeProc::fit(bool mlcf, const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, double sE0,
                      double eE0, const CurveSpectrum &curveSpectrum, LCFConstraint constraint)
{
    const LCFFit lcf(mlcf, lcfrs0, sE0, eE0, constraint);
    LCFResult result;
    result.request = request;
    const char *failure = nullptr;
    lcf.fit(s, scratch->fit, result, scratch->curve, failure);
    // With no points or too few rows only finished goes out, and the members keep the values of
    // the fit before.
    if (!result.ranFit()) {
        emit finished(result);
        return;
    }
    if (failure)
        lcf.logFailure(failure);
    // Tested once, so a change from the GUI thread during the loop cannot cut the series of rows
    // short.
    if (!contAccess) {
        for (int k = 0; k < result.rows.size(); ++k)
            emit fractionFound(request, result.rows[k], result.coef[k], result.amount[k]);
    }
    emit fittedCurve(request, curveSpectrum(scratch->curve));
    coef = result.coef;
    amount = result.amount;
    Z = result.Z;
    emit newZ(result.Z);
    emit finished(result);
}

void AnalyzeProc::analyzeSpectrumElems0(const XafsSpectrum &s, const ElemCtrlSnapshots &elems, quint64 request,
                                        int mainT, const AElemsCondsSnapshot &aec)
{
    ElemResult r;
    elementsOf(s, elems, mainT, aec, r);
    r.request = request;
    dMut = r.dMut;
    ratioToMain = r.ratioToMain;
    muPlus = r.muPlus;
    muMinus = r.muMinus;
    dE = r.dE;
    roi = r.roi;
    nroi = r.nroi;
    emit finishedAElems(r);
}

void AnalyzeProc::elementsOf(const XafsSpectrum &s, const ElemCtrlSnapshots &elems, int mainT,
                             const AElemsCondsSnapshot &aec, ElemResult &r)
{
    const int rows = elems.size();
    // Cleared first, so a caller may reuse r. Each row then appends one entry to each vector,
    // which keeps the indices equal to the row numbers.
    for (QVector<double> *vec : {&r.jumps, &r.dMut, &r.ratioToMain, &r.muPlus, &r.muMinus, &r.dE, &r.roi, &r.nroi}) {
        vec->clear();
        vec->reserve(rows);
    }

    const int n = s.points.size();
    const QPointF *p = s.points.constData();
    // The points keep their stored energies; the effective energy of a point is x − σ, so a lookup
    // adds σ to e instead of shifting every point.
    const double sigma = s.shifted ? s.shift : 0;
    // idx(e): the first i in 0 … n − 2 with e + σ < (xᵢ + xᵢ₊₁) / 2, else n − 1. The midpoints
    // ascend with the energies, so a bisection finds it.
    const auto idx = [p, n, sigma](double e) {
        const double q = e + sigma;
        int lo = 0, hi = n - 1;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            // A tie goes to the upper point: for energies 100, 101, 102 and q = 100.5, mid = 1
            // gives hi = 1, then mid = 0 fails the test and gives lo = 1. As mid < hi, p[mid + 1]
            // stays within the points.
            if (q < (p[mid].x() + p[mid + 1].x()) / 2)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };

    for (const ElemCtrlSnapshot &e : elems) {
        const double E0 = e.eng, dw = e.prePostDE;
        // Both lookups in the effective energies, the frame of idx and of the crossing search.
        const double muP = s.valueAt(E0 + dw);
        const double muM = s.valueAt(E0 - dw);
        const double jump = muP - muM;
        // A jump equal to the threshold, or a NaN one, takes the background values.
        if (jump > e.thDMut) {
            double shift = 0;
            if (n >= 2) {
                const int a = idx(E0 - dw), b = idx(E0 + dw);
                const double half = (muP + muM) / 2;
                double sum = 0;
                int count = 0;
                for (int k = a; k < b; ++k) {
                    // Only rising crossings of the half height count, and a point exactly on it
                    // belongs to the interval on its left alone. Each crossing is placed at its
                    // interval's midpoint and the midpoints are averaged: crossings in 100–101 and
                    // 102–103 with E0 = 101 give (100.5 + 102.5) / 2 − 101 = 0.5. Without a
                    // crossing the shift stays 0.
                    if (p[k].y() < half && half <= p[k + 1].y()) {
                        sum += ((p[k].x() - sigma) + (p[k + 1].x() - sigma)) / 2;
                        ++count;
                    }
                }
                if (count != 0)
                    shift = sum / count - E0;
            }
            double roiValue = 0, nroiValue = 0;
            if (n >= 2) {
                const int from = idx(e.roiStart), to = idx(e.roiEnd);
                // The point at `to` is excluded, so a window that is reversed or falls on one
                // index has no points and leaves the mean at 0.
                if (from < to) {
                    double sum = 0;
                    for (int k = from; k < to; ++k)
                        sum += p[k].y() - muM;
                    roiValue = sum / (to - from);
                }
            }
            // Both ROI values are replaced together, while the jump, the two levels and the shift
            // of the row stay as measured.
            if (e.noNeg && roiValue < 0) {
                roiValue = aec.bgROI;
                nroiValue = aec.bgNROI;
            } else {
                nroiValue = roiValue / jump;
            }
            r.dMut.append(jump);
            r.muPlus.append(muP);
            r.muMinus.append(muM);
            r.dE.append(shift);
            r.roi.append(roiValue);
            r.nroi.append(nroiValue);
        } else {
            r.dMut.append(aec.bgDMut);
            r.muPlus.append(aec.bgDMut);
            r.muMinus.append(aec.bgDMut);
            r.dE.append(aec.bgDE);
            r.roi.append(aec.bgROI);
            r.nroi.append(aec.bgNROI);
        }
        r.jumps.append(jump);
    }

    if (rows > 0) {
        // Without a main-target row the ratios are the jumps themselves, as with a main jump of 0.
        double main = (mainT >= 0 && mainT < rows) ? r.dMut[mainT] : 1;
        // The divisor comes from dMut, so a main row below its threshold supplies bgDMut. With
        // dMut 0.5 and 2 and the second row as main, the ratios are 0.25 and 1.
        if (main == 0)
            main = 1;
        for (int j = 0; j < rows; ++j)
            r.ratioToMain.append(r.dMut[j] / main);
    }

}
