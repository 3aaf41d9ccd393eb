#ifndef SORBENTINE_LCFFIT_H
#define SORBENTINE_LCFFIT_H

// One LCF or MLCF fit of a spectrum against the used references, as plain computation: the
// analysis worker's slots and the pool threads of a 2D run share it, so both give the same
// numbers to the last bit. An LCFFit holds what is the same for every spectrum of a run (the
// used references and their common window); prepareFor() adds, for spectra whose fitting
// energies are known in advance (the stack's energies without an energy correction), the
// references' values at those energies and the normal matrix with its decomposition, which
// then depend on the references only. Every spectrum with other energies is fitted the long
// way, with the same arithmetic in the same order.
//
// LCF: the sample's preBaseDoubleNormalized as Σ c_k · (the references' same curve).
// MLCF: the sample's raw values as c₀ + c₁·E + Σ c_k · (the references' postBaseDoubleNormalized),
// negative c_k set to 0, fractions c_k / Σ c_k (the sum taken before clamping).

#include "analysis/AnalyzeProc.h"
#include "analysis/RowSnapshots.h"
#include "spectrum/Spectrum.h"

#include <QVector>

class XafsSpectrum;

class LCFFit
{
public:
    LCFFit() = default;
    LCFFit(bool mlcf, const LCFRefSnapshots &rows, double sE0, double eE0);

    // Working storage of one thread: kept from fit to fit, so a fit allocates nothing.
    struct Scratch
    {
        QVector<double> energies;
        QVector<double> cells; // A, L, U of order m, one block
        QVector<double *> A, L, U;
        QVector<double> b, y, x, v;
        QVector<int> perm;
        int order = -1;
        void prepare(int m);
    };

    // The tables for spectra whose fitting energies are exactly `energies`.
    void prepareFor(const QVector<double> &energies);

    // Fits s. result gets status, rows, coef, amount and Z (request untouched); curve the fitted
    // curve's points (empty for a fit without result; the residual is read from it); failure
    // the reason of a fit without result for the debug line, else null.
    void fit(const XafsSpectrum &s, Scratch &w, LCFResult &result, Spectrum &curve, const char *&failure) const;

    bool isMLCF() const { return mlcf; }
    // The debug line of a fit without result, as the worker writes it.
    void logFailure(const char *failure) const;

private:
    bool tableFits(const XafsSpectrum &s) const;
    void accumulateRow(Scratch &w, int m, double target) const;

    bool mlcf = false;
    bool tooFewRows = true;
    LCFRefSnapshots used;
    QVector<int> usedRows;
    double fitStart = 0, fitEnd = 0, curveStart = 0, curveEnd = 0;

    // prepareFor: energies, per point whether it is in the fit and the curve window, the
    // references' values there (pre-base for LCF and the curve, post-base for MLCF; point-major),
    // the normal matrix and its decomposition.
    bool hasTable = false;
    QVector<double> tableEnergies;
    QVector<char> inFit, inCurve;
    QVector<double> preValues, postValues;
    int tableInWindow = 0;
    QVector<double> tableL, tableU; // m × m, row-major
    QVector<int> tablePerm;
    bool tableDecomposed = false;
};

#endif
