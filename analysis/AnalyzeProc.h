#ifndef SORBENTINE_ANALYZEPROC_H
#define SORBENTINE_ANALYZEPROC_H

#include "analysis/ConstrainedFit.h"
#include "analysis/RowSnapshots.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"

#include <QMetaType>
#include <QObject>
#include <QScopedPointer>
#include <QVector>

#include <type_traits>

#include <atomic>
#include <limits>
#include <functional>

// The answer to one LCF or MLCF request. Results are per used reference, in row order, and
// `rows` names the panel row each belongs to.
struct LCFResult
{
    enum Status {
        Fitted,     // coefficients, amounts and Z are the fit's
        NoResult,   // singular or empty fit, or an MLCF coefficient sum ≤ 0: NaN where no value exists
        NoPoints,   // the sample had no points: nothing computed
        TooFewRows, // fewer than two reference rows in the request: nothing computed
    };

    quint64 request = 0;
    Status status = NoPoints;
    QVector<int> rows;
    QVector<double> coef;   // LCF coefficient, or MLCF fraction
    QVector<double> amount; // LCF amount (coefficient × edge jump), or MLCF clamped coefficient
    double Z = 0;           // fit residual; NaN when it has no term
    // Of a constrained fit (NaN otherwise): the squared R-factor Σ(y − ŷ)² / Σy² and the
    // reduced χ² Σ(y − ŷ)² / (N − p) over the N points of the fit window, y the fit's target
    // (LCF: the double-normalised values, MLCF: the raw ones), p the free parameters.
    double rFactor = std::numeric_limits<double>::quiet_NaN();
    double reducedChi2 = std::numeric_limits<double>::quiet_NaN();

    bool ranFit() const { return status == Fitted || status == NoResult; }
};

// The answer to one element request: one entry per element row, in row order; `jumps` is the
// measured edge jump whether the row passed its threshold or not.
struct ElemResult
{
    quint64 request = 0;
    QVector<double> jumps;
    QVector<double> dMut, ratioToMain, muPlus, muMinus, dE, roi, nroi;
};

// What the fitted curve of a fit is normalised with: the edge-search conditions, or in the
// earlier builds the suggested edge energy; and the parameter type of the slots that carry it.
using FitSuggestion = std::conditional_t<thisBuild == Build::Sorbentine, SuggestElm, double>;
using FitSuggestionArg = std::conditional_t<thisBuild == Build::Sorbentine, const SuggestElm &, double>;

Q_DECLARE_METATYPE(LCFResult)
Q_DECLARE_METATYPE(ElemResult)

// The analysis worker: LCF and MLCF of one spectrum against the used references, and the
// element analysis by edge jumps. It lives in the analysis thread and reads only the values a
// request carries. Answers go back by queued signals, in this order for a fit: the fraction and
// amount of every used row (unless contAccess), the fitted curve, newZ, then finished. Every
// request gets exactly one finished (or finishedAElems), also when it ends early, carrying the
// request's number, so a 2D run can tell its answer from one meant for the spectrum under the
// cursor. The result members below belong to the analysis thread; the GUI thread reads the
// copies the answers carry.
class AnalyzeProc : public QObject
{
    Q_OBJECT

public:
    AnalyzeProc();
    ~AnalyzeProc() override;

    // Written from the GUI thread at the start and end of every 2D run.
    std::atomic<bool> contAccess{false};
    double Z = 0;
    QVector<double> coef;
    QVector<double> amount;
    QVector<double> dMut, ratioToMain, muPlus, muMinus, dE, roi, nroi;

    // The value types of the requests and answers; needed before any queued connection.
    static void registerMetaTypes();

    // The element analysis of one spectrum, as the worker's slot does it (r.request untouched);
    // plain computation, for the pool threads of a 2D run as well.
    static void elementsOf(const XafsSpectrum &s, const ElemCtrlSnapshots &elems, int mainT,
                           const AElemsCondsSnapshot &aec, ElemResult &r);

    // The fitted curve's points made the spectrum the panel shows, normalised as the fit slots
    // of this build do it.
    static XafsSpectrum fittedSpectrum(const Spectrum &curve, bool mlcf, const FitSuggestion &suggestion);

signals:
    void finished(const LCFResult &result);
    void finishedAElems(const ElemResult &result);
    void newZ(double z);
    // What the row `row` shows of the fit (its R and T fields); not emitted while contAccess.
    void fractionFound(quint64 request, int row, double fraction, double amount);
    // The fitted curve, for the panel's `fitted` spectrum.
    void fittedCurve(quint64 request, const XafsSpectrum &fitted);

public slots:
    void setContAccess(bool f) { contAccess = f; }
    // Queued signals name these types, so each build declares its own (FitSuggestionArg).
#if SORBENTINE_BUILD == 0
    void analyzeSpectrum0(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, bool isMLCF,
                          double sE0, double eE0, const SuggestElm &sElm);
    void analyzeSpectrumByLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, double sE0,
                              double eE0, const SuggestElm &sElm);
    void analyzeSpectrumByMLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, double sE0,
                               double eE0, const SuggestElm &sElm);
    // The same fit with its weights constrained (an LCFConstraint other than None, as int).
    void analyzeSpectrumConstrained(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                    bool isMLCF, double sE0, double eE0, const SuggestElm &sElm, int constraint);
#else
    // The suggested edge energy (eV, used when > 0) goes to the fitted curve's normalisation.
    void analyzeSpectrum0(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, bool isMLCF,
                          double sE0, double eE0, double suggestedEeV);
    void analyzeSpectrumByLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, double sE0,
                              double eE0, double suggestedEeV);
    void analyzeSpectrumByMLCF(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, double sE0,
                               double eE0, double suggestedEeV);
#endif
    void analyzeSpectrumElems0(const XafsSpectrum &s, const ElemCtrlSnapshots &elems, quint64 request, int mainT,
                               const AElemsCondsSnapshot &aec);

private:
    struct Scratch;
    QScopedPointer<Scratch> scratch; // reused from fit to fit: no allocation per bin

    // The fitted curve's (energy, value) points made a spectrum, normalised as the fit slot asks.
    using CurveSpectrum = std::function<XafsSpectrum(const Spectrum &curve)>;
    void fit(bool mlcf, const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, double sE0,
             double eE0, const CurveSpectrum &curveSpectrum, LCFConstraint constraint = LCFConstraint::None);
};

#endif
