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
    XafsSpectrum();
    XafsSpectrum(const Spectrum &s, const QString &name, int linear, double eCorr, const SuggestElm &cond);

    qint32 plainFile = 1;
    QString name;
    SuggestElm cond;
    VictLine pre;
    VictLine post;
    qint32 linear = 1;
    double preStart = -1000;
    double preEnd = -10;
    double postStart = 10;
    double postEnd = 1000;
    Spectrum i0Curve;
    Spectrum iCurve;
    Spectrum postBaseNormalized; // (y − post) / dMut
    Spectrum postBaseDoubleNormalized; // (y − post) / (post − pre)
    Spectrum normalized; // (y − post) / dMut + 1
    Spectrum preBaseDoubleNormalized; // (y − pre) / (post − pre)
    double eCorr = 0;
    double edge = 0;
    double dMut = 0;

    void setCond(const QString &name, const SuggestElm &cond);
    void normalize(int linear);
    void renormalize(int linear);
    bool fitBaseLines(double edge0, int linear);
    double refineEdge() const;

    // Lookups of the LCF and MLCF fits on the two double-normalised curves, at energy E of the
    // fitting frame (the spectrum's own shift is added back).
    double doubleNormalizedPreBase(double E) const;
    double doubleNormalizedPostBase(double E) const;

    // Spectrum text files: defined in XafsSpectrumFile.cpp.
    bool load(const QString &file);
    bool read9809(const QString &file);
    static bool isPlainFile(const QString &file);
    static bool is9809File(QTextStream &stream);
    bool save(const QString &file, bool subtractECorr) const; // false when the file cannot be written
};

Q_DECLARE_METATYPE(XafsSpectrum)
Q_DECLARE_METATYPE(XafsSpectrum *)

#endif
