// The phase analysis on a stack in memory: PhaseRuns' principal components (DᵀD, the
// eigen-decomposition, 10 score maps) and its clustering (10 restarts of k-means, k = 5, on 4
// scores, then the cluster spectra and the error map) on one-pixel bins, against the same steps
// in numpy and scikit-learn (phases_numpy.py) on the same values and cores. The anchor does the
// same work under the same conditions, except that its values are already float64 in memory,
// while PhaseRuns reads them from the 16-bit stack in every pass, and it makes neither the
// cluster spectra nor the error map. Peak memory is compared with the stack plus 2 × bins × K
// doubles.
//
//   bench_phases [side] [images] [repetitions]   (default 1024 200 1)

#include "analysis/AnalyzeCond.h"
#include "image/TiffData.h"
#include "runs/PhaseRuns.h"
#include "runs/RunEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

// The process's peak resident memory (VmHWM), bytes.
qint64 peakBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // "VmHWM:   123456 kB" loses its six-character label and the padding, the first field gives
    // 123456, and times 1024 that is 126418944 bytes. With no such line the result is 0.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Three spectra, mixed with fractions that change across and down the image and in patches,
// as 16-bit counts 60000 · exp(−μ) with a small pseudo-random noise.
std::vector<std::unique_ptr<TiffData>> makeStack(int side, int images)
{
    // An empty vector is the failure result, which main reports as lack of memory; an image that
    // can't be prepared drops those already made.
    std::vector<std::unique_ptr<TiffData>> stack;
    for (int i = 0; i < images; ++i) {
        auto d = std::make_unique<TiffData>();
        if (!d->preparePixels(TiffData::Img16, side, side))
            return {};
        d->energy = 7000 + 0.5 * i;
        stack.push_back(std::move(d));
    }
    const size_t count = static_cast<size_t>(images);
    std::vector<double> s1(count), s2(count), s3(count);
    for (int i = 0; i < images; ++i) {
        // t runs from 0 to just below 1 whatever the number of images, so the shapes keep their
        // place in the stack: s1 climbs from about 0.3 to 0.8 around t = 0.4, s2 has its edge at
        // 0.45 and a peak at 0.5, s3 is a straight slope.
        const double t = double(i) / images;
        s1[size_t(i)] = 0.3 + 0.5 / (1 + std::exp(-(t - 0.4) * 40));
        s2[size_t(i)] = 0.25 + 0.45 / (1 + std::exp(-(t - 0.45) * 30)) + 0.3 * std::exp(-(t - 0.5) * (t - 0.5) * 400);
        s3[size_t(i)] = 0.4 + 0.2 * t;
    }
    // The fixed start value and the loop order (y, x, then image) make the noise repeat exactly
    // for the same side and image count, so runs can be compared.
    quint32 state = 1;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double a = double(x) / side, b = double(y) / side;
            const int patch = ((x / 128) * 3 + (y / 128) * 5) % 5;
            // The fractions need not add up to 1: in patch 0, f1 is 1 while f3 is 1 - a / 2.
            const double f1 = patch == 0 ? 1.0 : a * 0.5, f2 = patch == 1 ? 1.0 : b * 0.5,
                         f3 = patch == 2 ? 0.2 : 1 - a * 0.5;
            for (int i = 0; i < images; ++i) {
                state = state * 1664525u + 1013904223u;
                // The unsigned product wraps modulo 2^32 by definition. The upper 24 bits give a
                // value in [0, 1), which becomes noise in [-0.002, 0.002).
                const double noise = (double(state >> 8) / double(1u << 24) - 0.5) * 0.004;
                const double mu = f1 * s1[size_t(i)] + f2 * s2[size_t(i)] + f3 * s3[size_t(i)] + noise;
                // mu stays positive, since f3 is at least 0.2 and s3 at least 0.4 (0.08 against
                // noise of 0.002), so the count stays below 60000 and fits 16 bits.
                static_cast<quint16 *>(stack[size_t(i)]->pixelStart())[size_t(y) * side + x] =
                    quint16(std::lround(60000 * std::exp(-mu)));
            }
        }
    }
    for (auto &d : stack)
        d->finishPixels();
    return stack;
}

// Waits for the step's end; marks gets the seconds at which its progress first reached each of
// the passes' boundaries (components: 50 %; clusters: 40 %, 70 %).
bool waitFor(PhaseRuns &runs, bool clusters, std::vector<double> &marks)
{
    // Call this right after a successful start. The finishing signal has to arrive after the
    // connection below is made; one emitted earlier would be missed and exec() would not return.
    QEventLoop loop;
    bool ok = false;
    const std::vector<double> bounds = clusters ? std::vector<double>{40, 70} : std::vector<double>{50};
    // -1 marks a boundary not reached yet, so only the first report at or past it is timed. One
    // report can pass several: 75 % sets both the 40 and the 70 mark.
    marks.assign(bounds.size(), -1);
    QElapsedTimer clock;
    clock.start();
    QMetaObject::Connection progress = QObject::connect(&runs, &PhaseRuns::progressed, [&](double percent, double) {
        for (size_t b = 0; b < bounds.size(); ++b)
            if (marks[b] < 0 && percent >= bounds[b])
                marks[b] = clock.nsecsElapsed() * 1e-9;
    });
    const auto done = [&](bool success, const QString &line) {
        ok = success;
        if (!success)
            std::fprintf(stderr, "%s\n", qPrintable(line));
        loop.quit();
    };
    QMetaObject::Connection c = clusters ? QObject::connect(&runs, &PhaseRuns::clustersFinished, done)
                                         : QObject::connect(&runs, &PhaseRuns::componentsFinished, done);
    loop.exec();
    // Both lambdas hold references to locals of this call while runs lives on, so they have to be
    // disconnected before returning.
    QObject::disconnect(c);
    QObject::disconnect(progress);
    return ok;
}

// Sorts its own copy, leaving the caller's order alone. An even count gives the upper of the
// middle two: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Drops the passes' own debug lines.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, so the lower bounds also catch that: "abc" runs
    // with side 16.
    const int side = argc > 1 ? std::max(16, atoi(argv[1])) : 1024;
    const int images = argc > 2 ? std::max(2, atoi(argv[2])) : 200;
    const int repetitions = argc > 3 ? std::max(1, atoi(argv[3])) : 1;
    const QByteArray loadBefore = loadAverage();

    auto stack = makeStack(side, images);
    if (stack.empty()) {
        std::fprintf(stderr, "no memory for the stack\n");
        return 1;
    }
    // Widening the first factor keeps the product out of int: side 4096 with 200 images is
    // 6710886400 bytes.
    const qint64 stackBytes = qint64(side) * side * images * 2;
    const qint64 bins = qint64(side) * side;
    const int K = 10;

    QTemporaryDir dir;
    // The images follow one another without a header, in native byte order, which is why the
    // script is also given the image count and the side.
    const QString raw = dir.filePath(QStringLiteral("stack.u16"));
    {
        QFile f(raw);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (const auto &d : stack)
            f.write(static_cast<const char *>(d->pixelStart()), qint64(side) * side * 2);
    }

    // The source holds plain pointers into the stack, so the stack has to outlive the engine's
    // runs and must not be changed during them.
    BinSpectrumSource source;
    for (const auto &d : stack)
        source.i1.append(d.get());
    source.imgW = side;
    source.imgH = side;
    PhaseRuns::Hooks hooks;
    hooks.region = [side](AnalyzeCond &ac) {
        ac.init(side, side, 0, 0, QRectF(0, 0, side, side), -1, -1);
        return true;
    };
    hooks.source = [&source] { return source; };
    hooks.recipe = [] { return BinRecipe(); };

    qInstallMessageHandler(quiet);
    RunEngine engine;
    PhaseRuns runs(engine, hooks);
    // VmHWM never falls, so the later difference shows only what the runs added above the peak
    // already reached while building the stack.
    const qint64 peakBefore = peakBytes();
    std::vector<double> compTimes, clusTimes, gramTimes, kmeansTimes, spectraTimes;
    std::vector<double> marks;
    int iterations = 0;
    // Components come first in each round because the clustering works on their scores; it uses 4
    // of the 10.
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer t;
        t.start();
        PhaseSettings ps;
        ps.scoreCount = K;
        if (!runs.startComponents(ps) || !waitFor(runs, false, marks))
            return 1;
        compTimes.push_back(t.nsecsElapsed() * 1e-9);
        gramTimes.push_back(marks[0]);
        t.restart();
        ClusterSettings cs;
        cs.count = 5;
        cs.components = 4;
        cs.restarts = 10;
        if (!runs.startClusters(cs) || !waitFor(runs, true, marks))
            return 1;
        clusTimes.push_back(t.nsecsElapsed() * 1e-9);
        kmeansTimes.push_back(marks[0]);
        // The passes run in sequence, so marks at 6.0 s and 7.5 s mean 1.5 s for the cluster
        // spectra; the error map is what remains of the total.
        spectraTimes.push_back(marks[1] - marks[0]);
        iterations = runs.clusters().iterations;
    }
    qInstallMessageHandler(nullptr);
    // Read before the report and the anchor, so it covers this process up to the last run.
    const qint64 peak = peakBytes();

    // The anchor, with the two OpenBLAS variables of these machines unset in its command only.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OPENBLAS_CORETYPE"));
    env.remove(QStringLiteral("OPENBLAS_L2_SIZE"));
    p.setProcessEnvironment(env);
    const QString scriptPath = QStringLiteral(SORBENTINE_BENCH_DIR "/phases_numpy.py");
    p.start(QStringLiteral("/usr/bin/python3"),
            {scriptPath, raw, QString::number(images), QString::number(side)});
    // Waits up to an hour. If the script fails to start, the output is empty and the figures below
    // become -1.
    p.waitForFinished(3600000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Finds a figure by its label, so "gram: 1.25 s" gives 1.25; -1 means the label wasn't
    // printed.
    const auto seconds = [&out](const char *name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QLatin1String(name) + QStringLiteral(": ([0-9.]+) s")).match(out);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    const double gram = seconds("gram"), eigh = seconds("eigh"), scores = seconds("scores"),
                 kmeans = seconds("kmeans"), numpy = seconds("numpy");
    // A missing total counts as a failed anchor: its output is shown, and the report still prints
    // PhaseRuns' own figures, with a ratio of -1.
    if (numpy < 0)
        std::fprintf(stderr, "anchor: %s %s\n", qPrintable(out), p.readAllStandardError().constData());

    const double ours = median(compTimes) + median(clusTimes);
    std::printf("bench_phases: %d images of %d x %d, %lld one-pixel bins, K = %d, k = 5, S = 4, 10 restarts; "
                "%d cores, %d engine threads (shared machine, load average %s before, %s after), medians of %d\n",
                images, side, side, static_cast<long long>(bins), K, QThread::idealThreadCount(),
                engine.threadCount(), loadBefore.constData(), loadAverage().constData(), repetitions);
    std::printf("PhaseRuns components: %8.3f s (DtD pass %.3f s, eigen and scores pass %.3f s)\n", median(compTimes),
                median(gramTimes), median(compTimes) - median(gramTimes));
    std::printf("PhaseRuns clusters:   %8.3f s (k-means %.3f s, kept restart %d iterations; spectra pass %.3f s; "
                "error pass %.3f s)\n",
                median(clusTimes), median(kmeansTimes), iterations, median(spectraTimes),
                median(clusTimes) - median(kmeansTimes) - median(spectraTimes));
    std::printf("PhaseRuns total:      %8.3f s\n", ours);
    // The bracket repeats the rest of the script's "kmeans: " line as it was printed.
    std::printf("numpy/sklearn: D.T@D %.3f s, eigh %.3f s, D@V %.3f s, KMeans %.3f s; total %.3f s  (%s)\n", gram,
                eigh, scores, kmeans, numpy, qPrintable(out.section(QLatin1String("kmeans: "), 1).section('\n', 0, 0)));
    std::printf("ratio PhaseRuns / anchor: %.2f (the aim: at most 0.5)\n", numpy > 0 ? ours / numpy : -1.0);
    // With the defaults this is 419430400 + 2 x 1048576 x 10 x 8 = 587202560 bytes, printed as 587
    // MB. It is only reported; exceeding it doesn't change the exit code.
    const qint64 allowed = stackBytes + 2 * bins * K * 8;
    std::printf(
        "peak memory %.0f MB, of which %.0f MB before the runs (the program and the stack of %.0f MB): the runs "
        "added %.0f MB, against 2 x bins x K doubles = %.0f MB (stack + that: %.0f MB)\n",
        peak / 1e6, peakBefore / 1e6, stackBytes / 1e6, (peak - peakBefore) / 1e6, 2.0 * bins * K * 8 / 1e6,
        allowed / 1e6);
    return 0;
}
