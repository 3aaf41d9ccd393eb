// The edge and white-line features of one bin, and the weights a run makes once.
#include "analysis/EdgeKernel.h"

#include <Eigen/Dense>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QString edgeText(const char *text)
{
    return QCoreApplication::translate("EdgeFeatures", text);
}

// The samples [begin, end) of the rising energies inside [from, to].
void windowOf(const QVector<double> &E, double from, double to, int &begin, int &end)
{
    begin = 0;
    // Both ends count as inside. When no sample lies in the window, begin equals end, and the
    // plan's sample counts refuse it.
    while (begin < E.size() && !(E[begin] >= from))
        ++begin;
    end = begin;
    while (end < E.size() && E[end] <= to)
        ++end;
}

// The polynomial's value at t from its coefficients c[0 … degree].
double polyValue(const double *c, int degree, double t)
{
    // Horner's scheme from the highest coefficient down: c = {1, 2, 3} at t = 2 goes 3, 3·2 + 2 =
    // 8, 8·2 + 1 = 17.
    double v = c[degree];
    for (int k = degree - 1; k >= 0; --k)
        v = v * t + c[k];
    return v;
}

// The coefficients of the polynomial of the window's values by its weights.
void coefficients(const std::vector<double> &w, const double *y, int n, int degree, double *c)
{
    // n must be the window length the weights were made for, since row k starts at k·n; c needs
    // degree + 1 places.
    for (int k = 0; k <= degree; ++k) {
        const double *wk = w.data() + size_t(k) * n;
        double s = 0;
        for (int j = 0; j < n; ++j)
            s += wk[j] * y[j];
        c[k] = s;
    }
}

// The first rise of mu through level in [begin, end): the lower sample's index, −1 for none.
int firstRise(const double *mu, int begin, int end, double level)
{
    // Strict below and at-or-above on the other side: 0.3, 0.5, 0.7 at level 0.5 gives index 0 and
    // counts the touching sample once. A window that starts at or above the level has a rise only
    // after dipping below it.
    for (int i = begin; i + 1 < end; ++i)
        if (mu[i] < level && mu[i + 1] >= level)
            return i;
    return -1;
}

// Where the rise at bracket i crosses level: linear between the samples, or the root of the
// edge window's cubic in the bracket where it crosses there.
double crossing(const EdgeFeaturePlan &p, const double *mu, const double *cubic, int i, double level)
{
    const double *E = p.energies.constData();
    // The bracket comes from firstRise, so mu[i] < level ≤ mu[i + 1] and the divisor is positive.
    // From 0.4 at 7110 to 0.8 at 7112, level 0.5 lies a quarter of the way, at 7110.5.
    const double linear = E[i] + (level - mu[i]) / (mu[i + 1] - mu[i]) * (E[i + 1] - E[i]);
    if (!cubic)
        return linear;
    // The cubic's coefficients hold only in the edge window's centred t, so the bracket is
    // converted with the plan's own mid and half.
    double lo = (E[i] - p.edgeMid) / p.edgeHalf, hi = (E[i + 1] - p.edgeMid) / p.edgeHalf;
    double flo = polyValue(cubic, 3, lo) - level;
    const double fhi = polyValue(cubic, 3, hi) - level;
    if (flo == 0)
        return E[i];
    // The cubic is a fit and need not pass through the samples, so it may have no sign change in
    // this bracket; bisection would then have no root to close in on.
    if (!(flo < 0 && fhi >= 0) && !(flo > 0 && fhi <= 0))
        return linear;
    // Bisection to the last bit: the same steps for the same values.
    for (int step = 0; step < 200; ++step) {
        const double mid = 0.5 * (lo + hi);
        // The midpoint rounds onto an end once lo and hi are neighbouring doubles, which ends the
        // loop well before the step limit.
        if (mid <= lo || mid >= hi)
            break;
        const double f = polyValue(cubic, 3, mid) - level;
        // lo keeps the sign of flo, and an exact zero goes to hi, so the root stays within [lo,
        // hi].
        if ((f < 0) == (flo < 0) && f != 0) {
            lo = mid;
            flo = f;
        } else {
            hi = mid;
        }
    }
    return p.edgeMid + p.edgeHalf * 0.5 * (lo + hi);
}

// The white line by the plan's method: energy, height and flags.
void whiteLine(const EdgeFeaturePlan &p, const double *mu, EdgeFeatures &out)
{
    const int b = p.lineBegin, n = p.lineEnd - p.lineBegin;
    const double *E = p.energies.constData();
    if (p.settings.method == WhiteLineMethod::Direct) {
        // The strict comparison below keeps the lowest energy among equal maxima.
        int best = b;
        for (int i = b + 1; i < p.lineEnd; ++i)
            if (mu[i] > mu[best])
                best = i;
        out.whiteLineEnergy = E[best];
        out.whiteLineHeight = mu[best];
        // At an end sample the values are not seen to fall on both sides, so the maximum counts as
        // clamped; a window of one sample is therefore flagged too.
        if (best == b || best == p.lineEnd - 1)
            out.status |= EdgeStatus::Clamped;
        return;
    }
    const bool cubic = p.settings.method == WhiteLineMethod::Cubic;
    const int degree = cubic ? 3 : 2;
    double c[4] = {0, 0, 0, 0};
    coefficients(p.lineWeights, mu + b, n, degree, c);
    const double tLo = (E[b] - p.lineMid) / p.lineHalf;
    const double tHi = (E[p.lineEnd - 1] - p.lineMid) / p.lineHalf;
    // The higher end, the lower one on a tie.
    const double vLo = polyValue(c, degree, tLo), vHi = polyValue(c, degree, tHi);
    // The better end is the starting candidate; t and v change only for an interior maximum, so
    // without one the end stands and Clamped is set below.
    double t = vHi > vLo ? tHi : tLo;
    double v = vHi > vLo ? vHi : vLo;
    bool interior = false;
    if (!cubic) {
        if (c[2] < 0) {
            // For c = {1, 0.4, −0.4} the vertex is 0.4 / 0.8 = 0.5 with height 1.1, above the
            // ends' 0.2 and 1.0. A vertex outside the window leaves the higher end, because the
            // parabola is then monotonic inside.
            const double vertex = -c[1] / (2 * c[2]);
            if (vertex >= tLo && vertex <= tHi) {
                t = vertex;
                v = polyValue(c, 2, vertex);
                interior = true;
            }
        } else {
            out.status |= EdgeStatus::NotConcave;
        }
    } else {
        // The roots of p'(t) = 3 c₃ t² + 2 c₂ t + c₁ where p''(t) = 2 c₂ + 6 c₃ t < 0.
        const double A = 3 * c[3], B = 2 * c[2], C = c[1];
        double roots[2];
        int count = 0;
        // Without a cubic term the derivative is a straight line with one root, and the general
        // formula would divide by zero.
        if (A == 0) {
            if (B != 0)
                roots[count++] = -C / B;
        } else {
            const double disc = B * B - 4 * A * C;
            if (disc >= 0) {
                // B and the root of disc are added with the same sign, so no digits cancel; the
                // second root follows from the product C / A. For A = 1, B = −3, C = 2, q is 2 and
                // the roots are 2 and 1. q is 0 only for a double root at 0, already stored.
                const double q = -0.5 * (B + std::copysign(std::sqrt(disc), B));
                roots[count++] = q / A;
                if (q != 0)
                    roots[count++] = C / q;
            }
        }
        bool anyMaximum = false;
        for (int r = 0; r < count; ++r) {
            const double x = roots[r];
            if (!(x >= tLo && x <= tHi) || !(2 * c[2] + 6 * c[3] * x < 0))
                continue;
            // Set before the heights are compared: an interior maximum lower than an end gives
            // Clamped without NotConcave.
            anyMaximum = true;
            const double vx = polyValue(c, 3, x);
            // An interior maximum wins a tie with the end.
            if (vx >= v) {
                t = x;
                v = vx;
                interior = true;
            }
        }
        if (!anyMaximum)
            out.status |= EdgeStatus::NotConcave;
    }
    if (!interior)
        out.status |= EdgeStatus::Clamped;
    // t was copied from tLo or tHi when no interior point won, so the exact comparison is sound,
    // and the end's energy is taken from its sample without rounding through t.
    out.whiteLineEnergy = interior ? p.lineMid + p.lineHalf * t : (t == tHi ? E[p.lineEnd - 1] : E[b]);
    out.whiteLineHeight = v;
}
} // namespace

QString whiteLineMethodName(WhiteLineMethod m)
{
    switch (m) {
    case WhiteLineMethod::Cubic:
        return QStringLiteral("cubic");
    case WhiteLineMethod::Direct:
        return QStringLiteral("direct");
    default:
        return QStringLiteral("quadratic");
    }
}

bool whiteLineMethodFromName(const QString &name, WhiteLineMethod &m)
{
    // Matching against whiteLineMethodName keeps both directions in step; m is left untouched when
    // no name fits.
    for (WhiteLineMethod k : {WhiteLineMethod::Quadratic, WhiteLineMethod::Cubic, WhiteLineMethod::Direct})
        if (name.trimmed().compare(whiteLineMethodName(k), Qt::CaseInsensitive) == 0) {
            m = k;
            return true;
        }
    return false;
}

EdgeFeatureSettings EdgeFeatureSettings::around(double E0)
{
    EdgeFeatureSettings s;
    s.edgeFrom = E0 - 20;
    s.edgeTo = E0 + 20;
    s.lineFrom = E0;
    s.lineTo = E0 + 30;
    return s;
}

// Builds the matrix of powers x^k and solves it against the identity, so one factorisation serves
// all later value sets. For x = −1, 0, 1 and degree 1 the constant's weights are 1/3 each and the
// slope's −0.5, 0, 0.5.
std::vector<double> polynomialWeights(const double *x, int n, int degree)
{
    if (n <= degree)
        return {};
    Eigen::MatrixXd A(n, degree + 1);
    for (int j = 0; j < n; ++j) {
        double v = 1;
        for (int k = 0; k <= degree; ++k) {
            A(j, k) = v;
            v *= x[j];
        }
    }
    // The pseudo-inverse by an orthogonal factorisation: its rows are the weights.
    const Eigen::MatrixXd P = A.colPivHouseholderQr().solve(Eigen::MatrixXd::Identity(n, n));
    std::vector<double> w(size_t(degree + 1) * n);
    for (int k = 0; k <= degree; ++k)
        for (int j = 0; j < n; ++j)
            w[size_t(k) * n + j] = P(k, j);
    return w;
}

EdgeFeaturePlan planEdgeFeatures(const QVector<double> &energies, const EdgeFeatureSettings &settings)
{
    EdgeFeaturePlan p;
    p.settings = settings;
    p.energies = energies;
    // The negated comparison also refuses equal or NaN neighbours. Later divisions by energy steps
    // rely on the strict rise.
    for (int i = 1; i < energies.size(); ++i)
        if (!(energies[i] > energies[i - 1])) {
            p.problem = edgeText("Edge and white line: the energies of the stack do not rise");
            return p;
        }
    if (!(settings.edgeFrom <= settings.edgeTo) || !(settings.lineFrom <= settings.lineTo)) {
        p.problem = edgeText("Edge and white line: a window's start lies above its end");
        return p;
    }
    if (!std::isfinite(settings.threshold) || settings.threshold < 0) {
        p.problem = edgeText("Edge and white line: the threshold must be 0 or more");
        return p;
    }
    windowOf(energies, settings.edgeFrom, settings.edgeTo, p.edgeBegin, p.edgeEnd);
    windowOf(energies, settings.lineFrom, settings.lineTo, p.lineBegin, p.lineEnd);
    const bool cubic = settings.method == WhiteLineMethod::Cubic;
    // A polynomial needs as many samples as it has coefficients; the edge needs at least one step
    // between two samples for its slope and crossings.
    const int lineNeeds = cubic ? 4 : settings.method == WhiteLineMethod::Quadratic ? 3 : 1;
    const int edgeNeeds = cubic ? 4 : 2;
    if (p.lineEnd - p.lineBegin < lineNeeds) {
        p.problem = edgeText("Edge and white line: the white-line window holds fewer than %1 energies").arg(lineNeeds);
        return p;
    }
    if (p.edgeEnd - p.edgeBegin < edgeNeeds) {
        p.problem = edgeText("Edge and white line: the edge window holds fewer than %1 energies").arg(edgeNeeds);
        return p;
    }
    // Maps the window to −1 … 1, which keeps the powers of t of order one and the fit well
    // conditioned: for 7110 … 7140, mid is 7125, half is 15 and 7131 becomes 0.4. A single sample
    // has no width, so half becomes 1 to avoid dividing by zero.
    const auto centred = [&energies](int begin, int end, double &mid, double &half) {
        mid = 0.5 * (energies[begin] + energies[end - 1]);
        half = 0.5 * (energies[end - 1] - energies[begin]);
        if (!(half > 0))
            half = 1;
        std::vector<double> t;
        for (int i = begin; i < end; ++i)
            t.push_back((energies[i] - mid) / half);
        return t;
    };
    const std::vector<double> tLine = centred(p.lineBegin, p.lineEnd, p.lineMid, p.lineHalf);
    const std::vector<double> tEdge = centred(p.edgeBegin, p.edgeEnd, p.edgeMid, p.edgeHalf);
    if (settings.method != WhiteLineMethod::Direct)
        p.lineWeights = polynomialWeights(tLine.data(), int(tLine.size()), cubic ? 3 : 2);
    if (cubic)
        p.edgeWeights = polynomialWeights(tEdge.data(), int(tEdge.size()), 3);
    // The widths add up to the window's length: energies 7110, 7111, 7113 give 0.5, 1.5 and 1, in
    // all 3.
    for (int i = p.edgeBegin; i < p.edgeEnd; ++i) {
        const double left = i > p.edgeBegin ? energies[i] - energies[i - 1] : 0;
        const double right = i + 1 < p.edgeEnd ? energies[i + 1] - energies[i] : 0;
        p.widths.push_back(0.5 * (left + right));
    }
    return p;
}

void edgeFeatures(const EdgeFeaturePlan &p, const double *mu, double jump, double preRms, EdgeFeatures &out)
{
    // Resetting to NaN first means the early returns below leave no values from a reused struct;
    // only the jump is kept.
    out = EdgeFeatures();
    out.jump = jump;
    // A plan with a problem makes its bins NotFinite, and the loops below then read nothing from
    // mu.
    bool finite = std::isfinite(jump) && std::isfinite(preRms) && p.problem.isEmpty();
    for (int i = p.edgeBegin; i < p.edgeEnd && finite; ++i)
        finite = std::isfinite(mu[i]);
    for (int i = p.lineBegin; i < p.lineEnd && finite; ++i)
        finite = std::isfinite(mu[i]);
    if (!finite) {
        out.status = EdgeStatus::NotFinite;
        // The first test is needed for an infinite jump, which would otherwise pass the threshold.
        if (!std::isfinite(jump) || !(jump > p.settings.threshold * preRms))
            out.status |= EdgeStatus::Masked;
        return;
    }
    if (!(jump > p.settings.threshold * preRms)) {
        out.status = EdgeStatus::Masked;
        return;
    }
    const double *E = p.energies.constData();
    // Must run before the crossings, since half of its height is the second level.
    whiteLine(p, mu, out);

    double cubic[4];
    const double *edgeCubic = nullptr;
    if (p.settings.method == WhiteLineMethod::Cubic) {
        coefficients(p.edgeWeights, mu + p.edgeBegin, p.edgeEnd - p.edgeBegin, 3, cubic);
        edgeCubic = cubic;
    }
    const int half = firstRise(mu, p.edgeBegin, p.edgeEnd, 0.5);
    if (half >= 0)
        out.edgeHalfJump = crossing(p, mu, edgeCubic, half, 0.5);
    const double level = 0.5 * out.whiteLineHeight;
    const int halfLine = firstRise(mu, p.edgeBegin, p.edgeEnd, level);
    if (halfLine >= 0)
        out.edgeHalfWhiteLine = crossing(p, mu, edgeCubic, halfLine, level);
    // One flag covers both levels; the feature left at NaN tells which rise was not found.
    if (half < 0 || halfLine < 0)
        out.status |= EdgeStatus::NoCrossing;

    // The steepest step, refined by the parabola through it and its neighbours.
    int k = p.edgeBegin;
    double best = -std::numeric_limits<double>::infinity();
    for (int i = p.edgeBegin; i + 1 < p.edgeEnd; ++i) {
        const double d = (mu[i + 1] - mu[i]) / (E[i + 1] - E[i]);
        if (d > best) {
            best = d;
            k = i;
        }
    }
    const auto mid = [E](int i) { return 0.5 * (E[i] + E[i + 1]); };
    const auto slope = [E, mu](int i) { return (mu[i + 1] - mu[i]) / (E[i + 1] - E[i]); };
    out.edgeDerivative = mid(k);
    // Step k + 1 ends at sample k + 2, so both neighbouring steps must lie inside the edge window.
    if (k > p.edgeBegin && k + 2 < p.edgeEnd) {
        const double x0 = mid(k - 1), x1 = mid(k), x2 = mid(k + 1);
        // Divided differences: f01 is the parabola's slope halfway between x0 and x1, and 2a is
        // its change per eV, so the slope reaches 0 at that point minus f01 / (2a). Midpoints 1,
        // 2, 3 with quotients 1, 3, 2 give f01 = 2, a = −1.5 and a vertex near 2.17.
        const double f01 = (slope(k) - slope(k - 1)) / (x1 - x0);
        const double f12 = (slope(k + 1) - slope(k)) / (x2 - x1);
        const double a = (f12 - f01) / (x2 - x0);
        if (a < 0)
            out.edgeDerivative = 0.5 * (x0 + x1) - f01 / (2 * a);
    }

    // Clamping keeps a white line above 1 or noise below 0 from shifting the edge. At 7110 … 7113
    // in 1 eV steps, values 0, 0, 1, 1 give area 0.5 + 1 = 1.5 and an edge at 7111.5, the middle
    // of the step.
    double area = 0;
    for (int i = p.edgeBegin; i < p.edgeEnd; ++i)
        area += p.widths[size_t(i - p.edgeBegin)] * (1 - std::clamp(mu[i], 0.0, 1.0));
    out.edgeArea = E[p.edgeBegin] + area;
}
