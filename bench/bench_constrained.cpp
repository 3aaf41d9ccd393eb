// The 2D LCF run of the main window with 4 references on side x side one-pixel bins of an
// n-image stack, weights non-negative and summing to one, against its anchor: the same run on
// the same bins, stack, references, form, thread count and map images (only at the end) without
// constraint. The two are measured in turns, one of each a repetition, so that a shared
// machine's load weighs on both alike; the figures are the medians. Also, on one thread, the
// fit of one bin on the run's fast path alone (normalised sample ready), each way, which says
// what the constrained solve and the goodness of fit add to a bin. The machine may be shared:
// the figures say how many cores it has and its load average, not how many were free.
//
//   bench_constrained [images=200] [side=512] [repetitions=3]
#include "analysis/LCFFit.h"
#include "bench/BenchKit.h"
#include "image/LoadTiff.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/LCFReference.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Four references on 8900, 8902, … eV: 0 up to 8996 eV, 1 from 9010 eV, each through its own
// edge shape between.
double ramp(int e, int from, int to)
{
    return e <= from ? 0.0 : e >= to ? 1.0 : double(e - from) / (to - from);
}
double ref1(int e)
{
    return ramp(e, 8996, 9004);
}
double ref2(int e)
{
    return ramp(e, 8996, 9000) * (e > 9000 && e < 9010 ? 1.5 : 1.0);
}
double ref3(int e)
{
    return ramp(e, 9000, 9010);
}
double ref4(int e)
{
    return ramp(e, 8996, 9010) * (e == 9004 ? 1.3 : 1.0);
}
double (*const refs[4])(int) = {ref1, ref2, ref3, ref4};

// The fractions vary across the image and the thickness down it; a quarter of the bins mixes
// in a negative share of the fourth reference, where the constraint binds.
void image(std::vector<quint16> &data, int side, int e)
{
    data.resize(size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double a = double(x) / (side - 1), b = double(y) / (side - 1);
            double w[4] = {0.4 * a, 0.3 * (1 - a), 0.3 * b, 0.3 * (1 - b)};
            if (x < side / 2 && y < side / 2)
                w[3] = -0.1;
            double sum = 0, mu = 0;
            for (double v : w)
                sum += v;
            for (int k = 0; k < 4; ++k)
                mu += w[k] / sum * refs[k](e);
            const double t = 1 + double(y) / side;
            data[size_t(y) * side + x] = quint16(std::lround(60000 * std::exp(-t * mu)));
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 200;
    const int side = argc > 2 ? std::atoi(argv[2]) : 512;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    BenchProgram program(argc, argv);
    QApplication &app = program.app;
    QTemporaryDir &dir = program.dir;

    std::vector<int> energies;
    for (int k = 0; k < images; ++k)
        energies.push_back(8900 + 2 * k);
    QStringList files;
    {
        TiffWriter writer;
        std::vector<quint16> data;
        for (int e : energies) {
            image(data, side, e);
            const QString name = QStringLiteral("%1/s_%2_0000.tif").arg(dir.path()).arg(e);
            if (!writer.write(name, unsigned(side), side, data.data())) {
                std::fprintf(stderr, "bench_constrained: cannot write the stack\n");
                return 1;
            }
            files << name;
        }
    }
    QString refFiles[4];
    for (int k = 0; k < 4; ++k) {
        refFiles[k] = dir.filePath(QStringLiteral("r%1.dat").arg(k));
        if (!BenchKit::writeReference(refFiles[k], refs[k], energies)) {
            std::fprintf(stderr, "bench_constrained: cannot write the references\n");
            return 1;
        }
    }

    Body body;
    if (!loadI1Stack(app, body, files))
        return 1;
    Analyzer *a = body.parts().analyzer;
    a->selectAnalysisMode(0);
    for (int k = 0; k < 4; ++k)
        a->setLCFStd(k, true, 0, refFiles[k], QStringLiteral("0"));
    a->setLCFMode(0);
    a->DispOnTime->setChecked(false);
    AnalyzeCond region;
    if (!body.fillAnalyzeCond(region)) {
        std::fprintf(stderr, "bench_constrained: no region\n");
        return 1;
    }
    const qint64 bins = RunRegion(region).count();
    const QByteArray loadBefore = BenchKit::loadAverage();

    // The whole runs, in turns.
    std::vector<double> plain, constrained;
    int negative = 0, bound = 0;
    for (int r = 0; r < runs; ++r) {
        a->setLCFConstraint(0);
        plain.push_back(medianRunSeconds(app, body, 1, [&body] { body.startLCF2DAnalysis(); }));
        if (r == 0) {
            for (qint64 i = 0; i < bins; ++i) {
                const RunBin bin = RunRegion(region).bin(i);
                for (int k = 0; k < 4; ++k)
                    if (a->refs[k]->maps[1]->valueAt(bin.cx, bin.cy) < 0) {
                        ++negative;
                        break;
                    }
            }
        }
        a->setLCFConstraint(2);
        constrained.push_back(medianRunSeconds(app, body, 1, [&body] { body.startLCF2DAnalysis(); }));
        if (r == 0) {
            for (qint64 i = 0; i < bins; ++i) {
                const RunBin bin = RunRegion(region).bin(i);
                for (int k = 0; k < 4; ++k)
                    if (a->refs[k]->maps[1]->valueAt(bin.cx, bin.cy) == 0) {
                        ++bound;
                        break;
                    }
            }
        }
    }
    const double tPlain = BenchKit::median(plain), tConstrained = BenchKit::median(constrained);

    // One bin's fit on the fast path's table, on this thread: a sample normalised once.
    const LCFRefSnapshots set = a->referenceSet();
    QVector<double> E;
    for (int e : energies)
        E << e;
    double perBin[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        LCFFit fit(false, set, 0, 30000, c == 0 ? LCFConstraint::None : LCFConstraint::SumToOne);
        fit.prepareFor(E);
        const LCFFit::FlatPlan plan = fit.flatPlan();
        std::vector<double> d(images);
        std::vector<QPointF> raw(images);
        LCFFit::Scratch w;
        LCFResult result;
        const char *failure = nullptr;
        const int reps = 200000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < reps; ++i) {
            // A negative share of the fourth reference, varied so that no two fits are alike.
            const double s = 0.05 + 1e-7 * (i % 1000);
            for (int k = 0; k < images; ++k) {
                d[k] = 0.4 * ref1(energies[k]) + 0.3 * ref2(energies[k]) + 0.3 * ref3(energies[k])
                    - s * ref4(energies[k]);
                raw[k] = QPointF(energies[k], d[k]);
            }
            LCFFit::FlatSample fs;
            fs.points = images;
            fs.raw = raw.data();
            fs.dnorm = d.data();
            fs.dMut = 1;
            fit.fitFlat(plan, fs, w, result, failure);
        }
        // The sample's own making is the same both ways and is left in: the difference is the fit's.
        perBin[c] = t.nsecsElapsed() * 1e-3 / reps;
    }

    std::printf("bench_constrained: %d images of %d x %d, %lld one-pixel bins, 4 references, LCF, %d thread(s) of "
                "%d cores, images at the end only; %d repetitions in turns, medians\n",
                images, side, side, bins, body.parts().runEngine.threadCount(), QThread::idealThreadCount(), runs);
    std::printf("unconstrained run (the anchor): %.3f s; bins with a negative weight: %d of %lld\n", tPlain, negative,
                bins);
    std::printf("non-negative, summing to one: %.3f s; bins with a weight held at 0: %d; ratio %.2f (limit 1.5)\n",
                tConstrained, bound, tConstrained / tPlain);
    std::printf("one fit on the fast path's table, one thread (sample made in the loop): %.3f us plain, %.3f us "
                "constrained with R-factor and reduced chi2\n",
                perBin[0], perBin[1]);
    std::printf("load average before %s, after %s\n", loadBefore.constData(), BenchKit::loadAverage().constData());
    return 0;
}
