#ifndef SORBENTINE_LOG_H
#define SORBENTINE_LOG_H

#include <QByteArray>
#include <QString>

// One debug line: the message, then the local time as "yyMMdd hh:mm:ss.zzz".
void logWithTime(const QString &message);

// A debug line written by computation that may run on a pool thread of a pass: while the
// thread has a sink set it goes there (the pass writes the lines of each bin on the main
// thread, in region order), else it is written at once as qDebug writes it.
void debugLine(const QString &line);
class QStringList;
QStringList *&debugSinkOfThisThread();

// Output file names derived from a name picked in a save dialog.
QString withDefaultSuffix(const QString &path, const QString &suffix);
QString withTag(const QString &path, const QString &tag);

// The value written after key in a byte header, up to delimiter (".img" comments).
QString valueAfterKey(const QByteArray &text, const QString &key, char delimiter, const QString &defaultValue);

// The name to hand to the 8-bit C file APIs (libtiff, stdio).
QByteArray nativeFileName(const QString &path);

#endif
