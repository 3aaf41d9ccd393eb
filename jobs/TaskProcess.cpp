/*
 * Runs each task's program as a child process in a group of its own and turns its end into a
 * record on disk. ProcessStarter makes one TaskProcess per task, which prepares the environment,
 * the timers and the record and drives a TaskProgram for the vfork, exec and waitpid. The end
 * comes back the other way: reap() emits finished(), TaskProcess chooses the status in finish(),
 * and its ended() reaches the scheduler through the event loop. That loop has to run for ends,
 * timeouts and memory samples to be noticed.
 */
#include "jobs/TaskProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTimer>

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A grace time between SIGTERM and SIGKILL.
constexpr int killGraceMs = 3000;

} // namespace

TaskProgram::~TaskProgram()
{
    // The kill comes before the waitpid, which blocks until the program is gone and is repeated
    // when a signal interrupts it. finished() is not emitted on this path.
    if (running()) {
        signalGroup(SIGKILL);
        int status = 0;
        while (::waitpid(pid_t(pid), &status, 0) < 0 && errno == EINTR) { }
    }
    if (pidfd >= 0)
        ::close(pidfd);
}

bool TaskProgram::start(const QString &program, const QStringList &args, const QStringList &env, const QString &folder,
                        const QString &outputFile, QString *reason)
{
    // Everything the child needs is made before: between vfork and exec it may only make
    // system calls.
    QVector<QByteArray> argBytes {QFile::encodeName(program)};
    for (const QString &a : args)
        argBytes.append(a.toLocal8Bit());
    QVector<QByteArray> envBytes;
    for (const QString &e : env)
        envBytes.append(e.toLocal8Bit());
    // These hold pointers into argBytes and envBytes, so both lists are complete before the first
    // pointer is taken and stay untouched until execve. The null entry ends each array, as execve
    // requires.
    std::vector<char *> argv, envp;
    for (QByteArray &b : argBytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    for (QByteArray &b : envBytes)
        envp.push_back(b.data());
    envp.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(folder);
    const int out = ::open(QFile::encodeName(outputFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0) {
        *reason = QStringLiteral("%1: %2").arg(out < 0 ? outputFile : QStringLiteral("/dev/null"),
                                               QString::fromLocal8Bit(std::strerror(errno)));
        if (out >= 0)
            ::close(out);
        if (in >= 0)
            ::close(in);
        return false;
    }
    const pid_t runner = ::getpid();
    // No handler of the runner may run in the child, which shares its memory until exec.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    // The child writes this in the memory it shares with the runner, which vfork holds back until
    // the child's exec or _exit. It is volatile so that the runner reads the value anew.
    volatile int childError = 0;
    const pid_t child = vfork();
    if (child == 0) {
        // Handlers go back to their defaults before the old signal mask returns. The group is made
        // before the exec, and so before the runner goes on: signalGroup() finds it from the first
        // call.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE})
            ::signal(s, SIG_DFL);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The runner died before the signal was asked for: no one would end this program.
        if (::getppid() != runner)
            ::_exit(127);
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        // The copies on 0, 1 and 2 do not inherit the close-on-exec flag, so they stay open in the
        // program while the originals close.
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(dir.constData()) != 0) {
            childError = errno;
            ::_exit(127);
        }
        ::execve(argv.front(), argv.data(), envp.data());
        childError = errno;
        ::_exit(127);
    }
    // Kept here because the close calls below may change errno.
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(out);
    ::close(in);
    if (child < 0 || childError != 0) {
        // A child that never reached the program has exited with 127 and still has to be reaped,
        // or it would stay a zombie. pid is left at 0, so running() stays false.
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        *reason = QString::fromLocal8Bit(std::strerror(child < 0 ? forkError : int(childError)));
        return false;
    }
    pid = child;
#ifdef SYS_pidfd_open
    pidfd = int(::syscall(SYS_pidfd_open, child, 0));
#endif
    if (pidfd >= 0) {
        auto *notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &TaskProgram::reap);
        watch = notifier;
    } else {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &TaskProgram::reap);
        timer->start(20);
        watch = timer;
    }
    return true;
}

void TaskProgram::reap()
{
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_t(pid), &status, WNOHANG)) < 0 && errno == EINTR) { }
    // WNOHANG gives 0 while the program still runs, as the polling timer will often find; the
    // watch is then kept for the next look.
    if (got != pid_t(pid))
        return;
    // Set before finished() goes out: once reaped, the process id may be given to another process,
    // and running() must keep signalGroup() away from it.
    ended = true;
    delete watch;
    watch = nullptr;
    // An exit with status 3 gives finished(3, false); a death by SIGSEGV gives finished(0, true).
    emit finished(WIFEXITED(status) ? WEXITSTATUS(status) : 0, !WIFEXITED(status));
}

void TaskProgram::signalGroup(int signal)
{
    if (running())
        ::kill(-pid_t(pid), signal);
}

QString hostName()
{
    return QSysInfo::machineHostName();
}

TaskProcess::TaskProcess(const TaskLaunch &l, QObject *parent)
    : QObject(parent)
    , launch(l)
{
    // Handed on through queued connections.
    static const int recordType = qRegisterMetaType<TaskRecord>("TaskRecord");
    Q_UNUSED(recordType);
    record.index = launch.task.index;
    record.name = launch.task.name;
    record.host = hostName();
    record.attempt = launch.attempt;
    connect(&process, &TaskProgram::finished, this, [this](int code, bool crashed) {
        sampleMemory();
        // What the program left running in its group ends with it.
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        // The order decides between causes. A program that answers the SIGTERM of a stop or a
        // timeout by exiting with 0 still counts as stopped or timed out, and a stop wins over a
        // timeout.
        if (stopped || (crashed && stopCheck && stopCheck()))
            finish(TaskStatus::Stopped);
        else if (timedOut)
            finish(TaskStatus::Timeout);
        else if (crashed)
            finish(TaskStatus::Crashed);
        else
            finish(code == 0 ? TaskStatus::Succeeded : TaskStatus::Failed, code);
    });
}

void TaskProcess::start()
{
    const QString folder = taskFolder(launch.dir, launch.task.name);
    const QString script = QDir(folder).filePath(QStringLiteral("task.bat"));
    QFile f(script);
    if (f.open(QIODevice::ReadOnly))
        record.scriptSha256 = scriptHash(f.readAll());
    // An attempt starts clean: the status of an earlier one (a task Slurm requeued after its
    // node was lost) is never taken for this one's.
    QFile::remove(QDir(folder).filePath(QStringLiteral("status.json")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder);
    env.insert(QStringLiteral("SORBENTINE_RUN_THREADS"), QString::number(launch.threads));
    // The wall-clock time is for the record; the elapsed timer measures the duration.
    record.start = QDateTime::currentDateTimeUtc();
    clock.start();
    if (launch.timeoutSeconds > 0) {
        timeout = new QTimer(this);
        timeout->setSingleShot(true);
        // Never before S seconds: a coarse timer may fire 5 % early.
        timeout->setTimerType(Qt::PreciseTimer);
        connect(timeout, &QTimer::timeout, this, [this] {
            // Set before the signals, so that the finished() handler can tell this death from a
            // crash.
            timedOut = true;
            endProgram();
        });
        timeout->start(launch.timeoutSeconds * 1000);
    }
    memory = new QTimer(this);
    connect(memory, &QTimer::timeout, this, &TaskProcess::sampleMemory);
    memory->start(100);
    QString reason;
    if (!process.start(launch.program, {QStringLiteral("-e"), QStringLiteral("-b"), script, QStringLiteral("-x")},
                       env.toStringList(), folder, QDir(folder).filePath(QStringLiteral("output.txt")), &reason)) {
        std::fprintf(stderr, "sorbentine-jobs: %s: cannot start %s: %s\n", qPrintable(launch.task.name),
                     qPrintable(launch.program), qPrintable(reason));
        // This emits ended() from within start(); ProcessStarter's queued connection delays its
        // effect until start() has returned.
        finish(TaskStatus::NotStarted);
        return;
    }
    pid = process.processId();
    if (pid > 0) {
        // finish() cannot have run yet, since reap() is called from the event loop only.
        // running.json is therefore written before finish() removes it.
        record.pid = pid;
        QString error;
        if (!writeRunningRecord(launch.dir, record, &error))
            std::fprintf(stderr, "sorbentine-jobs: %s\n", qPrintable(error));
    }
}

TaskProcess::~TaskProcess() = default;

void TaskProcess::stop()
{
    if (done)
        return;
    stopped = true;
    endProgram();
}

void TaskProcess::endProgram()
{
    if (!process.running())
        return;
    process.signalGroup(SIGTERM);
    // When the program has ended within the grace time, running() is false and signalGroup() sends
    // nothing. With this as context, the call is dropped if the task is destroyed first.
    QTimer::singleShot(killGraceMs, this, [this] { process.signalGroup(SIGKILL); });
}

// The program's high-water mark of resident memory, read while it runs.
void TaskProcess::sampleMemory()
{
    if (pid <= 0)
        return;
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("VmHWM:")) {
            // From "VmHWM:  2048 kB" the cut after six characters and the trim leave "2048 kB",
            // whose first word gives 2048.
            const qint64 kb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            record.peakMemoryKb = std::max(record.peakMemoryKb, kb);
        }
}

void TaskProcess::finish(TaskStatus status, int code)
{
    // The first end counts; a later call would write the record and emit ended() again.
    if (done)
        return;
    done = true;
    if (timeout)
        timeout->stop();
    if (memory)
        memory->stop();
    record.status = status;
    record.exitCode = code;
    record.pid = 0;
    record.end = QDateTime::currentDateTimeUtc();
    record.seconds = clock.isValid() ? clock.nsecsElapsed() / 1e9 : 0;
    QString error;
    // The final record is written before the running one is removed, and ended() comes last, so
    // its receivers come after both file steps.
    if (!writeTaskRecord(launch.dir, record, &error))
        std::fprintf(stderr, "sorbentine-jobs: %s\n", qPrintable(error));
    removeRunningRecord(launch.dir, launch.task.name);
    emit ended(record);
}

ProcessStarter::ProcessStarter(const TaskLaunch &l, std::function<bool()> check)
    : launch(l)
    , stopCheck(std::move(check))
{
}

ProcessStarter::~ProcessStarter()
{
    // A task whose queued ended() is still pending is in the table too, and deleting it drops that
    // call. Those already handed to deleteLater() have left the table, so none is deleted twice.
    qDeleteAll(running);
}

void ProcessStarter::start(TaskScheduler *scheduler, const TaskEntry &task, int attempt)
{
    TaskLaunch l = launch;
    l.task = task;
    l.attempt = attempt;
    auto *process = new TaskProcess(l);
    process->setStopCheck(stopCheck);
    running.insert(task.name, process);
    // Queued, because ended() is emitted from inside the process's own methods, and the scheduler
    // may start further tasks in answer to it. The record is copied for the trip, which is why its
    // type is registered.
    QObject::connect(
        process, &TaskProcess::ended, process,
        [this, scheduler, process](const TaskRecord &r) {
            running.remove(r.name);
            process->deleteLater();
            scheduler->ended(r);
        },
        Qt::QueuedConnection);
    if (onStart)
        onStart(task);
    process->start();
}

void ProcessStarter::stop(const TaskEntry &task)
{
    // A task that has already left the table gives a null pointer and needs no stop.
    if (TaskProcess *p = running.value(task.name))
        p->stop();
}
