#include "app/Log.h"

#include "app/FailureLineHook.h"
#include "app/TextUtils.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

void logWithTime(const QString &message)
{
    qDebug() << message << QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd hh:mm:ss.zzz"));
}

// ---- failures ----

FailureLine::FailureLine()
    : dbg(&text)
{
}

namespace {
std::function<void()> &failureLineHook()
{
    thread_local std::function<void()> hook;
    return hook;
}
} // namespace

void beforeNextFailureLine(std::function<void()> hook)
{
    failureLineHook() = std::move(hook);
}

void runBeforeNextFailureLine()
{
    // Dropped before it runs: a line the hook itself writes does not run it again.
    if (failureLineHook()) {
        const std::function<void()> hook = std::move(failureLineHook());
        failureLineHook() = nullptr;
        hook();
    }
}

FailureLine::~FailureLine()
{
    runBeforeNextFailureLine();
    // The debug stream leaves a blank after the last item, which qDebug() drops.
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // One line, whatever a name from outside in it holds.
    text = escapeControls(text);
    qDebug().noquote() << text;
    failureLog()->post(text);
}

FailureLine logFailure()
{
    return FailureLine();
}

void logFailure(const QString &line)
{
    logFailure().noquote() << line;
}

namespace {
QMutex keptMutex;
std::atomic<quint64> failureLines {0};
} // namespace

quint64 failureLinesWritten()
{
    return failureLines.load();
}

FailureLog *failureLog()
{
    // Never deleted: loaders and the batch thread may still report while the process ends.
    static FailureLog *const log = new FailureLog;
    return log;
}

void FailureLog::post(const QString &line)
{
    ++failureLines;
    {
        QMutexLocker lock(&keptMutex);
        if (!isSignalConnected(QMetaMethod::fromSignal(&FailureLog::failed))) {
            kept << line;
            if (kept.size() > keptLines)
                kept.removeFirst();
            return;
        }
    }
    emit failed(line);
}

QStringList FailureLog::takeKept()
{
    QMutexLocker lock(&keptMutex);
    QStringList lines;
    lines.swap(kept);
    return lines;
}

// ---- the log file ----

namespace {
struct LogFile
{
    QMutex mutex;
    QString path;
    int fd = -1;
    qint64 maxBytes = logFileMaxBytes;
    QtMessageHandler previous = nullptr;
};

LogFile &logFile()
{
    static LogFile *const f = new LogFile; // used by the message handler up to the very end
    return *f;
}

thread_local bool inLogHandler = false;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Without blocking: a named pipe that nobody reads fails at once (ENXIO) instead of waiting
// for a reader, and one that is read takes what fits and drops the rest of a line.
int openLogPath(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
}

void closeLogFile(LogFile &lf)
{
    if (lf.fd >= 0)
        ::close(lf.fd);
    lf.fd = -1;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The size of the file at the log's path, taken from the file itself: other programs may write
// to it as well. When one of them has rotated it (the path names another file now) the log goes
// on in the file at the path. -1 for what is no regular file (a pipe, a device), which is never
// rotated, and when the file is gone and cannot be made again (the log is then closed).
qint64 currentLogSize(LogFile &lf)
{
    struct stat opened = {};
    if (::fstat(lf.fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        return -1;
    struct stat atPath = {};
    if (::stat(QFile::encodeName(lf.path).constData(), &atPath) == 0 && sameFile(opened, atPath))
        return opened.st_size;
    closeLogFile(lf);
    lf.fd = openLogPath(lf.path);
    if (lf.fd < 0 || ::fstat(lf.fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        return -1;
    return opened.st_size;
}

// The whole line, or false when the file takes no more (a full disk, a pipe not read).
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Two programs that share the log decide on its rotation one at a time; one that holds the lock
// for long is not waited for.
bool lockLogFile(int fd)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(1000);
    }
    return false;
}

// <file> becomes <file>.1 and a new <file> is started; on failure the report, and the log stays
// as it was.
QString rotateLogFile(LogFile &lf)
{
    const QString old = lf.path + QStringLiteral(".1");
    if (::rename(QFile::encodeName(lf.path).constData(), QFile::encodeName(old).constData()) != 0)
        return QStringLiteral("Can't rotate log file, no more lines are written to it : %1 (%2)")
            .arg(lf.path, systemError(errno));
    closeLogFile(lf);
    lf.fd = openLogPath(lf.path);
    return QString();
}

// One line of the file whatever the message holds: a line break in it would start a line that
// looks like a record of its own.
QByteArray logLine(const QString &raw)
{
    const QString message = escapeControls(raw);
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz "));
    if (message.size() <= logLineMaxBytes / 4) // at most four bytes a character
        return (time + message + QLatin1Char('\n')).toUtf8();
    QByteArray text = message.left(logLineMaxBytes).toUtf8();
    if (text.size() <= logLineMaxBytes && message.size() <= logLineMaxBytes)
        return time.toUtf8() + text + '\n';
    int cut = qMin(text.size(), logLineMaxBytes);
    while (cut > 0 && cut < text.size() && (uchar(text.at(cut)) & 0xC0) == 0x80)
        --cut; // not inside a character
    text.truncate(cut);
    return time.toUtf8() + text
        + QStringLiteral(" [line cut at %1 bytes, %2 characters in all]\n").arg(cut).arg(message.size()).toUtf8();
}

// Called with lf.mutex held. Returns the report of a rotation that failed, once: the log is then
// closed rather than grow past its limit.
QString appendLogLine(LogFile &lf, const QString &message)
{
    if (lf.fd < 0)
        return QString();
    const QByteArray line = logLine(message);
    const bool locked = lockLogFile(lf.fd);
    const int lockedFd = lf.fd;
    QString report;
    const qint64 size = currentLogSize(lf);
    if (size > 0 && size + line.size() > lf.maxBytes)
        report = rotateLogFile(lf); // the file is full: the report goes to the debug output only
    if (report.isEmpty() && lf.fd >= 0)
        writeAll(lf.fd, line.constData(), line.size());
    if (locked && lockedFd == lf.fd)
        ::flock(lf.fd, LOCK_UN); // a descriptor closed above has let go of its lock
    if (!report.isEmpty())
        closeLogFile(lf);
    return report;
}

void reportLogFailure(const QString &report)
{
    if (!report.isEmpty())
        logFailure(report);
}

void logFileHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogFile &lf = logFile();
    QtMessageHandler previous;
    QString report;
    {
        QMutexLocker lock(&lf.mutex);
        previous = lf.previous;
        // A warning raised while the file is written must not come back here.
        if (!inLogHandler) {
            inLogHandler = true;
            report = appendLogLine(lf, message);
            inLogHandler = false;
        }
    }
    if (previous)
        previous(type, context, message);
    reportLogFailure(report);
}
} // namespace

void recordFailure(const QString &text)
{
    ++failureLines;
    QString line = text;
    while (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    line = escapeControls(line);
    LogFile &lf = logFile();
    QString report;
    {
        QMutexLocker lock(&lf.mutex);
        report = appendLogLine(lf, line);
    }
    reportLogFailure(report);
}

QString defaultLogFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/debug.log");
}

bool startLogFile(const QString &path, qint64 maxBytes)
{
    LogFile &lf = logFile();
    QString report;
    bool started = false;
    {
        QMutexLocker lock(&lf.mutex);
        closeLogFile(lf);
        lf.maxBytes = maxBytes;
        lf.path = path;
        QDir().mkpath(QFileInfo(path).absolutePath());
        lf.fd = openLogPath(path);
        if (lf.fd < 0) {
            if (errno == ENXIO)
                report = QStringLiteral("Can't open log file, no reader : %1").arg(path);
        } else {
            // A file left too large is rotated before the first line; one that cannot be is
            // not written to.
            if (currentLogSize(lf) > maxBytes) {
                report = rotateLogFile(lf);
                if (!report.isEmpty())
                    closeLogFile(lf);
            }
            started = lf.fd >= 0;
        }
    }
    reportLogFailure(report);
    if (!started)
        return false;
    {
        QMutexLocker lock(&lf.mutex);
        if (lf.previous)
            return true;
    }
    QtMessageHandler previous = qInstallMessageHandler(logFileHandler);
    QMutexLocker lock(&lf.mutex);
    lf.previous = previous;
    return true;
}

void stopLogFile()
{
    LogFile &lf = logFile();
    QtMessageHandler previous;
    {
        QMutexLocker lock(&lf.mutex);
        closeLogFile(lf);
        previous = lf.previous;
        lf.previous = nullptr;
    }
    if (previous)
        qInstallMessageHandler(previous);
}

// ---- file names ----

QStringList *&debugSinkOfThisThread()
{
    thread_local QStringList *sink = nullptr;
    return sink;
}

void debugLine(const QString &line)
{
    if (QStringList *sink = debugSinkOfThisThread())
        sink->append(line);
    else
        qDebug().noquote() << line;
}

QString withDefaultSuffix(const QString &path, const QString &suffix)
{
    const QFileInfo fi(path);
    QString s = fi.suffix();
    if (s.isEmpty())
        s = suffix;
    const QString name = fi.completeBaseName() + QLatin1Char('.') + s;
    return QDir(fi.absolutePath()).absoluteFilePath(name);
}

QString withTag(const QString &path, const QString &tag)
{
    const QFileInfo fi(path);
    const QString name = fi.completeBaseName() + QLatin1Char('-') + tag + QLatin1Char('.') + fi.suffix();
    return QDir(fi.absolutePath()).absoluteFilePath(name);
}

QString valueAfterKey(const QByteArray &text, const QString &key, char delimiter, const QString &defaultValue)
{
    const QByteArray k = key.toLatin1();
    const int at = text.indexOf(k);
    if (at < 0)
        return defaultValue;
    const int d = text.indexOf(delimiter, at);
    const int from = at + k.size();
    const int to = d < 0 ? text.size() : qMax(from, d);
    QByteArray value = text.mid(from, to - from);
    const int nul = value.indexOf('\0');
    if (nul >= 0)
        value.truncate(nul);
    return QString::fromUtf8(value);
}

QByteArray nativeFileName(const QString &path)
{
    return QFile::encodeName(path);
}
