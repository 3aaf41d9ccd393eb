#ifndef SORBENTINE_JOBS_SLURMARRAYS_H
#define SORBENTINE_JOBS_SLURMARRAYS_H

// What a run asks of Slurm, in one place beside its submission: the array script jobs.sbatch,
// the arrays a list is split into (Slurm's MaxArraySize caps the array index, not the count),
// and the memory a task asks for.

#include <QMap>
#include <QString>
#include <QVector>

// One array of a run: array task I runs task OFFSET + I of jobs.index.
struct ArrayPart
{
    int offset = 0;
    int count = 0;
};

// Slurm's MaxArraySize ("scontrol show config"); Slurm's default, 1001, when it cannot be read.
int slurmMaxArraySize();

// The arrays of `tasks` tasks whose indices stay below maxArraySize.
QVector<ArrayPart> splitIntoArrays(int tasks, int maxArraySize);

// "0-LAST" of an array of count tasks, with "%P" when at most P may run at once.
QString arrayRange(int count, int maxRunning);

// What jobs.sbatch holds.
struct ArrayScript
{
    QString out; // the run's folder, absolute
    QString runner; // this program
    QString program; // the program each task starts
    int threads = 1;
    int retries = 0;
    int perTask = 1; // the tasks an array task runs in turn
    QString partition, time, mem;
    QString firstArray; // the first array's range; the others are given to sbatch
};

// The array script: one array task runs "sorbentine-jobs task" for task
// $SORBENTINE_JOBS_OFFSET + $SLURM_ARRAY_TASK_ID, with --requeue so that a task whose node is
// lost runs again.
QString arrayScriptText(const ArrayScript &s);

// The states Slurm gives the tasks of array job `job` that it ended ("CANCELLED", "TIMEOUT",
// "NODE_FAIL", "PREEMPTED"), by array task id, as "scontrol show job" has them (for MinJobAge
// seconds after the end). Tasks still pending when an array is cancelled are among them: they
// leave no output file that says so.
QMap<int, QString> slurmEndedStates(const QString &job);

// The bytes of a stack's files: a file's own, a folder's files (with its sub-folders), a slice
// of a 4-D file its whole file.
qint64 stackBytes(const QString &stack);

// The memory a task asks for, in MB: 3 x its stack's bytes, at least 1 GB.
qint64 taskMemoryMb(qint64 stackBytes);

#endif
