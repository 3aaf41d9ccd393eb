#include "app/Log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>

void logWithTime(const QString &message)
{
    qDebug() << message << QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd hh:mm:ss.zzz"));
}

// ---- failures ----

FailureLine::FailureLine()
    : dbg(&text)
{
}

FailureLine::~FailureLine()
{
    // The debug stream leaves a blank after the last item, which qDebug() drops.
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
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
}

FailureLog *failureLog()
{
    // Never deleted: loaders and the batch thread may still report while the process ends.
    static FailureLog *const log = new FailureLog;
    return log;
}

void FailureLog::post(const QString &line)
{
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
    QFile file;
    qint64 size = 0;
    qint64 maxBytes = logFileMaxBytes;
    QtMessageHandler previous = nullptr;
};

LogFile &logFile()
{
    static LogFile *const f = new LogFile; // used by the message handler up to the very end
    return *f;
}

thread_local bool inLogHandler = false;

bool openLogFile(LogFile &lf)
{
    if (!lf.file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    lf.size = lf.file.size();
    return true;
}

void rotateLogFile(LogFile &lf)
{
    const QString path = lf.file.fileName();
    lf.file.close();
    QFile::remove(path + QStringLiteral(".1"));
    QFile::rename(path, path + QStringLiteral(".1"));
    openLogFile(lf);
}

// Called with lf.mutex held.
void appendLogLine(LogFile &lf, const QString &message)
{
    if (!lf.file.isOpen())
        return;
    const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz "))
                             + message + QLatin1Char('\n'))
                                .toUtf8();
    if (lf.size > 0 && lf.size + line.size() > lf.maxBytes)
        rotateLogFile(lf);
    if (!lf.file.isOpen())
        return;
    lf.file.write(line);
    lf.file.flush();
    lf.size += line.size();
}

void logFileHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogFile &lf = logFile();
    QtMessageHandler previous;
    {
        QMutexLocker lock(&lf.mutex);
        previous = lf.previous;
        // A warning raised while the file is written must not come back here.
        if (!inLogHandler) {
            inLogHandler = true;
            appendLogLine(lf, message);
            inLogHandler = false;
        }
    }
    if (previous)
        previous(type, context, message);
}
} // namespace

void recordFailure(const QString &text)
{
    QString line = text;
    while (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    LogFile &lf = logFile();
    QMutexLocker lock(&lf.mutex);
    appendLogLine(lf, line);
}

QString defaultLogFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/debug.log");
}

bool startLogFile(const QString &path, qint64 maxBytes)
{
    LogFile &lf = logFile();
    {
        QMutexLocker lock(&lf.mutex);
        if (lf.file.isOpen())
            lf.file.close();
        lf.maxBytes = maxBytes;
        lf.file.setFileName(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!openLogFile(lf))
            return false;
        if (lf.size > maxBytes)
            rotateLogFile(lf);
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
        lf.file.close();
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
