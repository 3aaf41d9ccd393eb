// What this machine's cores give together, to read the other benchmarks' speed-ups against: the
// same scalar work (a sum of logarithms and quotients, in registers, no memory traffic and no
// sharing) on 1, 2, 4, … threads, each thread doing one thread's whole share, so that the rate
// of k threads against one is what k cores can give at best to work that shares nothing. On a
// virtual machine whose cores are hyperthreads of fewer physical cores, or whose host is busy,
// this stays well below k. Medians of several rounds, the thread counts taking turns.
//
//   bench_ceiling [rounds=5] [threads=ideal]
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// One thread's share; the result is kept so that the loop is not left out.
double share(long steps)
{
    double s = 0, q = 1;
    for (long i = 1; i <= steps; ++i) {
        s += std::log(double(i));
        q = 1.0 + 1.0 / (q + double(i & 7));
    }
    return s + q;
}

double secondsOn(int threads, long steps)
{
    std::vector<double> out(size_t(threads) * 8, 0.0); // a cache line of its own each
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&out, t, steps] { out[size_t(t) * 8] = share(steps); });
    for (std::thread &t : pool)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (out[0] == 42.0) // never true; keeps the results
        std::printf("%g\n", out[0]);
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double loadAverage()
{
    double l = -1;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &l) != 1)
            l = -1;
        std::fclose(f);
    }
    return l;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 5);
    const int most = std::max(1, argc > 2 ? std::atoi(argv[2]) : QThread::idealThreadCount());
    std::vector<int> counts;
    for (int k = 1; k < most; k *= 2)
        counts.push_back(k);
    counts.push_back(most);

    // About half a second a share on one of this machine's cores.
    const long steps = 60000000;
    const double before = loadAverage();
    std::vector<std::vector<double>> t(counts.size());
    for (int r = 0; r < rounds; ++r) {
        for (size_t c = 0; c < counts.size(); ++c)
            t[c].push_back(secondsOn(counts[c], steps));
    }
    std::printf("bench_ceiling: %d cores, load average %.2f before, %.2f after; medians of %d rounds\n",
                QThread::idealThreadCount(), before, loadAverage(), rounds);
    const double one = median(t[0]);
    for (size_t c = 0; c < counts.size(); ++c) {
        const double s = median(t[c]);
        std::printf("%2d thread(s): %.3f s for %d shares, %.2fx one thread's rate\n", counts[c], s, counts[c],
                    counts[c] * one / s);
    }
    return 0;
}
