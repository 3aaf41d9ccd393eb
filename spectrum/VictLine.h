#ifndef SORBENTINE_VICTLINE_H
#define SORBENTINE_VICTLINE_H

#include "spectrum/Spectrum.h"

#include <QPointF>
#include <QVector>

// A pre-edge or post-edge base line: straight (c0 + slope·E) or Victoreen (c0 + C·λ³ + D·λ⁴,
// λ = hc / E in Å). Beyond its fit range it may be replaced by a junction curve towards the other
// line; a Bezier junction is sampled into the inherited point list at effective energies of the
// owning spectrum (the line's own shift stays off).
class VictLine : public Spectrum
{
public:
    VictLine() = default;

    bool fitOk = false;
    qint32 linear = 1; // 1 straight, 0 Victoreen
    double c0 = 0;
    double C = 0;
    double D = 0;
    double slope = 0;
    double rms = 0;
    qint32 nPoints = 0;
    double rangeStart = 0;
    double rangeEnd = 0;
    qint32 junctionMode = 2; // 2 Bezier, anything else cubic
    bool junctionActive = false;
    bool junctionAfterEnd = true;
    double a3 = 0;
    double a2 = 0;
    double a1 = 0;
    double a0 = 0;
    QVector<QPointF> controlPoints;

    bool fit(const Spectrum &s, double a, double b, int linear);
    bool fitLinear(const Spectrum &s, double a, double b);
    bool fitVictoreen(const Spectrum &s, double a, double b);

    double lineValue(double E) const;

    // The line without any junction, in the form `linear` selects.
    double plainValue(double E) const;

    // Junctions (defined in Junction.cpp): the pre line's towards the post line above its range,
    // the post line's towards the pre line below its range.
    void genCorrectedInPost(const VictLine &post);
    void genCorrectedInPre(const VictLine &pre);
    void bezierCorrectionInPost(const VictLine &post);
    void bezierCorrectionInPre(const VictLine &pre);
    void cubicCorrectionInPost(const VictLine &post);
    void cubicCorrectionInPre(const VictLine &pre);
    bool crossesWithin(const VictLine &other, double a, double b) const;

private:
    void sampleBezier();
};

#endif
