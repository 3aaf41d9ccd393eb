// A whole 2D LCF run through the main window and the analysis thread: 256 x 256 one-pixel
// bins of a 100-image stack against 2 references, map images only at the end. Prints bins per
// second of the run and, measured separately in the same process, the cost of each step of a
// bin: its spectrum from the stack, its normalisation, the fit through the worker called
// directly, the filing into the maps, and a bare queued round trip to the analysis thread; the
// rest of the run's time per bin is the hand-off between the threads and the panel's relay.
//
//   bench_runs [images=100] [side=256] [runs=3]
#include "analysis/AnalyzeProc.h"
#include "analysis/Analyzer.h"
#include "analysis/LCFReference.h"
#include "app/Globals.h"
#include "image/LoadTiff.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "spectrum/ElementTable.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The step-edge references of the analysis tests on 8900, 8902, … eV.
double referenceR1(int e)
{
    return e <= 8996 ? 0.0 : e == 8998 ? 0.25 : e == 9000 ? 0.5 : e == 9002 ? 0.75 : 1.0;
}
double referenceR2(int e)
{
    return e <= 8996 ? 0.0 : e == 8998 ? 0.1 : e == 9000 ? 1.6 : e == 9002 ? 1.3 : 1.0;
}

bool writeReference(const QString &file, double (*r)(int), int images)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    for (int k = 0; k < images; ++k)
        out << 8900 + 2 * k << ' ' << r(8900 + 2 * k) << '\n';
    return true;
}

// The fraction of R1 varies across the image, the thickness down it, so that no two bins
// are fitted alike.
QStringList writeStack(const QString &dir, int images, int side)
{
    QStringList files;
    TiffWriter writer;
    std::vector<quint16> data(size_t(side) * side);
    for (int k = 0; k < images; ++k) {
        const int e = 8900 + 2 * k;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const double a = double(x) / (side - 1), t = 1 + double(y) / side;
                const double mu = t * (a * referenceR1(e) + (1 - a) * referenceR2(e));
                data[size_t(y) * side + x] = quint16(std::lround(60000 * std::exp(-mu)));
            }
        }
        const QString name = QStringLiteral("%1/s_%2_0000.tif").arg(dir).arg(e);
        if (!writer.write(name, unsigned(side), side, data.data()))
            return {};
        files << name;
    }
    return files;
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
    QApplication app(argc, argv);
    initSorbentineResources();
    loadVictoreenTable();
    QTemporaryDir dir;
    DataRoot = dir.path();
    const QString r1 = dir.filePath(QStringLiteral("r1.dat")), r2 = dir.filePath(QStringLiteral("r2.dat"));
    const QStringList files = writeStack(dir.path(), images, side);
    if (files.isEmpty() || !writeReference(r1, referenceR1, images) || !writeReference(r2, referenceR2, images)) {
        std::fprintf(stderr, "bench_runs: cannot write the stack\n");
        return 1;
    }

    Body body;
    {
        bool ended = false;
        QObject::connect(body.i1Loader, &LoadTiff::finishLoadFiles, &body, [&ended] { ended = true; });
        body.readI1Files(files, true);
        while (!ended)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        app.processEvents();
    }
    if (body.i1Stack.size() != images) {
        std::fprintf(stderr, "bench_runs: %d of %d images loaded\n", int(body.i1Stack.size()), images);
        return 1;
    }
    body.UseI0->setChecked(false);
    body.HWidth->setText(QStringLiteral("0"));
    body.VWidth->setText(QStringLiteral("0"));
    Analyzer *a = body.analyzer;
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
    const qint64 bins = qint64((region.x1 - region.x0 + region.dx - 1) / region.dx)
        * ((region.y1 - region.y0 + region.dy - 1) / region.dy);

    // The whole run.
    std::vector<double> perBin;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        body.startLCF2DAnalysis();
        while (body.running)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        perBin.push_back(t.nsecsElapsed() * 1e-3 / bins);
    }
    const double whole = median(perBin);

    // The steps alone, over a sample of bins spread across the region.
    const int sample = int(std::min<qint64>(bins, 16384));
    const SuggestElm sElm = body.readSuggestElm();
    std::vector<QPoint> at;
    at.reserve(size_t(sample));
    for (int i = 0; i < sample; ++i) {
        const qint64 b = qint64(i) * bins / sample;
        at.emplace_back(region.x0 + int(b % side), region.y0 + int(b / side));
    }
    double sink = 0;
    std::vector<Spectrum> spectra(static_cast<size_t>(sample));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < sample; ++i)
        spectra[size_t(i)] = body.binSpectrumAt(at[size_t(i)].x(), at[size_t(i)].y(), 0, 0);
    const double binSpectrum = t.nsecsElapsed() * 1e-3 / sample;

    // Each spectrum made and dropped, as a run does; the fit below gets kept copies, made untimed.
    t.restart();
    for (int i = 0; i < sample; ++i) {
        const XafsSpectrum s(spectra[size_t(i)], QStringLiteral("Body-AaP"), 1, 0.0, sElm);
        sink += s.dMut;
    }
    const double normalisation = t.nsecsElapsed() * 1e-3 / sample;
    std::vector<XafsSpectrum> normalised;
    normalised.reserve(size_t(sample));
    for (int i = 0; i < sample; ++i)
        normalised.emplace_back(spectra[size_t(i)], QStringLiteral("Body-AaP"), 1, 0.0, sElm);

    LCFRefSnapshots refs;
    for (int j = 0; j < a->refs.size(); ++j)
        refs << a->refs[j]->snapshot(j);
    AnalyzeProc worker;
    worker.contAccess = true;
    QObject::connect(&worker, &AnalyzeProc::finished, [&sink](const LCFResult &r) { sink += r.Z; });
    const double sE0 = a->LCFRange1->text().toDouble(), eE0 = a->LCFRange2->text().toDouble();
    t.restart();
    for (int i = 0; i < sample; ++i)
        worker.analyzeSpectrumByLCF(normalised[size_t(i)], refs, quint64(i + 1), sE0, eE0, sElm);
    const double fit = t.nsecsElapsed() * 1e-3 / sample;

    // Filing the last answer of the run at every sampled bin.
    t.restart();
    for (int i = 0; i < sample; ++i) {
        body.lcfCond.cx = at[size_t(i)].x();
        body.lcfCond.cy = at[size_t(i)].y();
        body.recordResForAPoint();
    }
    const double recording = t.nsecsElapsed() * 1e-3 / sample;

    // A bare queued request to the analysis thread and its queued answer, one at a time.
    int answered = 0;
    t.restart();
    for (int i = 0; i < sample; ++i) {
        const int before = answered;
        QMetaObject::invokeMethod(
            a->worker, [a, &answered] { QMetaObject::invokeMethod(a, [&answered] { ++answered; }); },
            Qt::QueuedConnection);
        while (answered == before)
            app.processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double hop = t.nsecsElapsed() * 1e-3 / sample;

    const double steps = binSpectrum + normalisation + fit + recording;
    const double rest = whole - steps;
    auto share = [whole](double us) { return 100 * us / whole; };
    std::printf("bench_runs: %d images of %d x %d, %lld one-pixel bins, 2 references, LCF, images at the end only; "
                "%d cores, median of %d runs\n",
                images, side, side, static_cast<long long>(bins), QThread::idealThreadCount(), runs);
    std::printf("whole run through Body: %.0f bins/s (%.2f us a bin, %.2f s a run)\n", 1e6 / whole, whole,
                whole * bins * 1e-6);
    std::printf("  bin spectrum         %6.2f us  %5.1f %%\n", binSpectrum, share(binSpectrum));
    std::printf("  normalisation        %6.2f us  %5.1f %%\n", normalisation, share(normalisation));
    std::printf("  fit (worker direct)  %6.2f us  %5.1f %%\n", fit, share(fit));
    std::printf("  recording            %6.2f us  %5.1f %%\n", recording, share(recording));
    std::printf("  the rest: hops, relay %6.2f us  %5.1f %%  (a bare queued round trip: %.2f us)\n", rest, share(rest),
                hop);
    std::printf("engine steps alone: %.0f bins/s; target 20000 bins/s = 50 us a bin\n", 1e6 / steps);
    if (sink == 12345.678)
        std::printf("\n");
    return 0;
}
