#include "jobs/TaskProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTimer>

#include <cstdio>

namespace {

// A grace time between SIGTERM and SIGKILL.
constexpr int killGraceMs = 3000;

} // namespace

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
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                sampleMemory();
                if (stopped || (status == QProcess::CrashExit && stopCheck && stopCheck()))
                    finish(QStringLiteral("stopped"));
                else if (timedOut)
                    finish(QStringLiteral("timeout"));
                else if (status == QProcess::CrashExit)
                    finish(QStringLiteral("crashed"));
                else
                    finish(QString::number(code));
            });
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            std::fprintf(stderr, "sorbentine-jobs: %s: cannot start %s: %s\n", qPrintable(launch.task.name),
                         qPrintable(launch.program), qPrintable(process.errorString()));
            finish(QStringLiteral("not started"));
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
    process.start(launch.program, {QStringLiteral("-e"), QStringLiteral("-b"), script, QStringLiteral("-x")});
    pid = process.processId();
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
    process.terminate();
    QTimer::singleShot(killGraceMs, this, [this] {
        if (process.state() != QProcess::NotRunning)
            process.kill();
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

void TaskProcess::finish(const QString &status)
{
    if (done)
        return;
    done = true;
    if (timeout)
        timeout->stop();
    if (memory)
        memory->stop();
    record.status = status;
    record.end = QDateTime::currentDateTimeUtc();
    record.seconds = clock.isValid() ? clock.nsecsElapsed() / 1e9 : 0;
    QString error;
    if (!writeTaskRecord(launch.dir, record, &error))
        std::fprintf(stderr, "sorbentine-jobs: %s\n", qPrintable(error));
    emit ended(record);
}
