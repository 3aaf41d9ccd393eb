#ifndef SORBENTINE_ROWSNAPSHOTS_H
#define SORBENTINE_ROWSNAPSHOTS_H

// What the analysis worker reads of the panel's rows, as plain values. The rows are GUI-thread
// widgets; the panel takes these copies in the GUI thread when it sends a request (a 2D run
// takes the reference set once and keeps it for the whole run), so the worker never touches a
// widget and a row edited or rebuilt meanwhile cannot change a fit under way.

#include "spectrum/Spectrum.h"

#include <QMetaType>
#include <QString>
#include <QVector>

class XafsSpectrum;

// One reference row of the LCF panel.
struct LCFRefSnapshot
{
    int row = -1;          // position of the row in the panel's list; results name it
    bool used = false;     // its "Use" box is checked and its picker has loaded a file
    double minX = 1e300;   // extremes of the reference's own (stored) point energies
    double maxX = -1e300;
    double deltaE = 0;     // the row's energy offset ΔE while the spectrum is shifted, else 0
    Spectrum preBase;      // preBaseDoubleNormalized, (y − pre) / (post − pre)
    Spectrum postBase;     // postBaseDoubleNormalized, (y − post) / (post − pre)
    // Added to a fitting energy to read each curve. A reference point stored at x belongs to
    // the fitting energy x − ΔE; the curves were built at x − b, b being the offset in force at
    // the last normalisation. Reading at E + ΔE − b applies ΔE exactly once, whether the row
    // was normalised before or after its offset was set.
    double preLookupShift = 0;
    double postLookupShift = 0;

    // The copy of row `row` of the panel; the curves share their storage with the row until
    // either side changes.
    static LCFRefSnapshot of(int row, bool used, const XafsSpectrum &reference);

    // Fitting window the reference covers: its stored range less ΔE.
    double windowStart() const { return minX - deltaE; }
    double windowEnd() const { return maxX - deltaE; }

    // The curves at fitting energy E.
    double doubleNormalizedPreBase(double E) const;
    double doubleNormalizedPostBase(double E) const;
};

using LCFRefSnapshots = QVector<LCFRefSnapshot>;

// One element row: its conditions, read from the row's edits with QString::toDouble (text
// that is not a number counts as 0).
struct ElemCtrlSnapshot
{
    double eng = 0;        // Eng: expected edge energy E0, eV
    double prePostDE = 0;  // PrePostDE: half-width d of the edge-jump window, eV
    double roiStart = 0;   // ROIs, eV
    double roiEnd = 0;     // ROIe, eV
    double thDMut = 0;     // ThDMut: edge-jump threshold
    bool noNeg = false;    // NoNeg checked: a negative ROI takes the background values

    static ElemCtrlSnapshot fromTexts(const QString &eng, const QString &prePostDE, const QString &roiStart,
                                      const QString &roiEnd, const QString &thDMut, bool noNeg);
};

using ElemCtrlSnapshots = QVector<ElemCtrlSnapshot>;

// The background values of the element analysis (the AElemsConds panel). BGVDMutR takes no
// part in the analysis and is not carried.
struct AElemsCondsSnapshot
{
    double bgDMut = 0;   // BGVDMut
    double bgDE = 0;     // BGVDE
    double bgROI = -1;   // BGVROI
    double bgNROI = -1;  // BGVNROI

    static AElemsCondsSnapshot fromTexts(const QString &bgDMut, const QString &bgDE, const QString &bgROI,
                                         const QString &bgNROI);
};

Q_DECLARE_METATYPE(LCFRefSnapshot)
Q_DECLARE_METATYPE(ElemCtrlSnapshot)
Q_DECLARE_METATYPE(AElemsCondsSnapshot)

#endif
