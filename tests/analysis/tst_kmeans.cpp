#include "analysis/KMeans.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
std::vector<double> flat(const std::vector<std::pair<double, double>> &points)
{
    std::vector<double> v;
    for (const auto &p : points) {
        v.push_back(p.first);
        v.push_back(p.second);
    }
    return v;
}

KMeansResult run(const std::vector<double> &v, int d, int k, int threads = 1, quint64 seed = 1, int restarts = 10)
{
    KMeansSettings s;
    s.k = k;
    s.seed = seed;
    s.restarts = restarts;
    s.threads = threads;
    return kmeans(v.data(), qint64(v.size()) / d, d, s);
}

QVector<int> labelsOf(const KMeansResult &r)
{
    return QVector<int>(r.labels.begin(), r.labels.end());
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

class TestKMeans : public QObject
{
    Q_OBJECT

private slots:
    // The least sum of squares over every partition of 12 points into 3 clusters was found by
    // trying all 3¹² labellings (numpy); the restarts reach it, and the clusters are numbered by
    // size.
    void reachesTheBestPartition_data()
    {
        QTest::addColumn<QVector<double>>("points");
        QTest::addColumn<QVector<int>>("labels");
        QTest::addColumn<double>("withinSS");
        QTest::addColumn<QVector<double>>("centres");
        QTest::newRow("separated") << QVector<double>{0, 0, 0, 6, 5, 5, 0.5, 0.2, 0.3, 6.2, -0.2, 5.7,
                                                      5.3, 4.8, 0.1, 0.6, 0.1, 5.9, 4.7, 5.4, 0.4, 0.4, 0.2, 6.3}
                                   << QVector<int>{1, 0, 2, 1, 0, 0, 2, 1, 0, 2, 1, 0} << 1.1126666666666667
                                   << QVector<double>{0.08, 6.02, 0.25, 0.3, 5.0, 5.066666666666667};
        QVector<double> fuzzy;
        for (int i = 0; i < 12; ++i)
            fuzzy << (i * 37) % 17 / 4.0 << (i * 53) % 13 / 3.0;
        QTest::newRow("no clear clusters") << fuzzy << QVector<int>{1, 1, 1, 1, 0, 0, 2, 2, 2, 0, 0, 0}
                                           << 10.451388888888888
                                           << QVector<double>{3.3, 2.6, 1.125, 0.5, 1.0, 2.3333333333333335};
    }
    void reachesTheBestPartition()
    {
        QFETCH(QVector<double>, points);
        QFETCH(QVector<int>, labels);
        QFETCH(double, withinSS);
        QFETCH(QVector<double>, centres);
        const KMeansResult r = run(std::vector<double>(points.begin(), points.end()), 2, 3);
        QVERIFY(r.ok);
        QVERIFY(r.converged);
        QCOMPARE(labelsOf(r), labels);
        QCOMPARE(r.counts, (QVector<int>{5, 4, 3}));
        QVERIFY(std::abs(r.withinSS - withinSS) < 1e-12);
        for (int i = 0; i < centres.size(); ++i)
            QVERIFY2(std::abs(r.centres[size_t(i)] - centres[i]) < 1e-12, qPrintable(QString::number(i)));
    }

    // Clusters of the same size are numbered by their first point.
    void tiesGoByTheFirstPoint()
    {
        const KMeansResult r = run(flat({{10, 10}, {0, 0}, {10.1, 10}, {0.1, 0}}), 2, 2);
        QVERIFY(r.ok);
        QCOMPARE(labelsOf(r), (QVector<int> {0, 1, 0, 1}));
        QCOMPARE(r.counts, (QVector<int>{2, 2}));
    }

    // Many chunks of points: the labels and every sum are the same bits at any thread count, and
    // the same seed gives the same result on every call; another seed may differ.
    void sameBitsAtAnyThreadCount()
    {
        std::vector<double> v;
        const int n = 3 * kmeansChunkPoints + 123;
        for (int i = 0; i < n; ++i) {
            const int c = (i * 7919) % 5;
            v.push_back(c * 1.5 + std::sin(i * 0.37) * 0.9);
            v.push_back((c % 2) * 2.0 + std::cos(i * 0.73) * 0.8);
            v.push_back(std::sin(i * 1.91) * 0.5);
        }
        const KMeansResult one = run(v, 3, 5, 1);
        QVERIFY(one.ok);
        for (int threads : {3, 8, 1}) {
            const KMeansResult r = run(v, 3, 5, threads);
            QCOMPARE(r.labels, one.labels);
            QCOMPARE(r.counts, one.counts);
            QVERIFY(sameBits(r.withinSS, one.withinSS));
            QCOMPARE(r.iterations, one.iterations);
            for (size_t j = 0; j < one.centres.size(); ++j)
                QVERIFY(sameBits(r.centres[j], one.centres[j]));
        }
        int total = 0;
        for (int c : one.counts)
            total += c;
        QCOMPARE(total, n);
        for (int j = 1; j < one.counts.size(); ++j)
            QVERIFY(one.counts[j - 1] >= one.counts[j]);
    }

    // What has no answer is refused; points that all coincide leave the clusters they cannot
    // fill empty.
    void degenerateInput()
    {
        const std::vector<double> three = flat({{0, 0}, {1, 1}, {2, 2}});
        const KMeansResult tooMany = run(three, 2, 4);
        QVERIFY(!tooMany.ok);
        QVERIFY(!tooMany.error.isEmpty());
        QVERIFY(!run(three, 2, 0).ok);
        QVERIFY(!kmeans(three.data(), 3, 0, KMeansSettings()).ok);

        const KMeansResult same = run(flat({{1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}}), 2, 2);
        QVERIFY(same.ok);
        QCOMPARE(same.counts, (QVector<int>{5, 0}));
        QCOMPARE(labelsOf(same), (QVector<int> {0, 0, 0, 0, 0}));
        QCOMPARE(same.withinSS, 0.0);

        const KMeansResult each = run(three, 2, 3);
        QVERIFY(each.ok);
        QCOMPARE(each.counts, (QVector<int>{1, 1, 1}));
        QCOMPARE(labelsOf(each), (QVector<int> {0, 1, 2}));
    }

    // 2400 points in 24 blobs on a jittered grid of 6 × 4, of uniform spreads 1 to 2.6, from the
    // generator s ← (1103515245 s + 12345) mod 2³¹ (from 12345). scikit-learn 1.2.1 on the same
    // points (KMeans, k-means++ seeding, Lloyd): the least within-cluster sum of 200 seedings is
    // 1258.6196270521518, the median of ten runs of ten seedings 1258.6771940862002. The greedy
    // seeding's ten restarts come within 0.1 % of the least (plain k-means++ seeding stays at
    // 1353.2, 7.5 % above it).
    void greedySeedingNearTheBestKnown()
    {
        std::vector<double> v;
        quint64 s = 12345;
        const auto u = [&s] {
            s = (1103515245ull * s + 12345) % (1ull << 31);
            return double(s) / double(1ull << 31);
        };
        for (int i = 0; i < 2400; ++i) {
            const int j = i % 24;
            const double cx = (j % 6) * 3.0 + (j % 4) * 0.7, cy = (j / 6) * 3.0 + (j % 3) * 0.9;
            const double spread = 1.0 + (j % 5) * 0.4;
            v.push_back(cx + spread * (u() - 0.5));
            v.push_back(cy + spread * (u() - 0.5));
        }
        const double bestKnown = 1258.6196270521518;
        const KMeansResult r = run(v, 2, 24);
        QVERIFY(r.ok);
        QVERIFY2(r.withinSS <= 1.001 * bestKnown, qPrintable(QString::number(r.withinSS, 'g', 17)));
        QVERIFY(r.withinSS >= bestKnown * (1 - 1e-12));
        QCOMPARE(greedyCandidates(1), 2);
        QCOMPARE(greedyCandidates(3), 3); // ln 3 = 1.10
        QCOMPARE(greedyCandidates(20), 4); // ln 20 = 3.00
        QCOMPARE(greedyCandidates(21), 5); // ln 21 = 3.04
    }

    // A restart tells its share done chunk by chunk, rising to 1, and ends as it would without
    // being watched; asked to give up, it does so at the next chunk and says so.
    void watchedRestart()
    {
        std::vector<double> v;
        const int n = 4 * kmeansChunkPoints;
        for (int i = 0; i < n; ++i) {
            v.push_back((i * 7919) % 6 + std::sin(i * 0.37) * 0.4);
            v.push_back(std::cos(i * 0.73) * 0.8);
        }
        KMeansSettings s;
        s.k = 6;
        s.threads = 1;
        const KMeansRestart plain = kmeansRestart(v.data(), n, 2, s, 0);
        QVector<double> shares;
        KMeansWatch watch;
        watch.progressed = [&shares](double f) { shares.append(f); };
        const KMeansRestart watched = kmeansRestart(v.data(), n, 2, s, 0, &watch);
        QVERIFY(!watched.stopped);
        QVERIFY(sameBits(watched.withinSS, plain.withinSS));
        QVERIFY(watched.labels == plain.labels);
        QVERIFY(shares.size() > 4 * s.k);
        for (int i = 1; i < shares.size(); ++i)
            QVERIFY(shares[i] >= shares[i - 1]);
        QVERIFY(shares.first() > 0 && shares.first() < 0.25);
        QCOMPARE(shares.last(), 1.0);

        for (int after : {0, 1, 3 * s.k}) {
            int told = 0, asked = 0;
            KMeansWatch stop;
            stop.progressed = [&told](double) { ++told; };
            stop.stopping = [&] {
                ++asked;
                return told > after;
            };
            const KMeansRestart r = kmeansRestart(v.data(), n, 2, s, 0, &stop);
            QVERIFY(r.stopped);
            QCOMPARE(told, after + 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestKMeans)
#include "tst_kmeans.moc"
