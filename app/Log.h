#ifndef SORBENTINE_LOG_H
#define SORBENTINE_LOG_H

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QObject>
#include <QString>
#include <QStringList>

// One debug line: the message, then the local time as "yyMMdd hh:mm:ss.zzz".
void logWithTime(const QString &message);

// A debug line written by computation that may run on a pool thread of a pass: while the
// thread has a sink set it goes there (the pass writes the lines of each bin on the main
// thread, in region order), else it is written at once as qDebug writes it.
void debugLine(const QString &line);
class QStringList;
QStringList *&debugSinkOfThisThread();

// ---- Failures the user sees -------------------------------------------------------------
// Every message written because something failed goes through logFailure: a file that cannot
// be opened, read or written, a file refused or malformed, a run that cannot start.
//
//     logFailure() << "Can't open : " << file;              // quoting and spacing as qDebug()
//     logFailure().noquote() << "Can not open" << file;
//     logFailure(QStringLiteral("Save Flat Dark: no image loaded"));   // one ready line
//
// The line goes to the debug output exactly as qDebug() with the same items writes it (and
// with all debug output to the log file, startLogFile), and to failureLog()'s failed() signal,
// from any thread: the batch window shows it at once in its Progress Log, marked in red, and
// comes up when it is hidden. Name the file in the line. It stays one line whatever the names in
// it hold: a line break at its end is dropped and its control characters are escaped
// (escapeControls, app/TextUtils.h). A text that the caller already puts into the Progress Log
// itself (the batch window's "Err: ..." line, BatchCtrl::showCmdErr) goes to the log file only,
// with recordFailure, made one line the same way.
class FailureLine
{
public:
    FailureLine();
    ~FailureLine();
    FailureLine(const FailureLine &) = delete;
    FailureLine &operator=(const FailureLine &) = delete;

    FailureLine &noquote()
    {
        dbg.noquote();
        return *this;
    }
    template <typename T>
    FailureLine &operator<<(const T &item)
    {
        dbg << item;
        return *this;
    }

private:
    QString text;
    QDebug dbg;
};

// The text the debug stream writes for one item (a string in double quotes with its escapes, a
// number as qDebug() writes it), for a translated failure line that puts the item in a place of
// its own: the English line then reads exactly as the streamed items did.
template<typename T> QString debugText(const T &item)
{
    QString text;
    QDebug(&text).nospace() << item;
    return text;
}

FailureLine logFailure();
void logFailure(const QString &line);
void recordFailure(const QString &text);
// How many failure lines have been written since the program started (any thread).
quint64 failureLinesWritten();

// Hands failure lines to whoever shows them (the batch window). Lines that arrive while nobody
// listens, at start-up before the batch window exists, are kept (at most keptLines) for the
// first listener to take.
class FailureLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int keptLines = 200;
    void post(const QString &line);
    QStringList takeKept();

signals:
    void failed(const QString &line);

private:
    QStringList kept;
};

FailureLog *failureLog();

// ---- The log file -----------------------------------------------------------------------
// All debug output also goes to a file, each line after its local date and time. When the file
// would pass maxBytes it becomes <file>.1 (replacing the one before) and a new file starts, so
// the two together stay below twice that size. The size is taken from the file before every
// line, so programs that share the file keep the limit together. A line longer than
// logLineMaxBytes is cut there, with a mark. Each message is one line of the file: its control
// characters are escaped. When the file cannot be rotated (its folder
// cannot be written) that is reported once and the file is written no more. A named pipe at
// the path is written only while something reads it: without a reader the log reports "no
// reader" and goes on without the file. Returns false when the file cannot be written; the
// debug output goes on as before either way.
constexpr qint64 logFileMaxBytes = 4 * 1024 * 1024;
constexpr int logLineMaxBytes = 64 * 1024;
QString defaultLogFilePath(); // <AppLocalDataLocation>/debug.log
bool startLogFile(const QString &path = defaultLogFilePath(), qint64 maxBytes = logFileMaxBytes);
void stopLogFile();

// ---- File names -------------------------------------------------------------------------
// Output file names derived from a name picked in a save dialog.
QString withDefaultSuffix(const QString &path, const QString &suffix);
QString withTag(const QString &path, const QString &tag);

// The value written after key in a byte header, up to delimiter (".img" comments).
QString valueAfterKey(const QByteArray &text, const QString &key, char delimiter, const QString &defaultValue);

// The name to hand to the 8-bit C file APIs (libtiff, stdio).
QByteArray nativeFileName(const QString &path);

#endif
