#ifndef SORBENTINE_XAFSSPECTRUM_H
#define SORBENTINE_XAFSSPECTRUM_H

#include "spectrum/Spectrum.h"
#include "spectrum/SuggestElm.h"
#include "spectrum/VictLine.h"

#include <QMetaType>
#include <QString>

class QTextStream;

// One absorption spectrum μ(E) with what its normalisation finds: the two base lines, the edge
// energy, the edge jump and the normalised curves. Every energy normalisation produces (edge,
// line ranges, x of the derived curves) is an effective energy; eCorr is only carried.
class XafsSpectrum : public Spectrum
{
public:
#if SORBENTINE_BUILD == 2
    // Every spectrum of this build fits its lines in the same windows around the first edge
    // guess, eV: the pre-edge line from 1000 to 10 below it, the post-edge line from 100 to 1000
    // above it; the hint window reaches from preEnd to postStart around the hint.
    static constexpr double fixedPreStart = -1000.0;
    static constexpr double fixedPreEnd = -10.0;
    static constexpr double fixedPostStart = +100.0;
    static constexpr double fixedPostEnd = +1000.0;
#endif

    XafsSpectrum();
#if SORBENTINE_BUILD == 0
    XafsSpectrum(const Spectrum &s, const QString &name, int linear, double eCorr, const SuggestElm &cond);
#elif SORBENTINE_BUILD == 1
    // victoreen set asks for Victoreen lines; lo and hi are the window offsets (eV) used while
    // suggestedEeV > 0, replaced by −10 and +10 otherwise.
    XafsSpectrum(const Spectrum &s, const QString &name, bool victoreen, double eCorr, double suggestedEeV, double lo,
                 double hi);
#else
    // victoreen set asks for Victoreen lines; the window offsets are the fixed ones above.
    XafsSpectrum(const Spectrum &s, const QString &name, bool victoreen, double eCorr, double suggestedEeV);
#endif

    qint32 plainFile = 1;
    QString name;
#if SORBENTINE_BUILD == 0
    SuggestElm cond;
#else
    double suggestedEeV = -1.0; // eV; a suggestion counts when greater than 0
#endif
#if SORBENTINE_BUILD == 1
    bool useSuggestion = false;
#endif
    VictLine pre;
    VictLine post;
#if SORBENTINE_BUILD == 0
    qint32 linear = 1;
#else
    bool victoreen = true; // the line form the spectrum was built with; carried only
#endif
#if SORBENTINE_BUILD == 2
    double preStart = fixedPreStart;
    double preEnd = fixedPreEnd;
    double postStart = fixedPostStart;
    double postEnd = fixedPostEnd;
#else
    double preStart = -1000;
    double preEnd = -10;
    double postStart = 10;
    double postEnd = 1000;
#endif
    Spectrum i0Curve;
    Spectrum iCurve;
    Spectrum postBaseNormalized; // (y − post) / dMut
    Spectrum postBaseDoubleNormalized; // (y − post) / (post − pre)
    Spectrum normalized; // norm: (y − post) / dMut + 1
    Spectrum preBaseDoubleNormalized; // dnorm: (y − pre) / (post − pre)
    double eCorr = 0;
    double edge = 0;
    double dMut = 0;

#if SORBENTINE_BUILD == 0
    void setCond(const QString &name, const SuggestElm &cond);
    void normalize(int linear);
    void renormalize(int linear);
    bool fitBaseLines(double edge0, int linear);
#else
#if SORBENTINE_BUILD == 1
    void setCond(const QString &name, double suggestedEeV, double lo, double hi);
#endif
    // Leaves a spectrum without points unchanged; victoreen goes to both line fits.
    void normalize(bool victoreen);
    bool fitBaseLines(double edge0, bool victoreen);
#endif
    double refineEdge() const;

    // Lookups of the LCF and MLCF fits on the two double-normalised curves, at energy E of the
    // fitting frame (the spectrum's own shift is added back).
    double doubleNormalizedPreBase(double E) const;
    double doubleNormalizedPostBase(double E) const;

    // Spectrum text files: the readers in XafsSpectrumFile.cpp, the writer in XafsSpectrumSave.cpp.
    bool load(const QString &file);
    bool read9809(const QString &file);
    static bool isPlainFile(const QString &file);
    static bool is9809File(QTextStream &stream);
#if SORBENTINE_BUILD == 0
    bool save(const QString &file, bool subtractECorr) const; // false when the file cannot be written
#else
    void save(const QString &file, bool subtractECorr) const; // no result; a failure is reported
#endif

private:
    // The writer's text: the header lines, then one line a point (XafsSpectrumText.cpp).
    void writeText(QTextStream &out, bool subtractECorr) const;

#if SORBENTINE_BUILD >= 1
    // Steps of the normalisation that every version of it shares: the index of the first edge
    // guess (searched within [suggestedEeV + preEnd, suggestedEeV + postStart] while useHint is
    // set), and the four curves built from the lines and dMut.
    int firstGuessIndex(bool useHint) const;
    void rebuildNormalizedCurves();
#endif
};

Q_DECLARE_METATYPE(XafsSpectrum)
Q_DECLARE_METATYPE(XafsSpectrum *)

#endif
