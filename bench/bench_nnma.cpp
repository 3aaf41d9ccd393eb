// The non-negative matrix approximation (analysis/Nnma) on a bins × energies matrix in memory,
// against scikit-learn's NMF (coordinate descent, init='nndsvda') in nnma_sklearn.py on the
// same values, 8 threads each. Timed for ours: the start from the components (DᵀD, its
// eigenvectors, the parts of the scores), the sweeps until J falls by less than 1e-4 over 10
// iterations, and, when the spectra were fitted on every n-th bin (more than 262 144 bins), the
// maps as every bin's non-negative least squares with the spectra fixed. The anchor factorises
// the same fitted bins; its tolerance is lowered until its ½‖D − WH‖² is within 0.1 % of ours
// (or ours is lowered when the anchor's first J is better). The values are made from a formula
// in both programs (five spectra, smooth maps, a small disturbance, clipped at 0).
//
//   bench_nnma [repetitions] [ours]   (default 3; the four cases 512² × 100 and 1024² × 200, k = 3 and 5;
//   "ours": without the anchor)

#include "analysis/Components.h"
#include "analysis/Nnma.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr int threads = 8;

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

// Row `bin` of the stack (side × side bins, m energies); nnma_sklearn.py makes the same.
void makeRow(qint64 bin, int side, int m, double *row)
{
    const double x = double(bin % side), y = double(bin / side);
    double a[5];
    for (int c = 0; c < 5; ++c) {
        const double s = 0.5 + 0.5 * std::sin(0.013 * (c + 1) * x + 0.7 * c) * std::cos(0.011 * (c + 2) * y - 0.3 * c);
        a[c] = s * s;
    }
    for (int e = 0; e < m; ++e) {
        const double t = double(e) / m;
        double v = 0;
        for (int c = 0; c < 5; ++c)
            v += a[c]
                * (1 / (1 + std::exp(-(t - 0.3 - 0.05 * c) * 40))
                   + std::exp(-std::pow((t - 0.35 - 0.08 * c) / 0.03, 2)));
        row[e] = std::max(0.0, v + 0.01 * std::sin(12.9898 * double(bin) + 78.233 * e));
    }
}

struct Ours
{
    double seconds = 0, fitSeconds = 0, J = 0;
    int iterations = 0;
    Nnma::StopReason stop = Nnma::StopReason::None;
};

Ours runOurs(const Nnma::RowMatrix &D, int side, int stride, int k, double tolerance)
{
    const qint64 n = D.rows();
    const int m = int(D.cols());
    const int blocks = int((n + Nnma::blockRows - 1) / Nnma::blockRows);
    const auto rowsOf = [&](int b) { return int(std::min<qint64>(Nnma::blockRows, n - qint64(b) * Nnma::blockRows)); };
    QElapsedTimer clock;
    clock.start();
    // The start from the components, their sums in blocks added in order.
    std::vector<GramSum> grams(static_cast<size_t>(blocks), GramSum(m));
    Nnma::forBlocks(threads, blocks,
                    [&](int b) { grams[size_t(b)].addRows(D.data() + qint64(b) * Nnma::blockRows * m, rowsOf(b)); });
    GramSum gram(m);
    for (const GramSum &g : grams)
        gram.add(g);
    const ComponentDecomposition dec = decomposeGram(gram, false);
    std::vector<Eigen::MatrixXd> parts(static_cast<size_t>(blocks));
    const Eigen::MatrixXd V = dec.eigenvectors.leftCols(k);
    Nnma::forBlocks(threads, blocks, [&](int b) {
        const Eigen::Map<const Nnma::RowMatrix> Db(D.data() + qint64(b) * Nnma::blockRows * m, rowsOf(b), m);
        const Nnma::RowMatrix s = Db * V;
        parts[size_t(b)].resize(2, k);
        parts[size_t(b)].row(0) = s.cwiseMax(0.0).colwise().squaredNorm();
        parts[size_t(b)].row(1) = (-s).cwiseMax(0.0).colwise().squaredNorm();
    });
    std::vector<double> pos2(size_t(k), 0.0), neg2(size_t(k), 0.0);
    for (const Eigen::MatrixXd &p : parts) {
        for (int j = 0; j < k; ++j) {
            pos2[size_t(j)] += p(0, j);
            neg2[size_t(j)] += p(1, j);
        }
    }
    const double mean = gram.columnSums().sum() / (double(n) * m);
    const Nnma::RowMatrix H0 = Nnma::nndsvdaSpectra(dec.eigenvectors, k, pos2, neg2, mean);
    Nnma::Settings s;
    s.k = k;
    s.tolerance = tolerance;
    // Below the default tolerance ours goes on until it reaches the anchor's J, not to the
    // default maximum.
    if (tolerance < 1e-4)
        s.maxIterations = 100000;
    s.threads = threads;
    QElapsedTimer fit;
    fit.start();
    const Nnma::Result r = Nnma::factorise(D.data(), n, m, H0, s);
    Ours o;
    o.fitSeconds = fit.nsecsElapsed() * 1e-9;
    if (stride > 1) {
        // The maps of every bin, the rows made again block by block.
        const qint64 all = qint64(side) * side;
        const int allBlocks = int((all + Nnma::blockRows - 1) / Nnma::blockRows);
        const Nnma::Factors f = Nnma::makeFactors(r.H, 0, 0);
        std::vector<double> residualSums(static_cast<size_t>(allBlocks), 0.0);
        Nnma::forBlocks(threads, allBlocks, [&](int b) {
            const qint64 first = qint64(b) * Nnma::blockRows;
            const int rows = int(std::min<qint64>(Nnma::blockRows, all - first));
            std::vector<double> Db(static_cast<size_t>(rows) * m), W(static_cast<size_t>(rows) * k),
                res(static_cast<size_t>(rows));
            for (int i = 0; i < rows; ++i)
                makeRow(first + i, side, m, Db.data() + size_t(i) * m);
            Nnma::BlockSums sums;
            Nnma::nnlsBlock(Db.data(), rows, f, W.data(), sums);
            Nnma::residualBlock(Db.data(), rows, r.H, W.data(), res.data());
            for (double v : res)
                residualSums[size_t(b)] += v;
        });
    }
    o.seconds = clock.nsecsElapsed() * 1e-9;
    o.J = r.cost.back();
    o.iterations = r.iterations;
    o.stop = r.stop;
    return o;
}

struct Anchor
{
    bool ok = false;
    double seconds = 0, J = 0, tol = 0;
    int iterations = 0;
    QString blas;
};

Anchor runAnchor(int side, int m, int k, int stride, double target)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OPENBLAS_CORETYPE"));
    env.remove(QStringLiteral("OPENBLAS_L2_SIZE"));
    env.insert(QStringLiteral("OPENBLAS_NUM_THREADS"), QString::number(threads));
    env.insert(QStringLiteral("OMP_NUM_THREADS"), QString::number(threads));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(SORBENTINE_BENCH_DIR "/nnma_sklearn.py"), QString::number(side), QString::number(m),
             QString::number(k), QString::number(stride), QString::number(target, 'g', 17)});
    Anchor a;
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return a;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto field = [&](const char *name) {
        const QRegularExpressionMatch mt = QRegularExpression(QStringLiteral("^%1: (.*)$").arg(QLatin1String(name)),
                                                              QRegularExpression::MultilineOption)
                                               .match(out);
        return mt.hasMatch() ? mt.captured(1).trimmed() : QString();
    };
    a.seconds = field("seconds").toDouble();
    a.J = field("J").toDouble();
    a.tol = field("tol").toDouble();
    a.iterations = field("iterations").toInt();
    a.blas = field("blas");
    a.ok = !field("seconds").isEmpty();
    return a;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool anchor = !(argc > 2 && QByteArray(argv[2]) == "ours");
    struct Case
    {
        int side, m, k;
    };
    const Case cases[] = {{512, 100, 3}, {512, 100, 5}, {1024, 200, 3}, {1024, 200, 5}};
    std::printf("load average before: %s\n", loadAverage().constData());
    for (const Case &c : cases) {
        const qint64 bins = qint64(c.side) * c.side;
        const int stride = Nnma::defaultStride(bins);
        const qint64 n = (bins + stride - 1) / stride;
        Nnma::RowMatrix D(n, c.m);
        Nnma::forBlocks(threads, int((n + 4095) / 4096), [&](int b) {
            for (qint64 i = qint64(b) * 4096; i < std::min<qint64>(n, qint64(b + 1) * 4096); ++i)
                makeRow(i * stride, c.side, c.m, D.data() + i * c.m);
        });
        double tolerance = 1e-4;
        std::vector<Ours> runs;
        for (int r = 0; r < repetitions; ++r)
            runs.push_back(runOurs(D, c.side, stride, c.k, tolerance));
        Anchor a = anchor ? runAnchor(c.side, c.m, c.k, stride, runs.front().J) : Anchor();
        // The anchor's best is lower than ours: ours goes on until it is as low.
        while (a.ok && runs.front().J > a.J * 1.001 && tolerance > 1e-8) {
            tolerance /= 3;
            runs.clear();
            for (int r = 0; r < repetitions; ++r)
                runs.push_back(runOurs(D, c.side, stride, c.k, tolerance));
        }
        std::vector<double> t;
        for (const Ours &o : runs)
            t.push_back(o.seconds);
        std::sort(t.begin(), t.end());
        const double median = t[t.size() / 2];
        const Ours &o = runs.front();
        std::printf("%d² × %d, k = %d (stride %d, %lld bins fitted): ours %.3f s median (%.3f … %.3f; fit %.3f s), "
                    "%d iterations, J %.9g, %s, tolerance %g\n",
                    c.side, c.m, c.k, stride, static_cast<long long>(n), median, t.front(), t.back(), o.fitSeconds,
                    o.iterations, o.J, qPrintable(Nnma::stopReasonText(o.stop)), tolerance);
        if (a.ok)
            std::printf(
                "  anchor %.3f s, %d iterations, J %.9g (tol %g), BLAS %s; ratio ours/anchor %.3f, J ratio %.5f\n",
                a.seconds, a.iterations, a.J, a.tol, qPrintable(a.blas), median / a.seconds, o.J / a.J);
        else
            std::printf(anchor ? "  the anchor did not run (python3-sklearn, libopenblas0-pthread)\n" : "");
        std::printf("  load average: %s\n", loadAverage().constData());
        std::fflush(stdout);
    }
    return 0;
}
