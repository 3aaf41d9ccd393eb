// The 2D LCF run of the main window on side x side one-pixel bins of an n-image stack against
// 2 references, map images only at the end: bins per second of the whole run on the run engine
// with one pool thread and with all of them (the maps compared bit for bit), the cost of each
// step of a bin on one thread on the run's fast path and on the general path, the whole program
// running the same LCF from a script ("-b script -x", its run timed by the time stamps of its
// "2da 2:" and "2da 3:" log lines), and the anchors, started by this benchmark on a raw copy of
// the same stack written alongside the images: bench/lcf_numpy.py, the same steps as a
// vectorised numpy script on one core; bench/lcf_numba.py, the same steps per pixel in numba on
// all the threads (compile time left out); and lcf_kernel, the same steps as a C++/OpenMP kernel
// on ready arrays on one thread and on all. Each anchor keeps the same maps as the run (fresh
// arrays each run). The run and the numba and kernel anchors are measured in turns, one of each
// a repetition, so that a shared machine's load weighs on all of them alike; the figures are
// the medians. The machine may be shared: the figures say how many cores it has and its load
// average, not how many were free.
//
//   bench_runs [images=100] [side=256] [repetitions=3]
#include "analysis/AnalyzeProc.h"
#include "analysis/LCFFit.h"
#include "app/Globals.h"
#include "batch/CmdLine.h"
#include "bench/BenchKit.h"
#include "image/LoadTiff.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/LCFReference.h"
#include "runs/BinFastPath.h"
#include "spectrum/ElementTable.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using BenchKit::anchorSeconds;

// The fraction of R1 varies across the image, the thickness down it, so that no two bins
// are fitted alike; the raw copy is the anchors' input.
QStringList writeStack(const QString &dir, int images, int side)
{
    QFile raw(dir + QStringLiteral("/stack.u16"));
    if (!raw.open(QIODevice::WriteOnly))
        return {};
    return BenchKit::writeTwoReferenceStack(dir, BenchKit::stackEnergies(images), side, lcfR1, lcfR2, &raw);
}

// Seconds between the "2da 2:" and "2da 3:" lines of a program's log; -1 without them.
double runSeconds(const QByteArray &log)
{
    const QRegularExpression line(QStringLiteral("\"2da ([23]):\" \"(\\d{6} \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\""));
    QDateTime from, to;
    auto it = line.globalMatch(QString::fromUtf8(log));
    while (it.hasNext()) {
        const auto m = it.next();
        const QDateTime t = QDateTime::fromString(m.captured(2), QStringLiteral("yyMMdd hh:mm:ss.zzz"));
        (m.captured(1) == QLatin1String("2") ? from : to) = t;
    }
    return from.isValid() && to.isValid() ? from.msecsTo(to) * 1e-3 : -1;
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    return f.readAll().split(' ').mid(0, 3).join(' ');
}

QByteArray mapBytes(const Body &body)
{
    QByteArray all;
    for (const MapData *m : body.parts().lcfRun.maps())
        all.append(reinterpret_cast<const char *>(m->data), int(sizeof(double) * m->cellLayout().count()));
    const Analyzed2DRes &z = body.parts().analyzer->zansaMap;
    all.append(reinterpret_cast<const char *>(z.data), int(sizeof(double) * z.cellLayout().count()));
    return all;
}

} // namespace

int main(int argc, char *argv[])
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 100;
    const int side = argc > 2 ? std::atoi(argv[2]) : 256;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    initGlobals();
    buildColorTables();
    initBatchWords();
    QApplication app(argc, argv);
    initSorbentineResources();
    loadVictoreenTable();
    QTemporaryDir dir;
    DataRoot = dir.path();
    const QString r1 = dir.filePath(QStringLiteral("r1.dat")), r2 = dir.filePath(QStringLiteral("r2.dat"));
    const QStringList files = writeStack(dir.path(), images, side);
    if (files.isEmpty() || !BenchKit::writeReference(r1, lcfR1, BenchKit::stackEnergies(images))
        || !BenchKit::writeReference(r2, lcfR2, BenchKit::stackEnergies(images))) {
        std::fprintf(stderr, "bench_runs: cannot write the stack\n");
        return 1;
    }

    Body body;
    if (!loadI1Stack(app, body, files))
        return 1;
    Analyzer *a = body.parts().analyzer;
    a->selectAnalysisMode(0);
    a->setLCFStd(0, true, 0, r1, QStringLiteral("0"));
    a->setLCFStd(1, true, 0, r2, QStringLiteral("0"));
    a->setLCFMode(0);
    a->DispOnTime->setChecked(false);

    AnalyzeCond region;
    if (!body.fillAnalyzeCond(region)) {
        std::fprintf(stderr, "bench_runs: no region\n");
        return 1;
    }
    const qint64 bins = RunRegion(region).count();

    const int cores = QThread::idealThreadCount();
    const int counts[2] = {1, cores};
    const QByteArray loadBefore = loadAverage();

    // The fit of the step timings, as the run makes it.
    LCFRefSnapshots refs;
    for (int j = 0; j < a->refs.size(); ++j)
        refs << a->refs[j]->snapshot(j);
    LCFFit fit(false, refs, a->LCFRange1->text().toDouble(), a->LCFRange2->text().toDouble());
    QVector<double> energies;
    for (const TiffData *image : body.parts().stacks.images(ImageStacks::Stack::I1))
        energies << image->energy;
    fit.prepareFor(energies);

    // The steps of a bin alone, on this thread, over a sample of bins spread across the region.
    const int sample = int(std::min<qint64>(bins, 16384));
    const BinRecipe recipe = body.binRecipe();
    const BinSpectrumSource source = body.binSpectrumSource();
    double sink = 0;

    // The fast path: the box sums of runs of bins along a row, gathered as the run gathers them,
    // and each bin's absorption from them; the flat normalisation; the flat fit. Each step's
    // median over as many passes as there are repetitions.
    const BinFastPath fast(source, energies, 0, 0, recipe.fastPathSettings(), fit);
    const int n = energies.size();
    double fastSpectrum = -1, fastNormalisation = -1, fastFit = -1;
    int fastBins = 0;
    if (fast.usable()) {
        const BinFastPathSettings settings = recipe.fastPathSettings();
        FlatNormalize norm(energies, settings.linear, settings.cond);
        const LCFFit::FlatPlan plan = fit.flatPlan();
        norm.setNormalizedRange(plan.fitFrom, plan.fitTo);
        FlatNormalize::Scratch ws;
        norm.prepare(ws);
        const int run = 32; // bins a gathering, as the run gathers them
        const int groupsPerRow = std::max(1, side / run);
        const int groups = std::max(1, sample / run);
        const int rowsUsed = (groups + groupsPerRow - 1) / groupsPerRow;
        std::vector<double> values(size_t(groups) * run * n);
        std::vector<int> binsOf(static_cast<size_t>(groups)); // bins of each gathering
        BinSums sums;
        std::vector<double> dnorm(values.size()), dMut(size_t(groups) * run);
        std::vector<char> normalised(size_t(groups) * run, 0);
        LCFFit::Scratch fw;
        LCFResult r;
        const char *failure = nullptr;
        std::vector<double> spectrumTimes, normalisationTimes, fitTimes;
        for (int pass = 0; pass < runs; ++pass) {
            fastBins = 0;
            QElapsedTimer t;
            t.start();
            for (int g = 0; g < groups; ++g) {
                const int y = region.y0 + int(qint64(g / groupsPerRow) * side / rowsUsed);
                const int x0 = region.x0 + (g % groupsPerRow) * run;
                const int count = std::min(run, side - (g % groupsPerRow) * run);
                gatherBinSums(source, x0, 1, count, y, 0, 0, sums, fast.i0Plan());
                for (int k = 0; k < count; ++k)
                    fast.absorption(source, sums, k, values.data() + (size_t(g) * run + k) * n);
                binsOf[size_t(g)] = count;
                fastBins += count;
            }
            spectrumTimes.push_back(t.nsecsElapsed() * 1e-3 / fastBins);
            t.restart();
            for (int g = 0; g < groups; ++g) {
                for (int k = 0; k < binsOf[size_t(g)]; ++k) {
                    const size_t b = size_t(g) * run + k;
                    const double *v = values.data() + b * n;
                    std::copy(v, v + n, ws.valueData());
                    if (!norm.normalize(ws))
                        continue;
                    normalised[b] = 1;
                    std::copy(ws.dnorm.begin(), ws.dnorm.end(), dnorm.begin() + std::ptrdiff_t(b * n));
                    dMut[b] = ws.dMut;
                }
            }
            normalisationTimes.push_back(t.nsecsElapsed() * 1e-3 / fastBins);
            int fitted = 0;
            t.restart();
            for (size_t b = 0; b < normalised.size(); ++b) {
                if (!normalised[b])
                    continue;
                LCFFit::FlatSample fs;
                fs.points = n;
                fs.raw = ws.pointData(); // the values of the last bin: the LCF fit reads none
                fs.dnorm = dnorm.data() + b * n;
                fs.dMut = dMut[b];
                fit.fitFlat(plan, fs, fw, r, failure);
                sink += r.Z;
                ++fitted;
            }
            if (fitted > 0)
                fitTimes.push_back(t.nsecsElapsed() * 1e-3 / fitted);
        }
        fastSpectrum = BenchKit::median(spectrumTimes);
        fastNormalisation = BenchKit::median(normalisationTimes);
        fastFit = fitTimes.empty() ? -1 : BenchKit::median(fitTimes);
    }

    // The general path: the bin spectrum, the recipe's spectrum, LCFFit::fit.
    std::vector<QPoint> at;
    at.reserve(size_t(sample));
    for (int i = 0; i < sample; ++i) {
        const qint64 b = qint64(i) * bins / sample;
        at.emplace_back(region.x0 + int(b % side), region.y0 + int(b / side));
    }
    std::vector<Spectrum> spectra(static_cast<size_t>(sample));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < sample; ++i)
        spectra[size_t(i)] = source.at(at[size_t(i)].x(), at[size_t(i)].y(), 0, 0);
    const double binSpectrum = t.nsecsElapsed() * 1e-3 / sample;
    t.restart();
    for (int i = 0; i < sample; ++i)
        sink += recipe.spectrum(spectra[size_t(i)], 0.0).dMut;
    const double normalisation = t.nsecsElapsed() * 1e-3 / sample;
    std::vector<XafsSpectrum> normalised;
    normalised.reserve(size_t(sample));
    for (int i = 0; i < sample; ++i)
        normalised.push_back(recipe.spectrum(spectra[size_t(i)], 0.0));
    LCFFit::Scratch w;
    LCFResult r;
    Spectrum curve;
    const char *failure = nullptr;
    t.restart();
    for (int i = 0; i < sample; ++i) {
        fit.fit(normalised[size_t(i)], w, r, curve, failure);
        sink += r.Z;
    }
    const double fitUs = t.nsecsElapsed() * 1e-3 / sample;

    // The run on one pool thread and on all of them, the numba script and the kernel on one
    // thread and on all, in turns: each repetition runs every one of them once.
    const QString raw = dir.filePath(QStringLiteral("stack.u16"));
    const QStringList stackArgs = {raw, QString::number(images), QString::number(side), r1, r2};
    const QString kernel = QCoreApplication::applicationDirPath() + QStringLiteral("/lcf_kernel");
    const QString numbaScript = QStringLiteral(SORBENTINE_SOURCE_DIR "/bench/lcf_numba.py");
    std::vector<double> runTimes[2], numbaTimes, kernelTimes[2];
    QByteArray maps[2];
    for (int rep = 0; rep < runs; ++rep) {
        for (int c = 0; c < 2; ++c) {
            body.parts().runEngine.setThreadCount(counts[c]);
            runTimes[c].push_back(medianRunSeconds(app, body, 1, [&body] { body.startLCF2DAnalysis(); }));
            maps[c] = mapBytes(body);
        }
        const double numbaRun = anchorSeconds(QStringLiteral("/usr/bin/python3"),
                                              QStringList{numbaScript} + stackArgs
                                                  + QStringList{QString::number(cores), QStringLiteral("1")},
                                              QStringLiteral("numba"));
        if (numbaRun > 0)
            numbaTimes.push_back(numbaRun);
        for (int c = 0; c < 2; ++c) {
            const double k
                = anchorSeconds(kernel, stackArgs + QStringList {QString::number(counts[c]), QStringLiteral("1")},
                                QStringLiteral("kernel"));
            if (k > 0)
                kernelTimes[c].push_back(k);
        }
    }
    const double seconds[2] = {BenchKit::median(runTimes[0]), BenchKit::median(runTimes[1])};
    const double numba = numbaTimes.empty() ? -1 : BenchKit::median(numbaTimes);
    const double kernelSeconds[2] = {kernelTimes[0].empty() ? -1 : BenchKit::median(kernelTimes[0]),
                                     kernelTimes[1].empty() ? -1 : BenchKit::median(kernelTimes[1])};

    // The whole program on the same stack and references, from a script.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../Sorbentine");
    const QString script = dir.filePath(QStringLiteral("run.bat"));
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
            return 1;
        QTextStream s(&f);
        s << "Use_I0 0\nset_band_w 0\nset_band_h 0\n"
          << "load_I1_files_of_pattern NEW \"" << dir.path() << "/\" *.tif\n"
          << "analyzer_set_LCF_std 0 1 0 \"" << r1 << "\" 0\n"
          << "analyzer_set_LCF_std 1 1 0 \"" << r2 << "\" 0\n"
          << "analyzer_select_analysis_mode 0\nanalyzer_set_LCF_mode 0\nanalyzer_exec_LCF\nquit\n";
    }
    double programRun[2] = {-1, -1}, programWall[2] = {-1, -1};
    for (int c = 0; c < 2; ++c) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SORBENTINE_RUN_THREADS"), QString::number(counts[c]));
        p.setProcessEnvironment(env);
        QElapsedTimer wall;
        wall.start();
        p.start(program, {QStringLiteral("-e"), QStringLiteral("-b"), script, QStringLiteral("-x")});
        if (p.waitForFinished(600000)) {
            programWall[c] = wall.nsecsElapsed() * 1e-9;
            programRun[c] = runSeconds(p.readAllStandardError());
        } else {
            p.kill();
            p.waitForFinished();
        }
    }

    // The numpy script on one core, once: it takes many times longer than the others.
    const double numpy = anchorSeconds(
        QStringLiteral("/usr/bin/python3"),
        QStringList {QStringLiteral(SORBENTINE_SOURCE_DIR "/bench/lcf_numpy.py")} + stackArgs, QStringLiteral("numpy"));

    std::printf("bench_runs: %d images of %d x %d, %lld one-pixel bins, 2 references, LCF, images at the end only; "
                "%d cores (shared machine, load average %s before, %s after), medians of %d repetitions in turns\n",
                images, side, side, static_cast<long long>(bins), cores, loadBefore.constData(),
                loadAverage().constData(), runs);
    for (int c = 0; c < 2; ++c)
        std::printf("run through Body, %d thread(s): %8.0f bins/s  (%.3f s a run)\n", counts[c], bins / seconds[c],
                    seconds[c]);
    std::printf("  maps of 1 and %d threads bit-identical: %s;  speed-up %.2fx\n", cores,
                maps[0] == maps[1] ? "yes" : "NO", seconds[0] / seconds[1]);
    if (fast.usable())
        std::printf("  one thread, per bin, fast path (the run's common way): box sums and absorption %.2f us, flat "
                    "normalisation %.2f us, flat fit %.2f us\n",
                    fastSpectrum, fastNormalisation, fastFit);
    else
        std::printf("  one thread, per bin, fast path: not taken by this run\n");
    std::printf("  one thread, per bin, general path: bin spectrum %.2f us, normalisation %.2f us, fit %.2f us\n",
                binSpectrum, normalisation, fitUs);
    for (int c = 0; c < 2; ++c)
        std::printf("whole program, %d thread(s): run %.3f s (2da 2: to 2da 3:), process %.3f s\n", counts[c],
                    programRun[c], programWall[c]);
    if (numpy > 0)
        std::printf("numpy script (lcf_numpy.py, one core): %.3f s;  run on %d threads is %.1fx faster, program run "
                    "%.1fx\n",
                    numpy, cores, numpy / seconds[1], programRun[1] > 0 ? numpy / programRun[1] : 0.0);
    if (numba > 0)
        std::printf("numba script (lcf_numba.py, %d threads, compile left out): %.3f s;  the run takes %.2fx its time "
                    "(target at most 0.5x)\n",
                    cores, numba, seconds[1] / numba);
    for (int c = 0; c < 2; ++c) {
        if (kernelSeconds[c] > 0)
            std::printf(
                "C++ kernel (lcf_kernel, %d thread(s)): %.3f s, %.2f us a bin;  the run takes %.2fx its time%s\n",
                counts[c], kernelSeconds[c], kernelSeconds[c] * 1e6 / bins, seconds[c] / kernelSeconds[c],
                c == 0 ? " (target at most 1.5x)" : "");
    }
    std::printf("run on %d threads against one: %.2fx (target at least 7x on 8 cores)\n", cores,
                seconds[0] / seconds[1]);
    if (sink == 12345.678)
        std::printf("\n");
    return 0;
}
