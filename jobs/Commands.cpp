#include "jobs/Commands.h"

#include "app/SafeWrite.h"
#include "jobs/RunFolder.h"
#include "jobs/StopSignals.h"
#include "jobs/TaskList.h"
#include "jobs/TaskProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

void complain(const QString &line)
{
    std::fprintf(stderr, "sorbentine-jobs: %s\n", qPrintable(line));
}

// The program to start: a path, or a name found beside this program, else on PATH.
QString findProgram(const QString &program)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(program));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(program);
}

// The run's folder, locked for this process while it lives.
class RunLock
{
public:
    explicit RunLock(const QString &dir)
        : file(QDir(dir).filePath(QStringLiteral(".lock")))
        , lock(file)
    {
        // Held as long as the runner lives, however long: only a holder that is gone (its
        // process id no longer a runner's) makes the lock stale.
        lock.setStaleLockTime(0);
    }
    bool take(QString *error)
    {
        if (lock.tryLock(0))
            return true;
        qint64 pid = 0;
        QString host, app;
        if (lock.error() == QLockFile::LockFailedError && lock.getLockInfo(&pid, &host, &app))
            *error = QStringLiteral("the folder is in use by another runner (process %1 on %2)").arg(pid).arg(host);
        else
            *error = QStringLiteral("cannot lock the folder (%1)").arg(file);
        return false;
    }

private:
    QString file;
    QLockFile lock;
};

// What run and slurm do first: the run's folder `given` made, with `sub` inside it when one is
// named, and locked for this process. Null (reported) when the folder cannot be made or another
// runner holds it.
std::unique_ptr<RunLock> lockRunFolder(const QString &given, const QString &sub = QString())
{
    const QString made = sub.isEmpty() ? given : given + QLatin1Char('/') + sub;
    if (!QDir().mkpath(made)) {
        complain(QStringLiteral("cannot make the folder %1").arg(made));
        return nullptr;
    }
    const QString out = QFileInfo(given).absoluteFilePath();
    auto lock = std::make_unique<RunLock>(out);
    QString error;
    if (!lock->take(&error)) {
        complain(QStringLiteral("%1: %2").arg(out, error));
        return nullptr;
    }
    return lock;
}

// The tasks of a run, read, filled and written into the run's folder.
struct Prepared
{
    QVector<TaskEntry> all;
    QVector<TaskEntry> toRun;
    int skipped = 0;
};

bool readTasks(const JobOptions &o, QVector<JobTask> *tasks, QString *error)
{
    if (o.list.isEmpty() == o.slices.isEmpty()) {
        *error = QStringLiteral("give either --list or --slices");
        return false;
    }
    return o.slices.isEmpty() ? readTaskList(o.list, tasks, error) : sliceTasks(o.slices, tasks, error);
}

// Everything that can go wrong before anything runs goes wrong here: the template, the list,
// the placeholders of every task, the program.
bool fillTasks(const JobOptions &o, QVector<JobTask> *tasks, QVector<QByteArray> *scripts, QString *program)
{
    if (o.script.isEmpty() || o.out.isEmpty()) {
        complain(QStringLiteral("--script and --out are needed"));
        return false;
    }
    if (o.threads < 1 || o.jobs < 0 || o.timeout < 0 || o.maxRunning < 0) {
        complain(QStringLiteral("--threads must be at least 1, --jobs, --timeout and --max-running not negative"));
        return false;
    }
    QFile t(o.script);
    if (!QFileInfo(o.script).isFile() || !t.open(QIODevice::ReadOnly)) {
        complain(QStringLiteral("%1: cannot read the script").arg(o.script));
        return false;
    }
    const QString text = QString::fromUtf8(t.readAll());
    QString error;
    if (!readTasks(o, tasks, &error)) {
        complain(error);
        return false;
    }
    QStringList errors;
    for (const JobTask &task : *tasks) {
        QStringList own;
        const QString filled = fillTemplate(text, o.script, task, o.out, !o.slices.isEmpty(), &own);
        for (const QString &e : own)
            if (!errors.contains(e))
                errors.append(e);
        scripts->append(filled.toUtf8());
    }
    if (!errors.isEmpty()) {
        for (const QString &e : errors)
            complain(e);
        complain(QStringLiteral("nothing was run"));
        return false;
    }
    *program = findProgram(o.program);
    if (program->isEmpty()) {
        complain(QStringLiteral("%1: no such program").arg(o.program));
        return false;
    }
    return true;
}

// Writes every task's script and the task list; a task whose status says 0 for the same script
// is left out of toRun unless forced; the others lose their old status file.
bool writeTasks(const JobOptions &o, const QVector<JobTask> &tasks, const QVector<QByteArray> &scripts, Prepared *p)
{
    QString error;
    for (int k = 0; k < tasks.size(); ++k) {
        const JobTask &task = tasks.at(k);
        TaskEntry e{task.index, task.name, task.slice};
        p->all.append(e);
        const QString folder = taskFolder(o.out, task.name);
        if (!QDir().mkpath(folder)) {
            complain(QStringLiteral("cannot make the folder %1").arg(folder));
            return false;
        }
        const QString script = QDir(folder).filePath(QStringLiteral("task.bat"));
        QFile old(script);
        if (!(old.open(QIODevice::ReadOnly) && old.readAll() == scripts.at(k))) {
            QString reason;
            if (!writeBytesSafely(script, scripts.at(k), &reason)) {
                complain(QStringLiteral("cannot write %1: %2").arg(script, reason));
                return false;
            }
        }
        TaskRecord r;
        if (!o.force && readTaskRecord(o.out, task.name, &r) && r.status == QLatin1String("0")
            && r.scriptSha256 == scriptHash(scripts.at(k))) {
            ++p->skipped;
            continue;
        }
        QFile::remove(QDir(folder).filePath(QStringLiteral("status.json")));
        p->toRun.append(e);
    }
    if (!writeTaskEntries(o.out, p->all, &error)) {
        complain(error);
        return false;
    }
    return true;
}

QString describe(const TaskRecord &r, int done, int all)
{
    return QStringLiteral("[%1/%2] %3: %4 (%5 s)")
        .arg(done)
        .arg(all)
        .arg(r.name, r.status, QString::number(r.seconds, 'f', 1));
}

int finalStatus(const QString &out, bool stopped)
{
    QString error;
    QVector<TaskRecord> records;
    if (!writeSummary(out, &error, &records)) {
        complain(error);
        return stopped ? 2 : 1;
    }
    if (stopped)
        return 2;
    return allSucceeded(records) ? 0 : 1;
}

// A word for a POSIX shell, in single quotes.
QString shellQuote(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

int runLocal(const JobOptions &o)
{
    QVector<JobTask> tasks;
    QVector<QByteArray> scripts;
    QString program, error;
    if (!fillTasks(o, &tasks, &scripts, &program))
        return 1;
    const std::unique_ptr<RunLock> lock = lockRunFolder(o.out);
    if (!lock)
        return 1;
    const QString out = QFileInfo(o.out).absoluteFilePath();
    StopSignals stop;
    Prepared p;
    JobOptions opts = o;
    opts.out = out;
    if (!writeTasks(opts, tasks, scripts, &p))
        return 1;
    const int slotCount = o.jobs > 0 ? o.jobs : std::max(1, QThread::idealThreadCount() / o.threads);
    const int all = p.all.size();
    int done = p.skipped;
    if (p.skipped > 0)
        say(QStringLiteral("%1 of %2 tasks already done").arg(p.skipped).arg(all));
    if (!writeSummary(out, &error)) {
        complain(error);
        return 1;
    }

    QVector<TaskProcess *> running;
    int next = 0;
    bool stopping = false;
    QCoreApplication *app = QCoreApplication::instance();
    std::function<void()> fill;
    auto maybeQuit = [&] {
        if (running.isEmpty() && (stopping || next >= p.toRun.size()))
            app->exit(0);
    };
    fill = [&] {
        while (!stopping && !stop.stopping() && running.size() < slotCount && next < p.toRun.size()) {
            TaskLaunch launch{out, p.toRun.at(next++), program, o.threads, o.timeout};
            auto *task = new TaskProcess(launch, app);
            task->setStopCheck([&stop] { return stop.stopping(); });
            running.append(task);
            QObject::connect(task, &TaskProcess::ended, app, [&, task](const TaskRecord &r) {
                running.removeOne(task);
                task->deleteLater();
                say(describe(r, ++done, all));
                QString e;
                if (!writeSummary(out, &e))
                    complain(e);
                fill();
                maybeQuit();
            }, Qt::QueuedConnection);
            task->start();
        }
    };
    QObject::connect(&stop, &StopSignals::stopRequested, app, [&] {
        if (stopping)
            return;
        stopping = true;
        say(QStringLiteral("stopping %1 running tasks").arg(running.size()));
        for (TaskProcess *t : running)
            t->stop();
        maybeQuit();
    });
    QTimer::singleShot(0, app, [&] {
        fill();
        maybeQuit();
    });
    app->exec();
    return finalStatus(out, stopping || stop.stopping());
}

int runArrayTask(const JobOptions &o, int arrayIndex)
{
    const QString out = QFileInfo(o.out).absoluteFilePath();
    QVector<TaskEntry> map;
    QString error;
    if (!readArrayMap(out, &map, &error)) {
        complain(error);
        return 1;
    }
    if (arrayIndex < 0 || arrayIndex >= map.size()) {
        complain(QStringLiteral("%1: no array task %2 in jobs.index").arg(out).arg(arrayIndex));
        return 1;
    }
    const QString program = findProgram(o.program);
    if (program.isEmpty()) {
        complain(QStringLiteral("%1: no such program").arg(o.program));
        return 1;
    }
    StopSignals stop;
    QCoreApplication *app = QCoreApplication::instance();
    TaskProcess task(TaskLaunch{out, map.at(arrayIndex), program, o.threads, o.timeout});
    task.setStopCheck([&stop] { return stop.stopping(); });
    QString status;
    QObject::connect(&task, &TaskProcess::ended, app, [&](const TaskRecord &r) {
        status = r.status;
        say(describe(r, 1, 1));
        app->exit(0);
    }, Qt::QueuedConnection);
    QObject::connect(&stop, &StopSignals::stopRequested, &task, &TaskProcess::stop);
    QTimer::singleShot(0, &task, &TaskProcess::start);
    app->exec();
    if (status == QLatin1String("stopped"))
        return 2;
    return status == QLatin1String("0") ? 0 : 1;
}

int runSlurm(const JobOptions &o)
{
    QVector<JobTask> tasks;
    QVector<QByteArray> scripts;
    QString program, error;
    if (!fillTasks(o, &tasks, &scripts, &program))
        return 1;
    // The folder is written into jobs.sbatch's "#SBATCH --output=" lines, where Slurm reads "%"
    // as a pattern and a blank as the end of the option.
    const QString absoluteOut = QFileInfo(o.out).absoluteFilePath();
    if (absoluteOut.contains(QLatin1Char('%')) || absoluteOut.contains(QRegularExpression(QStringLiteral("\\s")))) {
        complain(QStringLiteral("%1: a folder for Slurm's output files cannot hold \"%\" or a blank").arg(absoluteOut));
        return 1;
    }
    const std::unique_ptr<RunLock> lock = lockRunFolder(o.out, QStringLiteral("slurm"));
    if (!lock)
        return 1;
    const QString out = absoluteOut;
    StopSignals stop;
    Prepared p;
    JobOptions opts = o;
    opts.out = out;
    if (!writeTasks(opts, tasks, scripts, &p))
        return 1;
    if (p.skipped > 0)
        say(QStringLiteral("%1 of %2 tasks already done").arg(p.skipped).arg(p.all.size()));
    if (p.toRun.isEmpty()) {
        say(QStringLiteral("nothing to run"));
        return finalStatus(out, false);
    }
    if (!writeArrayMap(out, p.toRun, &error)) {
        complain(error);
        return 1;
    }
    // The submission of an earlier array no longer describes these output files.
    QFile::remove(QDir(out).filePath(QStringLiteral("slurm/job")));
    QString array = QStringLiteral("0-%1").arg(p.toRun.size() - 1);
    if (o.maxRunning > 0)
        array += QStringLiteral("%%1").arg(o.maxRunning);
    QString text = QStringLiteral("#!/bin/sh\n");
    text += QStringLiteral("#SBATCH --job-name=sorbentine-jobs\n");
    text += QStringLiteral("#SBATCH --array=%1\n").arg(array);
    text += QStringLiteral("#SBATCH --cpus-per-task=%1\n").arg(o.threads);
    text += QStringLiteral("#SBATCH --output=%1/slurm/%A_%a.out\n").arg(out);
    text += QStringLiteral("#SBATCH --error=%1/slurm/%A_%a.err\n").arg(out);
    if (!o.partition.isEmpty())
        text += QStringLiteral("#SBATCH --partition=%1\n").arg(o.partition);
    if (!o.time.isEmpty())
        text += QStringLiteral("#SBATCH --time=%1\n").arg(o.time);
    text += QStringLiteral("exec %1 task --out %2 --index \"$SLURM_ARRAY_TASK_ID\" --program %3 --threads %4\n")
                .arg(shellQuote(QCoreApplication::applicationFilePath()), shellQuote(out), shellQuote(program))
                .arg(o.threads);
    const QString sbatchFile = QDir(out).filePath(QStringLiteral("jobs.sbatch"));
    QString reason;
    if (!writeBytesSafely(sbatchFile, text.toUtf8(), &reason)) {
        complain(QStringLiteral("cannot write %1: %2").arg(sbatchFile, reason));
        return 1;
    }
    QFile::setPermissions(sbatchFile, QFile::permissions(sbatchFile) | QFileDevice::ExeOwner);

    QStringList args{QStringLiteral("--parsable")};
    if (o.wait)
        args << QStringLiteral("--wait");
    args << o.sbatchArgs << sbatchFile;
    QProcess sbatch;
    sbatch.setWorkingDirectory(out);
    sbatch.setProcessChannelMode(QProcess::SeparateChannels);
    QString job;
    QCoreApplication *app = QCoreApplication::instance();
    auto readId = [&] {
        if (!job.isEmpty() || !sbatch.canReadLine())
            return;
        job = QString::fromUtf8(sbatch.readLine()).trimmed().section(QLatin1Char(';'), 0, 0);
        QString e;
        if (!writeBytesSafely(QDir(out).filePath(QStringLiteral("slurm/job")), (job + QLatin1Char('\n')).toUtf8(), &e))
            complain(QStringLiteral("cannot write %1/slurm/job: %2").arg(out, e));
        say(job);
    };
    bool stopped = false;
    QObject::connect(&sbatch, &QProcess::readyReadStandardOutput, app, readId);
    QObject::connect(&sbatch, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), app,
                     [&] { app->exit(0); });
    QObject::connect(&sbatch, &QProcess::errorOccurred, app, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            app->exit(0);
    });
    QObject::connect(&stop, &StopSignals::stopRequested, app, [&] {
        stopped = true;
        sbatch.terminate();
    });
    sbatch.start(QStringLiteral("sbatch"), args);
    app->exec();
    if (sbatch.state() != QProcess::NotRunning) {
        sbatch.kill();
        sbatch.waitForFinished();
    }
    readId();
    if (job.isEmpty()) {
        if (stopped)
            return 2;
        const QString err = QString::fromUtf8(sbatch.readAllStandardError()).trimmed();
        complain(QStringLiteral("sbatch did not submit the array: %1").arg(
            sbatch.error() == QProcess::FailedToStart ? sbatch.errorString() : err));
        return 1;
    }
    if (!o.wait)
        return 0;
    return finalStatus(out, stopped);
}

int writeStatus(const QString &out)
{
    return finalStatus(QFileInfo(out).absoluteFilePath(), false);
}
