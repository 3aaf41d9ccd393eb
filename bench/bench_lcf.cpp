// Per-bin cost of a 2D LCF run without the thread hand-off: normalise the bin's spectrum, fit it
// against the used references, build and normalise the fitted curve, compute the residual.
// 100-point spectra, 2 and 4 references, one core. Prints the median of several runs.

#include "analysis/AnalyzeProc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int points = 100;
// With a step of 1 the energies run from 8940 to 9039, so every edge position in shapes() lies
// well inside the range.
const double firstE = 8940;

double edge(double e, double e0, double width, double peak)
{
    // The arctangent rises from near 0 to near 1 and is 0.5 at e0; a smaller width makes it
    // steeper. The Gaussian has its top 4 above e0: with width 1 and peak 0.6 the curve is about
    // 0.58 at e0 and about 1.52 at e0 + 4.
    const double step = 0.5 + std::atan((e - e0) / width) / 3.1415926535;
    return step + peak * std::exp(-0.5 * std::pow((e - e0 - 4) / 2.0, 2));
}

Spectrum curveOf(const std::function<double(double)> &f)
{
    Spectrum s;
    for (int i = 0; i < points; ++i)
        s.append(firstE + i, f(firstE + i));
    return s;
}

QVector<std::function<double(double)>> shapes()
{
    // Callers index the first nRefs entries, so nRefs may not exceed the four given here. The
    // references and the bin mixtures both come from this list, so each bin is made of the very
    // curves it is fitted against.
    return {
        [](double e) { return edge(e, 8979, 1.5, 0.0); },
        [](double e) { return edge(e, 8983, 1.0, 0.6); },
        [](double e) { return edge(e, 8986, 2.5, 0.2); },
        [](double e) { return edge(e, 8981, 0.8, 1.0); },
    };
}

// Bin spectra: mixtures with a little deterministic noise, so that no two fits are alike.
QVector<Spectrum> bins(int nRefs, int count)
{
    const auto f = shapes();
    QVector<Spectrum> out;
    // The seed is fixed and runs on from bin to bin: the noise differs between bins but is the
    // same in every start of the program. The unsigned product wraps modulo 2^32, which is well
    // defined.
    unsigned seed = 12345;
    for (int b = 0; b < count; ++b) {
        Spectrum s;
        for (int i = 0; i < points; ++i) {
            const double e = firstE + i;
            double y = 0.1 + 0.0001 * i;
            // Weights cycle through 0.5 to 0.9, divided by nRefs. Bin 3 with two references gets
            // 0.8 / 2 = 0.4 and 0.9 / 2 = 0.45. The cycle repeats after five bins, so bins 3 and 8
            // differ by their noise alone.
            for (int j = 0; j < nRefs; ++j)
                y += (0.5 + 0.1 * ((b + j) % 5)) * f[j](e) / nRefs;
            seed = seed * 1103515245u + 12345u;
            // Sixteen bits of the seed become a value from -0.5 up to just under 0.5, so the noise
            // stays within 0.001 of the curve.
            y += 0.002 * (double((seed >> 8) & 0xffff) / 65536.0 - 0.5);
            s.append(e, y);
        }
        out << s;
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Takes the upper middle value for an even count; with the seven runs used here it is v[3],
    // the true median. An empty vector is not allowed.
    return v[v.size() / 2];
}

// Bins per second of `work` over `count` bins, median of `runs` runs.
double rate(int runs, int count, const std::function<void(int)> &work)
{
    std::vector<double> r;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        t.start();
        for (int b = 0; b < count; ++b)
            work(b);
        // The clock spans the whole loop, so one bin's time is not resolved: 4000 bins in 0.2 s
        // give 20 000 bins/s.
        r.push_back(count / (t.nsecsElapsed() * 1e-9));
    }
    return median(r);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 4000, runs = 7;
    std::printf("bench_lcf: %d-point spectra, %d bins per run, median of %d runs, %d cores on this machine, "
                "measured on one\n",
                points, count, runs, QThread::idealThreadCount());
    const SuggestElm sElm;
    for (int nRefs : {2, 4}) {
        const auto f = shapes();
        LCFRefSnapshots refs;
        for (int j = 0; j < nRefs; ++j) {
            XafsSpectrum r(curveOf(f[j]), QStringLiteral("ref"), 1, 0, sElm);
            // Set before the snapshot is taken from r on the next line.
            r.shifted = true;
            refs << LCFRefSnapshot::of(j, true, r);
        }
        const QVector<Spectrum> raw = bins(nRefs, count);
        // Built ahead of the timing, so that the fit-only figure below contains no normalisation.
        QVector<XafsSpectrum> normalised;
        for (const Spectrum &s : raw)
            normalised << XafsSpectrum(s, QStringLiteral("bin"), 1, 0, sElm);

        AnalyzeProc worker;
        worker.contAccess = true; // as in a 2D run
        double sink = 0;
        // Connected without a receiver object, the lambda runs directly in the emitting thread.
        // Summing Z makes use of the results of the timed work.
        QObject::connect(&worker, &AnalyzeProc::finished, [&sink](const LCFResult &r) { sink += r.Z; });

        for (bool mlcf : {false, true}) {
            // The spectrum is constructed inside the timed work, so this rate covers normalisation
            // and fit together.
            const double whole = rate(runs, count, [&](int b) {
                const XafsSpectrum s(raw[b], QStringLiteral("bin"), 1, 0, sElm);
                if (mlcf)
                    worker.analyzeSpectrumByMLCF(s, refs, quint64(b), 0, 30000, sElm);
                else
                    worker.analyzeSpectrumByLCF(s, refs, quint64(b), 0, 30000, sElm);
            });
            const double fitOnly = rate(runs, count, [&](int b) {
                if (mlcf)
                    worker.analyzeSpectrumByMLCF(normalised[b], refs, quint64(b), 0, 30000, sElm);
                else
                    worker.analyzeSpectrumByLCF(normalised[b], refs, quint64(b), 0, 30000, sElm);
            });
            std::printf("%s, %d references: %8.0f bins/s (%.1f us a bin); the fit with its curve and residual "
                        "alone %8.0f/s (%.1f us)\n",
                        mlcf ? "MLCF" : "LCF ", nRefs, whole, 1e6 / whole, fitOnly, 1e6 / fitOnly);
        }
        // Neither the references nor the kind of fit enters here, so it is measured once after
        // both. Its time should come near the difference between the two figures above.
        const double normalise = rate(runs, count, [&](int b) {
            const XafsSpectrum s(raw[b], QStringLiteral("bin"), 1, 0, sElm);
            sink += s.dMut;
        });
        std::printf("  of which one normalisation of a 100-point spectrum: %.1f us\n", 1e6 / normalise);
        // The comparison makes the sum matter to the output, so the compiler cannot drop the
        // measured work as unused.
        if (sink == 12345.678)
            std::printf("\n");
    }
    return 0;
}
