// The edge and white-line maps where the user waits for them: the whole program run from a
// script ("-e -b script -x" on the offscreen platform), timed from the line before edge_exec
// (an :echo line) to the line after it, which the batch reaches only once the run has answered;
// in the same script the 2D LCF run on the same stack, timed the same way, for the cost of the
// two passes per bin; beside them bench/edge_numba.py on the same threads (its compile left
// out, warm, as it runs), the same maths on the same stack. One-pixel bins of a side x side
// two-reference stack of n images (bench_script_lcf's), edge window 8980 … 9020 eV, white-line
// window 8996 … 9026 eV, the quadratic method. They are run in turns, one of each a repetition,
// so that a shared machine's load weighs on all of them alike; the figures are the medians and
// the ratios of the medians, with the load average before and after.
//
//   bench_script_edge [images=100] [side=512] [repetitions=3] [threads=ideal]
#include "app/Globals.h"
#include "bench/BenchKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Seconds between the arrival of the program's "echo before_<tag>" and "echo after_<tag>" lines
// in its error output, for each tag; -1 where either is missing.
std::vector<double> programSeconds(const QString &program, const QString &script, int threads, const QStringList &tags)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORBENTINE_RUN_THREADS"), QString::number(threads));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(program, {QStringLiteral("-e"), QStringLiteral("-b"), script, QStringLiteral("-x")});
    std::vector<qint64> before(size_t(tags.size()), -1), after(size_t(tags.size()), -1);
    if (!p.waitForStarted(60000))
        return std::vector<double>(size_t(tags.size()), -1);
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    const auto scan = [&] {
        pending += p.readAllStandardError();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            for (int t = 0; t < tags.size(); ++t) {
                if (before[size_t(t)] < 0 && line.contains("echo before_" + tags[t].toLatin1()))
                    before[size_t(t)] = clock.nsecsElapsed();
                else if (before[size_t(t)] >= 0 && after[size_t(t)] < 0
                         && line.contains("echo after_" + tags[t].toLatin1()))
                    after[size_t(t)] = clock.nsecsElapsed();
            }
        }
        p.readAllStandardOutput();
    };
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        scan();
    }
    scan();
    std::vector<double> s;
    for (size_t t = 0; t < before.size(); ++t)
        s.push_back(before[t] >= 0 && after[t] >= 0 ? (after[t] - before[t]) * 1e-9 : -1);
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 100;
    const int side = argc > 2 ? std::atoi(argv[2]) : 512;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const int threadsAsked = argc > 4 ? std::atoi(argv[4]) : 0;

    BenchProgram program(argc, argv);
    const int threads = threadsAsked > 0 ? threadsAsked : QThread::idealThreadCount();
    const QString dir = program.dir.path();
    const QString r1 = dir + QStringLiteral("/r1.dat"), r2 = dir + QStringLiteral("/r2.dat");
    const QStringList files = BenchKit::writeScriptStack(dir, images, side, lcfR1, lcfR2);
    if (files.isEmpty()) {
        std::fprintf(stderr, "bench_script_edge: cannot write the stack\n");
        return 1;
    }
    const QStringList windows
        = {QStringLiteral("8980"), QStringLiteral("9020"), QStringLiteral("8996"), QStringLiteral("9026")};

    const QString script = dir + QStringLiteral("/run.bat");
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
            return 1;
        QTextStream s(&f);
        s << "Use_I0 0\nset_band_w 0\nset_band_h 0\n"
          << "load_I1_files_of_pattern NEW \"" << dir << "/\" *.tif\n"
          << "edge_set_edge_window " << windows[0] << ' ' << windows[1] << '\n'
          << "edge_set_white_line_window " << windows[2] << ' ' << windows[3] << '\n'
          << "edge_set_method quadratic\n"
          << ":echo before_EDGE\nedge_exec\n:echo after_EDGE\n"
          << "analyzer_set_LCF_std 0 1 0 \"" << r1 << "\" 0\n"
          << "analyzer_set_LCF_std 1 1 0 \"" << r2 << "\" 0\n"
          << "analyzer_select_analysis_mode 0\nanalyzer_set_LCF_mode 0\n"
          << ":echo before_LCF\nanalyzer_exec_LCF\n:echo after_LCF\nquit\n";
    }

    const QString binDir = QCoreApplication::applicationDirPath();
    const QString sorbentine = binDir + QStringLiteral("/../Sorbentine");
    const QString numbaScript = QStringLiteral(SORBENTINE_SOURCE_DIR "/bench/edge_numba.py");
    const QStringList numbaArgs
        = QStringList {numbaScript, dir + QStringLiteral("/stack.u16"), QString::number(images), QString::number(side)}
        + windows + QStringList {QString::number(threads), QStringLiteral("1")};
    QProcessEnvironment anchorEnv = QProcessEnvironment::systemEnvironment();
    anchorEnv.remove(QStringLiteral("OPENBLAS_CORETYPE"));
    anchorEnv.remove(QStringLiteral("OPENBLAS_L2_SIZE"));
    anchorEnv.insert(QStringLiteral("OMP_NUM_THREADS"), QString::number(threads));

    const QByteArray loadBefore = BenchKit::loadAverage();
    std::vector<double> edgeTimes, lcfTimes, numbaTimes;
    for (int rep = 0; rep < runs; ++rep) {
        const std::vector<double> p = programSeconds(sorbentine, script, threads, {"EDGE", "LCF"});
        if (p[0] > 0)
            edgeTimes.push_back(p[0]);
        if (p[1] > 0)
            lcfTimes.push_back(p[1]);
        if (p[0] <= 0 || p[1] <= 0)
            std::fprintf(stderr, "bench_script_edge: a run of the program was not timed\n");
        const double nb = BenchKit::anchorSeconds(QStringLiteral("/usr/bin/python3"), numbaArgs,
                                                  QStringLiteral("numba"), anchorEnv);
        if (nb > 0)
            numbaTimes.push_back(nb);
    }
    const auto med = [](const std::vector<double> &v) { return v.empty() ? -1.0 : BenchKit::median(v); };
    const auto spread = [](std::vector<double> v) {
        if (v.empty())
            return QStringLiteral("-");
        std::sort(v.begin(), v.end());
        return QStringLiteral("%1 … %2").arg(v.front(), 0, 'f', 3).arg(v.back(), 0, 'f', 3);
    };
    const double edge = med(edgeTimes), lcf = med(lcfTimes), numba = med(numbaTimes);
    const qint64 bins = qint64(side) * side;
    std::printf("bench_script_edge: %d images of %d x %d, %lld one-pixel bins; %d threads of %d cores; load average "
                "%s before, %s after; medians of %d repetitions in turns\n",
                images, side, side, static_cast<long long>(bins), threads, QThread::idealThreadCount(),
                loadBefore.constData(), BenchKit::loadAverage().constData(), runs);
    std::printf("program from a script, edge_exec:         %.3f s (%s), %.1f ns a bin\n", edge,
                qPrintable(spread(edgeTimes)), edge * 1e9 / double(bins));
    std::printf("program from a script, analyzer_exec_LCF: %.3f s (%s), %.1f ns a bin\n", lcf,
                qPrintable(spread(lcfTimes)), lcf * 1e9 / double(bins));
    std::printf("numba script (edge_numba.py, compile left out): %.3f s (%s)\n", numba, qPrintable(spread(numbaTimes)));
    if (edge > 0 && numba > 0)
        std::printf("edge maps: program against numba %.2fx (target at most 0.5x)\n", edge / numba);
    if (edge > 0 && lcf > 0)
        std::printf("feature pass against the 2D LCF pass, per bin: %.2fx (target at most 1x)\n", edge / lcf);
    return 0;
}
