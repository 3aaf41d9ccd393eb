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
//   DIR/NAME/status.json     how the task ended, written once it has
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

// How a task ended: its status.json.
struct TaskRecord
{
    int index = 0;
    QString name;
    // "0", "1", "2" (the program's exit status), "timeout", "crashed", "stopped",
    // "not started"; in summaries also "slurm: STATE" and "no status".
    QString status;
    QDateTime start, end; // UTC
    double seconds = 0;
    qint64 peakMemoryKb = 0;
    QString host;
    QString scriptSha256;
};
Q_DECLARE_METATYPE(TaskRecord)

// The SHA-256 of a filled script, in hexadecimal.
QString scriptHash(const QByteArray &script);

QString taskFolder(const QString &dir, const QString &name);

bool writeTaskRecord(const QString &dir, const TaskRecord &record, QString *error);
// False when the task has no status file or it cannot be read.
bool readTaskRecord(const QString &dir, const QString &name, TaskRecord *record);

bool writeTaskEntries(const QString &dir, const QVector<TaskEntry> &tasks, QString *error);
bool readTaskEntries(const QString &dir, QVector<TaskEntry> *tasks, QString *error);

// The Slurm array's index map: array index k runs task tasks[k].
bool writeArrayMap(const QString &dir, const QVector<TaskEntry> &tasks, QString *error);
bool readArrayMap(const QString &dir, QVector<TaskEntry> *tasks, QString *error);

// What Slurm said of a task in its output files under DIR/slurm/ for the last array
// (DIR/slurm/job): "CANCELLED", "TIMEOUT", "NODE_FAIL", "PREEMPTED", or empty.
QString slurmEnd(const QString &dir, const QString &name);

// summary.tsv from the status files (and, for a Slurm run, Slurm's output files). Returns the
// records in list order through *records when given.
bool writeSummary(const QString &dir, QString *error, QVector<TaskRecord> *records = nullptr);

// Whether every record says "0".
bool allSucceeded(const QVector<TaskRecord> &records);

#endif
