// The phase analysis: the passes of the component analysis and of the clustering on the run
// engine, their results, maps, text files and results-file entries.
#include "runs/PhaseRuns.h"

#include "analysis/Components.h"
#include "analysis/KMeans.h"
#include "analysis/MapData.h"
#include "analysis/Nnma.h"
#include "analysis/ResultsH5.h"
#include "app/BuildVariant.h"
#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "app/SafeWrite.h"
#include "runs/BinAbsorption.h"
#include "runs/BinSpectrumSums.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The lookup context is spelled out because the free functions here have no tr() of their own.
// Texts with %1, %2 are returned with the places still open, for the caller to fill with arg().
QString phaseText(const char *text)
{
    return QCoreApplication::translate("PhaseRuns", text);
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A pass over `count` items (chunks of bins, restarts) as a region of one row.
AnalyzeCond itemRegion(qint64 count)
{
    AnalyzeCond ac;
    // Item i becomes the bin in column i of the single row, so a kernel finds its item number in
    // RunBin::index. For 5 items, W is 5 and x runs over [0, 5), giving the indices 0 to 4. The
    // count is narrowed to int, so it has to fit in one.
    ac.W = int(count);
    ac.H = 1;
    ac.x0 = 0;
    ac.x1 = int(count);
    ac.dx = 1;
    ac.y0 = 0;
    ac.y1 = 1;
    ac.dy = 1;
    ac.begin();
    return ac;
}

// Walks the region's bins in region order, handing each its number.
template<class Step>
void walk(AnalyzeCond ac, Step step)
{
    // The region is taken by value, so stepping it does not move the caller's cursor. The step
    // runs once before next() is asked, so the region must hold at least one bin; takeInput
    // refuses empty regions before a result can carry one here.
    ac.begin();
    qint64 i = 0;
    do {
        step(ac, i++);
    } while (ac.next());
}

// Seventeen significant digits are enough to read the same double back. NaN and infinity become an
// empty field, which keeps the column count of the line.
QString csvNumber(double v)
{
    return std::isfinite(v) ? QString::number(v, 'g', 17) : QString();
}

// The refusal of a step that would hold `needed` bytes for `what` when the memory budget does
// not have them; empty when it does (or nothing is known).
QString memoryRefusal(qint64 needed, const QString &what)
{
    const qint64 available = MemoryBudget::availableBytes();
    // A negative answer means that the free memory is not known, and then the step is let through.
    // A need exactly equal to what is available passes too.
    if (available < 0 || needed <= available)
        return QString();
    return MemoryBudget::refusal(what, needed, available);
}

// What a bin gives a step.
enum class BinValues { Kept, NotFinite, SmallJump };
} // namespace

// What every bin of a step reads, taken on the main thread as the step begins.
struct PhaseRuns::Input
{
    // takeInput fills the whole struct before a pass starts; the kernels then share it through
    // pointers to const. Bins are addressed by their number in region order, the same index that
    // the scores, labels, errors and maps use.
    PhaseSettings settings;
    AnalyzeCond region;
    RunRegion bins{AnalyzeCond()};
    BinSpectrumSource source;
    BinRecipe recipe;
    // Indexed by image, while window lists indices into this vector. An array of "all" values has
    // energies.size() entries, an array of "window" values has window.size() entries, and
    // windowValues() turns the first into the second.
    QVector<double> energies; // of every image
    QVector<int> window;      // the images in the window
    qint64 count = 0;         // bins
    qint64 chunks = 0;

    // Chunks are half-open runs of bin numbers, and chunkEnd cuts the last one at count. Were
    // chunkBins 1000, 2500 bins would give [0, 1000), [1000, 2000) and [2000, 2500).
    qint64 chunkBegin(qint64 c) const { return c * chunkBins; }
    qint64 chunkEnd(qint64 c) const { return std::min(count, (c + 1) * chunkBins); }

    // A pool thread's box sums of the bins gathered last: bins first … first + sums.count − 1.
    struct Gathered
    {
        // The sums describe bins first to first + sums.count − 1 of one row of the region. A first
        // of −1 says that nothing has been gathered yet. Each kernel owns one of these, since
        // values() overwrites it without a lock.
        BinSums sums;
        qint64 first = -1;
    };
    // The most bins gathered in one go. A larger number means fewer gathers for a kernel that
    // walks the bins in order, but more work thrown away when it skips ahead.
    static constexpr qint64 gatherRun = 32;

    // The values of bin `index` at every energy into out, and whether the bin is kept: not when
    // one in the window is not finite, nor, on normalised values, when its edge jump is not
    // above the threshold times its pre-edge noise.
    BinValues values(qint64 index, Gathered &g, double *out) const
    {
        // The box sums of a short run of neighbours are gathered together and kept in g, so a
        // caller going through the bins in ascending order pays for the gather once per run. Any
        // order gives the same values; jumping about only costs more gathers. The output array is
        // filled at every energy even when the bin is then left out.
        const RunBin bin = bins.bin(index);
        if (g.first < 0 || index < g.first || index >= g.first + g.sums.count) {
            // The run stops at the end of the region's row, because the gather steps along x from
            // one centre with a single cy. With 100 columns and index 90, rowEnd is 100 and n is
            // min(10, 32) = 10; the calls for 91 to 99 then find their sums in g.
            const qint64 rowEnd = (index / bins.columns + 1) * bins.columns;
            const int n = int(std::min(rowEnd - index, gatherRun));
            gatherBinSums(source, bin.cx, bins.dx, n, bin.cy, region.bx, region.by, g.sums, nullptr);
            g.first = index;
        }
        clearUpperVectorRegisters();
        const int n = energies.size();
        const int k = int(index - g.first);
        if constexpr (thisBuild == Build::Sorbentine) {
            // The values as binSpectrumFromSums gives them, without the spectrum around them.
            if (!settings.normalised) {
                // A bin whose centre lies outside the image gets NaN at every energy, which makes
                // it NotFinite, since the window holds at least one image.
                const bool inside = bin.cx >= 0 && bin.cx < source.imgW && bin.cy >= 0 && bin.cy < source.imgH;
                const double darkSum = g.sums.dark[size_t(k)];
                const double N = binPixelCount(region.bx, region.by);
                for (int i = 0; i < n; ++i)
                    out[i] = inside ? binAbsorption(source, g.sums, k, i, darkSum, N) : NaN;
                return finiteInWindow(out) ? BinValues::Kept : BinValues::NotFinite;
            }
        }
        // This path serves normalised values, and in other builds the raw ones too. The recipe
        // needs the whole spectrum, pre-edge and post-edge included, so it is built over all
        // energies and not just over the window.
        const Spectrum raw = binSpectrumFromSums(source, g.sums, k, bin.cx, bin.cy, region.bx, region.by);
        clearUpperVectorRegisters();
        const QVector<QPointF> *points = &raw.points;
        XafsSpectrum normalised;
        if (settings.normalised) {
            normalised = recipe.spectrum(raw, 0.0);
            clearUpperVectorRegisters();
            points = &normalised.preBaseDoubleNormalized.points;
        }
        // The points are matched to the images by position, so a curve with another number of
        // points cannot be used. It is turned into NaN throughout, and the bin then counts as
        // NotFinite.
        const bool whole = points->size() == n;
        for (int i = 0; i < n; ++i)
            out[i] = whole ? points->at(i).y() : NaN;
        if (!finiteInWindow(out))
            return BinValues::NotFinite;
        // The comparison is negated so that a NaN jump or noise also counts as a small jump. With
        // a threshold of 2 and an rms of 0.25 the limit is 0.5, and a jump of exactly 0.5 is left
        // out. At threshold 0 a jump of zero or below is still left out.
        if (settings.normalised && !(normalised.dMut > settings.jumpThreshold * normalised.pre.rms))
            return BinValues::SmallJump;
        return BinValues::Kept;
    }

    // Only the window decides. A kept bin may therefore still hold NaN at energies outside it,
    // which matters to the cluster spectra, as they span all energies.
    bool finiteInWindow(const double *values) const
    {
        for (int i : window)
            if (!std::isfinite(values[i]))
                return false;
        return true;
    }

    // The window's values of `all`.
    void windowValues(const double *all, double *out) const
    {
        // Packs the chosen images side by side: with a window of {3, 4, 5}, out[0] is all[3] and
        // out[2] is all[5]. The caller provides room for window.size() values.
        for (int j = 0; j < window.size(); ++j)
            out[j] = all[window[j]];
    }
};

// The state handed from the covariance pass to the score pass. The callbacks hold it by shared
// pointer, and it becomes the visible result only when the score pass finishes, so a run that is
// stopped or fails leaves the previous analysis in place.
struct PhaseRuns::ComponentsRun
{
    std::shared_ptr<Input> input;
    GramSum gram;
    qint64 notFinite = 0, smallJump = 0; // bins left out
    std::shared_ptr<ComponentResult> result;
    ComponentDecomposition decomposition;
};

// The state handed along the three cluster passes: restarts, mean spectra, errors. Row p of points
// belongs to region bin pointBins[p]; labels go back to region order when the restarts are done.
struct PhaseRuns::ClustersRun
{
    std::shared_ptr<Input> input;
    std::shared_ptr<const ComponentResult> components;
    std::shared_ptr<ClusterResult> result;
    std::vector<double> points; // the weighted scores of the bins not left out, bins × S
    std::vector<qint64> pointBins; // their bins
    int S = 0;
    KMeansSettings kmeans;
    // Holds at most one entry while the restarts come in, the best so far, so memory does not grow
    // with the number of restarts.
    std::vector<KMeansRestart> restarts;
    QVector<double> sums;       // clusters × energies
    QVector<qint64> members;
};

QString PhaseRuns::takeInput(const PhaseSettings &settings, const AnalyzeCond &region,
                             const BinSpectrumSource &source, const BinRecipe &recipe, Input &in)
{
    // An empty return text means success. The x and y ranges are half-open, so equal ends mean no
    // bins. Later code counts on this check: walk() visits a bin before testing for the end, and
    // RunRegion is built from the region.
    if (region.x1 <= region.x0 || region.y1 <= region.y0 || region.W <= 0 || region.H <= 0)
        return phaseText("Stack analysis: the region holds no bins");
    in.settings = settings;
    in.region = region;
    in.region.begin();
    in.bins = RunRegion(in.region);
    in.count = in.bins.count();
    // Rounds up so that a part-filled last chunk is counted: with a chunkBins of 1000, 2500 bins
    // give (2500 + 999) / 1000 = 3 chunks.
    in.chunks = (in.count + PhaseRuns::chunkBins - 1) / PhaseRuns::chunkBins;
    in.source = source;
    in.source.shift = BinSpectrumSource::ShiftMap(); // an energy-shift map is not applied
    in.recipe = recipe;
    in.energies.clear();
    in.window.clear();
    for (int i = 0; i < source.i1.size(); ++i) {
        const double E = source.i1.at(i)->energy;
        in.energies.append(E);
        // Both ends belong to the window, so e1 = e2 picks the images at exactly that energy. The
        // order stays that of the images. A NaN end makes the test false for every image and leads
        // to the refusal below.
        if (E >= settings.e1 && E <= settings.e2)
            in.window.append(i);
    }
    if (in.window.isEmpty())
        return phaseText("Stack analysis: no energy of the stack lies in the window %1 to %2 eV")
            .arg(settings.e1)
            .arg(settings.e2);
    return QString();
}

PhaseRuns::PhaseRuns(RunEngine &runEngine, Hooks runHooks, QObject *parent)
    : QObject(parent)
    , engine(runEngine)
    , hooks(std::move(runHooks))
{
    // The engine reports the progress of its passes whoever started them, so passProgressed has to
    // check passOfStep before it takes a report as its own.
    connect(&engine, &RunEngine::progressed, this, &PhaseRuns::passProgressed);
    restartTimer = new QTimer(this);
    // A k-means restart is a single item of its pass and can take long, so the count of finished
    // items moves in large jumps. The timer reads how far each restart has come four times a
    // second.
    restartTimer->setInterval(250);
    connect(restartTimer, &QTimer::timeout, this, &PhaseRuns::restartsProgressed);
}

PhaseRuns::~PhaseRuns() = default;

// Returns false so that a start function can end with "return refuse(...)". It leaves step and the
// running pass alone: the start functions do their checks before they call stop(), so a refused
// start does not disturb a step under way.
bool PhaseRuns::refuse(Step kind, const QString &why)
{
    logFailure(why);
    if (kind == Step::Components)
        emit componentsFinished(false, why);
    else if (kind == Step::Nnma)
        emit nnmaFinished(false, why);
    else
        emit clustersFinished(false, why);
    if (hooks.stepEnded)
        hooks.stepEnded();
    return false;
}

void PhaseRuns::fail(Step kind, const QString &why)
{
    // For a step that had already begun. The state is cleared before refuse() emits, so a slot
    // that starts another step from the signal finds none marked as under way and its new state is
    // not wiped afterwards.
    restartTimer->stop();
    step = Step::None;
    passOfStep = false;
    refuse(kind, why);
}

void PhaseRuns::succeed(Step kind, const QString &line)
{
    qDebug().noquote() << line;
    // The step is marked as ended before the signals go out, for the same reason as in fail(). The
    // caller has to store its result first, because slots of the finished signals may read it
    // straight away.
    step = Step::None;
    passOfStep = false;
    emit progressed(100, 0);
    if (kind == Step::Components)
        emit componentsFinished(true, line);
    else if (kind == Step::Nnma)
        emit nnmaFinished(true, line);
    else
        emit clustersFinished(true, line);
    if (hooks.stepEnded)
        hooks.stepEnded();
}

void PhaseRuns::stop()
{
    // Only the engine is told here; step and the timer are reset by the stopped callback that
    // startPass installs. Since that callback sets step to None, the start functions call stop()
    // before they set step to their own kind.
    if (running())
        engine.stop();
}

template<class Record>
void PhaseRuns::startPass(RunEngine::Pass<Record> pass, qint64 count, double base, double span)
{
    pass.region = itemRegion(count);
    // Kept by value for the stopped callback, which clears step before it emits and could no
    // longer tell which step was stopped. A stopped step goes through neither refuse() nor
    // succeed(), so stepStopped is its one signal from here.
    const Step kind = step;
    pass.stopped = [this, kind] {
        restartTimer->stop();
        step = Step::None;
        passOfStep = false;
        emit stepStopped(kind);
    };
    // The share of the step's progress bar that this pass covers. It is set before the engine
    // starts: should the pass finish within start() and its callback begin the next one, the
    // values of that next pass must not be overwritten.
    passBase = base;
    passSpan = span;
    // Progress signals raised while start() runs are ignored. Afterwards the engine is asked,
    // because a pass may already have ended by the time start() returns.
    passOfStep = false;
    engine.start(std::move(pass));
    passOfStep = engine.isActive();
}

void PhaseRuns::passProgressed(qint64 done, qint64 total)
{
    if (!passOfStep || step == Step::None || total <= 0)
        return;
    // Maps the pass onto its part of the step. With base 50, span 50 and 30 of 100 items done, the
    // step stands at 65 %; after 13 s that leaves 13 × 35 / 65 = 7 s. The estimate takes the rest
    // of the step to run at the mean pace so far, and −1 stands for not known yet.
    const double percent = passBase + passSpan * double(done) / double(total);
    const double elapsed = stepClock.elapsed() / 1000.0;
    const double remaining = percent > 0 ? elapsed * (100 - percent) / percent : -1;
    emit progressed(percent, remaining);
}

// --- components ---

bool PhaseRuns::startComponents(const PhaseSettings &settings)
{
    // Everything that can be refused is tested before stop() is called and before any member
    // changes. The step then runs as two passes over the chunks: the first sums the covariance,
    // the second projects each bin onto the leading eigenvectors.
    if (settings.scoreCount < 1 || settings.scoreCount > PhaseSettings::maxScores)
        return refuse(
            Step::Components,
            phaseText("Stack analysis: the number of score maps must be 1 to %1").arg(PhaseSettings::maxScores));
    // Written as a negation so that a NaN end is refused as well; the jump threshold below is
    // tested in the same way.
    if (!(settings.e1 <= settings.e2))
        return refuse(Step::Components, phaseText("Stack analysis: the window's start lies above its end"));
    if (!(settings.jumpThreshold >= 0 && settings.jumpThreshold <= PhaseSettings::maxJumpThreshold))
        return refuse(Step::Components,
                      phaseText("Stack analysis: the jump threshold must lie between 0 and %1")
                          .arg(PhaseSettings::maxJumpThreshold));
    AnalyzeCond region;
    if (!hooks.region || !hooks.region(region))
        return refuse(Step::Components, phaseText("Stack analysis needs I1 images"));
    auto run = std::make_shared<ComponentsRun>();
    run->input = std::make_shared<Input>();
    const QString why = takeInput(settings, region, hooks.source(), hooks.recipe(), *run->input);
    if (!why.isEmpty())
        return refuse(Step::Components, why);
    // What the step holds: the scores of every bin (those it has now stay until it ends).
    const qint64 K = std::min<qint64>(settings.scoreCount, run->input->window.size());
    // There are no more components than energies in the window, hence the smaller of the two. A
    // million bins with 10 scores each need 1,000,000 × 10 × 8 bytes = 80 MB.
    const QString memory
        = memoryRefusal(run->input->count * K * qint64(sizeof(double)),
                        phaseText("the scores of %1 bins on %2 components").arg(run->input->count).arg(K));
    if (!memory.isEmpty())
        return refuse(Step::Components, memory);
    run->gram = GramSum(run->input->window.size());
    stop();
    step = Step::Components;
    stepClock.start();
    emit progressed(0, -1);
    runGramPass(run);
    return true;
}

namespace {
// What one chunk contributes. The sum sits behind a pointer so that the record callback can
// release it as soon as it has been added to the run's total.
struct GramChunk
{
    std::shared_ptr<GramSum> sum;
    qint64 notFinite = 0, smallJump = 0; // bins left out
};

struct ScoreChunk
{
    std::vector<double> scores; // bins of the chunk × K
};
} // namespace

void PhaseRuns::runGramPass(const std::shared_ptr<ComponentsRun> &run)
{
    // The first pass reduces the bins to one matrix of window size, so the spectra themselves need
    // not be kept. The score pass therefore computes each bin's values a second time.
    RunEngine::Pass<GramChunk> pass;
    const std::shared_ptr<const Input> in = run->input;
    pass.makeKernel = [in]() -> RunEngine::Pass<GramChunk>::Kernel {
        // These buffers are made once per kernel and reused from chunk to chunk. They must not be
        // shared between kernels, because values() and the row packing write into them.
        auto gathered = std::make_shared<Input::Gathered>();
        auto rows = std::make_shared<std::vector<double>>();
        auto all = std::make_shared<std::vector<double>>();
        return [in, gathered, rows, all](const RunBin &chunk, GramChunk &rec) {
            const int nw = in->window.size();
            rows->resize(size_t(subBlockBins) * nw);
            all->resize(size_t(in->energies.size()));
            rec.notFinite = rec.smallJump = 0;
            rec.sum = std::make_shared<GramSum>(nw);
            // The bins kept are added subBlockBins rows at a time, in region order.
            int kept = 0;
            // A bin left out is counted and takes no row: kept moves on only for kept bins, so the
            // block has no gaps. When it reaches subBlockBins the block is added and filled again
            // from its first row.
            for (qint64 i = in->chunkBegin(chunk.index); i < in->chunkEnd(chunk.index); ++i) {
                const BinValues v = in->values(i, *gathered, all->data());
                if (v != BinValues::Kept) {
                    ++(v == BinValues::NotFinite ? rec.notFinite : rec.smallJump);
                    continue;
                }
                in->windowValues(all->data(), rows->data() + size_t(kept) * nw);
                if (++kept == subBlockBins) {
                    rec.sum->addRows(rows->data(), kept);
                    kept = 0;
                }
            }
            // The rest of the chunk, fewer than subBlockBins rows and possibly none.
            rec.sum->addRows(rows->data(), kept);
        };
    };
    pass.record = [run](const RunBin &, GramChunk &rec) {
        // The chunk sums are added one after another, without a lock. Floating-point addition
        // depends on its order, so adding them as the threads happen to finish would let the last
        // digits of the eigenvalues vary.
        run->gram.add(*rec.sum);
        rec.sum.reset();
        run->notFinite += rec.notFinite;
        run->smallJump += rec.smallJump;
    };
    pass.finished = [this, run] {
        const Input &in = *run->input;
        // Without a single row there is nothing to decompose. If at least one bin failed on its
        // edge jump, the message points to the threshold, even when other bins failed on values
        // that are not finite, as the threshold is what the user can change.
        if (run->gram.rows() == 0) {
            fail(Step::Components,
                 run->smallJump > 0
                     ? phaseText("Stack analysis: no bin of the region has an edge jump above %1 times its pre-edge "
                                 "noise; lower the jump threshold")
                           .arg(in.settings.jumpThreshold)
                     : phaseText(
                         "Stack analysis: every bin of the region has a value that is not finite in the window"));
            return;
        }
        run->decomposition = decomposeGram(run->gram, in.settings.centred);
        const ComponentDecomposition &d = run->decomposition;
        if (!d.ok) {
            fail(Step::Components, phaseText("Stack analysis: the eigen-decomposition did not converge"));
            return;
        }
        auto r = std::make_shared<ComponentResult>();
        r->settings = in.settings;
        for (int i : in.window)
            r->energies.append(in.energies.at(i));
        const int n = in.window.size();
        for (int i = 0; i < n; ++i) {
            r->eigenvalues.append(d.eigenvalues(i));
            QVector<double> v(n);
            // The solver keeps eigenvectors as columns; the result keeps them as a list with the
            // component first, so eigenvectors[i][e] is component i at window energy e.
            for (int e = 0; e < n; ++e)
                v[e] = d.eigenvectors(e, i);
            r->eigenvectors.append(v);
        }
        r->variance = varianceFractions(d.eigenvalues);
        r->ind = indicatorFunction(d.eigenvalues, run->gram.rows());
        r->suggested = suggestedComponents(r->ind);
        r->elbow = screeElbow(d.eigenvalues, run->gram.rows());
        // The mean is empty when the decomposition was not centred, and r->mean then stays empty
        // too.
        for (int e = 0; e < d.mean.size(); ++e)
            r->mean.append(d.mean(e));
        r->bins = in.count;
        r->leftOutBins = run->notFinite + run->smallJump;
        r->smallJumpBins = run->smallJump;
        // The number of scores really kept. Asking for 10 with a window of 6 energies gives 6; the
        // score storage and the checks on component numbers go by this value, not by the setting.
        r->scoreCount = std::min(in.settings.scoreCount, n);
        r->region = in.region;
        r->inputs = in.source.resultsInputs();
        run->result = r;
        qDebug().noquote() << phaseText("Stack analysis: %1 of %2 bins left out (a value that is not finite)")
                                  .arg(run->notFinite)
                                  .arg(r->bins);
        if (in.settings.normalised)
            qDebug().noquote()
                << phaseText(
                       "Stack analysis: %1 of %2 bins left out (an edge jump not above %3 times the pre-edge noise)")
                       .arg(run->smallJump)
                       .arg(r->bins)
                       .arg(in.settings.jumpThreshold);
        // The second pass is started from the end of the first and carries the same run. The step
        // remains under way, so nothing is reported as finished yet.
        runScorePass(run);
    };
    startPass(std::move(pass), run->input->chunks, 0, 50);
}

void PhaseRuns::runScorePass(const std::shared_ptr<ComponentsRun> &run)
{
    // The scores of every bin in its own storage, NaN for the bins left out.
    const int K = run->result->scoreCount;
    // Layout: score k of bin b is at b × K + k. Chunks write their own stretch of it, and a bin
    // left out keeps NaN in all K places, which is how the later steps recognise it.
    run->result->scores.assign(size_t(run->input->count) * size_t(K), NaN);
    RunEngine::Pass<ScoreChunk> pass;
    const std::shared_ptr<const Input> in = run->input;
    // Copies of the leading K eigenvectors and of the mean, which the kernels share and only read.
    auto V = std::make_shared<Eigen::MatrixXd>(run->decomposition.eigenvectors.leftCols(K));
    auto mean = std::make_shared<Eigen::VectorXd>(run->decomposition.mean);
    pass.makeKernel = [in, V, mean]() -> RunEngine::Pass<ScoreChunk>::Kernel {
        auto gathered = std::make_shared<Input::Gathered>();
        auto rows = std::make_shared<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>();
        auto all = std::make_shared<std::vector<double>>();
        return [in, V, mean, gathered, rows, all](const RunBin &chunk, ScoreChunk &rec) {
            const int nw = in->window.size();
            const int K = int(V->cols());
            const qint64 first = in->chunkBegin(chunk.index);
            const int n = int(in->chunkEnd(chunk.index) - first);
            all->resize(size_t(in->energies.size()));
            rec.scores.assign(size_t(n) * K, NaN);
            // One flag per row of the block. Here, unlike in the covariance pass, a bin left out
            // still takes its row, so that row i of the product stays bin first + from + i.
            std::vector<char> finite(static_cast<size_t>(subBlockBins));
            for (int from = 0; from < n; from += subBlockBins) {
                const int m = std::min(subBlockBins, n - from);
                rows->resize(m, nw);
                for (int i = 0; i < m; ++i) {
                    finite[size_t(i)] = in->values(first + from + i, *gathered, all->data()) == BinValues::Kept;
                    in->windowValues(all->data(), rows->data() + size_t(i) * nw);
                }
                // Subtracts the mean spectrum from every row, if there is one, and then projects.
                // With two energies, a bin (3, 5), mean (1, 1) and eigenvector (0.6, 0.8), the
                // score is 2 × 0.6 + 4 × 0.8 = 4.4.
                if (mean->size())
                    rows->rowwise() -= mean->transpose();
                const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> s = (*rows) * (*V);
                // Each row of the product depends on its own bin alone, so a NaN in one left-out
                // row does not reach its neighbours. Such rows are not copied and keep the NaN
                // they were given above.
                for (int i = 0; i < m; ++i)
                    if (finite[size_t(i)])
                        std::copy(s.data() + size_t(i) * K, s.data() + size_t(i + 1) * K,
                                  rec.scores.begin() + (qint64(from) + i) * K);
            }
        };
    };
    pass.record = [run, K](const RunBin &chunk, ScoreChunk &rec) {
        // Chunks hold chunkBins bins each, except perhaps the last, so the chunk's place follows
        // from its index alone. Its copy is released at once, or the scores would be held twice by
        // the end.
        const qint64 first = run->input->chunkBegin(chunk.index);
        std::copy(rec.scores.begin(), rec.scores.end(), run->result->scores.begin() + size_t(first * K));
        rec.scores = {};
    };
    pass.finished = [this, run] {
        const ComponentResult &r = *run->result;
        // The new analysis becomes visible here. Clusters and non-negative components go with the
        // old one, since both were built on its scores or settings. The chosen count follows the
        // suggestion, cut to the scores kept: a suggestion of 12 with 8 scores gives 8.
        comp = run->result;
        clus.reset(); // made from the scores before
        nnmaResult.reset();
        chosenS = std::min(r.suggested, r.scoreCount);
        if (r.suggested > r.scoreCount)
            qDebug().noquote() << phaseText("Stack analysis: IND suggests %1 components, the analysis kept the "
                                            "scores of %2: the clusters take %2 unless more score maps are kept")
                                      .arg(r.suggested)
                                      .arg(r.scoreCount);
        succeed(Step::Components,
                phaseText("Principal components of %1 bins over %2 energies: %3 suggested by IND, scree elbow at %4, "
                          "%5 bins left out")
                    .arg(r.bins - r.leftOutBins)
                    .arg(r.energies.size())
                    .arg(r.suggested)
                    .arg(r.elbow)
                    .arg(r.leftOutBins));
    };
    startPass(std::move(pass), run->input->chunks, 50, 50);
}

bool PhaseRuns::setComponentCount(int S)
{
    // The count is limited to the scores kept. It is used by the next startClusters() call that
    // leaves its own number of components at 0 or below; clusters already made stay as they are.
    if (!comp || S < 1 || S > comp->scoreCount)
        return false;
    chosenS = S;
    return true;
}

// --- clusters ---

bool PhaseRuns::startClusters(const ClusterSettings &settings)
{
    if (!comp)
        return refuse(Step::Clusters, phaseText("Clusters need a component analysis first"));
    const ComponentResult &c = *comp;
    ClusterSettings s = settings;
    if (s.components <= 0)
        s.components = chosenS;
    // Index of the first component used. With dropFirst and 3 components, indices 1 to 3 are read
    // and 4 kept scores are needed; 4 components would need 5.
    const int first = s.dropFirst ? 1 : 0;
    if (!(s.weightExponent >= 0 && s.weightExponent <= 1))
        return refuse(Step::Clusters, phaseText("Clusters: the weighting exponent must lie between 0 and 1"));
    if (s.count < 1 || s.count > kmeansMaxClusters)
        return refuse(Step::Clusters,
                      phaseText("Clusters: the number of clusters must be 1 to %1").arg(kmeansMaxClusters));
    if (s.components < 1 || first + s.components > c.scoreCount)
        return refuse(
            Step::Clusters,
            phaseText("Clusters: %1 components asked (from component %2 on), the analysis kept the scores of %3: ask "
                      "for fewer components or keep more score maps")
                .arg(s.components)
                .arg(first + 1)
                .arg(c.scoreCount));
    // Bins that have scores. A cluster needs at least one of them, and since count is at least 1,
    // this check also ensures that valid is not 0 when the means are divided below.
    const qint64 valid = c.bins - c.leftOutBins;
    if (s.count > valid)
        return refuse(Step::Clusters, phaseText("Clusters: %1 clusters asked of %2 bins").arg(s.count).arg(valid));
    // The weights divide by these eigenvalues. One that is zero, negative through rounding or NaN
    // would spoil the distances, so it is refused, except at exponent 0, where the weights are 1
    // whatever the eigenvalue.
    if (s.weightExponent > 0)
        for (int i = first; i < first + s.components; ++i)
            if (!(c.eigenvalues.at(i) > 0))
                return refuse(Step::Clusters, phaseText("Clusters: component %1 has no variance to weight").arg(i + 1));

    // A new snapshot of the stack, which must still be the one analysed.
    AnalyzeCond region;
    if (!hooks.region || !hooks.region(region))
        return refuse(Step::Clusters, phaseText("Stack analysis needs I1 images"));
    auto run = std::make_shared<ClustersRun>();
    run->input = std::make_shared<Input>();
    // The analysis' own settings and region are used, not those on the form now, so that bin b
    // here is bin b of the scores. The region read just before serves to compare the size of the
    // images.
    const QString why = takeInput(c.settings, c.region, hooks.source(), hooks.recipe(), *run->input);
    QVector<double> windowEnergies;
    for (int i : run->input->window)
        windowEnergies.append(run->input->energies.at(i));
    // Another stack of the same energies and size is still another stack: its files tell it.
    const std::shared_ptr<const ResultsInputs> now = run->input->source.resultsInputs();
    const bool otherFiles = c.inputs
        && (now->i1Files != c.inputs->i1Files || now->i0Files != c.inputs->i0Files
            || now->darkFile != c.inputs->darkFile);
    // The energies are compared exactly, value by value. Labels made from old scores would
    // otherwise be applied to the spectra of another stack in the passes that follow.
    if (!why.isEmpty() || windowEnergies != c.energies || region.W != c.region.W || region.H != c.region.H
        || otherFiles)
        return refuse(Step::Clusters,
                    phaseText("Clusters: the stack changed since the component analysis; analyse it again"));

    // The weighted, mean-subtracted scores of the bins not left out.
    run->components = comp;
    run->S = s.components;
    const int S = s.components;
    std::vector<double> weight(static_cast<size_t>(S)), mean(static_cast<size_t>(S), 0.0);
    // Weight = (λ₀ / λ)^exponent. With eigenvalues 100 and 4, the second component gets weight 5
    // at exponent 0.5, 25 at exponent 1 and 1 at exponent 0. Higher exponents let the weak
    // components count for more in the distances. The ratio is taken to component 0 even when that
    // one is dropped.
    for (int j = 0; j < S; ++j)
        weight[size_t(j)] = std::pow(c.eigenvalues.at(0) / c.eigenvalues.at(first + j), s.weightExponent);
    // What the step holds: the points and their bins, for each restart under way its labels and
    // the seeding's distances and the labels of the best restart so far, then the labels and the
    // error of every bin and the best restart's labels numbered by size.
    const qint64 restartsAtOnce = std::min<qint64>(std::max(1, s.restarts), std::max(1, engine.threadCount()));
    // For 1200 bins with 1000 valid, S = 3 and 2 restarts at once: 1000 × (24 + 8) = 32,000 bytes
    // for the points, 2 × 1000 × (2 + 8) = 20,000 for the restarts, 2000 for the best labels, 1200
    // × (4 + 8) = 14,400 for the results and 4000 for the renumbered labels, 72,400 in all.
    const qint64 needed = valid * (qint64(S) * qint64(sizeof(double)) + qint64(sizeof(qint64)))
        + restartsAtOnce * valid * qint64(sizeof(quint16) + sizeof(double)) + valid * qint64(sizeof(quint16))
        + c.bins * qint64(sizeof(int) + sizeof(double)) + valid * qint64(sizeof(int));
    const QString memory
        = memoryRefusal(needed, phaseText("%1 clusters of %2 bins on %3 components").arg(s.count).arg(valid).arg(S));
    if (!memory.isEmpty())
        return refuse(Step::Clusters, memory);
    run->pointBins.reserve(size_t(valid));
    for (qint64 b = 0; b < c.bins; ++b) {
        // The first score is enough to tell: the score pass writes either all K scores of a bin or
        // none.
        if (std::isnan(c.score(b, 0)))
            continue;
        run->pointBins.push_back(b);
    }
    // The mean is taken over the bins that take part, for each component by itself. It is not zero
    // by itself when the analysis was not centred.
    for (int j = 0; j < S; ++j) {
        double sum = 0;
        for (qint64 b : run->pointBins)
            sum += c.score(b, first + j);
        mean[size_t(j)] = sum / double(run->pointBins.size());
    }
    run->points.resize(run->pointBins.size() * size_t(S));
    // Component j of point p lies at p × S + j, the layout that kmeansRestart is given. A score of
    // 7 with mean 4 and weight 5 is stored as 15.
    for (size_t p = 0; p < run->pointBins.size(); ++p)
        for (int j = 0; j < S; ++j)
            run->points[p * S + j] = (c.score(run->pointBins[p], first + j) - mean[size_t(j)]) * weight[size_t(j)];

    run->kmeans.k = s.count;
    run->kmeans.seed = s.seed;
    // At least one restart and one iteration are made, whatever was entered; the record and the
    // finish of the pass count on a restart having run.
    run->kmeans.restarts = std::max(1, s.restarts);
    run->kmeans.maxIterations = std::max(1, s.maxIterations);
    run->kmeans.threads = 1; // the restarts run side by side instead
    stop();
    run->result = std::make_shared<ClusterResult>();
    run->result->settings = s;
    run->result->region = c.region;
    // All energies of the stack, not just the window: the clusters are formed from scores of the
    // window, but their mean spectra are taken over the whole stack so that they can be normalised
    // and saved as references.
    run->result->energies = run->input->energies;
    run->result->inputs = run->input->source.resultsInputs();
    step = Step::Clusters;
    stepClock.start();
    emit progressed(0, -1);
    runKMeansPass(run);
    return true;
}

namespace {
struct RestartRecord
{
    KMeansRestart restart;
};

// The sums of one chunk: the values of cluster j at energy e are at j × energies + e, and
// members[j] counts the bins behind them.
struct SumsChunk
{
    std::vector<double> sums; // clusters × energies
    std::vector<qint64> members;
};

struct ErrorChunk
{
    std::vector<double> error;
};
} // namespace

void PhaseRuns::runKMeansPass(const std::shared_ptr<ClustersRun> &run)
{
    RunEngine::Pass<RestartRecord> pass;
    std::shared_ptr<const ClustersRun> in = run;
    // Each restart tells its share done and gives up as soon as the engine stops the pass.
    auto shares = std::make_shared<std::vector<std::atomic<int>>>(size_t(run->kmeans.restarts));
    // The member lets the timer read the shares, while the kernels hold their own reference. The
    // vector therefore lives until the last kernel has let go, even after the member has been
    // reset.
    restartShares = shares;
    RunEngine *pool = &engine;
    pass.makeKernel = [in, shares, pool]() -> RunEngine::Pass<RestartRecord>::Kernel {
        return [in, shares, pool](const RunBin &restart, RestartRecord &rec) {
            std::atomic<int> &share = (*shares)[size_t(restart.index)];
            KMeansWatch watch;
            // Progress is stored in thousandths, so 0.25 becomes 250. Relaxed order is enough,
            // because the number is only shown and no other data is read on the strength of it.
            watch.progressed = [&share](double f) { share.store(int(f * 1000), std::memory_order_relaxed); };
            // Asked from within the restart, so that a stop need not wait until a long restart has
            // run to its end.
            watch.stopping = [pool] { return pool->cancelling(); };
            rec.restart = kmeansRestart(in->points.data(), qint64(in->pointBins.size()), in->S, in->kmeans,
                                        int(restart.index), &watch);
        };
    };

    // Only the best restart so far is kept (the first of equal sums): in restart order, as
    // kmeansBest compares them.
    pass.record = [run](const RunBin &, RestartRecord &rec) {
        if (rec.restart.stopped)
            return; // the pass is being stopped: nothing of it is kept
        // The strict comparison lets the earlier of two equal restarts win. As the records are
        // taken in restart order, the choice does not depend on which thread finished first.
        if (run->restarts.empty())
            run->restarts.push_back(std::move(rec.restart));
        else if (rec.restart.withinSS < run->restarts.front().withinSS)
            run->restarts.front() = std::move(rec.restart);
        rec.restart = KMeansRestart();
    };
    pass.finished = [this, run] {
        restartTimer->stop();
        restartShares.reset();
        // The list holds just the winner by now; kmeansBest turns it into the final labels and
        // counts for the points.
        const KMeansResult best
            = kmeansBest(std::move(run->restarts), qint64(run->pointBins.size()), run->S, run->kmeans.k);
        run->restarts.clear();
        // A cluster left without a bin has no spectrum and no place on the map: the bins' scores
        // hold fewer distinct points than clusters were asked.
        const int filled = int(std::count_if(best.counts.begin(), best.counts.end(), [](int n) { return n > 0; }));
        // With 5 clusters asked and counts of 10, 4, 0, 6 and 0, filled is 3 and the step fails,
        // suggesting at most 3. Once past this check, each cluster has at least one bin.
        if (filled < run->kmeans.k) {
            fail(Step::Clusters,
                 phaseText("Clusters: only %1 of the %2 clusters hold bins (the bins' scores take fewer "
                           "distinct values than clusters); ask for at most %1 clusters")
                     .arg(filled)
                     .arg(run->kmeans.k));
            return;
        }
        ClusterResult &r = *run->result;
        // Labels go from point order back to region order. Bins that had no scores keep −1, which
        // the next two passes test before they use a label as an index.
        r.labels.assign(size_t(run->input->count), -1);
        for (size_t p = 0; p < run->pointBins.size(); ++p)
            r.labels[size_t(run->pointBins[p])] = best.labels[p];
        r.counts = best.counts;
        r.withinSS = best.withinSS;
        r.iterations = best.iterations;
        // The points are not needed any more, so their memory is released before the passes that
        // read spectra.
        run->points = {};
        runSpectraPass(run);
    };
    // One item per restart, for the first 40 % of the step. The spectra take the next 30 and the
    // errors the last 30.
    startPass(std::move(pass), run->kmeans.restarts, 0, 40);
    if (passOfStep)
        restartTimer->start();
}

void PhaseRuns::restartsProgressed()
{
    if (!passOfStep || step != Step::Clusters || !restartShares || restartShares->empty())
        return;
    // Adds up the parts of restarts that are under way as well as the finished ones. Shares of
    // 1000, 500, 250 and 250 make 2.0 restarts of 4, which is 0 + 40 × 2 / 4 = 20 %.
    double done = 0;
    for (const std::atomic<int> &share : *restartShares)
        done += share.load(std::memory_order_relaxed) / 1000.0;
    const double percent = passBase + passSpan * done / double(restartShares->size());
    const double elapsed = stepClock.elapsed() / 1000.0;
    emit progressed(percent, percent > 0 ? elapsed * (100 - percent) / percent : -1);
}

void PhaseRuns::runSpectraPass(const std::shared_ptr<ClustersRun> &run)
{
    const int k = run->kmeans.k;
    const int n = run->input->energies.size();
    // One flat table for all clusters, filled by adding up the chunks. The spectra are made from
    // it at the end, so the division happens once per value.
    run->sums = QVector<double>(k * n, 0.0);
    run->members = QVector<qint64>(k, 0);
    RunEngine::Pass<SumsChunk> pass;
    std::shared_ptr<const ClustersRun> in = run;
    pass.makeKernel = [in, k, n]() -> RunEngine::Pass<SumsChunk>::Kernel {
        auto gathered = std::make_shared<Input::Gathered>();
        auto all = std::make_shared<std::vector<double>>(size_t(n));
        return [in, k, n, gathered, all](const RunBin &chunk, SumsChunk &rec) {
            rec.sums.assign(size_t(k) * n, 0.0);
            rec.members.assign(size_t(k), 0);
            const Input &input = *in->input;
            for (qint64 i = input.chunkBegin(chunk.index); i < input.chunkEnd(chunk.index); ++i) {
                const int label = in->result->labels[size_t(i)];
                if (label < 0)
                    continue;
                // The values are added at every energy. One that is not finite outside the window
                // makes that cluster's sum, and so its mean, not finite at that energy; the table
                // then shows an empty field and the reference files skip the point.
                input.values(i, *gathered, all->data());
                double *s = rec.sums.data() + size_t(label) * n;
                for (int e = 0; e < n; ++e)
                    s[e] += (*all)[size_t(e)];
                ++rec.members[size_t(label)];
            }
        };
    };
    pass.record = [run](const RunBin &, SumsChunk &rec) {
        for (int j = 0; j < run->sums.size(); ++j)
            run->sums[j] += rec.sums[size_t(j)];
        for (int j = 0; j < run->members.size(); ++j)
            run->members[j] += rec.members[size_t(j)];
        rec.sums = {};
    };
    pass.finished = [this, run, k, n] {
        ClusterResult &r = *run->result;
        r.spectra.clear();
        for (int j = 0; j < k; ++j) {
            // The mean is the sum divided by the members: sums of 6 and 9 over 3 bins give 2 and
            // 3. A cluster without members would stay NaN instead of being divided by zero.
            QVector<double> s(n, NaN);
            if (run->members.at(j) > 0)
                for (int e = 0; e < n; ++e)
                    s[e] = run->sums.at(j * n + e) / double(run->members.at(j));
            r.spectra.append(s);
        }
        // The errors are measured against the means, so they need a pass of their own after all
        // chunks have been added.
        runErrorPass(run);
    };
    startPass(std::move(pass), run->input->chunks, 40, 30);
}

void PhaseRuns::runErrorPass(const std::shared_ptr<ClustersRun> &run)
{
    // Error of a bin: the sum of squared differences between its values and the mean of its
    // cluster over the window. It is not divided by the number of energies, so errors from windows
    // of different length do not compare. Bins without a label stay NaN.
    run->result->error.assign(size_t(run->input->count), NaN);
    RunEngine::Pass<ErrorChunk> pass;
    std::shared_ptr<const ClustersRun> in = run;
    pass.makeKernel = [in]() -> RunEngine::Pass<ErrorChunk>::Kernel {
        auto gathered = std::make_shared<Input::Gathered>();
        auto all = std::make_shared<std::vector<double>>(size_t(in->input->energies.size()));
        return [in, gathered, all](const RunBin &chunk, ErrorChunk &rec) {
            const Input &input = *in->input;
            const qint64 first = input.chunkBegin(chunk.index);
            rec.error.assign(size_t(input.chunkEnd(chunk.index) - first), NaN);
            for (qint64 i = first; i < input.chunkEnd(chunk.index); ++i) {
                const int label = in->result->labels[size_t(i)];
                if (label < 0)
                    continue;
                input.values(i, *gathered, all->data());
                const QVector<double> &m = in->result->spectra.at(label);
                double e = 0;
                // Both arrays run over all energies, so they are read through the window's image
                // indices. Differences of 0.1 and −0.2 at two energies give 0.01 + 0.04 = 0.05.
                for (int w : input.window) {
                    const double d = (*all)[size_t(w)] - m.at(w);
                    e += d * d;
                }
                rec.error[size_t(i - first)] = e;
            }
        };
    };
    pass.record = [run](const RunBin &chunk, ErrorChunk &rec) {
        std::copy(rec.error.begin(), rec.error.end(),
                  run->result->error.begin() + size_t(run->input->chunkBegin(chunk.index)));
        rec.error = {};
    };
    pass.finished = [this, run] {
        const ClusterResult &r = *run->result;
        // The clusters become visible only now, with labels, spectra and errors complete. Until
        // here the previous clusters could still be shown and saved.
        clus = run->result;
        QStringList sizes;
        for (int c : r.counts)
            sizes << QString::number(c);
        succeed(Step::Clusters,
                phaseText("Clusters: %1 clusters on %2 components of %3 bins, sizes %4")
                    .arg(r.counts.size())
                    .arg(r.settings.components)
                    .arg(qint64(run->pointBins.size()))
                    .arg(sizes.join(QLatin1Char(' '))));
    };
    startPass(std::move(pass), run->input->chunks, 70, 30);
}

// --- maps ---

namespace {
template<class Value>
void fillMap(MapData &map, const AnalyzeCond &region, Value value)
{
    // The map is laid out for the region the result was made with, not for the one on the form
    // now. value(i) is asked in region order, so i indexes the result's per-bin arrays directly.
    map.resetToRegion(region);
    walk(region, [&](const AnalyzeCond &ac, qint64 i) { map.setData(ac.cx, ac.cy, ac.bx, ac.by, value(i)); });
}
} // namespace

bool PhaseRuns::fillScoreMap(int component, MapData &map) const
{
    if (!comp || component < 0 || component >= comp->scoreCount)
        return false;
    const ComponentResult &c = *comp;
    fillMap(map, c.region, [&](qint64 i) { return c.score(i, component); });
    return true;
}

bool PhaseRuns::fillClusterMap(MapData &map) const
{
    if (!clus)
        return false;
    const ClusterResult &c = *clus;
    // Labels start at 0, and a bin left out shows as −1 instead of as a gap.
    fillMap(map, c.region, [&](qint64 i) { return double(c.labels[size_t(i)]); });
    return true;
}

bool PhaseRuns::fillErrorMap(MapData &map) const
{
    if (!clus)
        return false;
    const ClusterResult &c = *clus;
    fillMap(map, c.region, [&](qint64 i) { return c.error[size_t(i)]; });
    return true;
}

// --- text files ---

namespace {
// energy, then one column per spectrum named <prefix>_<j>.
bool saveSpectraCsv(const QString &file, const QVector<double> &energies, const QVector<QVector<double>> &spectra,
                    const QString &prefix)
{
    return writeFileSafely(file, QIODevice::Text, [&](QIODevice &device, QString *) {
        QTextStream out(&device);
        out << "energy";
        for (int j = 0; j < spectra.size(); ++j)
            out << ',' << prefix << '_' << (j + 1);
        out << '\n';
        for (int e = 0; e < energies.size(); ++e) {
            out << csvNumber(energies.at(e));
            for (const QVector<double> &s : spectra)
                out << ',' << csvNumber(s.at(e));
            out << '\n';
        }
        // The stream buffers its output, so a failed write may show only after the flush. The
        // status is read after it, and false tells writeFileSafely that the content is not
        // complete.
        out.flush();
        return out.status() == QTextStream::Ok;
    });
}
} // namespace

bool PhaseRuns::saveTable(const QString &file) const
{
    if (!comp) {
        logFailure(phaseText("No component analysis to save in %1").arg(file));
        return false;
    }
    const ComponentResult &c = *comp;
    return writeFileSafely(file, QIODevice::Text, [&](QIODevice &device, QString *) {
        QTextStream out(&device);
        out << "n,eigenvalue,variance,cumulative,IND\n";
        double cumulative = 0;
        for (int i = 0; i < c.eigenvalues.size(); ++i) {
            // The running sum of the variance fractions: 0.7, 0.2 and 0.1 give 0.7, 0.9 and 1. The
            // indicator may be defined for fewer components than there are eigenvalues, and its
            // field is then left empty.
            cumulative += c.variance.at(i);
            out << (i + 1) << ',' << csvNumber(c.eigenvalues.at(i)) << ',' << csvNumber(c.variance.at(i)) << ','
                << csvNumber(cumulative) << ',' << (i < c.ind.size() ? csvNumber(c.ind.at(i)) : QString()) << '\n';
        }
        out.flush();
        return out.status() == QTextStream::Ok;
    });
}

bool PhaseRuns::saveClusterSpectra(const QString &file) const
{
    if (!clus) {
        logFailure(phaseText("No clusters to save in %1").arg(file));
        return false;
    }
    return saveSpectraCsv(file, clus->energies, clus->spectra, QStringLiteral("cluster"));
}

QStringList PhaseRuns::writeReferenceSpectra(const QString &folder) const
{
    if (!clus) {
        logFailure(phaseText("No cluster spectra to write into %1").arg(folder));
        return {};
    }
    // Both messages are passed on with their places open: writeSpectraFiles fills in the number
    // and the file of a spectrum without points, or the number, the count of points and the folder
    // of one that cannot be normalised.
    return writeSpectraFiles(folder, clus->energies, clus->spectra, QStringLiteral("cluster"),
                             phaseText("Cluster %1 has no spectrum to write into %2"),
                             phaseText("Cluster %1's spectrum over %2 energies cannot be normalised (no pre-edge and "
                                       "post-edge to fit lines to): no reference file written into %3"));
}

QStringList PhaseRuns::writeNnmaReferenceSpectra(const QString &folder) const
{
    if (!nnmaResult) {
        logFailure(phaseText("No non-negative components to write into %1").arg(folder));
        return {};
    }
    return writeSpectraFiles(folder, nnmaResult->energies, nnmaResult->spectra, QStringLiteral("nnma"),
                             phaseText("Non-negative component %1 has no spectrum to write into %2"),
                             phaseText("Non-negative component %1's spectrum over %2 energies cannot be normalised (no "
                                       "pre-edge and post-edge to fit lines to): no reference file written into %3"));
}

QStringList PhaseRuns::writeSpectraFiles(const QString &folder, const QVector<double> &energies,
                                         const QVector<QVector<double>> &spectra, const QString &prefix,
                                         const QString &noSpectrum, const QString &notNormalised) const
{
    if (!QDir().mkpath(folder)) {
        logFailure(phaseText("Can't make the folder %1").arg(folder));
        return {};
    }
    // The recipe as it is set now, which need not be the one in use when the spectra were made.
    const BinRecipe recipe = hooks.recipe ? hooks.recipe() : BinRecipe();
    // Every spectrum is normalised before any file is written: a reference file holds the
    // normalised curve, and one that is not a number at some energy could not be read back.
    QVector<XafsSpectrum> curves;
    QStringList names;
    for (int j = 0; j < spectra.size(); ++j) {
        Spectrum points;
        // Energies without a finite value are dropped, so the spectrum may have fewer points than
        // there are energies. It is normalised from those that remain.
        for (int e = 0; e < energies.size(); ++e)
            if (std::isfinite(spectra.at(j).at(e)))
                points.append(energies.at(e), spectra.at(j).at(e));
        const QString name = QStringLiteral("%1_%2").arg(prefix).arg(j + 1);
        const QString file = QDir(folder).filePath(name + QStringLiteral(".dat"));
        if (points.points.isEmpty()) {
            logFailure(noSpectrum.arg(j + 1).arg(file));
            return {};
        }
        XafsSpectrum s = recipe.spectrum(points, name, 0.0);
        s.name = name;
        // The jump and edge are tested first, then the curve and both fitted lines at every point.
        // The sizes are compared before the loop because it reads the normalised curve with
        // indices of s.points.
        bool finite = std::isfinite(s.edge) && std::isfinite(s.dMut)
            && s.preBaseDoubleNormalized.points.size() == s.points.size();
        for (int i = 0; finite && i < s.points.size(); ++i) {
            const double E = s.effectiveX(i);
            finite = std::isfinite(s.preBaseDoubleNormalized.points.at(i).y()) && std::isfinite(s.pre.lineValue(E))
                && std::isfinite(s.post.lineValue(E));
        }
        if (!finite) {
            logFailure(notNormalised.arg(j + 1).arg(s.points.size()).arg(folder));
            return {};
        }
        curves.append(s);
        names << file;
    }
    QStringList files;
    // Reached only when all the spectra could be normalised. An empty list means that the set was
    // not written in full; otherwise the files are listed in the order of the spectra.
    for (int j = 0; j < curves.size(); ++j) {
        if (!curves[j].save(names[j], false))
            return {};
        files << names[j];
    }
    return files;
}

// --- the results file ---

bool PhaseRuns::addComponentsEntry(ResultsEntry &e) const
{
    if (!comp)
        return false;
    const ComponentResult &c = *comp;
    e.addRegion(c.region);
    // The maps are built afresh from the scores, so the entry does not depend on what is on
    // display. Their names count from 1, while the components are indexed from 0.
    for (int k = 0; k < c.scoreCount; ++k) {
        MapData map(QStringLiteral("Score %1").arg(k + 1));
        fillScoreMap(k, map);
        e.addMap(QStringLiteral("score_%1").arg(k + 1), map);
    }
    e.energies = c.energies;
    e.inputs = c.inputs;
    e.datasets.append({QStringLiteral("eigenvalues"), c.eigenvalues, 0, 0, false, QString()});
    e.datasets.append({QStringLiteral("variance"), c.variance, 0, 0, false, QString()});
    e.datasets.append({QStringLiteral("ind"), c.ind, 0, 0, false, QString()});
    // Laid end to end, one eigenvector after another, with the shape given as components ×
    // energies. With 6 energies, component 2 at energy 3 (both from 0) is value 2 × 6 + 3 = 15.
    QVector<double> vectors;
    for (const QVector<double> &v : c.eigenvectors)
        vectors += v;
    e.datasets.append({QStringLiteral("eigenvectors"), vectors, c.eigenvectors.size(), c.energies.size(), false,
                       QString()});
    if (c.settings.centred)
        e.datasets.append({QStringLiteral("mean"), c.mean, 0, 0, false, QString()});
    // first() and last() need a non-empty list; an analysis is not started on an empty window.
    // They are the energies really used, which can lie inside the limits that were entered.
    e.attributes.append({QStringLiteral("energy_start_eV"), c.energies.first()});
    e.attributes.append({QStringLiteral("energy_end_eV"), c.energies.last()});
    e.attributes.append({QStringLiteral("values"),
                         c.settings.normalised ? QStringLiteral("normalised") : QStringLiteral("as they are")});
    e.attributes.append({QStringLiteral("centred"), c.settings.centred});
    e.attributes.append({QStringLiteral("score_count"), c.scoreCount});
    e.attributes.append({QStringLiteral("suggested_components"), c.suggested});
    e.attributes.append({QStringLiteral("scree_elbow"), c.elbow});
    // The count chosen at the time of saving, which setComponentCount() may have changed since the
    // analysis. The suggestion is stored beside it.
    e.attributes.append({QStringLiteral("components"), chosenS});
    e.attributes.append({QStringLiteral("bins"), c.bins});
    e.attributes.append({QStringLiteral("left_out_bins"), c.leftOutBins});
    return true;
}

bool PhaseRuns::addClustersEntry(ResultsEntry &e) const
{
    if (!clus)
        return false;
    const ClusterResult &c = *clus;
    e.addRegion(c.region);
    MapData labels(QStringLiteral("Cluster labels"));
    fillClusterMap(labels);
    e.addMap(QStringLiteral("labels"), labels);
    MapData error(QStringLiteral("Cluster error"));
    fillErrorMap(error);
    e.addMap(QStringLiteral("error"), error);
    e.energies = c.energies;
    e.inputs = c.inputs;
    // The spectra are laid end to end, one cluster per row of the table, in the order of the
    // labels, so row j belongs to label j.
    QVector<double> spectra, counts;
    for (const QVector<double> &s : c.spectra)
        spectra += s;
    for (int n : c.counts)
        counts.append(n);
    e.datasets.append({QStringLiteral("spectra"), spectra, c.spectra.size(), c.energies.size(), false, QString()});
    e.datasets.append({QStringLiteral("counts"), counts, 0, 0, true, QString()});
    e.attributes.append({QStringLiteral("clusters"), c.settings.count});
    e.attributes.append({QStringLiteral("seed"), qint64(c.settings.seed)});
    e.attributes.append({QStringLiteral("restarts"), c.settings.restarts});
    e.attributes.append({QStringLiteral("max_iterations"), c.settings.maxIterations});
    e.attributes.append({QStringLiteral("weight_exponent"), c.settings.weightExponent});
    e.attributes.append({QStringLiteral("drop_first"), c.settings.dropFirst});
    e.attributes.append({QStringLiteral("components"), c.settings.components});
    e.attributes.append({QStringLiteral("within_sum_of_squares"), c.withinSS});
    return true;
}

// --- non-negative components ---

struct PhaseRuns::NnmaRun
{
    // The state of a factorisation D ≈ W · H, carried through the gather pass, one sweep pass per
    // iteration and the optional map pass. D and W have one row per fitted bin, H one row per
    // component.
    std::shared_ptr<Input> input;
    std::shared_ptr<const ComponentResult> components;
    NnmaSettings settings; // count and stride as used
    int k = 0, nw = 0;
    // The starting spectra, k × nw. For clusters and references they are known when the step
    // starts; for the component start they are made after the gather pass.
    Nnma::RowMatrix H0;
    std::vector<qint64> rowBins; // the region's bin of each fitted row, region order
    std::shared_ptr<std::vector<double>> D; // rows × nw
    std::shared_ptr<std::vector<double>> W; // rows × k
    // The current spectra with what is derived from them. They change only between passes, on the
    // run's own copy, while the kernels work from a snapshot.
    std::shared_ptr<Nnma::Factors> factors;
    Nnma::BlockSums total;
    double sumD = 0, sumD2 = 0;
    qint64 negatives = 0;
    int failedStarts = 0;
    bool started = false; // W's start pass is done
    // One value per finished sweep. The first belongs to the start, so the number of iterations is
    // the size less one.
    std::vector<double> cost;
    Nnma::StopReason stop = Nnma::StopReason::None;
    std::shared_ptr<NnmaResult> result;
    qint64 rows() const { return qint64(rowBins.size()); }
};

namespace {
struct NnmaGatherChunk
{
    std::vector<double> rows;
    std::vector<qint64> bins;
    qint64 negatives = 0;
    double sum = 0;
};

struct NnmaSweepChunk
{
    Nnma::BlockSums sums;
    int failed = 0;
};

struct NnmaMapChunk
{
    std::vector<double> maps, residual; // the chunk's bins × k, per bin
    Nnma::BlockSums sums;
};

// The window's values of a bin with those below 0 set to 0; the number set.
qint64 clipNegatives(double *row, int n)
{
    // NaN is not below 0 and would pass unchanged; the callers hand over only kept bins, whose
    // window values are finite.
    qint64 set = 0;
    for (int e = 0; e < n; ++e) {
        if (row[e] < 0) {
            row[e] = 0;
            ++set;
        }
    }
    return set;
}
} // namespace

bool PhaseRuns::startNnma(const NnmaSettings &settings, const QVector<QVector<double>> &references)
{
    if (!comp)
        return refuse(Step::Nnma, phaseText("Non-negative components need a component analysis first"));
    const ComponentResult &c = *comp;
    NnmaSettings s = settings;
    // Without a count, the start decides: as many as there are clusters or references, otherwise
    // 3. The cluster start without clusters also gets 3 and is then refused in the switch below.
    if (s.count <= 0) {
        if (s.start == NnmaSettings::Start::Clusters && clus)
            s.count = clus->counts.size();
        else if (s.start == NnmaSettings::Start::References)
            s.count = references.size();
        else
            s.count = 3;
    }
    const int k = s.count;
    const int nw = c.energies.size();
    if (k < 1 || k > Nnma::maxComponents)
        return refuse(
            Step::Nnma,
            phaseText("Non-negative components: the number of components must be 1 to %1").arg(Nnma::maxComponents));
    if (!(s.lambdaSparse >= 0) || !std::isfinite(s.lambdaSparse) || !(s.lambdaSim >= 0) || !std::isfinite(s.lambdaSim))
        return refuse(Step::Nnma, phaseText("Non-negative components: the weights λ must be 0 or more"));
    if (!(s.tolerance >= 0) || !std::isfinite(s.tolerance) || s.maxIterations < 1)
        return refuse(Step::Nnma,
                      phaseText("Non-negative components: the tolerance must be 0 or more and the maximum of "
                                "iterations at least 1"));
    if (s.stride < 0)
        return refuse(Step::Nnma, phaseText("Non-negative components: the stride must be 0 (automatic) or more"));
    // A stride of n fits only every n-th bin of the region; the others get their maps at the end
    // from the spectra found. From here on s.stride is at least 1.
    if (s.stride == 0)
        s.stride = Nnma::defaultStride(c.bins);
    const qint64 valid = c.bins - c.leftOutBins;
    if (k > valid)
        return refuse(Step::Nnma,
                      phaseText("Non-negative components: %1 components asked of %2 bins").arg(k).arg(valid));

    auto run = std::make_shared<NnmaRun>();
    run->k = k;
    run->nw = nw;
    run->H0.resize(k, nw);
    switch (s.start) {
    case NnmaSettings::Start::Clusters:
        if (!clus || clus->counts.size() != k)
            return refuse(Step::Nnma,
                          phaseText("Non-negative components: the cluster start needs clusters of %1; make them or "
                                    "start from the components")
                              .arg(k));
        break;
    case NnmaSettings::Start::References:
        if (references.size() != k)
            return refuse(Step::Nnma,
                          phaseText("Non-negative components: %1 components asked from %2 reference spectra")
                              .arg(k)
                              .arg(references.size()));
        for (int j = 0; j < k; ++j) {
            if (references.at(j).size() != nw)
                return refuse(Step::Nnma,
                              phaseText("Non-negative components: reference %1 does not cover the window").arg(j + 1));
            // Negative values of a reference are raised to 0, as the factors must not be negative.
            // A value that is not finite is written as NaN on purpose, so that the one allFinite()
            // test after the loop finds it.
            for (int e = 0; e < nw; ++e)
                run->H0(j, e) = std::isfinite(references.at(j).at(e)) ? std::max(0.0, references.at(j).at(e)) : NaN;
        }
        if (!run->H0.allFinite())
            return refuse(Step::Nnma,
                          phaseText("Non-negative components: a reference spectrum is not a number somewhere "
                                    "in the window"));
        break;
    case NnmaSettings::Start::Components:
        if (k > c.scoreCount)
            return refuse(Step::Nnma,
                          phaseText("Non-negative components: %1 components asked, the analysis kept the scores of %2")
                              .arg(k)
                              .arg(c.scoreCount));
        break;
    }

    AnalyzeCond region;
    if (!hooks.region || !hooks.region(region))
        return refuse(Step::Nnma, phaseText("Stack analysis needs I1 images"));
    run->input = std::make_shared<Input>();
    const QString why = takeInput(c.settings, c.region, hooks.source(), hooks.recipe(), *run->input);
    QVector<double> windowEnergies;
    for (int i : run->input->window)
        windowEnergies.append(run->input->energies.at(i));
    if (!why.isEmpty() || windowEnergies != c.energies || region.W != c.region.W || region.H != c.region.H)
        return refuse(Step::Nnma,
                      phaseText("Non-negative components: the stack changed since the component analysis; analyse "
                                "it again"));
    // This has to wait for takeInput: cluster spectra span all energies, and the window's image
    // indices are needed to pick the right ones. Gaps and negative values start at 0.
    if (s.start == NnmaSettings::Start::Clusters) {
        for (int j = 0; j < k; ++j)
            for (int e = 0; e < nw; ++e) {
                const double v = clus->spectra.at(j).at(run->input->window.at(e));
                run->H0(j, e) = std::isfinite(v) ? std::max(0.0, v) : 0.0;
            }
    }
    // What the step holds: the fitted rows and their maps, then the maps and the residual of
    // every bin.
    const qint64 rows = (valid + s.stride - 1) / s.stride + 1;
    const qint64 needed
        = rows * (qint64(nw) + k + 1) * qint64(sizeof(double)) + c.bins * (k + 1) * qint64(sizeof(double));
    const QString memory = memoryRefusal(
        needed, phaseText("%1 non-negative components of %2 bins over %3 energies").arg(k).arg(rows).arg(nw));
    if (!memory.isEmpty())
        return refuse(Step::Nnma, memory);
    run->components = comp;
    run->settings = s;
    run->D = std::make_shared<std::vector<double>>();
    run->D->reserve(size_t(rows) * size_t(nw));
    run->rowBins.reserve(size_t(rows));
    // All refusals are behind this line, so the step under way is stopped only when a new one will
    // really start.
    stop();
    run->result = std::make_shared<NnmaResult>();
    run->result->settings = s;
    run->result->region = c.region;
    run->result->energies = c.energies;
    run->result->inputs = run->input->source.resultsInputs();
    step = Step::Nnma;
    stepClock.start();
    emit progressed(0, -1);
    runNnmaGatherPass(run);
    return true;
}

void PhaseRuns::runNnmaGatherPass(const std::shared_ptr<NnmaRun> &run)
{
    RunEngine::Pass<NnmaGatherChunk> pass;
    std::shared_ptr<const NnmaRun> in = run;
    const int stride = run->settings.stride;
    pass.makeKernel = [in, stride]() -> RunEngine::Pass<NnmaGatherChunk>::Kernel {
        auto gathered = std::make_shared<Input::Gathered>();
        auto all = std::make_shared<std::vector<double>>(size_t(in->input->energies.size()));
        return [in, stride, gathered, all](const RunBin &chunk, NnmaGatherChunk &rec) {
            const Input &input = *in->input;
            const int nw = in->nw;
            rec = NnmaGatherChunk();
            for (qint64 i = input.chunkBegin(chunk.index); i < input.chunkEnd(chunk.index); ++i) {
                // The stride goes by the bin's number in the region, not by the count of kept
                // bins: stride 4 looks at bins 0, 4, 8 and so on. The choice is therefore the same
                // however the bins are split into chunks. Bins without scores are passed over.
                if (i % stride != 0 || std::isnan(in->components->score(i, 0)))
                    continue;
                if (input.values(i, *gathered, all->data()) != BinValues::Kept)
                    continue;
                const size_t at = rec.rows.size();
                rec.rows.resize(at + size_t(nw));
                input.windowValues(all->data(), rec.rows.data() + at);
                // Clipping comes before the summing, so that sum, from which the mean for the
                // component start is made, describes the rows as they are fitted.
                rec.negatives += clipNegatives(rec.rows.data() + at, nw);
                for (int e = 0; e < nw; ++e)
                    rec.sum += rec.rows[at + size_t(e)];
                rec.bins.push_back(i);
            }
        };
    };
    pass.record = [run](const RunBin &, NnmaGatherChunk &rec) {
        // Rows and bin numbers are appended together, so row r of D stays the spectrum of
        // rowBins[r]. The chunk is emptied at once, as the rows are the largest data of the step.
        run->D->insert(run->D->end(), rec.rows.begin(), rec.rows.end());
        run->rowBins.insert(run->rowBins.end(), rec.bins.begin(), rec.bins.end());
        run->negatives += rec.negatives;
        run->sumD += rec.sum;
        rec = NnmaGatherChunk();
    };
    pass.finished = [this, run] {
        const qint64 rows = run->rows();
        const int k = run->k;
        if (run->settings.start == NnmaSettings::Start::Components) {
            // The parts of each component's scores over the bins the analysis kept.
            const ComponentResult &c = *run->components;
            // For each component, the squares of its positive and of its negative scores are added
            // up apart: scores of 3, −4 and 0 give 9 and 16. NaN is neither above nor below 0, so
            // bins left out add nothing.
            std::vector<double> pos2(size_t(k), 0.0), neg2(size_t(k), 0.0);
            for (qint64 b = 0; b < c.bins; ++b) {
                for (int j = 0; j < k; ++j) {
                    const double v = c.score(b, j);
                    if (v > 0)
                        pos2[size_t(j)] += v * v;
                    else if (v < 0)
                        neg2[size_t(j)] += v * v;
                }
            }
            Eigen::MatrixXd V(run->nw, k);
            for (int j = 0; j < k; ++j)
                for (int e = 0; e < run->nw; ++e)
                    V(e, j) = c.eigenvectors.at(j).at(e);
            // The mean of all fitted values after clipping. It is known only once the rows are
            // gathered, which is why this start cannot be prepared in startNnma.
            const double mean = rows > 0 ? run->sumD / (double(rows) * run->nw) : 0.0;
            run->H0 = Nnma::nndsvdaSpectra(V, k, pos2, neg2, mean);
        }
        Nnma::Settings s;
        s.k = k;
        s.lambdaSparse = run->settings.lambdaSparse;
        s.lambdaSim = run->settings.lambdaSim;
        s.tolerance = run->settings.tolerance;
        s.maxIterations = run->settings.maxIterations;
        // Checked here because the number of fitted rows is known only now: a large stride can
        // leave too few of them even when the region has enough valid bins.
        const QString why = Nnma::refusal(rows, run->nw, run->H0, s);
        if (!why.isEmpty()) {
            fail(Step::Nnma, phaseText("Non-negative components: %1").arg(why));
            return;
        }
        qDebug().noquote() << phaseText("Non-negative components: %1 values below 0 set to 0 in %2 bins")
                                  .arg(run->negatives)
                                  .arg(rows);
        // The similarity weight acts only when the start came from clusters; with the other starts
        // it is passed as 0, whatever was set.
        const double lambdaSim = run->settings.start == NnmaSettings::Start::Clusters ? s.lambdaSim : 0.0;
        run->factors = std::make_shared<Nnma::Factors>(Nnma::makeFactors(run->H0, s.lambdaSparse, lambdaSim));
        run->W = std::make_shared<std::vector<double>>(size_t(rows) * size_t(k), 0.0);
        run->result->fittedBins = rows;
        run->result->negativeValues = run->negatives;
        runNnmaSweepPass(run);
    };
    startPass(std::move(pass), run->input->chunks, 0, 10);
}

void PhaseRuns::runNnmaSweepPass(const std::shared_ptr<NnmaRun> &run)
{
    RunEngine::Pass<NnmaSweepChunk> pass;
    // A copy made for this pass, since updateSpectra changes run->factors between sweeps. All
    // chunks of one sweep thus see the same spectra.
    const std::shared_ptr<const Nnma::Factors> f = std::make_shared<Nnma::Factors>(*run->factors);
    const std::shared_ptr<const std::vector<double>> D = run->D;
    const std::shared_ptr<std::vector<double>> W = run->W;
    const qint64 rows = run->rows();
    const bool start = !run->started;
    pass.makeKernel = [f, D, W, rows, start]() -> RunEngine::Pass<NnmaSweepChunk>::Kernel {
        return [f, D, W, rows, start](const RunBin &chunk, NnmaSweepChunk &rec) {
            // Chunks here count fitted rows, not bins of the region. With 2500 rows and a
            // chunkBins of 1000, chunk 2 starts at row 2000 and takes 500. The kernels write into
            // the shared W without a lock, which holds because no two chunks have a row in common.
            const qint64 first = chunk.index * chunkBins;
            const qint64 n = std::min<qint64>(chunkBins, rows - first);
            const double *d = D->data() + first * f->energies();
            double *w = W->data() + first * f->k();
            // The first sweep solves W from nothing by non-negative least squares; later ones
            // improve the W that the sweep before left. Both leave in rec.sums what the cost and
            // the update of the spectra need, so D is read once per sweep.
            if (start)
                rec.failed = Nnma::nnlsBlock(d, n, *f, w, rec.sums);
            else
                Nnma::updateBlock(d, n, *f, w, rec.sums);
        };
    };
    // The totals belong to one sweep. Without the reset, the sums of earlier sweeps would enter
    // the cost and the next update.
    run->total.reset(run->k, run->nw);
    pass.record = [run](const RunBin &, NnmaSweepChunk &rec) {
        run->total.add(rec.sums);
        run->failedStarts += rec.failed;
    };
    pass.finished = [this, run] {
        if (!run->started) {
            run->started = true;
            // The sum of squares of D is kept from the first sweep, since D does not change
            // afterwards; every cost is computed with it.
            run->sumD2 = run->total.sumD2;
            if (run->failedStarts > 0)
                qDebug().noquote() << phaseText("Non-negative components: the start's least squares failed in %1 bins; "
                                                "their maps start at 0")
                                          .arg(run->failedStarts);
        }
        // The cost is taken before the spectra are updated, so it belongs to the W just computed
        // and the H it was computed with.
        run->cost.push_back(Nnma::cost(run->total, run->sumD2, *run->factors));
        const int iteration = int(run->cost.size()) - 1;
        emit nnmaIterated(iteration, run->cost.back());
        run->stop = Nnma::stopTest(run->cost, run->settings.tolerance, run->settings.maxIterations);
        // When the test says stop, updateSpectra is skipped. The final H is then the one that W
        // was fitted to, and maps, residual and last cost agree with each other.
        if (run->stop != Nnma::StopReason::None) {
            if (run->settings.stride > 1)
                runNnmaMapPass(run);
            else
                finishNnma(run);
            return;
        }
        Nnma::updateSpectra(run->total, *run->factors);
        // Each iteration is a pass of its own, started from the end of the one before. Between two
        // passes the spectra change once, with no kernel of the sweep at work.
        runNnmaSweepPass(run);
    };
    const int iteration = int(run->cost.size());
    // The sweeps share the range from 10 to 90 % as if all were needed. With at most 99 iterations
    // each gets 80 / 100 = 0.8 %, and iteration 10 begins at 18 %. If the tolerance is met early,
    // the bar jumps ahead.
    const double span = 80.0 / (run->settings.maxIterations + 1);
    startPass(std::move(pass), (rows + chunkBins - 1) / chunkBins, 10 + span * iteration, span);
}

void PhaseRuns::runNnmaMapPass(const std::shared_ptr<NnmaRun> &run)
{
    // The spectra fixed, every bin's own non-negative least squares.
    RunEngine::Pass<NnmaMapChunk> pass;
    std::shared_ptr<const NnmaRun> in = run;
    const std::shared_ptr<const Nnma::Factors> f = std::make_shared<Nnma::Factors>(*run->factors);
    pass.makeKernel = [in, f]() -> RunEngine::Pass<NnmaMapChunk>::Kernel {
        auto gathered = std::make_shared<Input::Gathered>();
        auto all = std::make_shared<std::vector<double>>(size_t(in->input->energies.size()));
        return [in, f, gathered, all](const RunBin &chunk, NnmaMapChunk &rec) {
            const Input &input = *in->input;
            const int nw = in->nw, k = in->k;
            const qint64 first = input.chunkBegin(chunk.index);
            const qint64 n = input.chunkEnd(chunk.index) - first;
            rec.maps.assign(size_t(n) * size_t(k), NaN);
            rec.residual.assign(size_t(n), NaN);
            // The kept bins of the chunk are packed into one block and solved together. kept[r]
            // remembers where row r belongs within the chunk, so the results can be spread out
            // again and the other bins keep NaN.
            std::vector<double> rows, w, residual;
            std::vector<qint64> kept;
            for (qint64 i = first; i < first + n; ++i) {
                if (std::isnan(in->components->score(i, 0)))
                    continue;
                if (input.values(i, *gathered, all->data()) != BinValues::Kept)
                    continue;
                const size_t at = rows.size();
                rows.resize(at + size_t(nw));
                input.windowValues(all->data(), rows.data() + at);
                // The same clipping as in the gather pass, so that these bins are solved on the
                // same kind of data as those the spectra were fitted to.
                clipNegatives(rows.data() + at, nw);
                kept.push_back(i - first);
            }
            const qint64 m = qint64(kept.size());
            w.resize(size_t(m) * size_t(k));
            residual.resize(size_t(m));
            Nnma::nnlsBlock(rows.data(), m, *f, w.data(), rec.sums);
            Nnma::residualBlock(rows.data(), m, f->H, w.data(), residual.data());
            for (qint64 r = 0; r < m; ++r) {
                std::copy(w.begin() + r * k, w.begin() + (r + 1) * k, rec.maps.begin() + kept[size_t(r)] * k);
                rec.residual[size_t(kept[size_t(r)])] = residual[size_t(r)];
            }
        };
    };
    auto result = run->result;
    result->maps.assign(size_t(run->input->count) * size_t(run->k), NaN);
    result->residual.assign(size_t(run->input->count), NaN);
    // The shares are made from these totals in finishNnma. They are summed anew so that they cover
    // every kept bin and not just the fitted ones.
    run->total.reset(run->k, run->nw);
    pass.record = [run](const RunBin &chunk, NnmaMapChunk &rec) {
        const qint64 first = run->input->chunkBegin(chunk.index);
        std::copy(rec.maps.begin(), rec.maps.end(), run->result->maps.begin() + first * run->k);
        std::copy(rec.residual.begin(), rec.residual.end(), run->result->residual.begin() + first);
        run->total.add(rec.sums);
        rec = NnmaMapChunk();
    };
    pass.finished = [this, run] { finishNnma(run); };
    startPass(std::move(pass), run->input->chunks, 90, 10);
}

void PhaseRuns::finishNnma(const std::shared_ptr<NnmaRun> &run)
{
    NnmaResult &r = *run->result;
    const int k = run->k;
    const Nnma::RowMatrix &H = run->factors->H;
    if (run->settings.stride <= 1) {
        // The fitted rows are every bin kept: their maps are the last sweep's.
        r.maps.assign(size_t(run->input->count) * size_t(k), NaN);
        r.residual.assign(size_t(run->input->count), NaN);
        std::vector<double> residual(size_t(run->rows()));
        // With stride 1 no map pass has run, so the residual is computed here from the rows still
        // in memory. It has to happen before D and W are released below.
        Nnma::residualBlock(run->D->data(), run->rows(), H, run->W->data(), residual.data());
        for (qint64 row = 0; row < run->rows(); ++row) {
            // Goes from row to bin number. With bins 0, 1 and 3 kept, row 2 is written to the
            // place of bin 3, and bin 2 stays NaN.
            const qint64 bin = run->rowBins[size_t(row)];
            std::copy(run->W->begin() + row * k, run->W->begin() + (row + 1) * k, r.maps.begin() + bin * k);
            r.residual[size_t(bin)] = residual[size_t(row)];
        }
    }
    run->D.reset();
    run->W.reset();
    const std::vector<double> share = Nnma::shares(run->total.colW, H);
    // order[j] is the old number of the component that becomes number j. Maps, spectra and shares
    // are all rearranged by it; were one left out, a map would no longer belong to its spectrum.
    const std::vector<int> order = Nnma::shareOrder(share);
    std::vector<double> maps(r.maps.size());
    for (size_t bin = 0; bin * size_t(k) < r.maps.size(); ++bin)
        for (int j = 0; j < k; ++j)
            maps[bin * size_t(k) + size_t(j)] = r.maps[bin * size_t(k) + size_t(order[size_t(j)])];
    r.maps.swap(maps);
    for (int j = 0; j < k; ++j) {
        const int from = order[size_t(j)];
        // Copies cols() values from the row's first address on, which needs each row of H to lie
        // in one piece in memory.
        r.spectra.append(QVector<double>(H.row(from).data(), H.row(from).data() + H.cols()));
        r.share.append(share[size_t(from)]);
    }
    r.cost = run->cost;
    r.iterations = int(run->cost.size()) - 1;
    r.stopReason = Nnma::stopReasonText(run->stop);
    // The result becomes visible once its maps, spectra and shares are in their final order; a
    // step stopped earlier leaves the previous result as it was.
    nnmaResult = run->result;
    succeed(Step::Nnma,
            phaseText("Non-negative components: %1 of %2 bins (stride %3) over %4 energies, J = %5 after %6 "
                      "iterations (%7)")
                .arg(k)
                .arg(r.fittedBins)
                .arg(run->settings.stride)
                .arg(run->nw)
                .arg(r.cost.back(), 0, 'g', 8)
                .arg(r.iterations)
                .arg(r.stopReason));
}

bool PhaseRuns::fillNnmaMap(int component, MapData &map) const
{
    if (!nnmaResult || component < 0 || component >= nnmaResult->spectra.size())
        return false;
    const NnmaResult &r = *nnmaResult;
    // The component number is that of the final order, the same as in the spectra and the shares.
    fillMap(map, r.region, [&](qint64 i) { return r.map(i, component); });
    return true;
}

bool PhaseRuns::fillNnmaResidualMap(MapData &map) const
{
    if (!nnmaResult)
        return false;
    const NnmaResult &r = *nnmaResult;
    fillMap(map, r.region, [&](qint64 i) { return r.residual[size_t(i)]; });
    return true;
}

bool PhaseRuns::saveNnmaSpectra(const QString &file) const
{
    if (!nnmaResult) {
        logFailure(phaseText("No non-negative components to save in %1").arg(file));
        return false;
    }
    return saveSpectraCsv(file, nnmaResult->energies, nnmaResult->spectra, QStringLiteral("component"));
}

bool PhaseRuns::addNnmaEntry(ResultsEntry &e) const
{
    if (!nnmaResult)
        return false;
    const NnmaResult &r = *nnmaResult;
    e.inputs = r.inputs;
    e.addRegion(r.region);
    for (int j = 0; j < r.spectra.size(); ++j) {
        MapData map(QStringLiteral("Non-negative component %1").arg(j + 1));
        fillNnmaMap(j, map);
        e.addMap(QStringLiteral("map_%1").arg(j + 1), map);
    }
    MapData residual(QStringLiteral("Non-negative residual"));
    fillNnmaResidualMap(residual);
    e.addMap(QStringLiteral("residual"), residual);
    e.energies = r.energies;
    QVector<double> spectra;
    for (const QVector<double> &s : r.spectra)
        spectra += s;
    e.datasets.append({QStringLiteral("spectra"), spectra, r.spectra.size(), r.energies.size(), false, QString()});
    e.datasets.append({QStringLiteral("cost"), QVector<double>(r.cost.begin(), r.cost.end()), 0, 0, false, QString()});
    e.datasets.append({QStringLiteral("share"), r.share, 0, 0, false, QString()});
    // Indexed by the value of the start setting, so the names must stay in the order of the enum's
    // values; a new start needs its name added at the same place.
    static const char *starts[] = {"clusters", "components", "references"};
    e.attributes.append({QStringLiteral("components"), r.spectra.size()});
    e.attributes.append({QStringLiteral("start"), QString::fromLatin1(starts[int(r.settings.start)])});
    e.attributes.append({QStringLiteral("lambda_sparse"), r.settings.lambdaSparse});
    e.attributes.append({QStringLiteral("lambda_sim"), r.settings.lambdaSim});
    e.attributes.append({QStringLiteral("tolerance"), r.settings.tolerance});
    e.attributes.append({QStringLiteral("max_iterations"), r.settings.maxIterations});
    e.attributes.append({QStringLiteral("stride"), r.settings.stride});
    // Together with the reason for the stop, this tells whether the run ended at the tolerance or
    // at the maximum. The cost dataset has one value more than this number, because it begins with
    // the start.
    e.attributes.append({QStringLiteral("iterations"), r.iterations});
    e.attributes.append({QStringLiteral("stop_reason"), r.stopReason});
    e.attributes.append({QStringLiteral("fitted_bins"), r.fittedBins});
    e.attributes.append({QStringLiteral("negative_values_set_to_0"), r.negativeValues});
    return true;
}
