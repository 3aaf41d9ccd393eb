#ifndef SORBENTINE_VICTLINE_H
#define SORBENTINE_VICTLINE_H

#include "spectrum/Spectrum.h"

#include <QPointF>
#include <QVector>

#if SORBENTINE_BUILD == 0
// A pre-edge or post-edge base line: straight (c0 + slope·E) or Victoreen (c0 + C·λ³ + D·λ⁴,
// λ = hc / E in Å). Beyond its fit range it may be replaced by a junction curve towards the other
// line; a Bezier junction is sampled into the inherited point list at effective energies of the
// owning spectrum (the line's own shift stays off).
class VictLine : public Spectrum
#else
// A pre-edge or post-edge base line: straight (c0 + slope·E) or Victoreen (c0 + C·λ³ + D·λ⁴,
// λ = hc / E in Å). A plain record: beyond its fit range a straight line may be replaced by the
// junction cubic a3·E³ + a2·E² + a1·E + a0 towards the other line; no curve is stored.
class VictLine
#endif
{
public:
    VictLine() = default;

    bool fitOk = false;
#if SORBENTINE_BUILD == 0
    qint32 linear = 1; // 1 straight, 0 Victoreen
#else
    bool isVictoreen = true; // written by every fit
#endif
    double c0 = 0;
    double C = 0;
    double D = 0;
    double slope = 0;
#if SORBENTINE_BUILD == 0
    double rms = 0;
#else
    // The noise of a line that was never fitted is that of a fit over no point, so that the
    // jump test of a spectrum too short to fit compares against the same value either way.
    double rms = 1;
#endif
    qint32 nPoints = 0;
    double rangeStart = 0;
    double rangeEnd = 0;
#if SORBENTINE_BUILD == 0
    qint32 junctionMode = 2; // 2 Bezier, anything else cubic
#endif
    bool junctionActive = false;
    bool junctionAfterEnd = true; // true: above rangeEnd (pre line), false: below rangeStart
    double a3 = 0;
    double a2 = 0;
    double a1 = 0;
    double a0 = 0;
#if SORBENTINE_BUILD == 0
    QVector<QPointF> controlPoints;

    bool fit(const Spectrum &s, double a, double b, int linear);
    bool straight() const
    {
        return linear != 0;
    }
#else
    // isVictoreen set asks for the Victoreen form, clear for the straight one.
    bool fit(const Spectrum &s, double a, double b, bool isVictoreen);
    bool straight() const
    {
        return !isVictoreen;
    }
#endif
    bool fitLinear(const Spectrum &s, double a, double b);
    bool fitVictoreen(const Spectrum &s, double a, double b);

    // The value of the line at E: the junction on its side when the junction is on, else the
    // line itself.
    double lineValue(double E) const;

    // The line without any junction, in its own form.
    double plainValue(double E) const;

    // Cubic junctions: the pre line's towards the post line above its range, the post line's
    // towards the pre line below its range. Each goes on only when its own line is straight and
    // the steeper one.
    void cubicCorrectionInPost(const VictLine &post);
    void cubicCorrectionInPre(const VictLine &pre);

#if SORBENTINE_BUILD == 0
    // Junction curves chosen by junctionMode (defined in VictLineValue.cpp).
    void genCorrectedInPost(const VictLine &post);
    void genCorrectedInPre(const VictLine &pre);
    void bezierCorrectionInPost(const VictLine &post);
    void bezierCorrectionInPre(const VictLine &pre);
    bool crossesWithin(const VictLine &other, double a, double b) const;

private:
    void sampleBezier();
#endif
};

#endif
