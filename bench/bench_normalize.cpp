// Normalisations per second on one core: the work a 2D map does once per pixel bin.
//
// Builds realistic bin spectra (an arctan edge at the Cu K edge with noise, 100 and 400 points
// on 1 eV and 0.5 eV steps, straight and Victoreen base lines, with and without a suggestion)
// and constructs an XafsSpectrum from each, as the main window does for every bin. Prints the
// median of several runs, the heap allocations per normalisation and the machine's core count.

#include "spectrum/Constants.h"
#include "spectrum/XafsSpectrum.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

// Every heap allocation of the process, Qt's containers included (they call malloc directly),
// counted by interposing the C allocator (a plain counter: this program has one thread).
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t n, size_t size);
void *__libc_realloc(void *p, size_t size);
void __libc_free(void *p);
}

namespace {
long allocations = 0;
}

extern "C" void *malloc(size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t n, size_t size)
{
    ++allocations;
    return __libc_calloc(n, size);
}

extern "C" void *realloc(void *p, size_t size)
{
    ++allocations;
    return __libc_realloc(p, size);
}

extern "C" void free(void *p)
{
    __libc_free(p);
}

namespace {

// μ(E) of one bin: falling pre-edge, an arctan edge of jump 0.8 at 8984 eV, a Victoreen-like
// post-edge and some counting noise.
QVector<Spectrum> binSpectra(int points, double step, int count, bool crossing = false)
{
    std::mt19937 rng(12345);
    std::normal_distribution<double> noise(0, 0.004);
    QVector<Spectrum> out;
    const double start = 8984 - points * step * 0.4;
    for (int k = 0; k < count; ++k) {
        Spectrum s;
        for (int i = 0; i < points; ++i) {
            const double e = start + i * step;
            const double l = hc / e;
            const double pre = 0.05 + 0.02 * l * l * l;
            const double post = 0.4 + 0.15 * l * l * l;
            const double stepFn = 0.5 + std::atan((e - 8984) / 1.5) / pi;
            // Crossing: a steep rising pre-edge and a falling post-edge, so the pre line gets a
            // Bezier junction.
            const double tilt = crossing ? 5e-3 * (e - 8984) * (1 - 2 * stepFn) : 0;
            s.append(e, pre + stepFn * (post - pre) + tilt + noise(rng));
        }
        out.append(s);
    }
    return out;
}

struct Result {
    double perSecond;
    double allocationsPerSpectrum;
    double checksum;
};

Result run(const QVector<Spectrum> &spectra, int linear, const SuggestElm &cond, int repeats)
{
    double checksum = 0;
    const long before = allocations;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repeats; ++r) {
        for (const Spectrum &s : spectra) {
            const XafsSpectrum x(s, QStringLiteral("bench"), linear, 0, cond);
            checksum += x.dMut + x.edge;
        }
    }
    const double seconds = timer.nsecsElapsed() * 1e-9;
    const double n = double(repeats) * spectra.size();
    return {n / seconds, (allocations - before) / n, checksum};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = 7;

    struct Case {
        const char *name;
        int points;
        double step;
        int linear;
        bool suggest;
        bool crossing;
    };
    const Case cases[] = {
        {"100 points, straight, no suggestion", 100, 1.0, 1, false, false},
        {"100 points, straight, suggestion   ", 100, 1.0, 1, true, false},
        {"100 points, Victoreen, no suggestion", 100, 1.0, 0, false, false},
        {"100 points, Victoreen, suggestion  ", 100, 1.0, 0, true, false},
        {"400 points, straight, no suggestion", 400, 0.5, 1, false, false},
        {"400 points, straight, suggestion   ", 400, 0.5, 1, true, false},
        {"400 points, Victoreen, no suggestion", 400, 0.5, 0, false, false},
        {"400 points, Victoreen, suggestion  ", 400, 0.5, 0, true, false},
        {"100 points, straight, junction     ", 100, 1.0, 1, false, true},
        {"400 points, straight, junction     ", 400, 0.5, 1, false, true},
    };

    printf("normalisations per second on one core (median of %d runs); cores on this machine: %d\n", runs,
           QThread::idealThreadCount());
    for (const Case &c : cases) {
        const QVector<Spectrum> spectra = binSpectra(c.points, c.step, 64, c.crossing);
        SuggestElm cond;
        cond.use = c.suggest;
        cond.E0 = 8980;
        const int repeats = c.points > 200 ? 200 : 600;
        run(spectra, c.linear, cond, repeats / 10); // warm-up
        std::vector<double> rates;
        Result last {};
        for (int r = 0; r < runs; ++r) {
            last = run(spectra, c.linear, cond, repeats);
            rates.push_back(last.perSecond);
        }
        std::sort(rates.begin(), rates.end());
        printf("  %s: %9.0f /s   (%.1f heap allocations per normalisation, checksum %.6g)\n", c.name,
               rates[rates.size() / 2], last.allocationsPerSpectrum, last.checksum);
    }
    return 0;
}
