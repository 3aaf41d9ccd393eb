// The I0 of an ".xsp" I0 spectrum of the most points a spectrum may have (100 000), made for
// a stack of 200 I1 images of 1024 x 1024 pixels: the spectrum read and parsed
// (I0Spectrum::read), its values at the 200 energies (I0Spectrum::valuesAt) and one flat I0
// image each (TiffData::makeFlat), as the main window makes them. The anchor does the same work
// under the same conditions: the same file read with stdio, each line split with strtod, the
// points sorted, the same values found by bisection and the same 200 rows allocated and
// filled. Prints the medians of several runs, the ratio and the load average. Run by hand.

#include "image/I0Spectrum.h"
#include "image/TiffData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr int points = 100000;
constexpr int images = 200;
constexpr int width = 1024;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The program's way; the sum of the values, so that nothing is left out.
double programWay(const QString &file, const std::vector<double> &energies)
{
    QVector<QPointF> pts;
    QString error;
    if (!I0Spectrum::read(file, pts, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    QVector<double> values;
    if (!I0Spectrum::valuesAt(pts, QVector<double>(energies.begin(), energies.end()), values, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    std::vector<std::unique_ptr<TiffData>> flats;
    double sum = 0;
    for (int i = 0; i < images; ++i) {
        flats.push_back(std::make_unique<TiffData>());
        flats.back()->makeFlat(float(values.at(i)), width, width);
        sum += flats.back()->pixelValue(width - 1, width - 1);
    }
    return sum;
}

// The anchor: the same work in plain C and C++.
double bareWay(const QString &file, const std::vector<double> &energies)
{
    std::FILE *f = std::fopen(QFile::encodeName(file).constData(), "r");
    if (!f)
        std::exit(1);
    std::vector<std::pair<double, double>> pts;
    pts.reserve(points);
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '#' || line[0] == '\n')
            continue;
        char *end = nullptr;
        const double e = std::strtod(line, &end);
        const double v = std::strtod(end, nullptr);
        pts.emplace_back(e, v);
    }
    std::fclose(f);
    std::stable_sort(pts.begin(), pts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::unique_ptr<float[]>> rows;
    double sum = 0;
    for (double e : energies) {
        auto it = std::lower_bound(pts.begin(), pts.end(), e, [](const auto &p, double x) { return p.first < x; });
        double v = it->second;
        if (it->first != e) {
            const auto &a = *(it - 1);
            v = (it->second - a.second) / (it->first - a.first) * (e - a.first) + a.second;
        }
        rows.emplace_back(new float[width]);
        std::fill(rows.back().get(), rows.back().get() + width, float(v));
        sum += rows.back()[width - 1];
    }
    return sum;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("i0.xsp"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray text = "# energy counts\n";
        for (int k = 0; k < points; ++k)
            text += QByteArray::number(8000 + 0.01 * k, 'f', 2) + ' ' + QByteArray::number(100000 + k % 977) + '\n';
        f.write(text);
    }
    std::vector<double> energies;
    for (int i = 0; i < images; ++i)
        energies.push_back(8000.5 + 4.99 * i);
    std::vector<double> mine;
    std::vector<double> anchor;
    double check = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        check += programWay(file, energies);
        mine.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        check -= bareWay(file, energies);
        anchor.push_back(t.nsecsElapsed() / 1e6);
    }
    double load[3] = {0, 0, 0};
    if (std::FILE *l = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(l, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(l);
    }
    std::printf("I0 of a %d-point spectrum for %d images of %d pixels a row (medians of 7 runs)\n", points, images,
                width);
    std::printf("program (read, values, flat images): %8.1f ms\n", median(mine));
    std::printf("anchor (stdio, strtod, bisection):   %8.1f ms\n", median(anchor));
    std::printf("ratio program / anchor: %.2f; values agree: %s; load average %.2f\n", median(mine) / median(anchor),
                check == 0 ? "yes" : "no", load[0]);
    return 0;
}
