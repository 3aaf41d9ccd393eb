#ifndef SORBENTINE_VICTLINE_H
#define SORBENTINE_VICTLINE_H

#include "spectrum/Spectrum.h"

#include "app/BuildVariant.h"

#include <QPointF>
#include <QVector>

#include <type_traits>

// The flag that chooses a base line's form: Sorbentine passes `linear` (1 straight, 0 Victoreen),
// the earlier builds `isVictoreen` / `victoreen` (set: Victoreen).
using LineFormFlag = std::conditional_t<thisBuild == Build::Sorbentine, int, bool>;

// A pre-edge or post-edge base line: straight (c0 + slope·E) or Victoreen (c0 + C·λ³ + D·λ⁴,
// λ = hc / E in Å). Beyond its fit range it may be replaced by a junction curve towards the other
// line. In Sorbentine a Bezier junction is sampled into the inherited point list at effective
// energies of the owning spectrum (the line's own shift stays off); the earlier builds join the
// lines only by the cubic a3·E³ + a2·E² + a1·E + a0 and store no curve.
class VictLine : public Spectrum
{
public:
    VictLine() = default;

    bool fitOk = false;
    qint32 linear = 1; // Sorbentine: 1 straight, 0 Victoreen
    bool isVictoreen = true; // the earlier builds: written by every fit
    double c0 = 0;
    double C = 0;
    double D = 0;
    double slope = 0;
    // The earlier builds give a line that was never fitted the noise of a fit over no point, so
    // that the jump test of a spectrum too short to fit compares against the same value either
    // way.
    double rms = thisBuild == Build::Sorbentine ? 0 : 1;
    qint32 nPoints = 0;
    double rangeStart = 0;
    double rangeEnd = 0;
    qint32 junctionMode = 2; // Sorbentine: 2 Bezier, anything else cubic
    bool junctionActive = false;
    bool junctionAfterEnd = true; // true: above rangeEnd (pre line), false: below rangeStart
    double a3 = 0;
    double a2 = 0;
    double a1 = 0;
    double a0 = 0;
    QVector<QPointF> controlPoints; // Sorbentine's Bezier junction

    bool fit(const Spectrum &s, double a, double b, LineFormFlag form);
    bool straight() const
    {
        if constexpr (thisBuild == Build::Sorbentine)
            return linear != 0;
        else
            return !isVictoreen;
    }
    bool fitLinear(const Spectrum &s, double a, double b);
    // fit(s, a, b, form) for a form that asks for the straight line, the unshifted points
    // p[0 … total − 1] of s with rising energies, bounds that are numbers and p[from … to − 1]
    // the points in [a, b): the same sums over the same points, without testing the others;
    // sx and sxx are the sums of their energies and of the energies' squares, summed in point
    // order from 0 (they depend on the energies only).
    bool fitStraightRange(const QPointF *p, int total, int from, int to, double a, double b, LineFormFlag form,
                          double sx, double sxx);
    // fitStraightRange's steps over more than two points, for a caller that sums them itself:
    // the solution from sy = Σy and sxy = ΣX·y over the n points (each summed in point order
    // from 0), returned as solved or not; then the rms from the sum of the squares of the
    // residuals y − (slope·X + c0) in point order from 0, with the solution's outcome.
    bool solveStraightSums(int n, double a, double b, LineFormFlag form, double sy, double sxy, double sx, double sxx);
    void finishStraight(int n, double sumSquares, bool solved);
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

    // Sorbentine's junction curves, chosen by junctionMode (defined in VictLineValue.cpp).
    void genCorrectedInPost(const VictLine &post);
    void genCorrectedInPre(const VictLine &pre);
    void bezierCorrectionInPost(const VictLine &post);
    void bezierCorrectionInPre(const VictLine &pre);
    bool crossesWithin(const VictLine &other, double a, double b) const;

private:
    void sampleBezier();
    // The form and the range of a fit, set before it.
    void beginFit(double a, double b, LineFormFlag form);
    // The straight fit's solution from its sums over n points.
    bool solveStraight(int n, double sy, double sx, double sxy, double sxx);
};

#endif
