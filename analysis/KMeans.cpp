// k-means: seeding, Lloyd steps and the restarts, with every sum over the points formed chunk by
// chunk and added in chunk order.
#include "analysis/KMeans.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

namespace {
// Runs f(chunk) for chunks 0 … count − 1 on a fixed set of threads (the caller's among them) and
// returns when all are done. Which thread runs a chunk does not matter: each chunk writes only
// its own results.
class ChunkRunner
{
public:
    // Starts one worker fewer than asked, since the thread that calls run() works too: 4 gives 3
    // workers. With 1 there are none and run() is a plain loop.
    explicit ChunkRunner(int threads)
    {
        for (int t = 1; t < threads; ++t)
            workers.emplace_back([this] { serve(); });
    }
    // The workers sleep in serve() between jobs. The flag is set under the mutex so that a worker
    // between testing its condition and falling asleep cannot miss it; joining then waits for each
    // of them to leave.
    ~ChunkRunner()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quitting = true;
        }
        wake.notify_all();
        for (std::thread &w : workers)
            w.join();
    }

    // Publishes one job, takes part in it and waits for the workers. The job is held as a pointer
    // to the caller's f, so returning before busy is 0 would leave a worker with a dangling one.
    // One call must end before the next begins, as job, chunks and next are shared.
    void run(int count, const std::function<void(int)> &f)
    {
        if (workers.empty() || count <= 1) {
            for (int c = 0; c < count; ++c)
                f(c);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            job = &f;
            chunks = count;
            next = 0;
            // Every worker is counted, also one that will find no chunk left: each has to report
            // back before the next job may overwrite these fields.
            busy = int(workers.size());
            ++generation;
        }
        wake.notify_all();
        work(f, count);
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return busy == 0; });
        job = nullptr;
    }

private:
    // fetch_add hands each index to one thread. At the end next has run past count, by one for
    // each thread that found nothing; run() sets it back to 0.
    void work(const std::function<void(int)> &f, int count)
    {
        for (int c = next.fetch_add(1); c < count; c = next.fetch_add(1))
            f(c);
    }
    void serve()
    {
        // The number of the last job this worker served. Comparing it with generation keeps a
        // spurious wake-up, or a return to the wait before the others are done, from running the
        // same job twice.
        quint64 seen = 0;
        for (;;) {
            const std::function<void(int)> *f = nullptr;
            int count = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return quitting || generation != seen; });
                if (quitting)
                    return;
                seen = generation;
                f = job;
                count = chunks;
            }
            work(*f, count);
            // The lock around the count also orders the memory: what this worker wrote for its
            // chunks is visible to the caller once it sees busy at 0.
            std::lock_guard<std::mutex> lock(mutex);
            if (--busy == 0)
                done.notify_all();
        }
    }

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void(int)> *job = nullptr;
    int chunks = 0;
    std::atomic<int> next{0};
    int busy = 0;
    quint64 generation = 0;
    bool quitting = false;
};

// A number in [0, 1): the top 53 bits fit a double exactly, and the factor is 2⁻⁵³. A draw of 2⁶³
// becomes 2⁵² · 2⁻⁵³ = 0.5; the largest result is 1 − 2⁻⁵³.
double uniform(std::mt19937_64 &rng)
{
    return double(rng() >> 11) * 0x1.0p-53;
}

double squaredDistance(const double *a, const double *b, int d)
{
    double s = 0;
    for (int j = 0; j < d; ++j) {
        const double t = a[j] - b[j];
        s += t * t;
    }
    return s;
}

// What the passes of one restart share. The points and the runner are borrowed and must outlive
// it. With n = 20000 there are 3 chunks: [0, 8192), [8192, 16384) and the short [16384, 20000).
struct Problem
{
    const double *points;
    qint64 n;
    int d, k;
    int chunks;
    ChunkRunner *runner;

    // Widened before the product, which could pass the range of int with many points.
    qint64 chunkBegin(int c) const { return qint64(c) * kmeansChunkPoints; }
    qint64 chunkEnd(int c) const { return std::min(n, qint64(c + 1) * kmeansChunkPoints); }
    const double *point(qint64 i) const { return points + i * d; }
};

// A restart's share done and whether it is to give up, told and asked chunk by chunk: a pass
// over the points spans [base, base + span] of the restart.
struct Tracker
{
    const KMeansWatch *watch = nullptr;
    int chunks = 1;
    double base = 0, span = 0;
    // Counted by all threads of a pass, hence atomic. base and span are plain because begin()
    // writes them between passes, when no chunk is running.
    std::atomic<int> done {0};
    std::atomic<bool> stopped {false};

    // Before a pass, on the restart's thread.
    void begin(double from, double width)
    {
        base = from;
        span = width;
        done = 0;
    }
    // False when the restart gives up: the chunk is then left undone.
    bool chunkStarts()
    {
        // Once set, the flag holds for the rest of the restart: the remaining chunks are skipped
        // without asking the watch again.
        if (stopped.load(std::memory_order_relaxed))
            return false;
        if (watch && watch->stopping && watch->stopping()) {
            stopped = true;
            return false;
        }
        return true;
    }
    void chunkEnds()
    {
        // The increment and the report are separate steps, so with several threads the shares may
        // reach the watch slightly out of order.
        const int d = ++done;
        if (watch && watch->progressed)
            watch->progressed(base + span * double(d) / double(chunks));
    }
};

// Greedy k-means++: the first centre uniform; each further one the best of
// greedyCandidates(k) candidates, each drawn with a probability proportional to the squared
// distance to the nearest centre chosen: the one that leaves the least potential (the sum of
// those distances once it is a centre; the first of equal ones). The distances to the nearest
// centre are kept while the centres are chosen, one number a point.
std::vector<double> seedCentres(const Problem &p, std::mt19937_64 &rng, Tracker &t)
{
    std::vector<double> centres(size_t(p.k) * p.d);
    std::vector<qint64> chosen;
    // The cap keeps the index at n − 1 should the product come out as n.
    qint64 first = std::min<qint64>(p.n - 1, qint64(uniform(rng) * double(p.n)));
    chosen.push_back(first);
    std::copy(p.point(first), p.point(first) + p.d, centres.begin());
    // Squared distance of each point to its nearest centre so far. chunkSum holds its sums per
    // chunk, from which both the total and the chunk of a draw are found without a walk over all
    // points.
    std::vector<double> closest(size_t(p.n));
    std::vector<double> chunkSum(size_t(p.chunks));
    const int trials = greedyCandidates(p.k);
    // The seeding is counted as a quarter of a restart.
    t.begin(0, 0.25 / p.k);
    p.runner->run(p.chunks, [&](int ch) {
        if (!t.chunkStarts())
            return;
        double s = 0;
        for (qint64 i = p.chunkBegin(ch); i < p.chunkEnd(ch); ++i) {
            closest[size_t(i)] = squaredDistance(p.point(i), centres.data(), p.d);
            s += closest[size_t(i)];
        }
        chunkSum[size_t(ch)] = s;
        t.chunkEnds();
    });
    std::vector<qint64> candidates(static_cast<size_t>(trials));
    std::vector<double> potentials(size_t(p.chunks) * trials);
    // Centre c takes the share from 0.25·c/k to 0.25·(c + 1)/k, half for comparing candidates and
    // half for updating the distances: with k = 5 and c = 2, 0.1 to 0.125 and 0.125 to 0.15. After
    // a stop the centres are incomplete, and kmeansRestart drops them.
    for (int c = 1; c < p.k && !t.stopped; ++c) {
        double total = 0;
        for (double s : chunkSum)
            total += s;
        int drawn = 0;
        if (total > 0) {
            for (; drawn < trials; ++drawn) {
                // The draw goes first by chunk, then by point. With chunk sums 4 and 6 and a
                // uniform number of 0.7 the target is 7: the first chunk is passed with running at
                // 4, and in the second the point that lifts running above 7 is taken.
                const double target = uniform(rng) * total;
                double running = 0;
                int ch = 0;
                // Stopping at the last chunk keeps ch in range if rounding puts the target at the
                // total.
                while (ch < p.chunks - 1 && running + chunkSum[size_t(ch)] <= target)
                    running += chunkSum[size_t(ch++)];
                qint64 pick = -1, lastPositive = -1;
                for (qint64 i = p.chunkBegin(ch); i < p.chunkEnd(ch); ++i) {
                    const double dist = closest[size_t(i)];
                    // A point at distance 0 is a centre or coincides with one, and is not drawn.
                    if (dist > 0)
                        lastPositive = i;
                    running += dist;
                    if (running > target && dist > 0) {
                        pick = i;
                        break;
                    }
                }
                if (pick < 0)
                    pick = lastPositive; // rounding left the target past the chunk's end
                // No point of the chunk has a positive distance. This ends the drawing with the
                // candidates found so far, or with none, which leads to the fallback below.
                if (pick < 0)
                    break;
                candidates[size_t(drawn)] = pick;
            }
        }
        if (drawn == 0) {
            // Every point is on a centre: the first point not chosen yet.
            qint64 pick = -1;
            // n ≥ k is required, so with c < k centres chosen an unchosen point exists and pick
            // does not stay −1.
            for (qint64 i = 0; i < p.n && pick < 0; ++i)
                if (std::find(chosen.begin(), chosen.end(), i) == chosen.end())
                    pick = i;
            candidates[0] = pick;
            drawn = 1;
        }
        // The potential each candidate would leave, summed chunk by chunk in chunk order.
        int best = 0;
        // A single candidate needs no comparison, and best stays 0.
        if (drawn > 1) {
            t.begin(0.25 * c / p.k, 0.125 / p.k);
            p.runner->run(p.chunks, [&](int ch) {
                if (!t.chunkStarts())
                    return;
                // One row of trials numbers per chunk, of which the first drawn are used, so no
                // two threads write to the same sum.
                double *pot = potentials.data() + size_t(ch) * trials;
                std::fill(pot, pot + drawn, 0.0);
                for (qint64 i = p.chunkBegin(ch); i < p.chunkEnd(ch); ++i)
                    for (int j = 0; j < drawn; ++j)
                        pot[j] += std::min(closest[size_t(i)],
                                           squaredDistance(p.point(i), p.point(candidates[size_t(j)]), p.d));
                t.chunkEnds();
            });
            // After a stop some rows may be unfilled and the sums mean nothing, but best still
            // indexes a drawn candidate, and the loop ends with this centre.
            double bestPotential = std::numeric_limits<double>::infinity();
            for (int j = 0; j < drawn; ++j) {
                double s = 0;
                for (int ch = 0; ch < p.chunks; ++ch)
                    s += potentials[size_t(ch) * trials + j];
                if (s < bestPotential) {
                    bestPotential = s;
                    best = j;
                }
            }
        }
        const qint64 pick = candidates[size_t(best)];
        chosen.push_back(pick);
        const double *centre = centres.data() + size_t(c) * p.d;
        std::copy(p.point(pick), p.point(pick) + p.d, centres.begin() + size_t(c) * p.d);
        t.begin(0.25 * c / p.k + 0.125 / p.k, 0.125 / p.k);
        p.runner->run(p.chunks, [&](int ch) {
            if (!t.chunkStarts())
                return;
            double s = 0;
            for (qint64 i = p.chunkBegin(ch); i < p.chunkEnd(ch); ++i) {
                // A new centre can only bring the nearest distance down, so one comparison a point
                // replaces a search over all centres.
                double &near = closest[size_t(i)];
                near = std::min(near, squaredDistance(p.point(i), centre, p.d));
                s += near;
            }
            chunkSum[size_t(ch)] = s;
            t.chunkEnds();
        });
    }
    return centres;
}

// One chunk's share of a Lloyd step, written by the thread that runs the chunk and read once the
// pass is over.
struct ChunkSums
{
    std::vector<double> sums; // k × d
    std::vector<qint64> counts;
    qint64 changed = 0;
    double ss = 0;
};

// The strict comparison gives a tie to the lower index, so the label does not depend on anything
// but the centres' order.
int nearestCentre(const double *x, const double *centres, int k, int d, double &best)
{
    int label = 0;
    best = squaredDistance(x, centres, d);
    for (int j = 1; j < k; ++j) {
        const double dist = squaredDistance(x, centres + size_t(j) * d, d);
        if (dist < best) {
            best = dist;
            label = j;
        }
    }
    return label;
}

// The Lloyd steps from the seeded centres; they span [0.25, 1] of the restart, a step
// 0.75 / maxIterations of it.
KMeansRestart lloyd(const Problem &p, std::vector<double> centres, int maxIterations, Tracker &t)
{
    KMeansRestart r;
    // No label reaches this value, as they end at k − 1, so the first step counts each point as
    // changed and cannot pass for convergence.
    r.labels.assign(size_t(p.n), quint16(kmeansMaxClusters));
    std::vector<ChunkSums> part(size_t(p.chunks));
    std::vector<double> sums(size_t(p.k) * p.d);
    std::vector<qint64> counts(size_t(p.k));
    bool converged = false;
    int it = 0;
    while (it < maxIterations && !t.stopped) {
        t.begin(0.25 + 0.75 * it / maxIterations, 0.75 / maxIterations);
        ++it;
        p.runner->run(p.chunks, [&](int ch) {
            ChunkSums &s = part[size_t(ch)];
            // Cleared before the stop is asked, as the vectors still hold the previous step's
            // sums.
            s.sums.assign(size_t(p.k) * p.d, 0.0);
            s.counts.assign(size_t(p.k), 0);
            s.changed = 0;
            if (!t.chunkStarts())
                return;
            for (qint64 i = p.chunkBegin(ch); i < p.chunkEnd(ch); ++i) {
                double best;
                const double *x = p.point(i);
                const int label = nearestCentre(x, centres.data(), p.k, p.d, best);
                if (label != r.labels[size_t(i)]) {
                    r.labels[size_t(i)] = quint16(label);
                    ++s.changed;
                }
                double *acc = s.sums.data() + size_t(label) * p.d;
                for (int j = 0; j < p.d; ++j)
                    acc[j] += x[j];
                ++s.counts[size_t(label)];
            }
            t.chunkEnds();
        });
        if (t.stopped)
            break;
        // Back on the restart's thread. Floating-point sums depend on their order, so the parts
        // are added by chunk number and not as they were finished.
        qint64 changed = 0;
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        for (const ChunkSums &s : part) {
            changed += s.changed;
            for (size_t j = 0; j < sums.size(); ++j)
                sums[j] += s.sums[j];
            for (int j = 0; j < p.k; ++j)
                counts[size_t(j)] += s.counts[size_t(j)];
        }
        // An emptied cluster takes the point farthest from its own centre.
        for (int j = 0; j < p.k; ++j) {
            if (counts[size_t(j)] > 0)
                continue;
            qint64 far = -1;
            double farthest = 0;
            for (qint64 i = 0; i < p.n; ++i) {
                // This search runs on one thread over all points, so it asks about a stop at each
                // chunk's start.
                if (i % kmeansChunkPoints == 0 && !t.chunkStarts())
                    break;
                const int own = r.labels[size_t(i)];
                // A cluster down to one point gives none away, or filling one gap would open
                // another. This also keeps a point just moved where it is.
                if (counts[size_t(own)] < 2)
                    continue;
                // The centres are still those the points were assigned to; the new means are
                // formed further down.
                const double dist = squaredDistance(p.point(i), centres.data() + size_t(own) * p.d, p.d);
                // Starting from 0 with a strict comparison passes over points that lie on their
                // centre and keeps the first of equally far ones.
                if (dist > farthest) {
                    farthest = dist;
                    far = i;
                }
            }
            // Leaves the loop over the clusters; the test after the steps then discards the
            // restart.
            if (t.stopped)
                break;
            if (far < 0)
                continue; // every point is on its centre: the cluster stays empty
            // The point moves with its share of the sums, so both means come out right. In one
            // coordinate, a cluster of 3 points with sum 12 that gives up the point 9 is left with
            // 3 over 2 points, a centre of 1.5, and the new centre is 9.
            const int own = r.labels[size_t(far)];
            const double *x = p.point(far);
            for (int c = 0; c < p.d; ++c) {
                sums[size_t(own) * p.d + c] -= x[c];
                sums[size_t(j) * p.d + c] = x[c];
            }
            --counts[size_t(own)];
            counts[size_t(j)] = 1;
            r.labels[size_t(far)] = quint16(j);
            // Counted as a change so that the step is not taken for the last one: the moved centre
            // may draw other points.
            ++changed;
        }
        for (int j = 0; j < p.k; ++j) {
            // A cluster still empty keeps its old centre; its mean would be 0 / 0.
            if (counts[size_t(j)] == 0)
                continue;
            for (int c = 0; c < p.d; ++c)
                centres[size_t(j) * p.d + c] = sums[size_t(j) * p.d + c] / double(counts[size_t(j)]);
        }
        if (changed == 0) {
            converged = true;
            break;
        }
    }
    if (t.stopped) {
        r.stopped = true;
        return r;
    }
    // The sum of squares to the final centres.
    p.runner->run(p.chunks, [&](int ch) {
        // This pass tells no progress, as the steps already span the restart up to 1;
        // kmeansRestart reports the 1 itself.
        if (!t.chunkStarts())
            return;
        // Measured to the centre of the point's label, without a new search: after maxIterations
        // steps the centres have moved once more since the labels were given.
        double s = 0;
        for (qint64 i = p.chunkBegin(ch); i < p.chunkEnd(ch); ++i)
            s += squaredDistance(p.point(i), centres.data() + size_t(r.labels[size_t(i)]) * p.d, p.d);
        part[size_t(ch)].ss = s;
    });
    if (t.stopped) {
        r.stopped = true;
        return r;
    }
    r.withinSS = 0;
    for (const ChunkSums &s : part)
        r.withinSS += s.ss;
    r.centres = std::move(centres);
    r.counts = counts;
    r.iterations = it;
    r.converged = converged;
    return r;
}
} // namespace

// Gives the first reason that applies. An empty answer implies 1 ≤ k ≤ n and d ≥ 1, on which the
// seeding and the steps rely without testing again.
QString kmeansRefusal(qint64 n, int d, int k)
{
    if (k < 1)
        return QStringLiteral("the number of clusters must be at least 1");
    if (d < 1)
        return QStringLiteral("no coordinates to cluster on");
    if (k > kmeansMaxClusters)
        return QStringLiteral("at most %1 clusters").arg(kmeansMaxClusters);
    if (n < k)
        return QStringLiteral("%1 clusters asked of %2 points").arg(k).arg(n);
    return QString();
}

// For k = 1 this is 2, for k = 3 it is 3 (ln 3 ≈ 1.10) and for k = 10 it is 4 (ln 10 ≈ 2.30). The
// max keeps the logarithm defined for k below 1.
int greedyCandidates(int k)
{
    return 2 + int(std::floor(std::log(double(std::max(1, k)))));
}

// Expects input that kmeansRefusal accepts. Each call has its own threads, random stream and
// tracker, so calls share nothing but the points, the settings and the watch.
KMeansRestart kmeansRestart(const double *points, qint64 n, int d, const KMeansSettings &settings, int restart,
                            const KMeansWatch *watch)
{
    ChunkRunner runner(std::max(1, settings.threads));
    const Problem p{points, n, d, settings.k, int((n + kmeansChunkPoints - 1) / kmeansChunkPoints), &runner};
    // splitmix64 of the seed and the restart's number.
    quint64 z = settings.seed + 0x9E3779B97F4A7C15ull * quint64(restart + 1);
    // Unsigned products wrap by definition, so the mixed seed is the same on every platform.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::mt19937_64 rng(z);
    Tracker t;
    t.watch = watch;
    t.chunks = p.chunks;
    std::vector<double> centres = seedCentres(p, rng, t);
    if (t.stopped) {
        KMeansRestart r;
        r.stopped = true;
        return r;
    }
    // At least one step is needed: lloyd divides by maxIterations, and the first step gives the
    // points their labels.
    KMeansRestart r = lloyd(p, std::move(centres), std::max(1, settings.maxIterations), t);
    if (!r.stopped && watch && watch->progressed)
        watch->progressed(1);
    return r;
}

// Expects finished restarts. A stopped one has withinSS at 0 and no centres, so it must be left
// out by the caller. An empty list gives a result with ok false.
KMeansResult kmeansBest(std::vector<KMeansRestart> restarts, qint64 n, int d, int k)
{
    KMeansResult out;
    if (restarts.empty())
        return out;
    size_t at = 0;
    for (size_t r = 1; r < restarts.size(); ++r)
        if (restarts[r].withinSS < restarts[at].withinSS)
            at = r;
    KMeansRestart &best = restarts[at];

    // Numbered by size, the largest first; ties by the first point.
    std::vector<qint64> firstPoint(static_cast<size_t>(k), n);
    // Walking backwards, the last write to a cluster's entry is its lowest point index. An empty
    // cluster keeps n.
    for (qint64 i = n - 1; i >= 0; --i)
        firstPoint[size_t(best.labels[size_t(i)])] = i;
    std::vector<int> order(static_cast<size_t>(k));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (best.counts[size_t(a)] != best.counts[size_t(b)])
            return best.counts[size_t(a)] > best.counts[size_t(b)];
        return firstPoint[size_t(a)] < firstPoint[size_t(b)];
    });
    // order leads from new number to old, newLabel back. Counts 5, 9, 7 give order 1, 2, 0 and
    // newLabel 2, 0, 1: the old cluster 1 becomes 0.
    std::vector<int> newLabel(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j)
        newLabel[size_t(order[size_t(j)])] = j;
    out.labels.resize(size_t(n));
    for (qint64 i = 0; i < n; ++i)
        out.labels[size_t(i)] = newLabel[size_t(best.labels[size_t(i)])];
    out.counts.resize(k);
    out.centres.resize(size_t(k) * d);
    for (int j = 0; j < k; ++j) {
        const int old = order[size_t(j)];
        out.counts[j] = int(best.counts[size_t(old)]);
        std::copy(best.centres.begin() + size_t(old) * d, best.centres.begin() + size_t(old + 1) * d,
                  out.centres.begin() + size_t(j) * d);
    }
    out.withinSS = best.withinSS;
    out.iterations = best.iterations;
    out.converged = best.converged;
    out.ok = true;
    return out;
}

// Refuses before any work, with ok left false. The labels of all restarts are held until the
// comparison, 2 bytes a point for each restart.
KMeansResult kmeans(const double *points, qint64 n, int d, const KMeansSettings &settings)
{
    KMeansResult out;
    out.error = kmeansRefusal(n, d, settings.k);
    if (!out.error.isEmpty())
        return out;
    std::vector<KMeansRestart> runs;
    for (int r = 0; r < std::max(1, settings.restarts); ++r)
        runs.push_back(kmeansRestart(points, n, d, settings, r));
    return kmeansBest(std::move(runs), n, d, settings.k);
}
