#ifndef SORBENTINE_EDGEKERNEL_H
#define SORBENTINE_EDGEKERNEL_H

// The edge and white-line arithmetic of one bin: where its normalised spectrum μn (on the
// stack's own energies) has its white line and where its edge rises, by closed forms that need
// no solve per bin.
//
// A window [from, to] (eV) holds the stack's energies inside it, both ends included; its ends
// in every formula below are its first and last such energy. The energies rise strictly.
//
// What one bin gives (EdgeFeatures):
//   - jump: the normalisation's edge jump; the bin is masked when the jump is not above
//     threshold × the rms of the pre-edge points about the pre-edge line (threshold 0: masked
//     only when the jump is not positive); a masked bin's features are NaN;
//   - the white line in the white-line window [W1, W2], by the method:
//       quadratic: the least-squares parabola a t² + b t + c in t = (E − Wm) / Wh (Wm the
//         window's middle, Wh its half width); its vertex −b/2a when a < 0 and the vertex lies in
//         the window, else the window end where the parabola is higher; the height is the
//         parabola's value there;
//       cubic: the least-squares cubic in the same t; its largest value on the window, at an
//         interior point where the derivative is 0 and the second derivative negative, or at an
//         end;
//       direct: the sample with the largest μn, and its value;
//   - edgeHalfJump: the first energy of the edge window [E1, E2] where μn rises through 0.5
//     (μᵢ < 0.5 ≤ μᵢ₊₁), linearly interpolated between the two samples; by the cubic method the
//     root in that bracket of the least-squares cubic of the edge window (linear where the cubic
//     does not cross there);
//   - edgeHalfWhiteLine: the same for half of the white line's height;
//   - edgeDerivative: the energy of the largest difference quotient (μᵢ₊₁ − μᵢ)/(Eᵢ₊₁ − Eᵢ), at
//     the middle of its two samples, moved to the vertex of the parabola through it and its two
//     neighbours (when it has both);
//   - edgeArea: E1 + Σ ΔEᵢ (1 − clamp(μᵢ, 0, 1)) over the edge window, ΔEᵢ each sample's
//     trapezoidal width (half the distance of its neighbours; half the step at an end);
//   - status: the flags of EdgeStatus.
// A bin with a value in a window that is not finite, or a jump or pre-edge rms that is not, has
// NaN features and the flag NotFinite.
//
// The least-squares polynomials are fixed linear combinations of the window's values: their
// weights (polynomialWeights) are made once per run (planEdgeFeatures) from the energies.

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <limits>
#include <vector>

enum class WhiteLineMethod { Quadratic, Cubic, Direct };

// The method's name in batch words and files ("quadratic", "cubic", "direct"), and back; false
// for another name.
QString whiteLineMethodName(WhiteLineMethod m);
bool whiteLineMethodFromName(const QString &name, WhiteLineMethod &m);

struct EdgeFeatureSettings
{
    double edgeFrom = 0; // E1, eV
    double edgeTo = 0; // E2
    double lineFrom = 0; // W1
    double lineTo = 0; // W2
    WhiteLineMethod method = WhiteLineMethod::Quadratic;
    double threshold = 1; // t

    // The default windows around the suggested edge E0: E0 − 20 … E0 + 20 and E0 … E0 + 30.
    static EdgeFeatureSettings around(double E0);
};

// The bit flags of a bin's status.
namespace EdgeStatus {
enum : quint32 {
    Masked = 1, // the jump is not above threshold × the pre-edge rms
    Clamped = 2, // the white line lies at a window end
    NotConcave = 4, // quadratic: a ≥ 0; cubic: no interior maximum
    NoCrossing = 8, // μn does not rise through 0.5 or half the white line in the edge window
    NotFinite = 16, // a value that is not finite: left out
};
}

struct EdgeFeatures
{
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    double whiteLineEnergy = NaN;
    double whiteLineHeight = NaN;
    double edgeHalfJump = NaN;
    double edgeHalfWhiteLine = NaN;
    double edgeDerivative = NaN;
    double edgeArea = NaN;
    double jump = NaN;
    quint32 status = 0;
};

// What a run fixes once: the windows' samples, the polynomials' weights, the widths.
struct EdgeFeaturePlan
{
    EdgeFeatureSettings settings;
    QVector<double> energies; // of the stack, eV
    int edgeBegin = 0, edgeEnd = 0; // the edge window's samples [begin, end)
    int lineBegin = 0, lineEnd = 0; // the white-line window's
    double lineMid = 0, lineHalf = 1; // the white-line window's centring t = (E − mid) / half
    double edgeMid = 0, edgeHalf = 1;
    std::vector<double> lineWeights; // quadratic or cubic: coefficient k of sample j at k·n + j
    std::vector<double> edgeWeights; // cubic method: the edge window's cubic
    std::vector<double> widths; // trapezoidal width of each edge-window sample
    QString problem; // why no bin can be computed (too few energies in a window); empty: none
};

// The least-squares weights of a polynomial of the given degree over the n points x: the
// coefficient k (of x^k) of the polynomial through values y is Σⱼ w[k·n + j] yⱼ. Empty when
// n ≤ degree.
std::vector<double> polynomialWeights(const double *x, int n, int degree);

EdgeFeaturePlan planEdgeFeatures(const QVector<double> &energies, const EdgeFeatureSettings &settings);

// The features of one bin from its normalised values mu (one per energy of the plan), the
// normalisation's jump and the rms of its pre-edge points about the pre-edge line.
void edgeFeatures(const EdgeFeaturePlan &plan, const double *mu, double jump, double preRms, EdgeFeatures &out);

#endif
