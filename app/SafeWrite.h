#ifndef SORBENTINE_SAFEWRITE_H
#define SORBENTINE_SAFEWRITE_H

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <functional>

#include <cerrno>
#include <csignal>

// The system's text for an error number in the language of the interface: the C library's
// English text, translated where the catalogue knows it, whatever the user's locale.
QString systemReason(int error);
// A reason of the program's own ("no reader", "not a regular file") in the interface's language.
QString ownReason(const char *reason);

// While alive, a write to a pipe whose reader has gone fails with EPIPE on this thread instead
// of raising SIGPIPE, whose default ends the program; a SIGPIPE raised meanwhile is dropped.
class BrokenPipeGuard
{
public:
    BrokenPipeGuard();
    ~BrokenPipeGuard();
    BrokenPipeGuard(const BrokenPipeGuard &) = delete;
    BrokenPipeGuard &operator=(const BrokenPipeGuard &) = delete;

private:
    sigset_t saved;
    bool wasPending = false;
};

// How long a write to a named pipe waits for its reader to take something before it fails.
constexpr int pipeStallLimitMs = 5000;

// Writes len bytes to fd, a pipe opened without blocking: whenever the pipe is full it waits
// for room, and fails with "the reader stopped reading" once the reader has taken nothing for
// pipeStallLimitMs, so that a reader that never reads cannot hold the program. Returns len, or
// -1 with the reason in *reason.
qint64 writeToPipe(int fd, const char *data, qint64 len, QString *reason);

// A file device that writes the rest again when the system takes only part of a write: QFile and
// QSaveFile take such a short write (the last bytes before a full disk or a size limit) for
// done, silently; the second attempt brings out the error, which then fails the commit. The
// system's reason of the first failed write is kept: the device's own error string may be lost
// by the time the file is closed.
template <class File>
class WholeWrites : public File
{
public:
    QString writeFailure() const { return failure; }
    // The file is a named pipe opened without blocking: writes go through writeToPipe, and a
    // reader gone fails them instead of raising SIGPIPE.
    void writeAsPipe(bool on) { pipe = on; }

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (!pipe)
            return writeWhole(data, len);
        const BrokenPipeGuard guard;
        QString reason;
        const qint64 n = writeToPipe(File::handle(), data, len, &reason);
        if (n < 0 && failure.isEmpty())
            failure = reason;
        return n;
    }

private:
    qint64 writeWhole(const char *data, qint64 len)
    {
        qint64 done = 0;
        while (done < len) {
            errno = 0;
            const qint64 n = File::writeData(data + done, len - done);
            if (n <= 0) {
                const int error = errno;
                if (failure.isEmpty())
                    failure = error != 0 ? systemReason(error) : File::errorString();
                return -1;
            }
            done += n;
        }
        return done;
    }

    QString failure;
    bool pipe = false;
};

// Every file the program writes is written whole or not at all: the contents go to a temporary
// file in the same folder, which takes the place of the old file only once everything was
// written. A write that fails (a full disk, a file size limit, a vanished folder) leaves the old
// file as it was and is reported naming the file. The new file keeps the old one's mode (less
// the set-user-ID and set-group-ID bits) and, where the system allows it, its owner and group.
//
// An existing file that is not a regular file (a device such as /dev/null, a named pipe) has
// nothing to keep and cannot be replaced: it is written directly, every write still checked. A
// named pipe is opened without waiting for a reader: with none, the open fails at once; a reader
// that stops reading fails the write after pipeStallLimitMs.
class SafeWrite
{
public:
    explicit SafeWrite(const QString &path);
    ~SafeWrite(); // drops the temporary file of an uncommitted write
    SafeWrite(const SafeWrite &) = delete;
    SafeWrite &operator=(const SafeWrite &) = delete;

    // Opens for writing, with mode's further flags (QIODevice::Text); false, and nothing
    // reported, when the file cannot be created. Writes go straight to the system: callers
    // gather their text (QTextStream does) or write whole blocks.
    bool open(QIODevice::OpenMode mode = QIODevice::NotOpen);
    // The open file (its handle() serves writers that need a file descriptor).
    QFileDevice &device();
    // The system's reason of the failure.
    QString errorString() const;
    // Puts the written file in place; false when a write or the replacement failed, and the
    // old file is then untouched. Reports nothing: errorString() tells why.
    bool commit();
    // Drops what was written; the old file stays.
    void cancel();

private:
    bool openDirect(QIODevice::OpenMode mode, bool pipe);

    QString path;
    WholeWrites<QSaveFile> saveFile;
    WholeWrites<QFile> direct;
    bool isDirect = false;
    QString failure;
};

// The one report of a file that could not be written: "Can't write <file>", then ": " and the
// reason when one is known, on the debug output; the file with its whole path.
void reportWriteFailure(const QString &file, const QString &reason = QString());
// The same for a file that could not be opened for writing: "Can't open <file>: <reason>".
void reportOpenFailure(const QString &file, const QString &reason);

// Opens file (with mode's further flags), hands the device to produce, and commits. produce
// returns false to give up (with a reason in *reason, when it has one). Every failure, the
// open included, is reported naming the file. True when the file was written.
bool writeFileSafely(const QString &file, QIODevice::OpenMode mode,
                     const std::function<bool(QIODevice &device, QString *reason)> &produce);

// Writes bytes as the file's whole contents, whole or not at all; reports nothing: false, with
// the reason in *reason, when the file was not written.
bool writeBytesSafely(const QString &file, const QByteArray &bytes, QString *reason);

#endif
