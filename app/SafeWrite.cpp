/*
 * Writes a file so that a failure leaves the old contents in place: the data goes to a temporary
 * file that replaces the target only on commit. Devices and pipes are written directly instead,
 * and a pipe whose reader stalls or leaves ends in an error. The order is open, write to device,
 * then commit or cancel; open chooses between the two ways, and the later calls follow that choice
 * through isDirect. writeFileSafely and writeBytesSafely run the whole sequence, the first
 * reporting failures itself and the second handing the reason back.
 */
#include "app/SafeWrite.h"

#include "app/InputFile.h"
#include "app/Log.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <locale.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The reasons the catalogue translates: the C library's texts of the errors met with files.
[[maybe_unused]] const char *const translatedReasons[] = {
    QT_TRANSLATE_NOOP("SystemReason", "No such file or directory"),
    QT_TRANSLATE_NOOP("SystemReason", "Permission denied"),
    QT_TRANSLATE_NOOP("SystemReason", "Is a directory"),
    QT_TRANSLATE_NOOP("SystemReason", "Not a directory"),
    QT_TRANSLATE_NOOP("SystemReason", "No space left on device"),
    QT_TRANSLATE_NOOP("SystemReason", "Read-only file system"),
    QT_TRANSLATE_NOOP("SystemReason", "File too large"),
    QT_TRANSLATE_NOOP("SystemReason", "Broken pipe"),
    QT_TRANSLATE_NOOP("SystemReason", "File exists"),
    QT_TRANSLATE_NOOP("SystemReason", "No such device or address"),
    QT_TRANSLATE_NOOP("SystemReason", "Input/output error"),
    QT_TRANSLATE_NOOP("SystemReason", "File name too long"),
    QT_TRANSLATE_NOOP("SystemReason", "Disk quota exceeded"),
    QT_TRANSLATE_NOOP("SystemReason", "Too many open files"),
    QT_TRANSLATE_NOOP("SystemReason", "no reader"),
    QT_TRANSLATE_NOOP("SystemReason", "not a regular file"),
};
} // namespace

QString systemReason(int error)
{
    // The text is the lookup key of the translation, so it is asked for in the C locale whatever
    // language the process runs in. The locale object is made once and kept; strerror stands in if
    // it could not be made.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const char *text = c ? strerror_l(error, c) : std::strerror(error);
    return QCoreApplication::translate("SystemReason", text);
}

QString ownReason(const char *reason)
{
    return QCoreApplication::translate("SystemReason", reason);
}

// SIGPIPE is blocked for the calling thread only, so the guard has to be destroyed on the thread
// that made it. A signal already pending is remembered, since it does not belong to the writes
// made under the guard.
BrokenPipeGuard::BrokenPipeGuard()
{
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &saved);
}

BrokenPipeGuard::~BrokenPipeGuard()
{
    // A signal raised under the guard is consumed before the old mask returns; unblocked while
    // still pending, it would be delivered and by default end the program. The zero timeout keeps
    // the wait from blocking.
    if (!wasPending) {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now = {0, 0};
            while (sigtimedwait(&pipe, nullptr, &now) == -1 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// Returns len once everything is written, or -1 with *reason set, even if part of the data has
// already gone out. fd must be non-blocking, or write itself would wait and the time limit would
// not apply. The limit starts anew each time the pipe is full, so it bounds one stall and not the
// whole transfer.
qint64 writeToPipe(int fd, const char *data, qint64 len, QString *reason)
{
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd, data + done, size_t(len - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *reason = systemReason(errno);
            return -1;
        }
        // Full: wait for the reader to make room, a bounded time.
        QDeadlineTimer limit(pipeStallLimitMs);
        for (;;) {
            pollfd p = {fd, POLLOUT, 0};
            // The deadline stays fixed across interrupted polls, so repeated signals cannot
            // stretch the wait.
            const int ready = ::poll(&p, 1, int(limit.remainingTime()));
            if (ready > 0)
                break; // writable, or the reader went: the next write tells which
            if (ready < 0 && errno != EINTR) {
                *reason = systemReason(errno);
                return -1;
            }
            if (ready == 0 || limit.hasExpired()) {
                *reason = QStringLiteral("the reader stopped reading");
                return -1;
            }
        }
    }
    return done;
}

SafeWrite::SafeWrite(const QString &path)
    : path(path)
{
}

SafeWrite::~SafeWrite()
{
    // QSaveFile removes its temporary file when it is destroyed without a commit.
    if (isDirect)
        direct.close();
}

bool SafeWrite::openDirect(QIODevice::OpenMode mode, bool pipe)
{
    // Without O_NONBLOCK opening a pipe waits for a reader, for ever when none comes.
    const int fd = ::open(nativeFileName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = pipe && errno == ENXIO ? ownReason("no reader") : systemReason(errno);
        return false;
    }
    // A pipe stays non-blocking: its writes wait for room a bounded time (writeToPipe). Other
    // devices are written as usual.
    const int flags = fcntl(fd, F_GETFL);
    if (!pipe && (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)) {
        // The reason is taken before the descriptor is closed, because close may change errno.
        failure = systemReason(errno);
        ::close(fd);
        return false;
    }
    // A reader that goes away while the pipe is written fails the write, not the program.
    direct.writeAsPipe(pipe);
    // Once this succeeds, direct owns fd and closes it; after a failure it is closed here by hand.
    if (!direct.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered | mode, QFileDevice::AutoCloseHandle)) {
        failure = direct.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool SafeWrite::open(QIODevice::OpenMode mode)
{
    struct stat old = {};
    const bool exists = ::stat(nativeFileName(path).constData(), &old) == 0;
    // A device or a pipe: replacing it by a regular file would be wrong, and it keeps no
    // contents to protect.
    isDirect = exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode);
    if (isDirect)
        return openDirect(mode, S_ISFIFO(old.st_mode));
    saveFile.setFileName(path);
    // Cleared so that a failure that sets no errno is not explained by an older error; Qt's own
    // text is used then.
    errno = 0;
    if (!saveFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered | mode)) {
        const int error = errno;
        failure = error != 0 ? systemReason(error) : saveFile.errorString();
        return false;
    }
    if (!exists || !S_ISREG(old.st_mode))
        return true;
    // The owner first: a change of owner may clear mode bits. Only root may give a file away;
    // anyone else keeps the file as their own.
    const int fd = saveFile.handle();
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
        failure = systemReason(errno);
        cancel();
        return false;
    }
    // Set-user-ID and set-group-ID bits are not carried over: mode 04755 becomes 0755.
    if (fchmod(fd, old.st_mode & (S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO)) != 0) {
        failure = systemReason(errno);
        cancel();
        return false;
    }
    return true;
}

QFileDevice &SafeWrite::device()
{
    if (isDirect)
        return direct;
    return saveFile;
}

QString SafeWrite::errorString() const
{
    // The most specific reason wins: one recorded here, then that of a failed write, then Qt's
    // general text.
    if (!failure.isEmpty())
        return failure;
    const QString written = isDirect ? direct.writeFailure() : saveFile.writeFailure();
    if (!written.isEmpty())
        return written;
    return isDirect ? direct.errorString() : saveFile.errorString();
}

bool SafeWrite::commit()
{
    if (isDirect) {
        if (!direct.isOpen())
            return false;
        bool ok = direct.error() == QFileDevice::NoError && direct.writeFailure().isEmpty();
        direct.close();
        // Closing can fail after all writes succeeded. An earlier error is not overwritten by this
        // one.
        if (ok && direct.error() != QFileDevice::NoError) {
            failure = direct.errorString();
            ok = false;
        }
        return ok;
    }
    if (!saveFile.isOpen())
        return false;
    if (!saveFile.writeFailure().isEmpty()) {
        cancel();
        return false;
    }
    if (saveFile.commit())
        return true;
    failure = saveFile.errorString();
    return false;
}

void SafeWrite::cancel()
{
    // What a device or pipe has already received cannot be taken back, so it is only closed.
    if (isDirect) {
        direct.close();
        return;
    }
    if (saveFile.isOpen()) {
        saveFile.cancelWriting();
        saveFile.commit(); // removes the temporary file; the old one is not touched
    }
}

// Path and reason go into one arg call, so a "%2" within the file name is not taken for the place
// of the reason.
void reportWriteFailure(const QString &file, const QString &reason)
{
    const QString whole = QFileInfo(file).absoluteFilePath();
    if (reason.isEmpty())
        logFailure().noquote() << QCoreApplication::translate("Failure", "Can't write %1").arg(whole);
    else
        logFailure().noquote() << QCoreApplication::translate("Failure", "Can't write %1: %2").arg(whole, reason);
}

void reportOpenFailure(const QString &file, const QString &reason)
{
    logFailure().noquote() << openFailureText(file, reason);
}

bool writeFileSafely(const QString &file, QIODevice::OpenMode mode,
                     const std::function<bool(QIODevice &device, QString *reason)> &produce)
{
    SafeWrite out(file);
    if (!out.open(mode)) {
        reportWriteFailure(file, out.errorString());
        return false;
    }
    QString reason;
    // produce may leave the reason empty, and the device's error is used then. It is read before
    // cancel, whose own calls could change it.
    if (!produce(out.device(), &reason)) {
        if (reason.isEmpty())
            reason = out.errorString();
        out.cancel();
        reportWriteFailure(file, reason);
        return false;
    }
    if (!out.commit()) {
        reportWriteFailure(file, out.errorString());
        return false;
    }
    return true;
}

bool writeBytesSafely(const QString &file, const QByteArray &bytes, QString *reason)
{
    SafeWrite out(file);
    if (!out.open()) {
        *reason = out.errorString();
        return false;
    }
    // A short count is a failure too. Empty bytes give 0 on both sides, so an empty file is
    // committed.
    if (out.device().write(bytes) != bytes.size()) {
        *reason = out.errorString();
        out.cancel();
        return false;
    }
    if (!out.commit()) {
        *reason = out.errorString();
        return false;
    }
    return true;
}
