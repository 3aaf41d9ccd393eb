#ifndef SORBENTINE_JOBS_TASKPROCESS_H
#define SORBENTINE_JOBS_TASKPROCESS_H

#include "jobs/RunFolder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>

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
};

// One task's program: started as "PROGRAM -e -b DIR/NAME/task.bat -x" in DIR/NAME, headless,
// with XDG_DATA_HOME=DIR/NAME and SORBENTINE_RUN_THREADS; its output goes to DIR/NAME/output.txt.
// When it has ended, its status.json is written and ended() tells the record.
class TaskProcess : public QObject
{
    Q_OBJECT
public:
    TaskProcess(const TaskLaunch &launch, QObject *parent = nullptr);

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
    void finish(const QString &status);
    void endProgram();
    void sampleMemory();

    TaskLaunch launch;
    std::function<bool()> stopCheck;
    QProcess process;
    QTimer *timeout = nullptr;
    QTimer *memory = nullptr;
    QElapsedTimer clock;
    TaskRecord record;
    qint64 pid = 0;
    bool timedOut = false;
    bool stopped = false;
    bool done = false;
};

// The host's name as status files give it.
QString hostName();

#endif
