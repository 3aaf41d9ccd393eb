#ifndef SORBENTINE_JOBS_RUNFOLDER_H
#define SORBENTINE_JOBS_RUNFOLDER_H

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVector>

// The files of a run's folder DIR:
//   DIR/tasks.tsv            the tasks in list order (index, name, slice)
//   DIR/NAME/task.bat        a task's filled script; its folder is the program's working folder
//   DIR/NAME/running.json    the host and process id of the task's program while it runs
//   DIR/NAME/status.json     how the task ended, written once it has (the last of its files)
//   DIR/NAME/output.txt      what the program wrote to its standard output and error
//   DIR/summary.tsv          one row per task, from the status files
//   DIR/jobs.sbatch, DIR/jobs.index, DIR/slurm/   a Slurm array, its tasks and its output files

// One task as tasks.tsv keeps it.
struct TaskEntry
{
    int index = 0;
    QString name;
    int slice = -1;
};

// How a task ended. Its text in the files: "0" (Succeeded), the program's exit status (Failed),
// "timeout", "crashed", "stopped", "not started"; in summaries also "slurm: STATE", "no status"
// and "running".
enum class TaskStatus {
    Succeeded, // the program ended with 0
    Failed, // the program ended with another status (TaskRecord::exitCode)
    Timeout, // ended after --timeout seconds
    Crashed, // ended by a signal
    Stopped, // the runner was stopped
    NotStarted, // the program could not be started
    SlurmEnded, // Slurm ended it (TaskRecord::slurmState)
    NoStatus, // it left no status file
    Running, // its program still runs (running.json names it)
};

// How a task ended: its status.json.
struct TaskRecord
{
    int index = 0;
    QString name;
    TaskStatus status = TaskStatus::NoStatus;
    int exitCode = 0; // with Failed
    QString slurmState; // with SlurmEnded: "CANCELLED", "TIMEOUT", "NODE_FAIL", "PREEMPTED"
    QDateTime start, end; // UTC
    double seconds = 0;
    qint64 peakMemoryKb = 0;
    QString host;
    QString scriptSha256;
    int attempt = 1; // from 1: the times the task's program has been started for this end
    qint64 pid = 0; // with Running

    bool succeeded() const { return status == TaskStatus::Succeeded; }
    QString statusText() const;
    // The status from its text; false for a text that is none of them.
    bool setStatusText(const QString &text);
};
Q_DECLARE_METATYPE(TaskRecord)

// The SHA-256 of a filled script, in hexadecimal.
QString scriptHash(const QByteArray &script);

QString taskFolder(const QString &dir, const QString &name);

// The run's own small files (status.json, running.json, task.bat, the lists, the summary) are
// replaced whole: written under a temporary name beside the file and renamed into place, so a
// reader never sees half a file. They are not flushed to the disk, which thousands of tasks
// would wait for: a file that a crash of the machine leaves empty reads as missing, and its
// task runs again. False with the system's reason.
bool writeRunFile(const QString &file, const QByteArray &bytes, QString *reason);

bool writeTaskRecord(const QString &dir, const TaskRecord &record, QString *error);
// False when the task has no status file or it cannot be read.
bool readTaskRecord(const QString &dir, const QString &name, TaskRecord *record);

// running.json: written when a task's program has started (host, process id, start, attempt),
// removed once its status.json is written.
bool writeRunningRecord(const QString &dir, const TaskRecord &record, QString *error);
void removeRunningRecord(const QString &dir, const QString &name);
// Whether the task's program named by its running.json still runs: on this host, a live
// process whose working folder is the task's folder; on another host it cannot be told, and is
// taken to run. The record is filled from running.json, status Running.
bool taskStillRunning(const QString &dir, const QString &name, TaskRecord *record);

bool writeTaskEntries(const QString &dir, const QVector<TaskEntry> &tasks, QString *error);
bool readTaskEntries(const QString &dir, QVector<TaskEntry> *tasks, QString *error);

// The Slurm array's index map: array index k runs task tasks[k].
bool writeArrayMap(const QString &dir, const QVector<TaskEntry> &tasks, QString *error);
bool readArrayMap(const QString &dir, QVector<TaskEntry> *tasks, QString *error);

// What Slurm said of a task in its output files under DIR/slurm/ for the last array
// (DIR/slurm/job): "CANCELLED", "TIMEOUT", "NODE_FAIL", "PREEMPTED", or empty.
QString slurmEnd(const QString &dir, const QString &name);

// A task's record as the summary gives it: its status.json, else its running program, else "no
// status"; for a Slurm run (slurm/job) a task that did not succeed takes what Slurm said of it.
TaskRecord summaryRecord(const QString &dir, const TaskEntry &task, bool slurm);

// summary.tsv of the records, in list order.
bool writeSummaryFile(const QString &dir, const QVector<TaskRecord> &records, QString *error);

// summary.tsv from the run's files (summaryRecord of every task). Returns the records in list
// order through *records when given.
bool writeSummary(const QString &dir, QString *error, QVector<TaskRecord> *records = nullptr);

// Whether every record is Succeeded.
bool allSucceeded(const QVector<TaskRecord> &records);

#endif
