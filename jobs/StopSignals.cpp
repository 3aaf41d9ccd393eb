/*
 * Carries stop signals from the handler to ordinary Qt code through one pipe shared by the whole
 * process. The notifier and stopping() both drain it, and whichever first finds a byte emits
 * stopRequested(), so an object emits it at most once. Without a pipe no handler is installed, and
 * stopping() stays false.
 */
#include "jobs/StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe drops the byte without blocking, which loses nothing: the unread ones already
    // tell of a stop.
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    // A later object reuses the pipe. Non-blocking mode lets drain() end on an empty pipe instead
    // of waiting.
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        stopPipe[0] = stopPipe[1] = -1;
    if (stopPipe[0] >= 0) {
        struct sigaction sa = {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        // A lost login: the terminal hangs up.
        sigaction(SIGHUP, &sa, nullptr);
        notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            const bool before = stopped;
            drain();
            if (stopped && !before)
                emit stopRequested();
        });
    }
}

StopSignals::~StopSignals()
{
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
}

void StopSignals::drain()
{
    char buffer[64];
    while (stopPipe[0] >= 0 && ::read(stopPipe[0], buffer, sizeof buffer) > 0)
        stopped = true;
}

bool StopSignals::stopping()
{
    const bool before = stopped;
    drain();
    if (stopped && !before)
        emit stopRequested();
    return stopped;
}
