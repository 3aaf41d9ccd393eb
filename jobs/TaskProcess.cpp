#include "jobs/TaskProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A grace time between SIGTERM and SIGKILL.
constexpr int killGraceMs = 3000;

} // namespace

void TaskProgram::signalGroup(int signal)
{
    const qint64 pid = processId();
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}

// In the child, before the program: only async-signal-safe calls.
void TaskProgram::setupChildProcess()
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The runner died before the signal was asked for: no one would end this program.
    if (qint64(::getppid()) != runner)
        ::_exit(127);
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
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                sampleMemory();
                // What the program left running in its group ends with it.
                if (pid > 0)
                    ::kill(-pid_t(pid), SIGKILL);
                if (stopped || (status == QProcess::CrashExit && stopCheck && stopCheck()))
                    finish(TaskStatus::Stopped);
                else if (timedOut)
                    finish(TaskStatus::Timeout);
                else if (status == QProcess::CrashExit)
                    finish(TaskStatus::Crashed);
                else
                    finish(code == 0 ? TaskStatus::Succeeded : TaskStatus::Failed, code);
            });
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            std::fprintf(stderr, "sorbentine-jobs: %s: cannot start %s: %s\n", qPrintable(launch.task.name),
                         qPrintable(launch.program), qPrintable(process.errorString()));
            finish(TaskStatus::NotStarted);
        }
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
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QDir(folder).filePath(QStringLiteral("output.txt")));
    process.setStandardInputFile(QProcess::nullDevice());
    record.start = QDateTime::currentDateTimeUtc();
    clock.start();
    if (launch.timeoutSeconds > 0) {
        timeout = new QTimer(this);
        timeout->setSingleShot(true);
        // Never before S seconds: a coarse timer may fire 5 % early.
        timeout->setTimerType(Qt::PreciseTimer);
        connect(timeout, &QTimer::timeout, this, [this] {
            timedOut = true;
            endProgram();
        });
        timeout->start(launch.timeoutSeconds * 1000);
    }
    memory = new QTimer(this);
    connect(memory, &QTimer::timeout, this, &TaskProcess::sampleMemory);
    memory->start(100);
    process.runner = qint64(::getpid());
    process.start(launch.program, {QStringLiteral("-e"), QStringLiteral("-b"), script, QStringLiteral("-x")});
    pid = process.processId();
    if (pid > 0) {
        record.pid = pid;
        QString error;
        if (!writeRunningRecord(launch.dir, record, &error))
            std::fprintf(stderr, "sorbentine-jobs: %s\n", qPrintable(error));
    }
}

TaskProcess::~TaskProcess()
{
    if (process.state() != QProcess::NotRunning) {
        process.signalGroup(SIGKILL);
        process.waitForFinished(killGraceMs);
    }
}

void TaskProcess::stop()
{
    if (done)
        return;
    stopped = true;
    endProgram();
}

void TaskProcess::endProgram()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.signalGroup(SIGTERM);
    QTimer::singleShot(killGraceMs, this, [this] {
        if (process.state() != QProcess::NotRunning)
            process.signalGroup(SIGKILL);
    });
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
            const qint64 kb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            record.peakMemoryKb = std::max(record.peakMemoryKb, kb);
        }
}

void TaskProcess::finish(TaskStatus status, int code)
{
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
    if (TaskProcess *p = running.value(task.name))
        p->stop();
}
