#ifndef SORBENTINE_KMEANS_H
#define SORBENTINE_KMEANS_H

// k-means on n points of d coordinates (row-major): greedy k-means++ seeding from a fixed seed, a
// number of restarts of Lloyd steps until no label changes (or at most maxIterations), the
// restart with the least within-cluster sum of squares kept, the clusters then numbered by size,
// the largest first, ties by their first point.
//
// Every sum over the points is formed in fixed chunks of kmeansChunkPoints points and the
// chunks are added in their order, so the labels and every number are the same to the bit
// whatever the number of threads. Restart r draws from its own random stream, std::mt19937_64
// (whose sequence the C++ standard fixes) seeded with a mix of the seed and r; uniform numbers
// are made from its top 53 bits here, not by a library distribution. So the restarts may also
// run side by side (kmeansRestart) and be compared in their order (kmeansBest).
//
// The seeding chooses each centre after the first among greedyCandidates(k) points drawn with a
// probability proportional to their squared distance to the nearest centre so far: the one that
// leaves the least sum of those distances.
//
// A cluster that loses all its points in a step takes the point farthest from its own centre
// (the first such point), as long as that point is not on its centre.

#include <QString>
#include <QVector>

#include <functional>
#include <vector>

struct KMeansSettings
{
    int k = 3;
    quint64 seed = 1;
    int restarts = 10;
    int maxIterations = 300;
    int threads = 1; // at least 1; the results do not depend on it
};

struct KMeansResult
{
    bool ok = false;
    QString error;           // why there is no result
    std::vector<int> labels; // per point, 0 … k − 1
    QVector<int> counts;     // per cluster
    std::vector<double> centres; // k × d, row-major
    double withinSS = 0;     // Σ squared distances to the own centre
    int iterations = 0;      // Lloyd steps of the kept restart
    bool converged = false;  // its last step changed no label
};

// Points in fixed chunks of this many.
constexpr int kmeansChunkPoints = 8192;

// The most clusters: a restart keeps its labels in 16 bits (65535 marks a point not assigned).
constexpr int kmeansMaxClusters = 65535;

// One restart, before the numbering by size.
struct KMeansRestart
{
    std::vector<quint16> labels;
    std::vector<double> centres;
    std::vector<qint64> counts;
    double withinSS = 0;
    int iterations = 0;
    bool converged = false;
    bool stopped = false; // given up on the watch's word: nothing else in it holds
};

// What a restart under way tells and asks, chunk by chunk of points (so within a fraction of a
// second at any number of points): the share of the restart done, 0 … 1, and whether to give
// up. Both are called from any of the restart's threads; either may be empty.
struct KMeansWatch
{
    std::function<void(double)> progressed;
    std::function<bool()> stopping;
};

// The candidates of each centre of the greedy seeding: 2 + ⌊ln k⌋.
int greedyCandidates(int k);

// Why these points cannot be clustered so (empty: they can).
QString kmeansRefusal(qint64 n, int d, int k);
// Restart `restart` (0-based) of the settings' seed; the settings' threads share its sums.
KMeansRestart kmeansRestart(const double *points, qint64 n, int d, const KMeansSettings &settings, int restart,
                            const KMeansWatch *watch = nullptr);
// The restart of least withinSS (the first of equal ones), its clusters numbered by size.
KMeansResult kmeansBest(std::vector<KMeansRestart> restarts, qint64 n, int d, int k);
// All restarts one after the other, then kmeansBest.
KMeansResult kmeans(const double *points, qint64 n, int d, const KMeansSettings &settings);

#endif
