/*
 * Keeps the state of a run as small files in its folder: the task list, the map from array
 * positions to tasks, and a status.json or running.json in each task's folder. The writers build
 * their text in memory and pass it to writeRunFile, which replaces the target in one step, so
 * another process reading meanwhile finds whole content. writeSummary joins it all: it reads the
 * task list, builds a record per task from status.json, else running.json, lets Slurm's own traces
 * override a task that did not succeed, and writes summary.tsv. The task list must therefore exist
 * before a summary can be written, and the array map before slurmEnd can find a task.
 */
#include "jobs/RunFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Hashes the raw bytes, so even a changed line ending gives another value; the result is 64
// lowercase hex digits.
QString scriptHash(const QByteArray &script)
{
    return QString::fromLatin1(QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex());
}

// QDir returns an absolute name unchanged, so the name has to be relative for the folder to lie
// under dir.
QString taskFolder(const QString &dir, const QString &name)
{
    return QDir(dir).absoluteFilePath(name);
}

// The inverse of setStatusText, and the form kept in status.json and summary.tsv: a word added or
// changed here must be changed there too, or readTaskRecord rejects the file. A failure is written
// as its bare exit code, so exit code 3 becomes "3".
QString TaskRecord::statusText() const
{
    switch (status) {
    case TaskStatus::Succeeded:
        return QStringLiteral("0");
    case TaskStatus::Failed:
        return QString::number(exitCode);
    case TaskStatus::Timeout:
        return QStringLiteral("timeout");
    case TaskStatus::Crashed:
        return QStringLiteral("crashed");
    case TaskStatus::Stopped:
        return QStringLiteral("stopped");
    case TaskStatus::NotStarted:
        return QStringLiteral("not started");
    case TaskStatus::SlurmEnded:
        return QStringLiteral("slurm: ") + slurmState;
    case TaskStatus::NoStatus:
        return QStringLiteral("no status");
    case TaskStatus::Running:
        return QStringLiteral("running");
    }
    return QString();
}

// Tries the fixed words, then the "slurm: " prefix, then an exit code. Unknown text returns false
// and leaves the record as it was, which readTaskRecord relies on.
bool TaskRecord::setStatusText(const QString &text)
{
    static const struct
    {
        const char *text;
        TaskStatus status;
    } words[] = {{"timeout", TaskStatus::Timeout},    {"crashed", TaskStatus::Crashed},
                 {"stopped", TaskStatus::Stopped},    {"not started", TaskStatus::NotStarted},
                 {"no status", TaskStatus::NoStatus}, {"running", TaskStatus::Running}};
    for (const auto &w : words)
        if (text == QLatin1String(w.text)) {
            status = w.status;
            return true;
        }
    if (text.startsWith(QLatin1String("slurm: "))) {
        status = TaskStatus::SlurmEnded;
        // 7 is the length of "slurm: ", so "slurm: TIMEOUT" leaves "TIMEOUT".
        slurmState = text.mid(7);
        return true;
    }
    bool ok = false;
    const int code = text.toInt(&ok);
    // toInt also accepts a sign, so the first character is tested as well: "3" is an exit code,
    // "-1" and "+3" are not.
    if (!ok || text.isEmpty() || !text.at(0).isDigit())
        return false;
    status = code == 0 ? TaskStatus::Succeeded : TaskStatus::Failed;
    exitCode = code;
    return true;
}

// Writes a temporary file in the same directory and renames it over the target. Being on one file
// system, the rename swaps the content at once, and on failure the old target stays and the
// temporary file is removed. The reason is set only when false is returned.
bool writeRunFile(const QString &file, const QByteArray &bytes, QString *reason)
{
    // A name of this process's own beside the file: two processes (a runner and a status) may
    // write one file at once.
    const QByteArray target = QFile::encodeName(file);
    const QByteArray part = target + ".part-" + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    qint64 done = 0;
    // write may take fewer bytes than asked: of 10000 bytes it may take 4096, and the next turn
    // offers the remaining 5904 from offset 4096. An interrupted call has written nothing and is
    // simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so it is reported as a full disk instead of whatever error
        // was left from before.
        if (n <= 0) {
            *reason = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            ::close(fd);
            ::unlink(part.constData());
            return false;
        }
        done += n;
    }
    // Some file systems, such as NFS, report a failed write only at close. Close is therefore
    // checked first, and the rename is skipped if it fails, so incomplete content does not replace
    // the old file.
    if (::close(fd) != 0 || ::rename(part.constData(), target.constData()) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(part.constData());
        return false;
    }
    return true;
}

namespace {

// An invalid time becomes an empty string, which the readers parse back to an invalid time.
QString isoTime(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

bool writeText(const QString &file, const QString &text, QString *error)
{
    QString reason;
    if (writeRunFile(file, text.toUtf8(), &reason))
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(file, reason);
    return false;
}

// Reads a tab-separated file with the given header; rows of 3 cells (index, name, slice|array).
bool readRows(const QString &file, const QString &header, QVector<QStringList> *rows, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
        return false;
    }
    // Skipping empty parts drops the piece after the final newline, and blank lines too, so the
    // line number in the error below counts non-empty lines only.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.first() != header) {
        *error = QStringLiteral("%1: not a file of this program (its first line is not \"%2\")")
                     .arg(file, QString(header).replace(QLatin1Char('\t'), QLatin1Char(' ')));
        return false;
    }
    for (int k = 1; k < lines.size(); ++k) {
        const QStringList cells = lines.at(k).split(QLatin1Char('\t'));
        // The header sets the width: two tabs mean three cells. Empty cells are kept here, so a
        // row ending in a tab, such as a task without a slice, still has three.
        if (cells.size() != header.count(QLatin1Char('\t')) + 1) {
            *error = QStringLiteral("%1:%2: malformed line").arg(file).arg(k + 1);
            return false;
        }
        rows->append(cells);
    }
    return true;
}

} // namespace

// The task's folder must already exist, since writing creates no directories. The process id is
// not stored here; it belongs to running.json.
bool writeTaskRecord(const QString &dir, const TaskRecord &r, QString *error)
{
    QJsonObject o;
    o.insert(QStringLiteral("index"), r.index);
    o.insert(QStringLiteral("name"), r.name);
    o.insert(QStringLiteral("status"), r.statusText());
    o.insert(QStringLiteral("start"), isoTime(r.start));
    o.insert(QStringLiteral("end"), isoTime(r.end));
    // Rounds to milliseconds: 12.34567 becomes 12.346.
    o.insert(QStringLiteral("seconds"), std::round(r.seconds * 1000) / 1000);
    o.insert(QStringLiteral("peak_memory_kb"), double(r.peakMemoryKb));
    o.insert(QStringLiteral("host"), r.host);
    o.insert(QStringLiteral("script_sha256"), r.scriptSha256);
    o.insert(QStringLiteral("attempt"), r.attempt);
    return writeText(QDir(taskFolder(dir, r.name)).filePath(QStringLiteral("status.json")),
                     QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)), error);
}

// Returns false for a file that is absent, is not a JSON object or has an unknown status. The
// status is checked before any other field is set, so on false r is unchanged and summaryRecord
// can hand the same record to taskStillRunning.
bool readTaskRecord(const QString &dir, const QString &name, TaskRecord *r)
{
    QFile f(QDir(taskFolder(dir, name)).filePath(QStringLiteral("status.json")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (!o.value(QStringLiteral("status")).isString()
        || !r->setStatusText(o.value(QStringLiteral("status")).toString()))
        return false;
    r->index = o.value(QStringLiteral("index")).toInt();
    r->name = o.value(QStringLiteral("name")).toString();
    r->start = QDateTime::fromString(o.value(QStringLiteral("start")).toString(), Qt::ISODateWithMs);
    r->end = QDateTime::fromString(o.value(QStringLiteral("end")).toString(), Qt::ISODateWithMs);
    r->seconds = o.value(QStringLiteral("seconds")).toDouble();
    r->peakMemoryKb = qint64(o.value(QStringLiteral("peak_memory_kb")).toDouble());
    r->host = o.value(QStringLiteral("host")).toString();
    r->scriptSha256 = o.value(QStringLiteral("script_sha256")).toString();
    // Files of runners before attempts were counted had one.
    r->attempt = std::max(1, o.value(QStringLiteral("attempt")).toInt(1));
    return true;
}

// Leaves the note that taskStillRunning checks. The host has to be spelled as
// QSysInfo::machineHostName gives it, or the process check on the same machine is skipped.
bool writeRunningRecord(const QString &dir, const TaskRecord &r, QString *error)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), r.name);
    o.insert(QStringLiteral("host"), r.host);
    o.insert(QStringLiteral("pid"), double(r.pid));
    o.insert(QStringLiteral("start"), isoTime(r.start));
    o.insert(QStringLiteral("attempt"), r.attempt);
    return writeText(QDir(taskFolder(dir, r.name)).filePath(QStringLiteral("running.json")),
                     QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)), error);
}

// A file that is already gone is no error; the result of the removal is ignored.
void removeRunningRecord(const QString &dir, const QString &name)
{
    QFile::remove(QDir(taskFolder(dir, name)).filePath(QStringLiteral("running.json")));
}

// On the same host the process must have the task's folder as its working directory; if it has
// ended, the /proc link is missing, its target is empty and the comparison fails. The canonical
// path is needed because the kernel gives the directory with symbolic links resolved. For another
// host the process can't be looked up, so the file is taken at its word. r is changed only when
// true is returned.
bool taskStillRunning(const QString &dir, const QString &name, TaskRecord *r)
{
    const QString folder = taskFolder(dir, name);
    QFile f(QDir(folder).filePath(QStringLiteral("running.json")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Text that does not parse gives an empty object, hence pid 0 and an empty host, which the
    // test below turns away.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    const qint64 pid = qint64(o.value(QStringLiteral("pid")).toDouble());
    const QString host = o.value(QStringLiteral("host")).toString();
    if (pid <= 0 || host.isEmpty())
        return false;
    // A process id is used again once its process has gone: the live one must also be working
    // in the task's folder.
    if (host == QSysInfo::machineHostName()
        && QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget() != QFileInfo(folder).canonicalFilePath())
        return false;
    r->name = name;
    r->status = TaskStatus::Running;
    r->host = host;
    r->pid = pid;
    r->start = QDateTime::fromString(o.value(QStringLiteral("start")).toString(), Qt::ISODateWithMs);
    r->attempt = std::max(1, o.value(QStringLiteral("attempt")).toInt(1));
    return true;
}

// Each header is written as the first line and compared exactly on reading, and its tabs give the
// number of cells. Changing one makes the files of existing run folders unreadable.
static const char tasksHeader[] = "index\tname\tslice";
static const char arrayHeader[] = "array\tindex\tname";

// Nothing is escaped, so a name must not contain a tab or a newline. A negative slice is written
// as an empty cell.
bool writeTaskEntries(const QString &dir, const QVector<TaskEntry> &tasks, QString *error)
{
    QString text = QString::fromLatin1(tasksHeader) + QLatin1Char('\n');
    // Name and slice go into one arg call, so a name that contains "%3" is not itself filled in
    // with the slice.
    for (const TaskEntry &t : tasks)
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(t.index)
                    .arg(t.name, t.slice >= 0 ? QString::number(t.slice) : QString());
    return writeText(QDir(dir).filePath(QStringLiteral("tasks.tsv")), text, error);
}

// Appends to tasks without clearing it, so callers pass an empty vector.
bool readTaskEntries(const QString &dir, QVector<TaskEntry> *tasks, QString *error)
{
    QVector<QStringList> rows;
    if (!readRows(QDir(dir).filePath(QStringLiteral("tasks.tsv")), QString::fromLatin1(tasksHeader), &rows, error))
        return false;
    for (const QStringList &c : rows) {
        TaskEntry t;
        t.index = c.at(0).toInt();
        t.name = c.at(1);
        // The empty cell comes back as -1, the mark gatherSlices uses to refuse tasks that are not
        // slices.
        t.slice = c.at(2).isEmpty() ? -1 : c.at(2).toInt();
        tasks->append(t);
    }
    return true;
}

// The first column is the position in this vector, the second the task's own index. They differ
// when only some tasks are given: tasks 2 and 5 get positions 0 and 1.
bool writeArrayMap(const QString &dir, const QVector<TaskEntry> &tasks, QString *error)
{
    QString text = QString::fromLatin1(arrayHeader) + QLatin1Char('\n');
    for (int k = 0; k < tasks.size(); ++k)
        text += QStringLiteral("%1\t%2\t%3\n").arg(k).arg(tasks.at(k).index).arg(tasks.at(k).name);
    return writeText(QDir(dir).filePath(QStringLiteral("jobs.index")), text, error);
}

// The first column is not read back: a task's position in the vector stands for it, so the order
// of the rows must be kept. The slice is not set here.
bool readArrayMap(const QString &dir, QVector<TaskEntry> *tasks, QString *error)
{
    QVector<QStringList> rows;
    if (!readRows(QDir(dir).filePath(QStringLiteral("jobs.index")), QString::fromLatin1(arrayHeader), &rows, error))
        return false;
    for (const QStringList &c : rows) {
        TaskEntry t;
        t.index = c.at(1).toInt();
        t.name = c.at(2);
        tasks->append(t);
    }
    return true;
}

// Goes from the task's name to its position in the array map, from there to the array task and the
// job that ran it, then looks in that job's output files and last in slurm/states. An empty string
// means that no end by Slurm was found, or that a file needed to look it up is missing or
// malformed.
QString slurmEnd(const QString &dir, const QString &name)
{
    QFile jobFile(QDir(dir).filePath(QStringLiteral("slurm/job")));
    if (!jobFile.open(QIODevice::ReadOnly))
        return QString();
    // A line per array: "ID" for the first, "ID<tab>OFFSET" for those after it.
    QVector<QPair<QString, int>> jobs;
    for (const QString &line : QString::fromUtf8(jobFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList cells = line.trimmed().split(QLatin1Char('\t'));
        // A line without an offset has no second cell; value(1) is then empty and converts to 0.
        jobs.append({cells.first(), cells.value(1).toInt()});
    }
    QVector<TaskEntry> map;
    QString error;
    if (jobs.isEmpty() || !readArrayMap(dir, &map, &error))
        return QString();
    int index = -1;
    for (int k = 0; k < map.size(); ++k)
        if (map.at(k).name == name)
            index = k;
    if (index < 0)
        return QString();
    // An array task that runs several tasks in turn (DIR/slurm/per-task) has their output.
    QFile perTaskFile(QDir(dir).filePath(QStringLiteral("slurm/per-task")));
    const int perTask
        = perTaskFile.open(QIODevice::ReadOnly) ? std::max(1, perTaskFile.readAll().trimmed().toInt()) : 1;
    // Turns the task's position into that of its array task: with 4 tasks in turn, position 10
    // falls in array task 2. Tasks that share an array task thus get the same answer.
    index /= perTask;
    QString job;
    int array = -1;
    // The last job whose offset is not above the index wins, so the lines must be in ascending
    // order of offset. With "812" and "813<tab>1000", index 1203 gives job 813 and array number
    // 203, and so the file slurm/813_203.err.
    for (const auto &j : qAsConst(jobs))
        if (j.second <= index) {
            job = j.first;
            array = index - j.second;
        }
    if (job.isEmpty())
        return QString();
    // slurmstepd's line: "*** JOB 12 ON node CANCELLED AT 2026-01-01T10:00:00 DUE TO TIME LIMIT ***"
    static const QRegularExpression line(
        QStringLiteral("\\*\\*\\* (?:JOB|STEP) \\S+ ON \\S+ CANCELLED AT \\S+(?: DUE TO ([A-Z ]+?))? \\*\\*\\*"));
    for (const char *suffix : {"err", "out"}) {
        QFile f(QDir(dir).filePath(QStringLiteral("slurm/%1_%2.%3").arg(job).arg(array).arg(QLatin1String(suffix))));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Only the first 1 MiB of the output is searched, which bounds the memory used for a task
        // that prints a lot.
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(f.read(1 << 20)));
        if (!m.hasMatch())
            continue;
        // Empty when the line gives no cause; that case, and a cause not listed below, ends as
        // CANCELLED.
        const QString why = m.captured(1);
        if (why == QLatin1String("TIME LIMIT"))
            return QStringLiteral("TIMEOUT");
        if (why == QLatin1String("NODE FAILURE"))
            return QStringLiteral("NODE_FAIL");
        if (why == QLatin1String("PREEMPTION"))
            return QStringLiteral("PREEMPTED");
        return QStringLiteral("CANCELLED");
    }
    // A task Slurm ended before it started (pending when its array was cancelled) has no line
    // of its own; the runner kept what Slurm said of it (DIR/slurm/states: "ARRAYTASK<tab>STATE").
    QFile states(QDir(dir).filePath(QStringLiteral("slurm/states")));
    if (states.open(QIODevice::ReadOnly)) {
        // The tab belongs to the key, so that 1 does not match the line of 12. The index here
        // counts across all the arrays, unlike the number in the output file names, from which the
        // job's offset is taken off.
        const QByteArray key = QByteArray::number(index) + '\t';
        for (const QByteArray &line : states.readAll().split('\n'))
            if (line.startsWith(key))
                return QString::fromUtf8(line.mid(key.size()).trimmed());
    }
    return QString();
}

// status.json is tried first, so a finished task is not shown as running because of a leftover
// running.json. Index and name are then taken from the task list, whatever the files said. Slurm's
// state replaces a failure, a running record or a missing status, but a task that succeeded before
// its array task was cancelled keeps its success.
TaskRecord summaryRecord(const QString &dir, const TaskEntry &t, bool slurm)
{
    TaskRecord r;
    const bool have = readTaskRecord(dir, t.name, &r) || taskStillRunning(dir, t.name, &r);
    r.index = t.index;
    r.name = t.name;
    if (!have)
        r.status = TaskStatus::NoStatus;
    // A task that Slurm ended was stopped, or died with its program, or left no status.
    if (slurm && !r.succeeded()) {
        const QString state = slurmEnd(dir, t.name);
        if (!state.isEmpty()) {
            r.status = TaskStatus::SlurmEnded;
            r.slurmState = state;
        }
    }
    return r;
}

bool writeSummaryFile(const QString &dir, const QVector<TaskRecord> &records, QString *error)
{
    QString text = QStringLiteral("index\tname\tstatus\tseconds\tstart\tend\tpeak_memory_kb\thost\tattempt\n");
    for (const TaskRecord &r : records) {
        // Seconds and memory are left empty unless the task has an end time. A running task, or
        // one Slurm ended while only running.json existed, therefore shows its start but no false
        // zeros.
        const bool ended = r.status != TaskStatus::NoStatus && r.status != TaskStatus::Running && r.end.isValid();
        const bool known = r.status != TaskStatus::NoStatus;
        // The text cells are filled in by a single arg call, so a percent sign in a name or host
        // is not taken for a placeholder.
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\n")
                    .arg(r.index)
                    .arg(r.name, r.statusText(), ended ? QString::number(r.seconds, 'f', 3) : QString(),
                         isoTime(r.start), isoTime(r.end), ended ? QString::number(r.peakMemoryKb) : QString(), r.host,
                         known ? QString::number(r.attempt) : QString());
    }
    return writeText(QDir(dir).filePath(QStringLiteral("summary.tsv")), text, error);
}

bool writeSummary(const QString &dir, QString *error, QVector<TaskRecord> *records)
{
    QVector<TaskEntry> tasks;
    if (!readTaskEntries(dir, &tasks, error))
        return false;
    // The presence of slurm/job marks a run submitted to Slurm; without it slurmEnd is not asked.
    const bool slurm = QFileInfo::exists(QDir(dir).filePath(QStringLiteral("slurm/job")));
    QVector<TaskRecord> all;
    all.reserve(tasks.size());
    for (const TaskEntry &t : tasks)
        all.append(summaryRecord(dir, t, slurm));
    // The records are handed over before the file is written, so the caller has them even if
    // writing fails. If the task list can't be read, they are left untouched.
    if (records)
        *records = all;
    return writeSummaryFile(dir, all, error);
}

// An empty list counts as success; a task still running or without a status does not.
bool allSucceeded(const QVector<TaskRecord> &records)
{
    for (const TaskRecord &r : records)
        if (!r.succeeded())
            return false;
    return true;
}
