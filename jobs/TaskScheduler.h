#ifndef SORBENTINE_JOBS_TASKSCHEDULER_H
#define SORBENTINE_JOBS_TASKSCHEDULER_H

// The runner's rules over a run's tasks, apart from how a task is started: how many run at a
// time, which ends are run again, and what a stop does.
//
// The scheduler owns nothing but its queue. It hands each task to a TaskStarter (the real one
// starts the program, a test's one ends tasks as it is told); the starter tells every end back
// through ended(), from the event loop or at once from within start(). One thread calls all of
// it. The work ends when nothing runs and nothing more will start: then the idle handler is
// called, once.

#include "jobs/RunFolder.h"

#include <QHash>
#include <QVector>

#include <functional>

class TaskScheduler;

class TaskStarter
{
public:
    virtual ~TaskStarter() = default;
    // Starts attempt `attempt` (from 1) of the task; its end goes to scheduler->ended().
    virtual void start(TaskScheduler *scheduler, const TaskEntry &task, int attempt) = 0;
    // Ends a started task early; it still ends through ended(), as Stopped.
    virtual void stop(const TaskEntry &task) = 0;
};

class TaskScheduler
{
public:
    struct Rules
    {
        int atOnce = 1; // tasks at a time
        int retries = 0; // times a task is run again after an end that retried() allows
    };

    TaskScheduler(TaskStarter *starter, Rules rules);

    // Whether an end is one to run again: a signal, a time limit, a lost node; never an end
    // of the program itself (a bad stack fails the same way every time) nor a stop.
    static bool retried(const TaskRecord &record);

    // Called with every final end (not the ends that are run again), and when all is done.
    void setEndHandler(std::function<void(const TaskRecord &)> handler) { onEnd = std::move(handler); }
    void setIdleHandler(std::function<void()> handler) { onIdle = std::move(handler); }

    // Starts the tasks in order, at most rules.atOnce at a time. earlierAttempts: the attempts
    // a task has had before this run (its first attempt here is the next one).
    void start(const QVector<TaskEntry> &tasks, const QHash<QString, int> &earlierAttempts = {});
    // Starts no more and stops the running ones.
    void stop();
    bool stopping() const { return stopped; }

    // From the starter: a task has ended.
    void ended(const TaskRecord &record);

    int runningCount() const { return running.size(); }
    bool idle() const { return running.isEmpty() && (stopped || next >= queue.size()); }

private:
    struct Queued
    {
        TaskEntry task;
        int attempt; // counted over the run's folder
        int tries; // counted in this scheduler
    };

    void fill();
    void checkIdle();

    TaskStarter *starter;
    Rules rules;
    QVector<Queued> queue; // from next
    int next = 0;
    QVector<Queued> running; // in the order started
    std::function<void(const TaskRecord &)> onEnd;
    std::function<void()> onIdle;
    bool stopped = false;
    bool filling = false;
    bool idleTold = false;
};

#endif
