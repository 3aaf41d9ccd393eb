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
    // SorbentineD fits its lines in the same windows around the first edge guess for every
    // spectrum, eV: the pre-edge line from 1000 to 10 below it, the post-edge line from 100 to
    // 1000 above it; the hint window reaches from preEnd to postStart around the hint.
    static constexpr double fixedPreStart = -1000.0;
    static constexpr double fixedPreEnd = -10.0;
    static constexpr double fixedPostStart = +100.0;
    static constexpr double fixedPostEnd = +1000.0;

    XafsSpectrum();
    // Each build builds its spectra with its own constructor, side by side here:
    // Sorbentine, under the SuggestElm conditions; linear as for normalize.
    XafsSpectrum(const Spectrum &s, const QString &name, int linear, double eCorr, const SuggestElm &cond);
    // SorbentineC: victoreen set asks for Victoreen lines; lo and hi are the window offsets (eV)
    // used while suggestedEeV > 0, replaced by −10 and +10 otherwise.
    XafsSpectrum(const Spectrum &s, const QString &name, bool victoreen, double eCorr, double suggestedEeV, double lo,
                 double hi);
    // SorbentineD: victoreen set asks for Victoreen lines; the window offsets are the fixed ones
    // above.
    XafsSpectrum(const Spectrum &s, const QString &name, bool victoreen, double eCorr, double suggestedEeV);

    qint32 plainFile = 1;
    QString name;
    SuggestElm cond; // Sorbentine's edge-search conditions
    double suggestedEeV = -1.0; // the earlier builds' suggestion, eV; it counts when greater than 0
    bool useSuggestion = false; // SorbentineC: whether setCond found a suggestion
    VictLine pre;
    VictLine post;
    qint32 linear = 1; // Sorbentine's line form
    bool victoreen = true; // the earlier builds' line form the spectrum was built with; carried only
    double preStart = -1000;
    double preEnd = -10;
    double postStart = thisBuild == Build::SorbentineD ? fixedPostStart : 10;
    double postEnd = 1000;
    Spectrum i0Curve;
    Spectrum iCurve;
    Spectrum postBaseNormalized; // (y − post) / dMut
    Spectrum postBaseDoubleNormalized; // (y − post) / (post − pre)
    Spectrum normalized; // norm: (y − post) / dMut + 1
    Spectrum preBaseDoubleNormalized; // dnorm: (y − pre) / (post − pre)
    double eCorr = 0;
    double edge = 0;
    double dMut = 0;

    // Sorbentine's conditions, then SorbentineC's suggestion with its window offsets.
    void setCond(const QString &name, const SuggestElm &cond);
    void setCond(const QString &name, double suggestedEeV, double lo, double hi);
    // The normalisation of this build (XafsNormalize.cpp); form as for VictLine::fit. The
    // earlier builds leave a spectrum without points unchanged.
    void normalize(LineFormFlag form);
    void renormalize(int linear); // Sorbentine: normalize unless there are no points
    bool fitBaseLines(double edge0, LineFormFlag form);
    // What fitBaseLines does after the two fits: the lines moved apart where they cross at the
    // guess, and their junctions.
    void joinBaseLines(double edge0);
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
    // False when the file cannot be written; the earlier builds' callers take no result, a
    // failure is reported either way.
    bool save(const QString &file, bool subtractECorr) const;

private:
    // The writer's text: the header lines, then one line a point (XafsSpectrumText.cpp).
    void writeText(QTextStream &out, bool subtractECorr) const;

    // Each build's normalisation (XafsNormalize.cpp).
    void normalizeUnderConditions(int linear);
    void normalizeWithSuggestion(bool victoreen);
    void normalizeWithHint(bool victoreen);

    // Steps of the normalisation: the earlier builds' index of the first edge guess (searched
    // within [suggestedEeV + preEnd, suggestedEeV + postStart] while useHint is set), and the
    // four curves built from the lines and dMut, which every build shares.
    int firstGuessIndex(bool useHint) const;
    void rebuildNormalizedCurves();
};

Q_DECLARE_METATYPE(XafsSpectrum)
Q_DECLARE_METATYPE(XafsSpectrum *)

#endif
