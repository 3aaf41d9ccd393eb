// The program started on a script of one line, "quit", headless (-e -b quit.bat -x on the
// offscreen platform), from the start of the process to its end: in an empty working folder
// and in one of as many files as asked, in alternating rounds so that what else runs on the
// machine meets both alike. Prints for each folder the median wall time with the fastest and
// the slowest round, the median peak resident memory of the process, and the load average.
//
//   bench_startup [files=1000] [rounds=9] [program=the Sorbentine built beside this]

#include "BenchKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
struct Round
{
    double seconds = 0;
    double peakMB = 0;
    int status = -1;
};

// One start in `folder`: the wall time and the peak resident memory of the process alone.
Round startIn(const QByteArray &program, const QByteArray &script, const QByteArray &folder)
{
    Round r;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.constData()) != 0)
            _exit(127);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(program.constData(), program.constData(), "-e", "-b", script.constData(), "-x",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage use {};
    wait4(pid, &status, 0, &use);
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.peakMB = use.ru_maxrss / 1024.0;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    const QString program = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                     : QCoreApplication::applicationDirPath() + QStringLiteral("/../Sorbentine");

    QTemporaryDir work;
    const QString empty = work.filePath(QStringLiteral("empty"));
    const QString full = work.filePath(QStringLiteral("full"));
    QDir().mkpath(empty);
    QDir().mkpath(full);
    for (int i = 0; i < files; ++i) {
        QFile f(full + QStringLiteral("/cu_%1.tif").arg(i, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
    }
    const QString script = work.filePath(QStringLiteral("quit.bat"));
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("quit\n");
    }

    const QByteArray exe = QFile::encodeName(QDir::cleanPath(program));
    const QByteArray bat = QFile::encodeName(script);
    const QByteArray folders[2] = {QFile::encodeName(empty), QFile::encodeName(full)};
    std::vector<double> seconds[2], peak[2];
    startIn(exe, bat, folders[0]); // the files into the page cache
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            const int which = (r % 2) ? 1 - k : k; // alternating which goes first
            const Round one = startIn(exe, bat, folders[which]);
            if (one.status != 0) {
                std::fprintf(stderr, "the program ended with status %d\n", one.status);
                return 1;
            }
            seconds[which].push_back(one.seconds);
            peak[which].push_back(one.peakMB);
        }
    const char *names[2] = {"empty folder", "folder of files"};
    for (int k = 0; k < 2; ++k) {
        const auto [lo, hi] = std::minmax_element(seconds[k].begin(), seconds[k].end());
        std::printf("start and quit, %s (%d files): median %.3f s (%.3f .. %.3f), peak RSS %.0f MB\n", names[k],
                    k ? files : 0, BenchKit::median(seconds[k]), *lo, *hi, BenchKit::median(peak[k]));
    }
    std::printf("load average: %s\n", BenchKit::loadAverage().constData());
    return 0;
}
