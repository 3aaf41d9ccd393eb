#ifndef SORBENTINE_INPUTFILE_H
#define SORBENTINE_INPUTFILE_H

// Files that come from outside are opened for reading only when they are regular files: a
// named pipe without a writer would block its reader for good, and a device may never end.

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

#endif
