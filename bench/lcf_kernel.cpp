// The per-pixel steps of bench/lcf_numpy.py as a plain C++/OpenMP kernel on ready uint16 arrays:
// the anchor bench_runs sets the program's 2D LCF against. Per pixel: mu = -ln(I1) (1 where I1
// is 0), a running mean of 5, straight pre- and post-edge lines around the steepest rise, the
// edge refined to the steepest crossing of their midline, the curve normalised between the
// lines, a two-reference least squares, the residual and the amounts. The references are
// normalised once. The stack is read into memory before the clock starts; the maps (two
// fractions, the residual, two amounts) are fresh arrays of each run, kept to its end, as the
// program keeps its maps.
//
//   lcf_kernel stack.u16 images side r1.dat r2.dat [threads=all] [runs=3]
//   -> "kernel: <seconds> s (<threads> threads; …)", the median of the runs

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Line
{
    double a = 0, b = 0;
};

// The least-squares line of mu over the energies in [lo, hi].
Line fitLine(const double *mu, const double *E, int n, double lo, double hi)
{
    double c = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        if (E[i] >= lo && E[i] <= hi) {
            c += 1;
            sx += E[i];
            sy += mu[i];
            sxx += E[i] * E[i];
            sxy += E[i] * mu[i];
        }
    }
    double d = c * sxx - sx * sx;
    if (d == 0)
        d = 1;
    Line l;
    l.a = (c * sxy - sx * sy) / d;
    l.b = (sy - l.a * sx) / std::max(c, 1.0);
    return l;
}

// mu normalised in place between its base lines; returns the edge jump. s is scratch of n.
double normalise(double *mu, const double *E, int n, double *s)
{
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int j = i - 2; j <= i + 2; ++j)
            sum += mu[std::clamp(j, 0, n - 1)];
        s[i] = sum / 5;
    }
    int steepest = 0;
    for (int i = 1; i < n - 1; ++i)
        if (s[i + 1] - s[i] > s[steepest + 1] - s[steepest])
            steepest = i;
    const double edge0 = E[steepest];
    const Line pre = fitLine(mu, E, n, E[0], edge0 - 10);
    const Line post = fitLine(mu, E, n, edge0 + 10, E[n - 1]);
    int best = 0;
    double bestRise = 0;
    for (int j = 0; j + 2 < n; ++j) {
        const double mid = ((pre.a * E[j + 1] + pre.b) + (post.a * E[j + 1] + post.b)) / 2;
        const double rise = s[j] < mid && mid < s[j + 2] ? s[j + 2] - s[j] : 0;
        if (rise > bestRise) {
            bestRise = rise;
            best = j;
        }
    }
    const double edge = E[1 + best];
    for (int i = 0; i < n; ++i) {
        const double p = pre.a * E[i] + pre.b;
        mu[i] = (mu[i] - p) / (post.a * E[i] + post.b - p);
    }
    return (post.a - pre.a) * edge + (post.b - pre.b);
}

bool readColumns(const char *file, std::vector<double> &e, std::vector<double> &v)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        s.imbue(std::locale::classic());
        double a, b;
        if (s >> a >> b) {
            e.push_back(a);
            v.push_back(b);
        }
    }
    return !e.empty();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: lcf_kernel stack.u16 images side r1.dat r2.dat [threads] [runs]\n");
        return 2;
    }
    const int n = std::atoi(argv[2]);
    const int side = std::atoi(argv[3]);
    const int threads = argc > 6 ? std::atoi(argv[6]) : omp_get_max_threads();
    const int runs = argc > 7 ? std::atoi(argv[7]) : 3;
    const size_t pixels = size_t(side) * side;
    std::vector<uint16_t> raw(pixels * n);
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in.read(reinterpret_cast<char *>(raw.data()), std::streamsize(raw.size() * sizeof(uint16_t)))) {
            std::fprintf(stderr, "lcf_kernel: can't read %zu images from %s\n", size_t(n), argv[1]);
            return 1;
        }
    }
    std::vector<double> E, r1, E2, r2;
    if (!readColumns(argv[4], E, r1) || !readColumns(argv[5], E2, r2) || int(E.size()) != n || int(E2.size()) != n) {
        std::fprintf(stderr, "lcf_kernel: the references must have %d points\n", n);
        return 1;
    }
    omp_set_num_threads(threads);

    std::vector<double> seconds;
    double meanFraction = 0, meanZ = 0, meanAmount = 0;
    for (int run = 0; run < runs; ++run) {
        const double t0 = omp_get_wtime();
        // The references once per run, as the program prepares them once per run.
        std::vector<double> R1 = r1, R2 = r2, scratch(n);
        normalise(R1.data(), E.data(), n, scratch.data());
        normalise(R2.data(), E.data(), n, scratch.data());
        double a11 = 0, a12 = 0, a22 = 0;
        for (int i = 0; i < n; ++i) {
            a11 += R1[i] * R1[i];
            a12 += R1[i] * R2[i];
            a22 += R2[i] * R2[i];
        }
        const double det = a11 * a22 - a12 * a12;
        std::vector<double> fraction1(pixels), fraction2(pixels), residual(pixels), amount1(pixels), amount2(pixels);
#pragma omp parallel
        {
            std::vector<double> mu(n), s(n);
#pragma omp for schedule(static, 256)
            for (long long p = 0; p < (long long)pixels; ++p) {
                for (int i = 0; i < n; ++i) {
                    const double v = raw[size_t(i) * pixels + size_t(p)];
                    mu[i] = v > 0 ? -std::log(v) : 1.0;
                }
                const double jump = normalise(mu.data(), E.data(), n, s.data());
                double b1 = 0, b2 = 0;
                for (int i = 0; i < n; ++i) {
                    b1 += R1[i] * mu[i];
                    b2 += R2[i] * mu[i];
                }
                const double c1 = (a22 * b1 - a12 * b2) / det;
                const double c2 = (a11 * b2 - a12 * b1) / det;
                double z = 0;
                for (int i = 1; i + 1 < n; ++i) {
                    const double d = mu[i];
                    const double q = d != 0 ? (c1 * R1[i] + c2 * R2[i] - d) / d : 1.0;
                    z += d != 0 ? q * q : 1.0;
                }
                fraction1[size_t(p)] = c1;
                fraction2[size_t(p)] = c2;
                residual[size_t(p)] = z / (n - 2) / n;
                amount1[size_t(p)] = c1 * std::max(jump, 0.0);
                amount2[size_t(p)] = c2 * std::max(jump, 0.0);
            }
        }
        seconds.push_back(omp_get_wtime() - t0);
        meanFraction = meanZ = meanAmount = 0;
        for (size_t p = 0; p < pixels; ++p) {
            meanFraction += fraction1[p];
            meanZ += residual[p];
            meanAmount += amount1[p];
        }
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("kernel: %.4f s (%d threads; %zu pixels; mean fraction %.4f, mean Z %.3g, amount %.4f)\n",
                seconds[seconds.size() / 2], threads, pixels, meanFraction / pixels, meanZ / pixels,
                meanAmount / pixels);
    return 0;
}
