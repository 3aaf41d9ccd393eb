// The 2D LCF where the user waits for it: the whole program run from a script ("-e -b script -x"
// on the offscreen platform), timed from the line before analyzer_exec_LCF (an :echo line) to
// the line after it, which the batch reaches only once the run has answered; beside it the
// same run through Body in this process, bench/lcf_numba.py on the same threads (its compile
// left out, warm, as it runs), and lcf_kernel (the same steps as a C++/OpenMP kernel on ready
// arrays). All of them do the same work on the same stack under the same conditions: one-pixel
// bins of a side x side stack of n images against the 2 step-edge references of bench_runs, all
// the threads of the machine (or as many as asked), the maps of the whole image. They are run
// in turns, one of each a repetition, so that a shared machine's load weighs on all of them
// alike; the figures are the medians and the ratios of the medians, with the load average
// before and after.
//
// With busy > 0, that many busy loops (threads of this process that only count) run beside
// every measurement, as other work on a shared machine would: the ratios then say how much the
// program loses to a busy machine against the anchors, which lose to it too.
//
// The program's time stamps are taken here, as its error output arrives (read at once, line by
// line): the program writes the batch's :echo lines there when it reaches them.
//
// With BENCH_SCRIPT_LCF_SHOW set, the program's error output is shown as it arrives and the
// folder of the stack and the script is kept, to run the program on it by hand (or profile it).
//
//   bench_script_lcf [images=100] [side=256] [repetitions=5] [threads=ideal] [busy=0]
#include "analysis/AnalyzeCond.h"
#include "analysis/LCFFit.h"
#include "app/Globals.h"
#include "bench/BenchKit.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "runs/RunEngine.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using BenchKit::anchorSeconds;

// The program on the script: seconds from the arrival of its ":echo before_LCF" line ("echo
// before_LCF" in its error output) to that of "echo after_LCF", -1 when either is missing; in
// run, those from the arrival of its "2da 2:" line to that of "2da 3:" (the run alone).
double programSeconds(const QString &program, const QString &script, int threads, double &run)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORBENTINE_RUN_THREADS"), QString::number(threads));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setReadChannel(QProcess::StandardError);
    p.start(program, {QStringLiteral("-e"), QStringLiteral("-b"), script, QStringLiteral("-x")});
    if (!p.waitForStarted(60000))
        return -1;
    QElapsedTimer clock;
    clock.start();
    qint64 before = -1, after = -1, runFrom = -1, runTo = -1;
    QByteArray pending;
    const auto scan = [&] {
        pending += p.readAllStandardError();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (qEnvironmentVariableIsSet("BENCH_SCRIPT_LCF_SHOW"))
                std::fprintf(stderr, "  | %s\n", line.constData());
            if (before < 0 && line.contains("echo before_LCF"))
                before = clock.nsecsElapsed();
            else if (before >= 0 && after < 0 && line.contains("echo after_LCF"))
                after = clock.nsecsElapsed();
            else if (before >= 0 && runFrom < 0 && line.contains("\"2da 2:\""))
                runFrom = clock.nsecsElapsed();
            else if (runFrom >= 0 && runTo < 0 && line.contains("\"2da 3:\""))
                runTo = clock.nsecsElapsed();
        }
        p.readAllStandardOutput();
    };
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        scan();
    }
    scan();
    run = runFrom >= 0 && runTo >= 0 ? (runTo - runFrom) * 1e-9 : -1;
    if (before < 0 || after < 0)
        std::fprintf(stderr, "bench_script_lcf: the program ended (exit %d) without both echo lines\n", p.exitCode());
    return before >= 0 && after >= 0 ? (after - before) * 1e-9 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    const int images = argc > 1 ? std::atoi(argv[1]) : 100;
    const int side = argc > 2 ? std::atoi(argv[2]) : 256;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const int threadsAsked = argc > 4 ? std::atoi(argv[4]) : 0;
    const int busy = argc > 5 ? std::max(0, std::atoi(argv[5])) : 0;

    BenchProgram program(argc, argv);
    QApplication &app = program.app;
    const int threads = threadsAsked > 0 ? threadsAsked : QThread::idealThreadCount();
    const QString dir = program.dir.path();
    if (qEnvironmentVariableIsSet("BENCH_SCRIPT_LCF_SHOW"))
        program.dir.setAutoRemove(false); // kept to run the script by hand
    const QString r1 = dir + QStringLiteral("/r1.dat"), r2 = dir + QStringLiteral("/r2.dat");
    const QStringList files = BenchKit::writeScriptStack(dir, images, side, lcfR1, lcfR2);
    if (files.isEmpty()) {
        std::fprintf(stderr, "bench_script_lcf: cannot write the stack\n");
        return 1;
    }

    // The script: the stack, the references, the echo line before the run and the one after.
    const QString script = dir + QStringLiteral("/run.bat");
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
            return 1;
        QTextStream s(&f);
        s << "Use_I0 0\nset_band_w 0\nset_band_h 0\n"
          << "load_I1_files_of_pattern NEW \"" << dir << "/\" *.tif\n"
          << "analyzer_set_LCF_std 0 1 0 \"" << r1 << "\" 0\n"
          << "analyzer_set_LCF_std 1 1 0 \"" << r2 << "\" 0\n"
          << "analyzer_select_analysis_mode 0\nanalyzer_set_LCF_mode 0\n"
          << ":echo before_LCF\nanalyzer_exec_LCF\n:echo after_LCF\nquit\n";
    }

    // The same run through Body in this process, its debug lines dropped.
    qInstallMessageHandler(BenchKit::quiet);
    Body body;
    if (!loadI1Stack(app, body, files))
        return 1;
    Analyzer *a = body.parts().analyzer;
    a->selectAnalysisMode(0);
    a->setLCFStd(0, true, 0, r1, QStringLiteral("0"));
    a->setLCFStd(1, true, 0, r2, QStringLiteral("0"));
    a->setLCFMode(0);
    body.parts().runEngine.setThreadCount(threads);

    const QString binDir = QCoreApplication::applicationDirPath();
    const QString sorbentine = binDir + QStringLiteral("/../Sorbentine");
    const QString kernel = binDir + QStringLiteral("/lcf_kernel");
    const QString numbaScript = QStringLiteral(SORBENTINE_SOURCE_DIR "/bench/lcf_numba.py");
    const QStringList stackArgs = {dir + QStringLiteral("/stack.u16"),
                                   QString::number(images),
                                   QString::number(side),
                                   r1,
                                   r2,
                                   QString::number(threads)};
    QProcessEnvironment anchorEnv = QProcessEnvironment::systemEnvironment();
    anchorEnv.remove(QStringLiteral("OPENBLAS_CORETYPE"));
    anchorEnv.remove(QStringLiteral("OPENBLAS_L2_SIZE"));
    anchorEnv.insert(QStringLiteral("OMP_NUM_THREADS"), QString::number(threads));

    std::atomic<bool> stopBusy {false};
    std::vector<std::thread> loops;
    for (int b = 0; b < busy; ++b)
        loops.emplace_back([&stopBusy] {
            volatile unsigned long count = 0;
            while (!stopBusy.load(std::memory_order_relaxed))
                count = count + 1;
        });

    const QByteArray loadBefore = BenchKit::loadAverage();
    std::vector<double> programTimes, programRunTimes, bodyTimes, numbaTimes, kernelTimes;
    for (int rep = 0; rep < runs; ++rep) {
        double programRun = -1;
        const double p = programSeconds(sorbentine, script, threads, programRun);
        if (programRun > 0)
            programRunTimes.push_back(programRun);
        if (p > 0)
            programTimes.push_back(p);
        else
            std::fprintf(stderr, "bench_script_lcf: the program's run was not timed\n");
        bodyTimes.push_back(medianRunSeconds(app, body, 1, [&body] { body.startLCF2DAnalysis(); }));
        const double nb = anchorSeconds(QStringLiteral("/usr/bin/python3"),
                                        QStringList {numbaScript} + stackArgs + QStringList {QStringLiteral("1")},
                                        QStringLiteral("numba"), anchorEnv);
        if (nb > 0)
            numbaTimes.push_back(nb);
        const double k
            = anchorSeconds(kernel, stackArgs + QStringList {QStringLiteral("1")}, QStringLiteral("kernel"), anchorEnv);
        if (k > 0)
            kernelTimes.push_back(k);
    }
    stopBusy = true;
    for (std::thread &t : loops)
        t.join();

    const auto med = [](const std::vector<double> &v) { return v.empty() ? -1.0 : BenchKit::median(v); };
    const double firstBody = bodyTimes.empty() ? -1 : bodyTimes.front();
    const double prog = med(programTimes), progRun = med(programRunTimes), inBody = med(bodyTimes),
                 numba = med(numbaTimes), kern = med(kernelTimes);
    const qint64 bins = qint64(side) * side;
    std::printf("bench_script_lcf: %d images of %d x %d, %lld one-pixel bins, 2 references, LCF; %d threads of %d "
                "cores, %d busy loops beside; load average %s before, %s after; medians of %d repetitions in turns\n",
                images, side, side, static_cast<long long>(bins), threads, QThread::idealThreadCount(), busy,
                loadBefore.constData(), BenchKit::loadAverage().constData(), runs);
    std::printf("program from a script (echo before analyzer_exec_LCF to the echo after it): %.3f s\n", prog);
    std::printf("  of which its run (from its \"2da 2:\" line to its \"2da 3:\" line):             %.3f s\n", progRun);
    std::printf(
        "run through Body in this process:                                          %.3f s (its first run %.3f s)\n",
        inBody, firstBody);
    std::printf("numba script (lcf_numba.py, compile left out):                             %.3f s\n", numba);
    std::printf("C++/OpenMP kernel on ready arrays (lcf_kernel):                            %.3f s\n", kern);
    if (prog > 0 && inBody > 0)
        std::printf("program against Body: %.2fx (target at most 1.1x)\n", prog / inBody);
    if (prog > 0 && numba > 0)
        std::printf("program against numba: %.2fx (target at most 0.5x);  Body against numba: %.2fx\n", prog / numba,
                    inBody / numba);
    if (prog > 0 && kern > 0)
        std::printf("program against the kernel: %.2fx;  Body against the kernel: %.2fx\n", prog / kern, inBody / kern);
    return 0;
}
