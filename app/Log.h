#ifndef SORBENTINE_LOG_H
#define SORBENTINE_LOG_H

#include <QByteArray>
#include <QString>

// One debug line: the message, then the local time as "yyMMdd hh:mm:ss.zzz".
void logWithTime(const QString &message);

// Output file names derived from a name picked in a save dialog.
QString withDefaultSuffix(const QString &path, const QString &suffix);
QString withTag(const QString &path, const QString &tag);

// The value written after key in a byte header, up to delimiter (".img" comments).
QString valueAfterKey(const QByteArray &text, const QString &key, char delimiter, const QString &defaultValue);

// The name to hand to the 8-bit C file APIs (libtiff, stdio).
QByteArray nativeFileName(const QString &path);

#endif
