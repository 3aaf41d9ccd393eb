#ifndef SORBENTINE_PHASERUNS_H
#define SORBENTINE_PHASERUNS_H

// The phase analysis of the main window: the principal components of the bin spectra of a
// region, the k-means clusters of their scores, the clusters' mean spectra and the error map.
//
// The data: the bins of the region exactly as the 2D runs make them (Hooks::region, the form's
// bin size, the same absorption through Hooks::source), the values on the stack's own energies
// in the window [e1, e2], as they are or normalised with the LCF run's recipe (the pre-edge
// based double-normalised curve of Hooks::recipe, no energy shift). An energy-shift map is not
// applied. A bin with any value in the window that is not finite is left out of every step: its
// scores are NaN, its label −1; the count of left-out bins is logged. On normalised values a bin
// is also left out when its edge jump is not above the jump threshold times its pre-edge noise
// (the root mean square of its pre-edge points about the pre-edge line): a bin with next to no
// edge would be all noise once divided by its jump. Those are counted on a log line of their own.
//
// The steps, each a chain of passes on the window's run engine over the region in fixed chunks
// of bins (chunkBins, whatever the thread count), whose partial sums are reduced in chunk order
// on the main thread, so every result is the same to the bit at any thread count:
//   components: one pass sums DᵀD (and the bins' mean for the centred analysis), the
//     eigen-decomposition (analysis/Components), one pass the scores of the first K components;
//   clusters: one pass whose items are the k-means restarts (analysis/KMeans, each restart on one
//     pool thread, the best kept in restart order) on the weighted scores, one pass the cluster
//     spectra (the members' mean at every energy of the stack), one pass the error map (each
//     bin's sum of squared differences from its cluster's spectrum over the window).
// No bins × energies matrix is held: memory is the stack, the scores (bins × K) and, for the
// clustering, their weighted copy (bins × S), for each restart under way 16-bit labels and the
// seeding's distances, then the labels and the error map. Each step asks the memory budget
// (app/MemoryBudget.h) for what it will hold before it starts, and is refused with what it
// would need when that is not there. Every size is counted in 64 bits.
//
// The clustering's restarts run one on each pool thread; a restart is given up chunk by chunk
// of points once the engine stops its pass, and tells its share done, so that a Stop takes
// effect at once and the progress moves within a restart.
//
//   non-negative components (NNMA): D (the kept bins × the window's values, values below 0 set to
//     0 and counted) ≈ W·H, W ≥ 0 the maps and H ≥ 0 the spectra (analysis/Nnma): one pass
//     gathers the rows of every stride-th bin of the region into memory (the one bins × energies
//     matrix the analysis holds, at most about Nnma::maxFitBins rows by default), one pass the
//     start of W (each row's non-negative least squares on the start spectra), then one pass per
//     iteration over the rows in chunks of chunkBins, the chunks' sums added in chunk order;
//     after the last, the residual of each row, or, with a stride above 1, a pass over every bin
//     of the region that fits its map values with the spectra fixed.
//
// Owns: the results of the last complete step of each kind. A new component analysis drops the
// clusters and the non-negative components. Not owned: the engine, shared with the 2D
// runs (a step started stops the pass under way, and a data change stops a step through the
// engine, like any pass: a stopped step keeps the results it had before it began).
//
// Threads: every function is called on the main thread; the kernels on the pool threads read
// only the step's own snapshot.

#include "analysis/AnalyzeCond.h"
#include "runs/BinRecipe.h"
#include "runs/BinSpectrumSource.h"
#include "runs/RunEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

class MapData;
class QTimer;
struct ResultsEntry;
struct ResultsInputs;

// The settings of the component analysis.
struct PhaseSettings
{
    // The energy window, eV, both ends included; the defaults take every energy.
    double e1 = -std::numeric_limits<double>::infinity();
    double e2 = std::numeric_limits<double>::infinity();
    bool normalised = false; // the LCF run's normalisation of each bin, else the values as they are
    bool centred = false;    // the mean spectrum subtracted
    int scoreCount = 10;     // K: the components whose score maps are kept, 1 … maxScores
    // Normalised values only: a bin whose edge jump is not above this many times its pre-edge
    // noise is left out; at least 0.
    double jumpThreshold = 1.0;
    static constexpr int maxScores = 40;
    static constexpr double maxJumpThreshold = 1000;
};

// The settings of the clustering.
struct ClusterSettings
{
    int count = 3;             // k
    quint64 seed = 1;          // of the k-means++ seeding
    int restarts = 10;         // the one with the least within-cluster sum of squares is kept
    int maxIterations = 300;   // Lloyd steps of one restart at most
    double weightExponent = 0; // γ in [0, 1]: score i weighted by (λ₁/λᵢ)^γ
    bool dropFirst = false;    // the first component left out ("reduce thickness effects")
    // S: the components clustered on; 0 takes the component result's current count
    // (PhaseRuns::componentCount()).
    int components = 0;
};

// What a component analysis found. Energies are those of the window; vectors and means are
// indexed like them.
struct ComponentResult
{
    PhaseSettings settings;
    QVector<double> energies;    // the window's energies, eV
    QVector<double> eigenvalues; // descending, one per energy
    QVector<double> variance;    // λ / Σλ
    QVector<double> ind;         // IND(n) for n = 1 … c − 1 (entry n − 1)
    QVector<QVector<double>> eigenvectors; // one spectrum per component, its sum positive
    QVector<double> mean;        // the mean spectrum subtracted (centred only)
    int suggested = 0;           // the n of the smallest IND (1 when c < 2)
    int elbow = 0;               // the scree elbow on ln λ
    qint64 bins = 0; // bins of the region
    qint64 leftOutBins = 0; // of them, left out: a value that is not finite or too small a jump
    qint64 smallJumpBins = 0; // of those, left out for their edge jump (normalised values)
    int scoreCount = 0;          // K as used: at most the energies
    AnalyzeCond region; // the region as the analysis began (cx, cy at its first bin)
    std::shared_ptr<const ResultsInputs> inputs; // the stack it read
    // The scores: bins × scoreCount, bin-major in region order; NaN for a left-out bin.
    std::vector<double> scores;
    double score(qint64 bin, int component) const { return scores[size_t(bin * scoreCount + component)]; }
};

// What a clustering found. Cluster j is numbered by size, the largest first.
struct ClusterResult
{
    ClusterSettings settings;      // components as used (never 0)
    QVector<int> counts;           // members of each cluster
    QVector<double> energies;      // every energy of the stack, eV
    QVector<QVector<double>> spectra; // per cluster, the members' mean at each of them
    double withinSS = 0;           // the kept restart's within-cluster sum of squares
    int iterations = 0;            // its Lloyd steps
    AnalyzeCond region;
    std::shared_ptr<const ResultsInputs> inputs; // the stack it read
    std::vector<int> labels; // per bin in region order; −1 for a left-out bin
    std::vector<double> error; // per bin; NaN for a left-out bin
};

// The settings of the non-negative components.
struct NnmaSettings
{
    enum class Start { Clusters = 0, Components = 1, References = 2 };
    int count = 0; // k; 0 takes the clusters' number (the components': 3)
    Start start = Start::Clusters;
    double lambdaSparse = 0; // weight of ΣW
    double lambdaSim = 0; // weight of ‖H − H₀‖² (with the cluster start only)
    double tolerance = 1e-4; // of the relative fall of J over 10 iterations
    int maxIterations = 500;
    int stride = 0; // the spectra are fitted on every stride-th bin; 0: Nnma::defaultStride
};

// What the non-negative components found, numbered by share, the largest first. Energies are
// those of the window.
struct NnmaResult
{
    NnmaSettings settings; // count and stride as used
    QVector<double> energies; // the window's, eV
    QVector<QVector<double>> spectra; // per component
    std::vector<double> maps; // bins × k, region order; NaN for a left-out bin
    std::vector<double> residual; // per bin, ‖d − w·H‖² over the window; NaN when left out
    std::vector<double> cost; // J of the start, then after each iteration
    QVector<double> share; // of the total intensity
    int iterations = 0;
    QString stopReason; // "converged", "maximum of iterations"
    qint64 fittedBins = 0; // rows the spectra were fitted on
    qint64 negativeValues = 0; // values below 0 set to 0 (fitted rows)
    AnalyzeCond region;
    std::shared_ptr<const ResultsInputs> inputs;
    double map(qint64 bin, int component) const { return maps[size_t(bin * spectra.size() + component)]; }
};

class PhaseRuns : public QObject
{
    Q_OBJECT

public:
    enum class Step { None, Components, Clusters, Nnma };
    Q_ENUM(Step)

    // Bins of one chunk of a pass: the partial sums of a chunk are formed in one pool thread
    // in region order, and the chunks are added in their order.
    static constexpr int chunkBins = 4096;
    // Rows a pool thread takes together within its chunk (a block of DᵀD, a product with the
    // eigenvectors).
    static constexpr int subBlockBins = 256;

    // What a step needs of the window, filled in by its owner before the first call.
    struct Hooks
    {
        // The view's region in bins of the form's half sizes; false (reported) without I1 images.
        std::function<bool(AnalyzeCond &)> region;
        // What the bins read (the stacks, the dark image, the absorption choices), as values.
        std::function<BinSpectrumSource()> source;
        // The form's bin recipe (for the normalised values).
        std::function<BinRecipe()> recipe;
        // A step ended complete or failed (its finished signal was emitted): what a waiting
        // batch line waits for is done. A stopped step does not call it. May be empty.
        std::function<void()> stepEnded;
    };

    PhaseRuns(RunEngine &engine, Hooks hooks, QObject *parent = nullptr);
    ~PhaseRuns() override;

    // Starts the step. False, with the reason written as a red line and componentsFinished /
    // clustersFinished(false, reason) emitted, when it cannot start (no images, an empty region
    // or window, no component result, k greater than the bins, settings out of range); nothing
    // then changes, and a step under way goes on. A step that starts stops the step under way
    // (of either kind) first.
    // The clustering reads the stack again (for the spectra and the error map) through a new
    // snapshot of the source and the recipe over the component result's region and window; it
    // is refused when the window's energies or the image size differ from the analysis's.
    bool startComponents(const PhaseSettings &settings);
    bool startClusters(const ClusterSettings &settings);
    // The non-negative components of the component analysis's data. The start spectra: the
    // clusters' (over the window, below 0 set to 0; refused without clusters of k), the first k
    // components made non-negative (NNDSVD-a), or `references` (k spectra over the window's
    // energies). Refused like the clustering, and when the spectra cannot start.
    bool startNnma(const NnmaSettings &settings, const QVector<QVector<double>> &references = {});
    // Stops the step under way; the results before it stay.
    void stop();

    bool running() const { return step != Step::None; }
    Step currentStep() const { return step; }

    bool hasComponents() const { return bool(comp); }
    bool hasClusters() const { return bool(clus); }
    // Valid while has…() is true; a new complete step replaces them.
    const ComponentResult &components() const { return *comp; }
    const ClusterResult &clusters() const { return *clus; }
    bool hasNnma() const { return bool(nnmaResult); }
    const NnmaResult &nnma() const { return *nnmaResult; }

    // S, the number of components the clustering uses by default: the suggestion of the last
    // analysis, at most the score maps kept (K; the capping is logged), until set.
    // setComponentCount is false (nothing changes) without a component result or when S is
    // not in 1 … K.
    int componentCount() const { return chosenS; }
    bool setComponentCount(int S);

    // The maps as values over the step's region: map is reset to it and filled bin by bin (a
    // widget map, which derives from MapData, may be handed in). False without the result or
    // the component (0-based, below scoreCount).
    bool fillScoreMap(int component, MapData &map) const;
    bool fillClusterMap(MapData &map) const; // the labels, −1 for left-out bins
    bool fillErrorMap(MapData &map) const;
    bool fillNnmaMap(int component, MapData &map) const;
    bool fillNnmaResidualMap(MapData &map) const;

    // The text files, C locale, one header row, written whole or not at all; false (reported
    // naming the file, or saying there is no result) otherwise.
    // n, eigenvalue, variance, cumulative, IND (empty for the last n).
    bool saveTable(const QString &file) const;
    // energy, then one column per cluster.
    bool saveClusterSpectra(const QString &file) const;
    // Each cluster spectrum as a spectrum file of the program's own format, named
    // "cluster_<j>.dat" (j from 1) in folder (made when missing); the files written, in cluster
    // order. Empty (reported) without clusters or when a file cannot be written.
    QStringList writeReferenceSpectra(const QString &folder) const;
    // energy, then one column per non-negative component.
    bool saveNnmaSpectra(const QString &file) const;
    // As writeReferenceSpectra, the files named "nnma_<j>.dat".
    QStringList writeNnmaReferenceSpectra(const QString &folder) const;

    // The results-file entries "pca" and "clusters"; false without the result.
    bool addComponentsEntry(ResultsEntry &e) const;
    bool addClustersEntry(ResultsEntry &e) const;
    bool addNnmaEntry(ResultsEntry &e) const; // "nnma"

signals:
    // The step under way: percent done and the seconds it still needs (negative: not known yet).
    void progressed(double percent, double remainingSeconds);
    // A step ended complete (ok, with its summary line) or failed (the reason, also written as
    // a red line).
    void componentsFinished(bool ok, const QString &line);
    void clustersFinished(bool ok, const QString &line);
    void nnmaFinished(bool ok, const QString &line);
    // The non-negative components: J after an iteration.
    void nnmaIterated(int iteration, double cost);
    // A step was stopped (stop(), another pass, a data change); the results before it stay.
    void stepStopped(PhaseRuns::Step step);

private:
    struct Input;
    struct ComponentsRun;
    struct ClustersRun;
    struct NnmaRun;

    // The snapshot of a step over `region`; the reason when there is none.
    static QString takeInput(const PhaseSettings &settings, const AnalyzeCond &region,
                             const BinSpectrumSource &source, const BinRecipe &recipe, Input &in);
    // A step that cannot start: the red line, the signal, the hook; a step under way goes on.
    bool refuse(Step kind, const QString &why);
    // The step under way ends with a failure: no step, then as refuse.
    void fail(Step kind, const QString &why);
    void succeed(Step kind, const QString &line);
    // The passes of each step, each started by the end of the one before.
    void runGramPass(const std::shared_ptr<ComponentsRun> &run);
    void runScorePass(const std::shared_ptr<ComponentsRun> &run);
    void runKMeansPass(const std::shared_ptr<ClustersRun> &run);
    void runSpectraPass(const std::shared_ptr<ClustersRun> &run);
    void runErrorPass(const std::shared_ptr<ClustersRun> &run);
    void runNnmaGatherPass(const std::shared_ptr<NnmaRun> &run);
    void runNnmaSweepPass(const std::shared_ptr<NnmaRun> &run);
    void runNnmaMapPass(const std::shared_ptr<NnmaRun> &run);
    void finishNnma(const std::shared_ptr<NnmaRun> &run);
    // Spectra written as reference files named <prefix>_<j>.dat; the messages take the
    // spectrum's number, the file or folder (and the number of energies).
    QStringList writeSpectraFiles(const QString &folder, const QVector<double> &energies,
                                  const QVector<QVector<double>> &spectra, const QString &prefix,
                                  const QString &noSpectrum, const QString &notNormalised) const;
    // Starts a pass of the step over `count` items (chunks or restarts), which spans
    // [base, base + span] of the step's progress.
    template<class Record>
    void startPass(RunEngine::Pass<Record> pass, qint64 count, double base, double span);
    void passProgressed(qint64 done, qint64 total);
    // The k-means pass's progress within its restarts (restartShares), read every few tenths of
    // a second while it runs.
    void restartsProgressed();

    RunEngine &engine;
    Hooks hooks;
    Step step = Step::None;
    std::shared_ptr<const ComponentResult> comp;
    std::shared_ptr<const ClusterResult> clus;
    std::shared_ptr<const NnmaResult> nnmaResult;
    int chosenS = 0;
    // Progress of the step under way: its passes share its 0 … 100 %.
    double passBase = 0, passSpan = 100;
    bool passOfStep = false; // the engine's pass under way is one of the step's
    QElapsedTimer stepClock;
    // Per restart of the k-means pass under way, its share done in thousandths; written by the
    // pool threads.
    std::shared_ptr<std::vector<std::atomic<int>>> restartShares;
    QTimer *restartTimer = nullptr;
};

#endif
