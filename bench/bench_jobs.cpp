// sorbentine-jobs against the program run by hand: 64 small stacks of side x side x 100 images
// with a 2D LCF (one-pixel bins, two references) each, the script of bench_runs.
//  - The program's start: one task of a script of one line "quit" (headless), its wall time and
//    peak memory, the median of five; thousands of tasks pay it.
//  - The runner alone: 10 000 tasks of a program that ends at once (/bin/true), 8 at a time.
//  - One task: the program alone on one stack ("Sorbentine -e -b task.bat -x", one run thread),
//    wall time, the median of three. This is the anchor: the same work, the same program, the
//    same files, one after the other with nothing around it.
//  - Overhead per task: "run --jobs 1 --threads 1" over the first 8 stacks, its wall time less
//    the sum of the tasks' own seconds (status.json), per task.
//  - "run --jobs 8 --threads 1" over all 64, against the ceiling 64 x one task / 8 and against
//    the same filled scripts through xargs -P 8.
//  - The same list through a private single-node Slurm (tests/slurm/cluster.sh, when Slurm is
//    installed and this runs as root): "slurm --wait --force --max-running 8", against the
//    local run.
// The machine may be shared: the figures say its load average, not how many cores were free.
//
//   bench_jobs [stacks=64] [side=64] [images=100] [instant=10000]
#include "bench/BenchKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs a command to its end; its wall seconds, or -1 when it fails (said why).
double timed(const QString &program, const QStringList &args, const QString &cwd = QString(),
             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), QByteArray *out = nullptr,
             int okStatus = 0)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(3600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != okStatus) {
        std::fprintf(stderr, "bench_jobs: %s %s failed (%d): %s\n", qPrintable(program), qPrintable(args.join(' ')),
                     p.exitCode(), p.readAll().constData());
        return -1;
    }
    const double s = t.nsecsElapsed() / 1e9;
    if (out)
        *out = p.readAll();
    return s;
}

double taskSeconds(const QString &out, int tasks)
{
    double sum = 0;
    for (int k = 0; k < tasks; ++k) {
        QFile f(QStringLiteral("%1/s%2/status.json").arg(out).arg(k, 2, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        sum += QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("seconds")).toDouble();
    }
    return sum;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int stacks = argc > 1 ? std::atoi(argv[1]) : 64;
    const int side = argc > 2 ? std::atoi(argv[2]) : 64;
    const int images = argc > 3 ? std::atoi(argv[3]) : 100;
    const int instant = argc > 4 ? std::atoi(argv[4]) : 10000;
    constexpr int atOnce = 8;
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QString jobs = bin + QStringLiteral("/sorbentine-jobs");
    const QString program = bin + QStringLiteral("/Sorbentine");
    const int cores = QThread::idealThreadCount();
    std::printf("bench_jobs: %d stacks of %d x %d x %d, 2D LCF; %d cores, load average %s\n", stacks, side, side,
                images, cores, BenchKit::loadAverage().constData());
    std::fflush(stdout);

    QTemporaryDir dir(QDir(bin).absoluteFilePath(QStringLiteral("bench-jobs-XXXXXX")));
    std::vector<int> energies;
    for (int k = 0; k < images; ++k)
        energies.push_back(8900 + 2 * k);
    const QString r1 = dir.filePath(QStringLiteral("r1.dat")), r2 = dir.filePath(QStringLiteral("r2.dat"));
    QDir().mkpath(dir.filePath(QStringLiteral("s00")));
    const QStringList files
        = BenchKit::writeTwoReferenceStack(dir.filePath(QStringLiteral("s00")), energies, side, lcfR1, lcfR2);
    if (files.isEmpty() || !BenchKit::writeReference(r1, lcfR1, energies)
        || !BenchKit::writeReference(r2, lcfR2, energies)) {
        std::fprintf(stderr, "bench_jobs: cannot write the stack\n");
        return 1;
    }
    QByteArray list = "stack\n";
    for (int s = 0; s < stacks; ++s) {
        const QString name = QStringLiteral("s%1").arg(s, 2, 10, QLatin1Char('0'));
        if (s > 0) {
            QDir().mkpath(dir.filePath(name));
            for (const QString &f : files)
                QFile::copy(f, dir.filePath(name + QLatin1Char('/') + QFileInfo(f).fileName()));
        }
        list += name.toUtf8() + "\n";
    }
    auto writeFile = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    const QByteArray script = "Use_I0 0\nset_band_w 0\nset_band_h 0\n"
                              "load_I1_files_of_pattern NEW \"${STACK}/\" *.tif\n"
                              "analyzer_set_LCF_std 0 1 0 \"" + r1.toUtf8() + "\" 0\n"
                              "analyzer_set_LCF_std 1 1 0 \"" + r2.toUtf8() + "\" 0\n"
                              "analyzer_select_analysis_mode 0\nanalyzer_set_LCF_mode 0\nanalyzer_exec_LCF\nquit\n";
    QByteArray first8 = "stack\n";
    for (int s = 0; s < std::min(8, stacks); ++s)
        first8 += list.split('\n').at(s + 1) + "\n";
    if (!writeFile(QStringLiteral("lcf.bat"), script) || !writeFile(QStringLiteral("all.tsv"), list)
        || !writeFile(QStringLiteral("first8.tsv"), first8)) {
        std::fprintf(stderr, "bench_jobs: cannot write the lists\n");
        return 1;
    }

    // The program's start: a task of one line, "quit".
    {
        QByteArray quitList = "stack\tname\n" + dir.filePath(QStringLiteral("s00")).toUtf8() + "\tquit\n";
        writeFile(QStringLiteral("quit.tsv"), quitList);
        writeFile(QStringLiteral("quit.bat"), "# ${STACK}\nquit\n");
        std::vector<double> seconds, wall, memory;
        for (int k = 0; k < 5; ++k) {
            wall.push_back(timed(jobs,
                                 {QStringLiteral("run"), QStringLiteral("--force"), QStringLiteral("--script"),
                                  dir.filePath(QStringLiteral("quit.bat")), QStringLiteral("--list"),
                                  dir.filePath(QStringLiteral("quit.tsv")), QStringLiteral("--out"),
                                  dir.filePath(QStringLiteral("quit"))}));
            QFile f(dir.filePath(QStringLiteral("quit/quit/status.json")));
            f.open(QIODevice::ReadOnly);
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            seconds.push_back(o.value(QStringLiteral("seconds")).toDouble());
            memory.push_back(o.value(QStringLiteral("peak_memory_kb")).toDouble() / 1024);
        }
        std::printf("one task of \"quit\": %.3f s its program (min %.3f, max %.3f), %.3f s the runner's whole "
                    "run; peak memory %.0f MB (medians of 5)\n",
                    BenchKit::median(seconds), *std::min_element(seconds.begin(), seconds.end()),
                    *std::max_element(seconds.begin(), seconds.end()), BenchKit::median(wall),
                    BenchKit::median(memory));
        std::fflush(stdout);
    }

    // The runner alone: tasks whose program ends at once.
    if (instant > 0) {
        QByteArray text = "stack\tname\n";
        for (int k = 0; k < instant; ++k)
            text += "none\tt" + QByteArray::number(k) + "\n";
        writeFile(QStringLiteral("instant.tsv"), text);
        std::vector<double> runs;
        for (int k = 0; k < 3; ++k)
            runs.push_back(timed(jobs,
                                 {QStringLiteral("run"), QStringLiteral("--force"), QStringLiteral("--script"),
                                  dir.filePath(QStringLiteral("quit.bat")), QStringLiteral("--list"),
                                  dir.filePath(QStringLiteral("instant.tsv")), QStringLiteral("--out"),
                                  dir.filePath(QStringLiteral("instant")), QStringLiteral("--program"),
                                  QStringLiteral("/bin/true"), QStringLiteral("--jobs"), QString::number(atOnce)}));
        std::printf("%d tasks of /bin/true, %d at a time: %.2f s (min %.2f, max %.2f; median of 3); load average %s\n",
                    instant, atOnce, BenchKit::median(runs), *std::min_element(runs.begin(), runs.end()),
                    *std::max_element(runs.begin(), runs.end()), BenchKit::loadAverage().constData());
        std::fflush(stdout);
        QDir(dir.filePath(QStringLiteral("instant"))).removeRecursively();
    }

    // The anchor: the program alone on one stack, one run thread.
    QString plainScript = QString::fromUtf8(script);
    plainScript.replace(QStringLiteral("${STACK}"), dir.filePath(QStringLiteral("s00")));
    QDir().mkpath(dir.filePath(QStringLiteral("plain")));
    writeFile(QStringLiteral("plain/task.bat"), plainScript.toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("plain")));
    env.insert(QStringLiteral("SORBENTINE_RUN_THREADS"), QStringLiteral("1"));
    std::vector<double> one;
    for (int k = 0; k < 3; ++k)
        one.push_back(timed(program,
                            {QStringLiteral("-e"), QStringLiteral("-b"), dir.filePath(QStringLiteral("plain/task.bat")),
                             QStringLiteral("-x")},
                            dir.filePath(QStringLiteral("plain")), env));
    const double task = BenchKit::median(one);
    std::printf("one task alone (the anchor): %.2f s (median of 3)\n", task);
    std::fflush(stdout);

    // The overhead: one task at a time over 8 stacks.
    const int n8 = std::min(8, stacks);
    const double serial
        = timed(jobs,
                {QStringLiteral("run"), QStringLiteral("--script"), dir.filePath(QStringLiteral("lcf.bat")),
                 QStringLiteral("--list"), dir.filePath(QStringLiteral("first8.tsv")), QStringLiteral("--out"),
                 dir.filePath(QStringLiteral("serial")), QStringLiteral("--jobs"), QStringLiteral("1")});
    const double own = taskSeconds(dir.filePath(QStringLiteral("serial")), n8);
    std::printf("run --jobs 1 over %d: %.2f s; the tasks' own seconds %.2f; overhead per task %.3f s "
                "(against %d x the anchor: %.3f s)\n",
                n8, serial, own, (serial - own) / n8, n8, (serial - n8 * task) / n8);
    std::fflush(stdout);

    const QString out = dir.filePath(QStringLiteral("all"));
    const QStringList common {QStringLiteral("--script"), dir.filePath(QStringLiteral("lcf.bat")),
                              QStringLiteral("--list"),   dir.filePath(QStringLiteral("all.tsv")),
                              QStringLiteral("--out"),    out};
    const double local = timed(jobs,
                               QStringList {QStringLiteral("run"), QStringLiteral("--threads"), QStringLiteral("1"),
                                            QStringLiteral("--jobs"), QString::number(atOnce)}
                                   + common);
    const double ceiling = stacks * task / atOnce;
    std::printf("run --jobs %d --threads 1 over %d: %.2f s; ceiling %d x %.2f s / %d = %.2f s; ceiling / run %.3f\n",
                atOnce, stacks, local, stacks, task, atOnce, ceiling, ceiling / local);
    const double parallelOwn = taskSeconds(out, stacks);
    std::printf("  the tasks' own seconds: %.2f in all, %.2f s a task (alone: %.2f s)\n", parallelOwn,
                parallelOwn / stacks, task);
    std::printf("  load average after: %s\n", BenchKit::loadAverage().constData());
    std::fflush(stdout);

    // The same filled scripts through a plain process pool, as many at a time, the program
    // alone in each task's folder, right after the runner.
    const double pool = timed(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("ls -d %1/s*/ | xargs -P %2 -I{} sh -c 'cd {} && XDG_DATA_HOME={} QT_QPA_PLATFORM=offscreen "
                        "SORBENTINE_RUN_THREADS=1 %3 -e -b {}task.bat -x >/dev/null 2>&1'")
             .arg(out)
             .arg(atOnce)
             .arg(program)});
    std::printf("xargs -P %d over the same %d scripts: %.2f s; pool / runner %.3f (the runner's throughput "
                "against the pool's)\n",
                atOnce, stacks, pool, pool / local);
    std::fflush(stdout);

    // The private cluster.
    const QString cluster = QStringLiteral(SORBENTINE_SOURCE_DIR "/tests/slurm/cluster.sh");
    const QString clusterDir = dir.filePath(QStringLiteral("cluster"));
    QProcess start;
    start.start(cluster, {QStringLiteral("start"), clusterDir});
    start.waitForFinished(120000);
    if (start.exitCode() != 0) {
        std::printf("Slurm: no private cluster (%s)\n", start.readAll().trimmed().constData());
        return 0;
    }
    QProcessEnvironment slurmEnv = QProcessEnvironment::systemEnvironment();
    slurmEnv.insert(QStringLiteral("SLURM_CONF"), clusterDir + QStringLiteral("/slurm.conf"));
    const double slurm = timed(jobs,
                               QStringList {QStringLiteral("slurm"), QStringLiteral("--wait"),
                                            QStringLiteral("--force"), QStringLiteral("--threads"), QStringLiteral("1"),
                                            QStringLiteral("--max-running"), QString::number(atOnce)}
                                   + common,
                               QString(), slurmEnv);
    QProcess::execute(cluster, {QStringLiteral("stop"), clusterDir});
    std::printf("slurm --wait --max-running %d over %d: %.2f s; local %.2f s; ratio %.3f\n", atOnce, stacks, slurm,
                local, slurm / local);
    std::printf("  load average after: %s\n", BenchKit::loadAverage().constData());
    return 0;
}
