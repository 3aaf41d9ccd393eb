#ifndef SORBENTINE_INPUTFILE_H
#define SORBENTINE_INPUTFILE_H

// Files that come from outside are opened for reading only when they are regular files: a
// named pipe without a writer would block its reader for good, and a device may never end.

#include <QByteArray>
#include <QFile>
#include <QString>

// Opens `file` (its fileName() set) for reading with mode's further flags (QIODevice::Text).
// The path is first opened without blocking and checked on that descriptor. False, with the system's reason (or "not a
// regular file") in *reason, when the file cannot be opened or is no regular file.
bool openInputFile(QFile &file, QIODevice::OpenMode mode, QString *reason = nullptr);

// After a failed openInputFile: when `file` names something that exists but is no regular file
// (a named pipe, a device, a folder), writes the failure line "Can't open <whole path>: <reason>"
// and returns true; false (nothing written) when the reader's own line for a file it cannot
// open is due.
bool refusedAsNotRegular(const QString &file, const QString &reason);
// The text of that line, for a reader that hands its failure to its caller; empty when `file`
// is no such thing and the reader's own line is due.
QString notRegularRefusal(const QString &file, const QString &reason);
// The line of a file that cannot be opened: "Can't open <whole path>: <reason>" (reportOpenFailure,
// app/SafeWrite.h, writes it).
QString openFailureText(const QString &file, const QString &reason);

// The one open-check-read of a small file from outside (a header, a list, a spectrum): opened
// through openInputFile (a Qt resource, ":/...", by QFile itself), refused when it holds more
// than `limit` bytes, then read whole into `out`, never more than `limit` bytes. False with the
// step that failed in *failed and, for Open and Read, the system's reason in *reason; each reader
// words its own message from them. `out` is left alone on a failure.
enum class InputFileStep { Open, Size, Read };
bool readWholeInputFile(const QString &file, qint64 limit, QByteArray &out, InputFileStep *failed, QString *reason);

// The same with the common messages: false with a message naming the file (its control
// characters escaped) in *error when it cannot be opened or read, or holds more than `limit`
// bytes.
bool readInputFile(const QString &file, qint64 limit, QByteArray &out, QString *error);

#endif
