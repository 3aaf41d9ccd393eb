#include "jobs/Commands.h"

#include "app/SafeWrite.h"
#include "jobs/RunFolder.h"
#include "jobs/SlurmArrays.h"
#include "jobs/StopSignals.h"
#include "jobs/TaskList.h"
#include "jobs/TaskProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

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

// QDir::mkpath says no reason.
bool makeFolder(const QString &folder)
{
    if (QDir().mkpath(folder))
        return true;
    const QByteArray path = QFile::encodeName(folder);
    const int error = ::mkdir(path.constData(), 0777) == 0 ? 0 : errno;
    complain(QStringLiteral("cannot make the folder %1: %2")
                 .arg(folder, QString::fromLocal8Bit(std::strerror(error == 0 ? EEXIST : error))));
    return false;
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
    if (!makeFolder(made))
        return nullptr;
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
    QVector<TaskRecord> records; // of all, as the summary shows them before the run
    int skipped = 0;
    int stillRunning = 0;
    QHash<QString, int> earlierAttempts; // of toRun, for retry-failed
    QHash<QString, QString> stacks; // by name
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
        if (!makeFolder(folder))
            return false;
        const QString script = QDir(folder).filePath(QStringLiteral("task.bat"));
        QFile old(script);
        if (!(old.open(QIODevice::ReadOnly) && old.readAll() == scripts.at(k))) {
            QString reason;
            if (!writeRunFile(script, scripts.at(k), &reason)) {
                complain(QStringLiteral("cannot write %1: %2").arg(script, reason));
                return false;
            }
        }
        TaskRecord r;
        const bool have = readTaskRecord(o.out, task.name, &r);
        r.index = task.index;
        r.name = task.name;
        if (!o.force && have && r.succeeded() && r.scriptSha256 == scriptHash(scripts.at(k))) {
            ++p->skipped;
            p->records.append(r);
            continue;
        }
        // A program that outlived its runner is neither started beside it nor counted failed.
        if (!have && taskStillRunning(o.out, task.name, &r)) {
            r.index = task.index;
            ++p->stillRunning;
            say(QStringLiteral("%1: still running (process %2 on %3): not started again")
                    .arg(r.name)
                    .arg(r.pid)
                    .arg(r.host));
            p->records.append(r);
            continue;
        }
        QFile::remove(QDir(folder).filePath(QStringLiteral("status.json")));
        removeRunningRecord(o.out, task.name);
        p->toRun.append(e);
        TaskRecord none;
        none.index = task.index;
        none.name = task.name;
        p->records.append(none);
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
        .arg(r.name, r.statusText(), QString::number(r.seconds, 'f', 1));
}

// Submits p.toRun as Slurm arrays (and with --wait, waits for them). Returns the exit status.
int submitArrays(const QString &out, const Prepared &p, const QString &program, const JobOptions &o, StopSignals &stop);

// The folder is written into jobs.sbatch's "#SBATCH --output=" lines, where Slurm reads "%" as a
// pattern and a blank as the end of the option.
bool slurmFolder(const QString &out)
{
    if (!out.contains(QLatin1Char('%')) && !out.contains(QRegularExpression(QStringLiteral("\\s"))))
        return true;
    complain(QStringLiteral("%1: a folder for Slurm's output files cannot hold \"%\" or a blank").arg(out));
    return false;
}

// What run and slurm do before anything starts: the tasks read and filled (reported), the
// run's folder (with `sub` inside it when named) made and locked, every task's script and the
// task list written. False (reported) when anything of it fails.
bool prepareRun(const JobOptions &o, const QString &sub, Prepared *p, QString *out, QString *program,
                std::unique_ptr<RunLock> *lock)
{
    QVector<JobTask> tasks;
    QVector<QByteArray> scripts;
    if (!fillTasks(o, &tasks, &scripts, program))
        return false;
    *out = QFileInfo(o.out).absoluteFilePath();
    if (!sub.isEmpty() && !slurmFolder(*out))
        return false;
    *lock = lockRunFolder(o.out, sub);
    if (!*lock)
        return false;
    JobOptions opts = o;
    opts.out = *out;
    for (const JobTask &t : qAsConst(tasks))
        p->stacks.insert(t.name, t.stack);
    return writeTasks(opts, tasks, scripts, p);
}

// The tasks of p.toRun on this machine through the scheduler, the summary kept in memory and
// written at most once a second and at the end. Returns the exit status.
int runTasks(const QString &out, const Prepared &p, const QString &program, const JobOptions &o, StopSignals &stop)
{
    const int slotCount = o.jobs > 0 ? o.jobs : std::max(1, QThread::idealThreadCount() / o.threads);
    const int all = p.all.size();
    int done = p.skipped;
    if (p.skipped > 0)
        say(QStringLiteral("%1 of %2 tasks already done").arg(p.skipped).arg(all));
    QVector<TaskRecord> records = p.records;
    QHash<QString, int> row;
    for (int k = 0; k < records.size(); ++k)
        row.insert(records.at(k).name, k);
    QString error;
    if (!writeSummaryFile(out, records, &error)) {
        complain(error);
        return 1;
    }
    QElapsedTimer sinceWritten;
    sinceWritten.start();
    QTimer summaryTimer;
    summaryTimer.setSingleShot(true);
    auto writeNow = [&] {
        summaryTimer.stop();
        QString e;
        if (!writeSummaryFile(out, records, &e))
            complain(e);
        sinceWritten.restart();
    };
    QObject::connect(&summaryTimer, &QTimer::timeout, writeNow);
    auto writeSoon = [&] {
        if (summaryTimer.isActive())
            return;
        if (sinceWritten.elapsed() >= 1000)
            writeNow();
        else
            summaryTimer.start(int(1000 - sinceWritten.elapsed()));
    };

    QCoreApplication *app = QCoreApplication::instance();
    ProcessStarter starter(TaskLaunch {out, TaskEntry(), program, o.threads, o.timeout},
                           [&stop] { return stop.stopping(); });
    TaskScheduler scheduler(&starter, TaskScheduler::Rules {slotCount, o.retries});
    scheduler.setEndHandler([&](const TaskRecord &r) {
        say(describe(r, ++done, all));
        records[row.value(r.name)] = r;
        writeSoon();
    });
    scheduler.setIdleHandler([app] { QTimer::singleShot(0, app, [app] { app->exit(0); }); });
    QObject::connect(&stop, &StopSignals::stopRequested, app, [&] {
        if (scheduler.stopping())
            return;
        say(QStringLiteral("stopping %1 running tasks").arg(scheduler.runningCount()));
        scheduler.stop();
    });
    QHash<QString, int> earlier;
    for (const TaskEntry &t : p.toRun)
        earlier.insert(t.name, p.earlierAttempts.value(t.name));
    QTimer::singleShot(0, app, [&] { scheduler.start(p.toRun, earlier); });
    app->exec();
    const bool stopped = scheduler.stopping() || stop.stopping();
    writeNow();
    if (stopped)
        return 2;
    return allSucceeded(records) ? 0 : 1;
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

} // namespace

int runLocal(const JobOptions &o)
{
    Prepared p;
    QString out, program;
    std::unique_ptr<RunLock> lock;
    StopSignals stop;
    if (!prepareRun(o, QString(), &p, &out, &program, &lock))
        return 1;
    return runTasks(out, p, program, o, stop);
}

int retryFailed(const JobOptions &o)
{
    const QString out = QFileInfo(o.out).absoluteFilePath();
    if (!QFileInfo(out).isDir()) {
        complain(QStringLiteral("%1: no such run folder").arg(out));
        return 1;
    }
    if (o.slurm && !slurmFolder(out))
        return 1;
    const std::unique_ptr<RunLock> lock = lockRunFolder(out, o.slurm ? QStringLiteral("slurm") : QString());
    if (!lock)
        return 1;
    StopSignals stop;
    const QString program = findProgram(o.program);
    if (program.isEmpty()) {
        complain(QStringLiteral("%1: no such program").arg(o.program));
        return 1;
    }
    Prepared p;
    QString error;
    if (!readTaskEntries(out, &p.all, &error)) {
        complain(error);
        return 1;
    }
    const bool slurm = QFileInfo::exists(QDir(out).filePath(QStringLiteral("slurm/job")));
    for (const TaskEntry &t : qAsConst(p.all)) {
        TaskRecord r = summaryRecord(out, t, slurm);
        // Only the tasks whose last end was a failure: not those that never ended, nor those
        // still running.
        if (r.succeeded() || r.status == TaskStatus::NoStatus || r.status == TaskStatus::Running) {
            p.records.append(r);
            ++p.skipped;
            continue;
        }
        p.earlierAttempts.insert(t.name, r.attempt);
        QFile::remove(QDir(taskFolder(out, t.name)).filePath(QStringLiteral("status.json")));
        p.toRun.append(t);
        TaskRecord none;
        none.index = t.index;
        none.name = t.name;
        p.records.append(none);
    }
    if (p.toRun.isEmpty()) {
        say(QStringLiteral("no failed task"));
        return finalStatus(out, false);
    }
    p.skipped = 0;
    if (o.slurm)
        return submitArrays(out, p, program, o, stop);
    // The earlier Slurm array no longer describes these tasks.
    QFile::remove(QDir(out).filePath(QStringLiteral("slurm/job")));
    return runTasks(out, p, program, o, stop);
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
    // Array task I runs the entries I x N to I x N + N - 1 of jobs.index, one after the other.
    const int perTask = std::max(1, o.perTask);
    const qint64 first = qint64(arrayIndex) * perTask;
    if (arrayIndex < 0 || first >= map.size()) {
        complain(QStringLiteral("%1: no array task %2 in jobs.index").arg(out).arg(arrayIndex));
        return 1;
    }
    const QVector<TaskEntry> tasks = map.mid(int(first), perTask);
    const QString program = findProgram(o.program);
    if (program.isEmpty()) {
        complain(QStringLiteral("%1: no such program").arg(o.program));
        return 1;
    }
    StopSignals stop;
    QCoreApplication *app = QCoreApplication::instance();
    ProcessStarter starter(TaskLaunch {out, TaskEntry(), program, o.threads, o.timeout},
                           [&stop] { return stop.stopping(); });
    TaskScheduler scheduler(&starter, TaskScheduler::Rules {1, o.retries});
    QVector<TaskRecord> ends;
    scheduler.setEndHandler([&](const TaskRecord &r) {
        ends.append(r);
        say(describe(r, int(ends.size()), int(tasks.size())));
    });
    scheduler.setIdleHandler([app] { QTimer::singleShot(0, app, [app] { app->exit(0); }); });
    QObject::connect(&stop, &StopSignals::stopRequested, app, [&] { scheduler.stop(); });
    // A task that Slurm requeued (a node lost) is its next attempt.
    const int restarts = qEnvironmentVariableIntValue("SLURM_RESTART_COUNT");
    QHash<QString, int> earlier;
    for (const TaskEntry &t : tasks)
        earlier.insert(t.name, restarts);
    QTimer::singleShot(0, app, [&] { scheduler.start(tasks, earlier); });
    app->exec();
    if (scheduler.stopping() || stop.stopping())
        return 2;
    return ends.size() == tasks.size() && allSucceeded(ends) ? 0 : 1;
}

int runSlurm(const JobOptions &o)
{
    Prepared p;
    QString out, program;
    std::unique_ptr<RunLock> lock;
    StopSignals stop;
    if (!prepareRun(o, QStringLiteral("slurm"), &p, &out, &program, &lock))
        return 1;
    return submitArrays(out, p, program, o, stop);
}

namespace {

int submitArrays(const QString &out, const Prepared &p, const QString &program, const JobOptions &o, StopSignals &stop)
{
    QString error;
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
    const QString jobFile = QDir(out).filePath(QStringLiteral("slurm/job"));
    QFile::remove(jobFile);
    QFile::remove(QDir(out).filePath(QStringLiteral("slurm/states")));
    // Slurm starts array tasks in waves; an array task that runs several stacks in turn keeps its
    // slot busy. By default as many array tasks as may run at once (each of a share of the
    // list), unless a time limit is given, which is then a stack's.
    int perTask = o.perTask;
    if (perTask <= 0)
        perTask = o.maxRunning > 0 && o.time.isEmpty() ? (p.toRun.size() + o.maxRunning - 1) / o.maxRunning : 1;
    const int arrayTasks = (p.toRun.size() + perTask - 1) / perTask;
    const QString perTaskFile = QDir(out).filePath(QStringLiteral("slurm/per-task"));
    QFile::remove(perTaskFile);
    if (perTask > 1 && !writeRunFile(perTaskFile, QByteArray::number(perTask) + '\n', &error)) {
        complain(QStringLiteral("cannot write %1: %2").arg(perTaskFile, error));
        return 1;
    }
    const QVector<ArrayPart> parts = splitIntoArrays(arrayTasks, slurmMaxArraySize());
    ArrayScript script;
    script.out = out;
    script.runner = QCoreApplication::applicationFilePath();
    script.program = program;
    script.threads = o.threads;
    script.retries = o.retries;
    script.perTask = perTask;
    script.partition = o.partition;
    script.time = o.time;
    script.mem = o.mem;
    script.firstArray = arrayRange(parts.first().count, o.maxRunning);
    QString memSaid;
    const bool memGiven = std::any_of(o.sbatchArgs.cbegin(), o.sbatchArgs.cend(),
                                      [](const QString &a) { return a.startsWith(QLatin1String("--mem")); });
    if (script.mem.isEmpty() && !memGiven) {
        qint64 largest = 0;
        for (const TaskEntry &t : qAsConst(p.toRun))
            largest = std::max(largest, stackBytes(p.stacks.value(t.name)));
        const qint64 mb = taskMemoryMb(largest);
        script.mem = QStringLiteral("%1M").arg(mb);
        memSaid
            = QStringLiteral("asked for %1 MB of memory a task (3 x the largest stack, at least 1 GB; --mem to choose)")
                  .arg(mb);
    }
    const QString sbatchFile = QDir(out).filePath(QStringLiteral("jobs.sbatch"));
    QString reason;
    if (!writeBytesSafely(sbatchFile, arrayScriptText(script).toUtf8(), &reason)) {
        complain(QStringLiteral("cannot write %1: %2").arg(sbatchFile, reason));
        return 1;
    }
    QFile::setPermissions(sbatchFile, QFile::permissions(sbatchFile) | QFileDevice::ExeOwner);

    // The arrays are submitted one after the other, each once the one before has its job id; with
    // --max-running, each waits for the one before to end, so that the limit holds across them.
    struct Submission
    {
        ArrayPart part;
        std::unique_ptr<QProcess> sbatch;
        QString job;
        QByteArray printed; // what sbatch wrote that is no job id
        bool ended = false;
    };
    std::vector<Submission> subs(size_t(parts.size()));
    for (int k = 0; k < parts.size(); ++k)
        subs[size_t(k)].part = parts.at(k);
    QCoreApplication *app = QCoreApplication::instance();
    bool stopped = false;
    QString jobLines;
    auto markSubmitted = [&](const Submission &sub) {
        jobLines += sub.part.offset == 0 ? sub.job + QLatin1Char('\n')
                                         : QStringLiteral("%1\t%2\n").arg(sub.job).arg(sub.part.offset);
        QString e;
        if (!writeRunFile(jobFile, jobLines.toUtf8(), &e))
            complain(QStringLiteral("cannot write %1: %2").arg(jobFile, e));
        say(sub.job);
        if (sub.part.offset == 0 && !memSaid.isEmpty())
            say(memSaid);
    };
    auto failedSub = [&](const Submission &sub) {
        return !sub.sbatch || sub.sbatch->error() == QProcess::FailedToStart
            || sub.sbatch->exitStatus() != QProcess::NormalExit || (!o.wait && sub.sbatch->exitCode() != 0)
            || sub.job.isEmpty();
    };
    std::function<void(size_t)> submit;
    auto checkEnd = [&] {
        const bool all = std::all_of(subs.cbegin(), subs.cend(), [](const Submission &s) { return s.ended; });
        const bool broken
            = std::any_of(subs.cbegin(), subs.cend(), [&](const Submission &s) { return s.ended && failedSub(s); });
        if (all || broken || stopped)
            app->exit(0);
    };
    auto readId = [&](size_t k) {
        Submission &sub = subs[k];
        while (sub.job.isEmpty() && sub.sbatch->canReadLine()) {
            const QByteArray line = sub.sbatch->readLine();
            // "--parsable": "ID" or "ID;CLUSTER"; anything else is no submission.
            static const QRegularExpression id(QStringLiteral("^(\\d+)(;\\S+)?$"));
            const QRegularExpressionMatch m = id.match(QString::fromUtf8(line).trimmed());
            if (!m.hasMatch()) {
                sub.printed += line;
                continue;
            }
            sub.job = m.captured(1);
            // While --wait waits, the job is known as submitted; without, once sbatch has ended well.
            if (o.wait)
                markSubmitted(sub);
            if (k + 1 < subs.size())
                submit(k + 1);
        }
    };
    submit = [&](size_t k) {
        Submission &sub = subs[k];
        QStringList args {QStringLiteral("--parsable")};
        if (o.wait)
            args << QStringLiteral("--wait");
        if (subs.size() > 1) {
            args << QStringLiteral("--array=%1").arg(arrayRange(sub.part.count, o.maxRunning))
                 << QStringLiteral("--export=ALL,SORBENTINE_JOBS_OFFSET=%1").arg(sub.part.offset);
            if (k > 0 && o.maxRunning > 0)
                args << QStringLiteral("--dependency=afterany:%1").arg(subs[k - 1].job);
        }
        args << o.sbatchArgs << sbatchFile;
        sub.sbatch = std::make_unique<QProcess>();
        QProcess *sbatch = sub.sbatch.get();
        sbatch->setWorkingDirectory(out);
        sbatch->setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(sbatch, &QProcess::readyReadStandardOutput, app, [&, k] { readId(k); });
        QObject::connect(sbatch, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), app, [&, k] {
            readId(k);
            subs[k].ended = true;
            checkEnd();
        });
        QObject::connect(sbatch, &QProcess::errorOccurred, app, [&, k](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return;
            subs[k].ended = true;
            checkEnd();
        });
        sbatch->start(QStringLiteral("sbatch"), args);
    };
    QObject::connect(&stop, &StopSignals::stopRequested, app, [&] {
        stopped = true;
        for (Submission &sub : subs)
            if (sub.sbatch)
                sub.sbatch->terminate();
        checkEnd();
    });
    QTimer::singleShot(0, app, [&] { submit(0); });
    app->exec();
    for (Submission &sub : subs) {
        if (sub.sbatch && sub.sbatch->state() != QProcess::NotRunning) {
            sub.sbatch->kill();
            sub.sbatch->waitForFinished();
        }
        if (sub.sbatch)
            sub.sbatch->readAll();
    }
    const auto broken = std::find_if(subs.cbegin(), subs.cend(), [&](const Submission &s) { return failedSub(s); });
    if (broken != subs.cend()) {
        // Nothing is taken as submitted: what was submitted before is cancelled.
        QStringList jobs;
        for (const Submission &sub : subs)
            if (!sub.job.isEmpty())
                jobs << sub.job;
        if (!jobs.isEmpty()) {
            QProcess scancel;
            scancel.start(QStringLiteral("scancel"), jobs);
            if (!scancel.waitForFinished(30000)) {
                scancel.kill();
                scancel.waitForFinished();
            }
        }
        QFile::remove(jobFile);
        if (stopped)
            return 2;
        QString err;
        if (!broken->sbatch)
            err = QStringLiteral("it was not started");
        else if (broken->sbatch->error() == QProcess::FailedToStart)
            err = broken->sbatch->errorString();
        else
            err = QString::fromUtf8(broken->sbatch->readAllStandardError() + broken->printed).trimmed();
        if (err.isEmpty() && broken->sbatch)
            err = broken->sbatch->exitCode() != 0 ? QStringLiteral("it ended with %1").arg(broken->sbatch->exitCode())
                                                  : QStringLiteral("it printed no job id");
        complain(QStringLiteral("sbatch did not submit the array: %1").arg(err));
        return 1;
    }
    if (!o.wait) {
        for (const Submission &sub : subs)
            markSubmitted(sub);
        return 0;
    }
    // What Slurm says of the array tasks it ended, while it still knows them.
    QByteArray states;
    for (const Submission &sub : subs) {
        const QMap<int, QString> ended = slurmEndedStates(sub.job);
        for (auto it = ended.cbegin(); it != ended.cend(); ++it)
            states += QByteArray::number(sub.part.offset + it.key()) + '\t' + it.value().toUtf8() + '\n';
    }
    const QString statesFile = QDir(out).filePath(QStringLiteral("slurm/states"));
    QString e;
    if (!writeRunFile(statesFile, states, &e))
        complain(QStringLiteral("cannot write %1: %2").arg(statesFile, e));
    return finalStatus(out, stopped);
}

} // namespace

int writeStatus(const QString &out)
{
    return finalStatus(QFileInfo(out).absoluteFilePath(), false);
}
