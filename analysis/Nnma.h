#ifndef SORBENTINE_NNMA_H
#define SORBENTINE_NNMA_H

// Non-negative matrix approximation of a bins × energies matrix D ≥ 0: D ≈ W·H with W ≥ 0
// (bins × k, the maps) and H ≥ 0 (k × energies, the spectra), minimising
//   J = ½‖D − W·H‖² + λ_sparse·ΣW + λ_sim·‖H − H₀‖²,
// H₀ the spectra it starts from.
//
// The start: H₀ (cluster spectra, reference spectra, or components made non-negative by
// nndsvdaSpectra), W each bin's non-negative least squares on H₀ (ConstrainedFit::nonNegative).
// An iteration is one sweep of hierarchical alternating least squares: each row of H in turn in
// closed form from WᵀW and WᵀD, clipped at 0, then each column of W in turn from HHᵀ and D·Hᵀ,
// clipped at 0. The W update is bin by bin, so a block of rows is updated on its own; the
// sums over bins that the H update and the cost need (WᵀW, WᵀD, Σ W∘(D·Hᵀ), ΣW) come from fixed
// blocks of blockRows rows whose sums are added in block order, so every number is the same to
// the bit whatever the number of threads (or the order in which blocks finish).
// The cost is formed from those sums: ½‖D‖² − Σ W∘(D·Hᵀ) + ½⟨WᵀW, HHᵀ⟩ + λ_sparse·ΣW +
// λ_sim·‖H − H₀‖².
// It stops when the relative fall of J over the last 10 iterations is below the tolerance, or
// at the maximum of iterations. Then the components are numbered by their share of the total
// intensity ΣW·H, the largest first (ties by their place).
//
// No random numbers anywhere. Plain computation on Eigen; nothing here knows images or regions.

#include <Eigen/Core>

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace Nnma {

// Rows of one block of the sums over bins.
constexpr int blockRows = 4096;
// The most bins the spectra are fitted on by default (defaultStride).
constexpr qint64 maxFitBins = 262144;
// The most components (the start's least squares per bin are solved on the stack).
constexpr int maxComponents = 16;
// Iterations over which the relative fall of J is measured.
constexpr int stopSpan = 10;

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

struct Settings
{
    int k = 3;
    double lambdaSparse = 0;
    double lambdaSim = 0;
    double tolerance = 1e-4;
    int maxIterations = 500;
    int threads = 1; // at least 1; the results do not depend on it
};

enum class StopReason { None, Converged, MaxIterations, Stopped };
// "converged", "maximum of iterations", "stopped" (empty for None).
QString stopReasonText(StopReason r);

// The spectra as the updates use them.
struct Factors
{
    RowMatrix H; // k × m
    RowMatrix H0; // the start, k × m
    Eigen::MatrixXd G; // HHᵀ
    double lambdaSparse = 0;
    double lambdaSim = 0;
    int k() const { return int(H.rows()); }
    int energies() const { return int(H.cols()); }
};

// Factors of the start H₀ (G computed).
Factors makeFactors(const RowMatrix &H0, double lambdaSparse, double lambdaSim);

// The sums over bins of a block of rows, or of several added in order.
struct BlockSums
{
    Eigen::MatrixXd WtW; // k × k
    RowMatrix WtD; // k × m
    Eigen::VectorXd colW; // Σ over bins of each column of W
    double dotWP = 0; // Σ W∘(D·Hᵀ)
    double sumD2 = 0; // ‖D‖² (filled by the start's pass, nnlsBlock)

    void reset(int k, int m);
    void add(const BlockSums &other);
};

// W of `rows` rows (row-major, k per row) as each row's non-negative least squares on H,
// minimising ½‖d − w·H‖² + λ_sparse·Σw; returns the rows whose least squares failed (their w is 0).
// D: rows × m, row-major. sums gets the block's sums, ‖D‖² among them.
int nnlsBlock(const double *D, qint64 rows, const Factors &f, double *W, BlockSums &sums);
// One sweep over W's columns for these rows with H fixed, then the block's sums (sumD2 0).
void updateBlock(const double *D, qint64 rows, const Factors &f, double *W, BlockSums &sums);
// One sweep over H's rows from the sums of the whole matrix; G is computed again.
void updateSpectra(const BlockSums &total, Factors &f);
// J of the W the sums were made of and the current H; sumD2 = ‖D‖².
double cost(const BlockSums &total, double sumD2, const Factors &f);
// Each row's ‖d − w·H‖².
void residualBlock(const double *D, qint64 rows, const RowMatrix &H, const double *W, double *residual);

// After iteration cost.size() − 1 (cost[0] is the start's): why to stop, or None to go on.
StopReason stopTest(const std::vector<double> &cost, double tolerance, int maxIterations);

// The bins the spectra are fitted on: every stride-th of `bins`, 1 up to maxFitBins, else the
// least stride that brings them under it.
int defaultStride(qint64 bins);

// Start spectra from the components, as NNDSVD-a does: of component j (eigenvector v_j, its
// scores s_j = D·v_j), the positive and negative parts of the outer product s_j·v_jᵀ, the one of
// larger ‖s_±‖·‖v_±‖ kept: row j = √(‖s_±‖·‖v_±‖)·v_±/‖v_±‖ (the factor a bin's least squares
// would take anyway); entries 0 are then meanD, the mean of D. eigenvectors: m × ≥ k, by
// column; scorePos2, scoreNeg2: Σ of the squared positive / negative parts of each component's
// scores.
RowMatrix nndsvdaSpectra(const Eigen::MatrixXd &eigenvectors, int k, const std::vector<double> &scorePos2,
                         const std::vector<double> &scoreNeg2, double meanD);

// The shares of the total intensity: (ΣW_j)(ΣH_j) / Σ_i (ΣW_i)(ΣH_i) (all 0 when that is 0),
// and the order that numbers the components by them.
std::vector<double> shares(const Eigen::VectorXd &colW, const RowMatrix &H);
std::vector<int> shareOrder(const std::vector<double> &share);

// A factorisation of a D held whole.
struct Result
{
    bool ok = false;
    QString error;
    RowMatrix H; // k × m, numbered by share
    RowMatrix W; // bins × k, in the same order
    std::vector<double> cost; // J of the start, then after each iteration
    std::vector<double> share;
    int iterations = 0;
    StopReason stop = StopReason::None;
    int failedStarts = 0; // bins whose start least squares failed
};

// Why these cannot be factorised so (empty: they can).
QString refusal(qint64 bins, int energies, const RowMatrix &H0, const Settings &settings);

// Runs f(block) for blocks 0 … count − 1 on `threads` threads (the caller's among them).
void forBlocks(int threads, int count, const std::function<void(int)> &f);

// D: bins × m, row-major, every value ≥ 0. progress(iteration, J) after each iteration;
// returning false stops the run (StopReason::Stopped, the results as they are).
Result factorise(const double *D, qint64 bins, int m, const RowMatrix &H0, const Settings &settings,
                 const std::function<bool(int, double)> &progress = {});

} // namespace Nnma

#endif
