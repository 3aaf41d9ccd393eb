#include "app/Log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

void logWithTime(const QString &message)
{
    qDebug() << message << QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd hh:mm:ss.zzz"));
}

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
