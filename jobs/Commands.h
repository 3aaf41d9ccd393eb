#ifndef SORBENTINE_JOBS_COMMANDS_H
#define SORBENTINE_JOBS_COMMANDS_H

#include <QString>
#include <QStringList>

// The options of run and slurm (and of task, which takes out, program, threads and timeout).
struct JobOptions
{
    QString script;   // the template
    QString list;     // the list, or
    QString slices;   // FILE.h5:FIRST-LAST
    QString out;
    QString program = QStringLiteral("Sorbentine");
    int jobs = 0;     // 0: cores / threads
    int threads = 1;
    int timeout = 0;
    int retries = 0; // times a task that ended by a signal, a time limit or a lost node runs again
    bool force = false;
    // Slurm
    int maxRunning = 0;
    QString partition;
    QString time;
    QString mem; // a task's memory; empty: estimated from the stacks
    int perTask = 0; // the tasks an array task runs in turn; 0: chosen from the list and maxRunning
    QStringList sbatchArgs;
    bool wait = false;
    bool slurm = false; // retry-failed: as a Slurm array
};

// Each returns the program's exit status: 0 when every task ended with 0, 1 when one failed
// or the command could not be carried out (said on stderr), 2 when the runner was stopped.
int runLocal(const JobOptions &options);
int runSlurm(const JobOptions &options);
int runArrayTask(const JobOptions &options, int arrayIndex);
// Runs again, on this machine (or, with options.slurm, as a Slurm array), the tasks of the run's
// folder whose last end was a failure.
int retryFailed(const JobOptions &options);
int writeStatus(const QString &out);
int gatherSlices(const QString &out, const QString &into);

#endif
