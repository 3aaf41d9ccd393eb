#ifndef SORBENTINE_JOBS_TASKPROCESS_H
#define SORBENTINE_JOBS_TASKPROCESS_H

#include "jobs/RunFolder.h"
#include "jobs/TaskScheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

class QTimer;

// What it takes to start one task.
struct TaskLaunch
{
    QString dir;      // the run's folder
    TaskEntry task;
    QString program;  // the program's path
    int threads = 1;
    int timeoutSeconds = 0; // 0: none
    int attempt = 1;
};

// The program's process: a process group of its own, which the runner ends as a whole, and
// ended by the kernel when the runner dies (a parent-death signal), however the runner ends.
// Started with vfork: a fork would copy the runner's page tables for every task, which is
// most of a short task's cost to the runner. Its end is seen through a process file
// descriptor in the event loop (or, on kernels without them, by looking every 20 ms).
class TaskProgram : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TaskProgram() override; // kills the process group of a program still running, and reaps it

    // Starts program with args and the environment env ("NAME=VALUE") in folder, its standard
    // output and error into outputFile, its input from /dev/null. False, with the reason, when
    // it cannot be started.
    bool start(const QString &program, const QStringList &args, const QStringList &env, const QString &folder,
               const QString &outputFile, QString *reason);
    bool running() const { return pid > 0 && !ended; }
    qint64 processId() const { return pid; }
    // Sends signal to the process group (SIGTERM, or SIGKILL).
    void signalGroup(int signal);

signals:
    // crashed: ended by a signal; code: else its exit status.
    void finished(int code, bool crashed);

private:
    void reap();

    qint64 pid = 0;
    int pidfd = -1;
    bool ended = false;
    QObject *watch = nullptr; // the notifier or the timer
};

// One task's program: started as "PROGRAM -e -b DIR/NAME/task.bat -x" in DIR/NAME, headless,
// with XDG_DATA_HOME=DIR/NAME and SORBENTINE_RUN_THREADS; its output goes to DIR/NAME/output.txt.
// While it runs, DIR/NAME/running.json names its host and process id. When it has ended, its
// status.json is written and ended() tells the record. Destroyed while the program runs, it
// kills the program's process group.
class TaskProcess : public QObject
{
    Q_OBJECT
public:
    TaskProcess(const TaskLaunch &launch, QObject *parent = nullptr);
    ~TaskProcess() override;

    void start();
    // Ends the program (SIGTERM, SIGKILL after a grace time); the task ends "stopped".
    void stop();

    const TaskEntry &task() const { return launch.task; }
    // Asked when the program died of a signal: true when the runner itself is being stopped
    // (a SIGINT from the terminal reaches the program too), which makes the task "stopped".
    void setStopCheck(std::function<bool()> check) { stopCheck = std::move(check); }

signals:
    void ended(const TaskRecord &record);

private:
    void finish(TaskStatus status, int code = 0);
    void endProgram();
    void sampleMemory();

    TaskLaunch launch;
    std::function<bool()> stopCheck;
    TaskProgram process;
    QTimer *timeout = nullptr;
    QTimer *memory = nullptr;
    QElapsedTimer clock;
    TaskRecord record;
    qint64 pid = 0;
    bool timedOut = false;
    bool stopped = false;
    bool done = false;
};

// The real starter: each task's program in a TaskProcess of its own. Destroyed, it ends the
// programs still running.
class ProcessStarter : public TaskStarter
{
public:
    // launch gives the run's folder, the program, the threads and the timeout of every task.
    ProcessStarter(const TaskLaunch &launch, std::function<bool()> stopCheck);
    ~ProcessStarter() override;
    void start(TaskScheduler *scheduler, const TaskEntry &task, int attempt) override;
    void stop(const TaskEntry &task) override;
    // Called with every start, for the runner's own records.
    void setStartHandler(std::function<void(const TaskEntry &)> handler) { onStart = std::move(handler); }

private:
    TaskLaunch launch;
    std::function<bool()> stopCheck;
    std::function<void(const TaskEntry &)> onStart;
    QHash<QString, TaskProcess *> running;
};

// The host's name as status files give it.
QString hostName();

#endif
