#ifndef SORBENTINE_WORKPROGRESS_H
#define SORBENTINE_WORKPROGRESS_H

// The progress of long work in a main window's status line: a bar with the part done and the
// estimated time left, shown while a task runs and hidden when the last one has ended (the line
// with it, unless it shows something else). The status line is made when it is first needed;
// showing it never makes the window larger.
//
// The tasks are the objects that report: a loader, the run engine. Each one's first report
// starts it, ended() (or end()) ends it; the bar follows the task that started last. A Stop
// button beside the bar asks, for that task, that it end (stopRequested); the owner does what
// ending it means.

#include <QElapsedTimer>
#include <QMap>
#include <QObject>

class QMainWindow;
class QProgressBar;
class QPushButton;

class WorkProgress : public QObject
{
    Q_OBJECT

public:
    explicit WorkProgress(QMainWindow *window);

    // The bar and its Stop button; nullptr before the first report.
    QProgressBar *bar() const { return progressBar; }
    QPushButton *stopButton() const { return stop; }
    // The task the bar follows; nullptr when none runs.
    const QObject *shownTask() const { return latest; }
    // The bar's text for `done` of `total` steps and the seconds left (-1: nothing can be said
    // yet): "40.00%" or "40.00%, about 45 s left". The part done is written as the panels write
    // their own progress, with two decimals and a point in every language.
    static QString barText(qint64 done, qint64 total, qint64 secondsLeft);
    // The part done in that form: "18.75".
    static QString percentText(qint64 done, qint64 total);
    // The estimated time left, in whole seconds, as the bar writes it ("45 s", "2 min 5 s").
    static QString timeLeftText(qint64 seconds);
    // Seconds left when `done` of `total` steps took `elapsedMs` since `firstDone` were done;
    // -1 while nothing can be said yet.
    static qint64 secondsLeft(qint64 firstDone, qint64 done, qint64 total, qint64 elapsedMs);

public slots:
    // `task` has done `done` of `total` steps (total < 1: an amount not known in advance).
    void report(const QObject *task, qint64 done, qint64 total);
    void end(const QObject *task);
    // report() and end() for the object whose signal calls them.
    void progressed(qint64 done, qint64 total);
    void ended();

signals:
    // Stop was clicked while the bar followed `task`.
    void stopRequested(const QObject *task);

private:
    struct Task
    {
        QElapsedTimer clock;
        qint64 firstDone = 0;
        qint64 done = 0;
        qint64 total = 0;
        quint64 order = 0; // when it started, among the tasks
    };
    void refresh();

    QMainWindow *window;
    QProgressBar *progressBar = nullptr;
    QPushButton *stop = nullptr;
    QMap<const QObject *, Task> tasks;
    const QObject *latest = nullptr;
    quint64 started = 0;
};

#endif
