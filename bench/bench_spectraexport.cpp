// Per-pixel spectra export: the raw XAFS form of every bin of a region through Body, against
// a bare fprintf loop writing the same numbers (centres, energy shift, energy and μ of every
// point, computed beforehand) in the same run. Median of several runs. Then the export on one
// pool thread and on all of them, into a file and into a device that keeps nothing (no disk
// to wait for: what the threads give by themselves), the two counts taking turns. Then the
// number text alone: the same numbers formatted into one buffer by snprintf("%.6g") and by
// the files' own formatter, side by side; both give the same bytes.
//
//   bench_spectraexport [images=200] [side=256] [runs=3]

#include "BenchKit.h"
#include "../tests/support/BodyForm.h"

#include "analysis/SpectraText.h"
#include "app/Globals.h"
#include "app/Startup.h"
#include "batch/CmdLine.h"
#include "image/LoadTiff.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "panels/EOFSetup.h"
#include "panels/SelectDataFiles.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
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
} // namespace

int main(int argc, char *argv[])
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 200;
    const int side = argc > 2 ? std::atoi(argv[2]) : 256;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

    initGlobals();
    buildColorTables();
    initBatchWords();
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    initSorbentineResources();

    QTemporaryDir dir;
    DataRoot = dir.path();
    QStringList files;
    {
        TiffWriter writer;
        std::vector<quint16> data(size_t(side) * side);
        for (int k = 0; k < images; ++k) {
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    data[size_t(y) * side + x] = quint16(1000 + (x * 7 + y * 13 + k * 31) % 20000);
            const QString name = dir.path() + QStringLiteral("/i%1.tif").arg(k, 4, 10, QLatin1Char('0'));
            writer.write(name, side, side, data.data());
            files.append(name);
        }
    }

    Body body;
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->FromFileNum->setChecked(true);
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->Start->setText(QStringLiteral("8900"));
    formWidget<SelectDataFiles>(body, "SelectI1Files")->eofSetup->Delta->setText(QStringLiteral("0.5"));
    if (!loadI1Stack(app, body, files))
        return 1;
    formWidget<ImgDispA>(body, "dispA")->resetImageViewWindow();
    formWidget<ImgDispA>(body, "dispA")->selected = false;

    // The same numbers for the bare loop, made before any timing.
    const int bins = side * side;
    std::vector<double> energy, mu;
    energy.reserve(size_t(bins) * images);
    mu.reserve(size_t(bins) * images);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const Spectrum s = body.binSpectrumAt(x, y, 0, 0);
            for (const QPointF &p : s.points) {
                energy.push_back(p.x());
                mu.push_back(p.y());
            }
        }
    }
    const int points = int(energy.size() / size_t(bins));

    const QString viaBody = dir.filePath(QStringLiteral("body.dat"));
    const QByteArray bareFile = QFile::encodeName(dir.filePath(QStringLiteral("bare.dat")));
    std::vector<double> bodyS, bareS;
    qint64 bodyBytes = 0, bareBytes = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        body.saveEachRawXafsSpectrum(viaBody);
        while (body.parts().runEngine.isActive())
            app.processEvents(QEventLoop::WaitForMoreEvents);
        bodyS.push_back(t.nsecsElapsed() / 1e9);
        bodyBytes = QFileInfo(viaBody).size();

        t.restart();
        FILE *f = std::fopen(bareFile.constData(), "w");
        if (!f)
            return 1;
        size_t i = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                std::fprintf(f, "%d %d %g", x, y, 0.0);
                for (int k = 0; k < points; ++k, ++i)
                    std::fprintf(f, " %g %g", energy[i], mu[i]);
                std::fputc('\n', f);
            }
        }
        std::fclose(f);
        bareS.push_back(t.nsecsElapsed() / 1e9);
        bareBytes = QFileInfo(QFile::decodeName(bareFile)).size();
    }
    const double b = median(bodyS), r = median(bareS);
    std::printf("cores %d, %d images, %d x %d bins, %d runs\n", QThread::idealThreadCount(), images, side, side, runs);
    std::printf("through Body: %.0f bins/s, %.1f MB/s (%.1f MB)\n", bins / b, bodyBytes / b / 1e6, bodyBytes / 1e6);
    std::printf("bare fprintf: %.0f bins/s, %.1f MB/s (%.1f MB)\n", bins / r, bareBytes / r / 1e6, bareBytes / 1e6);
    std::printf("ratio (Body / bare, bins/s): %.2f\n", r / b);

    // One pool thread against all of them, into the file and into /dev/null (written directly,
    // nothing to sync or replace).
    const QString nowhere = dir.filePath(QStringLiteral("nowhere.dat"));
    if (!QFile::link(QStringLiteral("/dev/null"), nowhere))
        return 1;
    const int threads = QThread::idealThreadCount();
    for (const QString &target : {viaBody, nowhere}) {
        std::vector<double> wall[2];
        for (int run = 0; run < runs; ++run) {
            for (int c = 0; c < 2; ++c) {
                body.parts().runEngine.setThreadCount(c == 0 ? 1 : threads);
                QElapsedTimer t;
                t.start();
                body.saveEachRawXafsSpectrum(target);
                while (body.parts().runEngine.isActive())
                    app.processEvents(QEventLoop::WaitForMoreEvents);
                wall[c].push_back(t.nsecsElapsed() / 1e9);
            }
        }
        body.parts().runEngine.setThreadCount(0);
        const double one = bins / median(wall[0]), all = bins / median(wall[1]);
        std::printf("%-12s 1 thread %8.0f bins/s, %d threads %8.0f bins/s (x%.2f)\n",
                    target == viaBody ? "into a file" : "/dev/null", one, threads, all, all / one);
    }

    std::vector<double> snS, tcS;
    QByteArray sn, tc;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        sn.clear();
        char buf[32];
        for (size_t i = 0; i < energy.size(); ++i) {
            sn.append(buf, std::snprintf(buf, sizeof buf, " %.6g", energy[i]));
            sn.append(buf, std::snprintf(buf, sizeof buf, " %.6g", mu[i]));
        }
        snS.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        tc.clear();
        for (size_t i = 0; i < energy.size(); ++i) {
            tc.append(' ');
            SpectraText::appendReal(tc, energy[i]);
            tc.append(' ');
            SpectraText::appendReal(tc, mu[i]);
        }
        tcS.push_back(t.nsecsElapsed() / 1e9);
    }
    const double numbers = 2.0 * double(energy.size());
    std::printf(
        "number text: snprintf %.1f M numbers/s, the files' formatter %.1f M numbers/s (x%.2f), same bytes: %s\n",
        numbers / median(snS) / 1e6, numbers / median(tcS) / 1e6, median(snS) / median(tcS), sn == tc ? "yes" : "no");
    return 0;
}
