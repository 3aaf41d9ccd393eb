/*
 * Keeps up to atOnce tasks running and decides at each end whether the task runs again or is
 * reported. start() queues the tasks, fill() hands them to the starter, and ended() frees a place
 * and fills it again. An end may arrive from inside a starter call, so a task is listed in running
 * before it is started, and checkIdle() waits until fill() is through.
 */
#include "jobs/TaskScheduler.h"

#include <algorithm>

TaskScheduler::TaskScheduler(TaskStarter *s, Rules r)
    : starter(s)
    , rules(r)
{
    rules.atOnce = std::max(1, rules.atOnce);
    rules.retries = std::max(0, rules.retries);
}

bool TaskScheduler::retried(const TaskRecord &r)
{
    switch (r.status) {
    case TaskStatus::Crashed:
    case TaskStatus::Timeout:
        return true;
    case TaskStatus::SlurmEnded:
        return r.slurmState == QLatin1String("NODE_FAIL") || r.slurmState == QLatin1String("TIMEOUT");
    default:
        return false;
    }
}

void TaskScheduler::start(const QVector<TaskEntry> &tasks, const QHash<QString, int> &earlier)
{
    for (const TaskEntry &t : tasks)
        queue.append({t, earlier.value(t.name, 0) + 1, 1});
    fill();
    checkIdle();
}

void TaskScheduler::stop()
{
    if (stopped)
        return;
    stopped = true;
    // A starter may end a task at once when told to stop it.
    const QVector<Queued> now = running;
    for (const Queued &q : now)
        starter->stop(q.task);
    checkIdle();
}

void TaskScheduler::ended(const TaskRecord &record)
{
    const auto it
        = std::find_if(running.begin(), running.end(), [&](const Queued &q) { return q.task.name == record.name; });
    if (it == running.end())
        return;
    const Queued q = *it;
    running.erase(it);
    // With retries = 2, the ends of tries 1 and 2 queue the task again, and the end of try 3 goes
    // to onEnd.
    if (!stopped && retried(record) && q.tries <= rules.retries) {
        // Behind the others: a task that failed by chance waits its turn.
        queue.append({q.task, q.attempt + 1, q.tries + 1});
    } else if (onEnd) {
        onEnd(record);
    }
    fill();
    checkIdle();
}

void TaskScheduler::fill()
{
    // A starter that ends a task within start() comes back here through ended().
    if (filling)
        return;
    filling = true;
    while (!stopped && running.size() < rules.atOnce && next < queue.size()) {
        // A copy, because an end within start() may append to queue and move its elements.
        const Queued q = queue.at(next++);
        running.append(q);
        starter->start(this, q.task, q.attempt);
    }
    filling = false;
    if (next == queue.size()) {
        queue.clear();
        next = 0;
    }
}

void TaskScheduler::checkIdle()
{
    if (filling || idleTold || !running.isEmpty() || (!stopped && next < queue.size()))
        return;
    idleTold = true;
    if (onIdle)
        onIdle();
}
