/*
 * Fits D by W·H in alternating sweeps. factorise checks the input, lets nnlsBlock make the first
 * W, then repeats updateSpectra and updateBlock until stopTest or the caller's progress ends the
 * run. Blocks share only D and the Factors, which stay unchanged while they run; each writes its
 * own rows of W and its own BlockSums. The added sums carry all that the H update and the cost
 * need from D and W, so neither reads D again. G must be H·Hᵀ whenever W is updated, so each
 * change of H renews it.
 */
#include "analysis/Nnma.h"

#include "analysis/ConstrainedFit.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>

namespace Nnma {

namespace {
using ConstRowMap = Eigen::Map<const RowMatrix>;
using RowMap = Eigen::Map<RowMatrix>;

QString tr(const char *text)
{
    return QCoreApplication::translate("Nnma", text);
}

// Rows taken together within a block: their values stay in the cache between the product with
// H and the product with the updated W.
constexpr int subRows = 256;

// Adds the sums of rows whose W is updated and P = D·Hᵀ.
void addSums(const ConstRowMap &Db, const RowMap &Wb, const RowMatrix &P, BlockSums &sums)
{
    sums.WtW.noalias() += Wb.transpose() * Wb;
    sums.WtD.noalias() += Wb.transpose() * Db;
    sums.colW += Wb.colwise().sum().transpose();
    sums.dotWP += Wb.cwiseProduct(P).sum();
}

// Runs update(D rows, W rows, P = D·Hᵀ) on the block's rows subRows at a time, then adds their sums.
template<class Update>
void bySubBlocks(const double *D, qint64 rows, const Factors &f, double *W, BlockSums &sums, Update update)
{
    const int k = f.k(), m = f.energies();
    sums.reset(k, m);
    RowMatrix P;
    for (qint64 first = 0; first < rows; first += subRows) {
        const qint64 n = std::min<qint64>(subRows, rows - first);
        const ConstRowMap Db(D + first * m, n, m);
        RowMap Wb(W + first * k, n, k);
        // P depends on D and H alone, so it still holds after update has changed Wb, and addSums
        // can use it with the new W.
        P.noalias() = Db * f.H.transpose();
        update(Db, Wb, P);
        addSums(Db, Wb, P, sums);
    }
}
} // namespace

QString stopReasonText(StopReason r)
{
    switch (r) {
    case StopReason::Converged:
        return QStringLiteral("converged");
    case StopReason::MaxIterations:
        return QStringLiteral("maximum of iterations");
    case StopReason::Stopped:
        return QStringLiteral("stopped");
    case StopReason::None:
        break;
    }
    return QString();
}

Factors makeFactors(const RowMatrix &H0, double lambdaSparse, double lambdaSim)
{
    Factors f;
    f.H = H0;
    f.H0 = H0;
    f.G = H0 * H0.transpose();
    f.lambdaSparse = lambdaSparse;
    f.lambdaSim = lambdaSim;
    return f;
}

void BlockSums::reset(int k, int m)
{
    WtW.setZero(k, k);
    WtD.setZero(k, m);
    colW.setZero(k);
    dotWP = 0;
    sumD2 = 0;
}

void BlockSums::add(const BlockSums &other)
{
    WtW += other.WtW;
    WtD += other.WtD;
    colW += other.colW;
    dotWP += other.dotWP;
    sumD2 += other.sumD2;
}

int nnlsBlock(const double *D, qint64 rows, const Factors &f, double *W, BlockSums &sums)
{
    const int k = f.k();
    const ConstrainedFit::Matrix A = f.G;
    const std::vector<char> bounded(size_t(k), 0);
    ConstrainedFit::Vector b(k), x(k);
    int failed = 0;
    double sumD2 = 0;
    bySubBlocks(D, rows, f, W, sums, [&](const ConstRowMap &Db, RowMap &Wb, const RowMatrix &P) {
        for (qint64 r = 0; r < Db.rows(); ++r) {
            // The sparsity term has the constant gradient λ in each weight, so it just lowers the
            // right-hand side.
            for (int j = 0; j < k; ++j)
                b(j) = P(r, j) - f.lambdaSparse;
            if (ConstrainedFit::nonNegative(A, b, bounded, x)) {
                for (int j = 0; j < k; ++j)
                    Wb(r, j) = std::max(0.0, x(j));
            } else {
                Wb.row(r).setZero();
                ++failed;
            }
        }
        sumD2 += Db.squaredNorm();
    });
    // Stored after the call, since bySubBlocks resets the sums at its start.
    sums.sumD2 = sumD2;
    return failed;
}

void updateBlock(const double *D, qint64 rows, const Factors &f, double *W, BlockSums &sums)
{
    const int k = f.k();
    bySubBlocks(D, rows, f, W, sums, [&](const ConstRowMap &, RowMap &Wb, const RowMatrix &P) {
        // The columns go in order, and column j sees the new values of the columns before it. With
        // P = 10, λ = 1, g = 4 and one other column with weight 2 and G(l, j) = 3, the weight is
        // (10 − 1 − 6) / 4 = 0.75.
        for (int j = 0; j < k; ++j) {
            const double g = f.G(j, j);
            if (!(g > 0)) {
                // H's row j is 0: W's column does not change the fit, and only the sparsity
                // term (when there is one) says where it should be.
                if (f.lambdaSparse > 0)
                    Wb.col(j).setZero();
                continue;
            }
            for (qint64 r = 0; r < Wb.rows(); ++r) {
                double num = P(r, j) - f.lambdaSparse;
                for (int l = 0; l < k; ++l) {
                    if (l != j)
                        num -= Wb(r, l) * f.G(l, j);
                }
                Wb(r, j) = std::max(0.0, num / g);
            }
        }
    });
}

void updateSpectra(const BlockSums &total, Factors &f)
{
    const int k = f.k();
    // The similarity term of J has no factor ½, so its derivative brings a 2 that the fit term
    // does not have.
    const double twoSim = 2 * f.lambdaSim;
    for (int j = 0; j < k; ++j) {
        const double denom = total.WtW(j, j) + twoSim;
        if (!(denom > 0))
            continue; // W's column j is 0 and nothing pulls the row: it stays
        // The minimum for this row with the others fixed, the rows above j being new already. With
        // one component, WtW = 2, λ_sim = 0.5, WtD = 5 and H0 = 1, the value is (5 + 1) / (2 + 1)
        // = 2.
        Eigen::RowVectorXd row = total.WtD.row(j) + twoSim * f.H0.row(j);
        for (int l = 0; l < k; ++l) {
            if (l != j)
                row -= total.WtW(j, l) * f.H.row(l);
        }
        f.H.row(j) = (row / denom).cwiseMax(0.0);
    }
    f.G = f.H * f.H.transpose();
}

double cost(const BlockSums &total, double sumD2, const Factors &f)
{
    // The squared residual is multiplied out so that no pass over D is needed. dotWP was formed
    // with the H of the last W update, so this holds only while f.H is still that H, before the
    // next updateSpectra.
    return 0.5 * sumD2 - total.dotWP + 0.5 * total.WtW.cwiseProduct(f.G).sum() + f.lambdaSparse * total.colW.sum()
        + f.lambdaSim * (f.H - f.H0).squaredNorm();
}

void residualBlock(const double *D, qint64 rows, const RowMatrix &H, const double *W, double *residual)
{
    const ConstRowMap Db(D, rows, H.cols());
    const ConstRowMap Wb(W, rows, H.rows());
    const RowMatrix R = Db - Wb * H;
    for (qint64 r = 0; r < rows; ++r)
        residual[r] = R.row(r).squaredNorm();
}

StopReason stopTest(const std::vector<double> &cost, double tolerance, int maxIterations)
{
    const int done = int(cost.size()) - 1;
    if (done >= stopSpan) {
        const double before = cost[size_t(done - stopSpan)];
        const double now = cost[size_t(done)];
        // A cost of 0 cannot be divided by and cannot fall further. A rise gives a negative fall
        // and also counts as converged; at a tolerance of 1e-4, going from 100 to 99.995 is a fall
        // of 0.00005 and stops the run.
        if (!(before > 0) || (before - now) / before < tolerance)
            return StopReason::Converged;
    }
    if (done >= maxIterations)
        return StopReason::MaxIterations;
    return StopReason::None;
}

int defaultStride(qint64 bins)
{
    if (bins <= maxFitBins)
        return 1;
    // Division rounded up: 262145 bins give 524288 / 262144 = 2.
    return int((bins + maxFitBins - 1) / maxFitBins);
}

RowMatrix nndsvdaSpectra(const Eigen::MatrixXd &eigenvectors, int k, const std::vector<double> &scorePos2,
                         const std::vector<double> &scoreNeg2, double meanD)
{
    const int m = int(eigenvectors.rows());
    RowMatrix H(k, m);
    for (int j = 0; j < k; ++j) {
        const Eigen::VectorXd v = eigenvectors.col(j);
        const Eigen::VectorXd vp = v.cwiseMax(0.0);
        const Eigen::VectorXd vn = (-v).cwiseMax(0.0);
        const double np = vp.norm(), nn = vn.norm();
        const double mp = std::sqrt(scorePos2[size_t(j)]) * np;
        const double mn = std::sqrt(scoreNeg2[size_t(j)]) * nn;
        // An eigenvector's sign is arbitrary, so either part may carry the component; a tie goes
        // to the positive one. The tests on np and nn keep a zero norm from being divided by.
        if (mp >= mn && np > 0)
            H.row(j) = (std::sqrt(mp) / np) * vp.transpose();
        else if (nn > 0)
            H.row(j) = (std::sqrt(mn) / nn) * vn.transpose();
        else
            H.row(j).setZero();
    }
    for (int j = 0; j < k; ++j) {
        for (int e = 0; e < m; ++e) {
            // A row that came out all 0 becomes a flat spectrum here, which gives G a positive
            // diagonal when meanD is positive.
            if (H(j, e) == 0)
                H(j, e) = meanD;
        }
    }
    return H;
}

std::vector<double> shares(const Eigen::VectorXd &colW, const RowMatrix &H)
{
    const int k = int(H.rows());
    std::vector<double> s(size_t(k), 0.0);
    double total = 0;
    for (int j = 0; j < k; ++j) {
        // The sum over all bins and energies of W_j·H_j factors into these two sums. Products of 6
        // and 2 give shares of 0.75 and 0.25.
        s[size_t(j)] = colW(j) * H.row(j).sum();
        total += s[size_t(j)];
    }
    for (double &v : s)
        v = total > 0 ? v / total : 0.0;
    return s;
}

std::vector<int> shareOrder(const std::vector<double> &share)
{
    std::vector<int> order(share.size());
    std::iota(order.begin(), order.end(), 0);
    // order[place] is the old index, not the new place: shares 0.2, 0.5, 0.3 give 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return share[size_t(a)] > share[size_t(b)]; });
    return order;
}

QString refusal(qint64 bins, int energies, const RowMatrix &H0, const Settings &settings)
{
    if (settings.k < 1 || settings.k > maxComponents)
        return tr("The number of components must be between 1 and %1.").arg(maxComponents);
    if (bins < settings.k)
        return tr("There are fewer bins than components.");
    if (energies < 1)
        return tr("The window holds no energy.");
    if (H0.rows() != settings.k || H0.cols() != energies)
        return tr("The start spectra do not match the components and the window.");
    if (!H0.allFinite() || (H0.array() < 0).any())
        return tr("The start spectra must be finite and not negative.");
    // NaN fails every comparison, so !(x >= 0) refuses it as well as a negative weight.
    if (!(settings.lambdaSparse >= 0) || !(settings.lambdaSim >= 0) || !std::isfinite(settings.lambdaSparse)
        || !std::isfinite(settings.lambdaSim))
        return tr("The weights of the sparsity and similarity terms must be finite and not negative.");
    if (!(settings.tolerance >= 0) || !std::isfinite(settings.tolerance))
        return tr("The tolerance must be finite and not negative.");
    if (settings.maxIterations < 1)
        return tr("The maximum of iterations must be at least 1.");
    return QString();
}

void forBlocks(int threads, int count, const std::function<void(int)> &f)
{
    // The caller works too, so it is taken off the count: 4 threads and 3 blocks make 2 helpers. A
    // count of 0 ends in the serial path, whose loop then does nothing.
    const int helpers = std::min(std::max(1, threads), count) - 1;
    if (helpers <= 0) {
        for (int b = 0; b < count; ++b)
            f(b);
        return;
    }
    // fetch_add hands each index to one thread only, in no fixed assignment, so f must not write
    // what another block's f uses.
    std::atomic<int> next {0};
    const auto work = [&] {
        for (int b = next.fetch_add(1); b < count; b = next.fetch_add(1))
            f(b);
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(helpers));
    for (int t = 0; t < helpers; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
}

Result factorise(const double *D, qint64 bins, int m, const RowMatrix &H0, const Settings &settings,
                 const std::function<bool(int, double)> &progress)
{
    Result r;
    r.error = refusal(bins, m, H0, settings);
    if (!r.error.isEmpty())
        return r;
    const int k = settings.k;
    Factors f = makeFactors(H0, settings.lambdaSparse, settings.lambdaSim);
    r.W.setZero(bins, k);
    const int blocks = int((bins + blockRows - 1) / blockRows);
    std::vector<BlockSums> part(static_cast<size_t>(blocks));
    std::vector<int> failed(static_cast<size_t>(blocks), 0);
    BlockSums total;
    const auto rowsOf = [&](int b) { return std::min<qint64>(blockRows, bins - qint64(b) * blockRows); };
    const auto reduce = [&] {
        total.reset(k, m);
        for (const BlockSums &s : part)
            total.add(s);
    };
    forBlocks(settings.threads, blocks, [&](int b) {
        const qint64 first = qint64(b) * blockRows;
        failed[size_t(b)] = nnlsBlock(D + first * m, rowsOf(b), f, r.W.data() + first * k, part[size_t(b)]);
    });
    reduce();
    r.failedStarts = std::accumulate(failed.begin(), failed.end(), 0);
    // Kept from the start's pass: updateBlock resets each part, which leaves sumD2 at 0 in later
    // totals.
    const double sumD2 = total.sumD2;
    r.cost.push_back(cost(total, sumD2, f));
    for (;;) {
        r.stop = stopTest(r.cost, settings.tolerance, settings.maxIterations);
        if (r.stop != StopReason::None)
            break;
        // H goes first, since it needs the sums of the current W; the W sweep then renews them for
        // the cost, so total, f and r.W agree wherever the loop ends.
        updateSpectra(total, f);
        forBlocks(settings.threads, blocks, [&](int b) {
            const qint64 first = qint64(b) * blockRows;
            updateBlock(D + first * m, rowsOf(b), f, r.W.data() + first * k, part[size_t(b)]);
        });
        reduce();
        r.cost.push_back(cost(total, sumD2, f));
        ++r.iterations;
        if (progress && !progress(r.iterations, r.cost.back())) {
            r.stop = StopReason::Stopped;
            break;
        }
    }
    const std::vector<double> share = shares(total.colW, f.H);
    const std::vector<int> order = shareOrder(share);
    r.H.resize(k, m);
    RowMatrix W(bins, k);
    for (int j = 0; j < k; ++j) {
        // H, W and the shares take the same order, so W·H is unchanged.
        r.H.row(j) = f.H.row(order[size_t(j)]);
        W.col(j) = r.W.col(order[size_t(j)]);
        r.share.push_back(share[size_t(order[size_t(j)])]);
    }
    r.W.swap(W);
    r.ok = true;
    return r;
}

} // namespace Nnma
