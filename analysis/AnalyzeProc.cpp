#include "analysis/AnalyzeProc.h"

#include "spectrum/MatrixUtil.h"

#include <QDebug>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

const double notANumber = std::nan("");

} // namespace

// Working storage of one least-squares solve, kept from fit to fit so that a 2D run does not
// allocate per bin: the three matrices A, L, U of order m as rows into one block, b, y, x, perm.
struct AnalyzeProc::Scratch
{
    QVector<const LCFRefSnapshot *> used;
    QVector<double> energies; // fitting energy of every sample point
    QVector<double> cells;
    QVector<double *> A, L, U;
    QVector<double> b, y, x;
    QVector<int> perm;
    int order = -1;

    // A and b zeroed for an m × m system.
    void prepare(int m)
    {
        if (m != order) {
            order = m;
            cells.resize(3 * m * m);
            A.resize(m), L.resize(m), U.resize(m);
            b.resize(m), y.resize(m), x.resize(m), perm.resize(m);
            double *c = cells.data();
            for (int i = 0; i < m; ++i) {
                A[i] = c + i * m;
                L[i] = c + (m + i) * m;
                U[i] = c + (2 * m + i) * m;
            }
        }
        std::fill(cells.begin(), cells.begin() + m * m, 0.0);
        std::fill(b.begin(), b.end(), 0.0);
    }

    // All three steps run whatever the previous one returned, as every solver of the program
    // does; the caller decides what a failure means.
    bool solve()
    {
        const MatrixUtil mu;
        const int m = order;
        const bool lu = mu.luDecompose(m, A.data(), L.data(), U.data(), perm.data());
        const bool fwd = mu.forwardSubstitute(m, L.data(), b.constData(), y.data(), perm.constData());
        const bool back = mu.backSubstitute(m, U.data(), y.constData(), x.data(), perm.constData());
        return lu && fwd && back;
    }

    // Solution component k.
    double component(int k) const { return x[perm[k]]; }
};

AnalyzeProc::AnalyzeProc()
    : scratch(new Scratch)
{
    registerMetaTypes();
}

AnalyzeProc::~AnalyzeProc() = default;

// LCF: the sample's preBaseDoubleNormalized as Σ c_k · (the references' same curve).
// MLCF: the sample's raw values as c₀ + c₁·E + Σ c_k · (the references' postBaseDoubleNormalized),
// negative c_k set to 0, fractions c_k / Σ c_k (the sum taken before clamping).
void AnalyzeProc::fit(bool mlcf, const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, double sE0,
                      double eE0, const CurveSpectrum &curveSpectrum)
{
    LCFResult result;
    result.request = request;
    if (s.points.isEmpty()) {
        result.status = LCFResult::NoPoints;
        emit finished(result);
        return;
    }
    if (lcfrs0.size() < 2) {
        result.status = LCFResult::TooFewRows;
        emit finished(result);
        return;
    }

    Scratch &w = *scratch;
    w.used.clear();
    for (const LCFRefSnapshot &r : lcfrs0) {
        if (r.used)
            w.used.append(&r);
    }
    const int n = w.used.size();
    const LCFRefSnapshot *const *refs = w.used.constData();

    // Fit window: what every used reference covers, inside [sE0, eE0]; curve window: the same
    // inside [0, 1e300].
    double fitStart = sE0, fitEnd = eE0, curveStart = 0, curveEnd = 1e300;
    for (int j = 0; j < n; ++j) {
        fitStart = std::max(fitStart, refs[j]->windowStart());
        fitEnd = std::min(fitEnd, refs[j]->windowEnd());
        curveStart = std::max(curveStart, refs[j]->windowStart());
        curveEnd = std::min(curveEnd, refs[j]->windowEnd());
    }

    // Fitting energy of sample point i: its effective energy less the energy correction.
    const int points = s.points.size();
    const QPointF *p = s.points.constData();
    w.energies.resize(points);
    double *energy = w.energies.data();
    for (int i = 0; i < points; ++i)
        energy[i] = s.effectiveX(i) - s.eCorr;

    const Spectrum &D = s.preBaseDoubleNormalized;
    const QPointF *d = D.points.constData();
    const int dPoints = D.points.size();

    const int first = mlcf ? 2 : 0; // solution index of the first reference coefficient
    const int m = n + first;
    w.prepare(m);
    QVarLengthArray<double, 16> v(m);
    int inWindow = 0;
    for (int i = 0; i < points; ++i) {
        const double E = energy[i];
        if (!(fitStart <= E && E <= fitEnd))
            continue;
        ++inWindow;
        double target;
        if (mlcf) {
            v[0] = 1;
            v[1] = E;
            for (int j = 0; j < n; ++j)
                v[j + 2] = refs[j]->doubleNormalizedPostBase(E);
            target = p[i].y();
        } else {
            for (int j = 0; j < n; ++j)
                v[j] = refs[j]->doubleNormalizedPreBase(E);
            target = i < dPoints ? d[i].y() : 0;
        }
        for (int j = 0; j < m; ++j) {
            double *row = w.A[j];
            const double vj = v[j];
            for (int k = 0; k < m; ++k)
                row[k] += vj * v[k];
            w.b[j] += vj * target;
        }
    }

    // A fit without points, a singular system or a non-positive MLCF sum has no coefficients:
    // NaN says so, where the arithmetic would leave numbers that look like results.
    const char *failure = nullptr;
    if (inWindow == 0)
        failure = "no sample point in the fit window";
    QVector<double> c(n), a(n);
    if (!failure && m > 0) {
        const bool solved = w.solve();
        bool finite = true;
        for (int k = 0; k < n; ++k) {
            c[k] = w.component(k + first);
            finite = finite && std::isfinite(c[k]);
        }
        if (n > 0 && (!solved || !finite))
            failure = "singular system";
    }
    if (!failure) {
        if (mlcf) {
            double sum = 0;
            for (int k = 0; k < n; ++k)
                sum += c[k];
            for (int k = 0; k < n; ++k) {
                if (c[k] < 0)
                    c[k] = 0;
                a[k] = c[k];
            }
            if (n > 0 && !(sum > 0)) {
                failure = "sum of the coefficients not positive";
                c.fill(notANumber);
            } else {
                for (int k = 0; k < n; ++k)
                    c[k] = c[k] / sum;
            }
        } else {
            const double jump = std::max(s.dMut, 0.0);
            for (int k = 0; k < n; ++k)
                a[k] = c[k] * jump;
        }
    } else {
        c.fill(notANumber);
        a.fill(notANumber);
    }
    if (failure)
        qDebug() << (mlcf ? "MLCF" : "LCF") << "without result:" << failure;

    result.status = failure ? LCFResult::NoResult : LCFResult::Fitted;
    result.rows.reserve(n);
    for (int k = 0; k < n; ++k)
        result.rows.append(refs[k]->row);
    if (!contAccess) {
        for (int k = 0; k < n; ++k)
            emit fractionFound(request, refs[k]->row, c[k], a[k]);
    }

    // The fitted curve, from the references' preBaseDoubleNormalized for both fits; a fit
    // without result draws nothing.
    Spectrum curve;
    if (!failure) {
        curve.points.reserve(points);
        for (int i = 0; i < points; ++i) {
            const double E = energy[i];
            if (!(curveStart <= E && E <= curveEnd))
                continue;
            double f = 0;
            for (int j = 0; j < n; ++j)
                f += refs[j]->doubleNormalizedPreBase(E) * c[j];
            curve.append(E, f);
        }
    }
    const XafsSpectrum fitted = curveSpectrum(curve);
    emit fittedCurve(request, fitted);

    // Residual: mean relative square deviation over the inner points of D in the fit window,
    // divided once more by the number of sample points.
    double sum = 0;
    int count = 0;
    if (!failure && dPoints >= 3) {
        const double fittedShift = fitted.shifted ? fitted.shift : 0;
        for (int j = 1; j <= dPoints - 2; ++j) {
            const double E = D.effectiveX(j) - s.eCorr;
            if (!(fitStart <= E && E <= fitEnd))
                continue;
            const double dj = d[j].y();
            double term = 1;
            if (dj != 0) {
                const double r = (fitted.valueAt(E + fittedShift) - dj) / dj;
                term = r * r;
            }
            sum += term;
            ++count;
        }
    }
    // Without a single term there is no residual to report.
    result.Z = count > 0 ? sum / count / points : notANumber;

    result.coef = c;
    result.amount = a;
    coef = c;
    amount = a;
    Z = result.Z;
    emit newZ(result.Z);
    emit finished(result);
}

void AnalyzeProc::analyzeSpectrumElems0(const XafsSpectrum &s, const ElemCtrlSnapshots &elems, quint64 request,
                                        int mainT, const AElemsCondsSnapshot &aec)
{
    ElemResult r;
    r.request = request;
    const int rows = elems.size();
    for (QVector<double> *vec : {&r.jumps, &r.dMut, &r.ratioToMain, &r.muPlus, &r.muMinus, &r.dE, &r.roi, &r.nroi})
        vec->reserve(rows);

    const int n = s.points.size();
    const QPointF *p = s.points.constData();
    const double sigma = s.shifted ? s.shift : 0;
    // idx(e): the first i in 0 … n − 2 with e + σ < (xᵢ + xᵢ₊₁) / 2, else n − 1. The midpoints
    // ascend with the energies, so a bisection finds it.
    const auto idx = [p, n, sigma](double e) {
        const double q = e + sigma;
        int lo = 0, hi = n - 1;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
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
        if (jump > e.thDMut) {
            double shift = 0;
            if (n >= 2) {
                const int a = idx(E0 - dw), b = idx(E0 + dw);
                const double half = (muP + muM) / 2;
                double sum = 0;
                int count = 0;
                for (int k = a; k < b; ++k) {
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
                if (from < to) {
                    double sum = 0;
                    for (int k = from; k < to; ++k)
                        sum += p[k].y() - muM;
                    roiValue = sum / (to - from);
                }
            }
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
        if (main == 0)
            main = 1;
        for (int j = 0; j < rows; ++j)
            r.ratioToMain.append(r.dMut[j] / main);
    }

    dMut = r.dMut;
    ratioToMain = r.ratioToMain;
    muPlus = r.muPlus;
    muMinus = r.muMinus;
    dE = r.dE;
    roi = r.roi;
    nroi = r.nroi;
    emit finishedAElems(r);
}
