/*
 * Keeps a map of running tasks keyed by the reporting object and shows one of them in the status
 * line. A report or an end changes the map and the choice of shown task, then refresh() redraws
 * the bar from that state. The bar and the Stop button are built on the first refresh that has a
 * task, and afterwards only shown or hidden.
 */
#include "widgets/WorkProgress.h"

#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSizeGrip>
#include <QStatusBar>

WorkProgress::WorkProgress(QMainWindow *window)
    : QObject(window)
    , window(window)
{
}

QString WorkProgress::timeLeftText(qint64 seconds)
{
    if (seconds < 60)
        return tr("%1 s").arg(seconds);
    if (seconds < 3600)
        return tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    // Seconds are dropped from an hour on: 3725 gives 3725 / 60 = 62, 62 % 60 = 2, so "1 h 2 min".
    return tr("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60);
}

qint64 WorkProgress::secondsLeft(qint64 firstDone, qint64 done, qint64 total, qint64 elapsedMs)
{
    // At the pace since the first report: left = elapsed · (total − done) / (done − firstDone).
    if (total < 1 || done <= firstDone || elapsedMs <= 0)
        return -1;
    const double perStep = double(elapsedMs) / double(done - firstDone);
    // Adding 0.5 before the cut rounds to the nearest second. With firstDone 10, done 30, total 90
    // and 5000 ms, a step takes 250 ms and the 60 left give 15 s.
    return qint64(perStep * double(qMax<qint64>(total - done, 0)) / 1000.0 + 0.5);
}

QString WorkProgress::percentText(qint64 done, qint64 total)
{
    const double part = total < 1 ? 0.0 : qBound(0.0, double(done) / double(total), 1.0);
    return QString::asprintf("%.2f", part * 100.0);
}

QString WorkProgress::barText(qint64 done, qint64 total, qint64 secondsLeft)
{
    // The bar would write its own %p as a whole number; the text carries the part done itself.
    QString text = secondsLeft < 0 ? QStringLiteral("%p%") : tr("%p%, about %1 left").arg(timeLeftText(secondsLeft));
    return text.replace(QLatin1String("%p"), percentText(done, total));
}

void WorkProgress::report(const QObject *task, qint64 done, qint64 total)
{
    auto it = tasks.find(task);
    if (it == tasks.end()) {
        // Only a first report sets the baseline and moves the bar to this task; later ones just
        // update its numbers. A task that reports again after its end starts afresh.
        it = tasks.insert(task, Task());
        it->clock.start();
        it->firstDone = done;
        it->order = ++started;
        latest = task;
    }
    it->done = done;
    it->total = total;
    refresh();
}

void WorkProgress::end(const QObject *task)
{
    if (!tasks.remove(task))
        return;
    if (latest == task) {
        latest = nullptr;
        // The shown task is already out of the map, so the bar falls back to the remaining one
        // with the highest start order, or to none.
        for (auto it = tasks.cbegin(); it != tasks.cend(); ++it) {
            if (!latest || it->order > tasks.value(latest).order)
                latest = it.key();
        }
    }
    refresh();
}

void WorkProgress::progressed(qint64 done, qint64 total)
{
    // sender() is set only while a signal is being delivered, so this slot has to be reached
    // through a connection.
    report(sender(), done, total);
}

void WorkProgress::ended()
{
    end(sender());
}

void WorkProgress::refresh()
{
    if (!latest) {
        if (progressBar) {
            progressBar->hide();
            stop->hide();
            // The line stays while it shows something else (the stack's pixel size).
            bool others = false;
            // isHidden() tells whether a widget itself was hidden, so the test also holds while
            // the window is not on screen.
            for (const QWidget *w : window->statusBar()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                others = others
                    || (w != progressBar && w != stop && !w->isHidden() && !qobject_cast<const QSizeGrip *>(w));
            if (!others)
                window->statusBar()->hide();
        }
        return;
    }
    if (!progressBar) {
        progressBar = new QProgressBar;
        progressBar->setObjectName(QStringLiteral("workProgress"));
        progressBar->setTextVisible(true);
        window->statusBar()->addPermanentWidget(progressBar, 1);
        stop = new QPushButton(tr("Stop"));
        stop->setObjectName(QStringLiteral("workProgressStop"));
        // No taller than the bar: the line keeps the height the window was fitted with.
        stop->setMaximumHeight(progressBar->sizeHint().height());
        window->statusBar()->addPermanentWidget(stop);
        window->statusBar()->setSizeGripEnabled(false);
        // The task is looked up at the click, so one connection serves whichever task is shown
        // then.
        connect(stop, &QPushButton::clicked, this, [this] {
            if (latest)
                emit stopRequested(latest);
        });
    }
    progressBar->show();
    stop->show();
    const Task t = tasks.value(latest);
    if (t.total < 1) {
        progressBar->setRange(0, 0); // busy, amount unknown
        progressBar->setFormat(QString());
    } else {
        // The bar moves in thousandths: 3 of 16 sets 187, while its text reads 18.75%.
        progressBar->setRange(0, 1000);
        progressBar->setValue(int(qBound<qint64>(0, t.done * 1000 / t.total, 1000)));
        const qint64 left = secondsLeft(t.firstDone, t.done, t.total, t.clock.elapsed());
        progressBar->setFormat(barText(t.done, t.total, left));
    }
    // The window keeps its size; its contents scroll when the line takes room from them.
    const QSize size = window->size();
    window->statusBar()->show();
    if (window->isVisible() && window->size() != size)
        window->resize(size);
}
