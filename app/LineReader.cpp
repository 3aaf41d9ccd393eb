/*
 * Reads text line by line under a length cap and words the messages for refused files and skipped
 * values. readCappedLines repeats readCappedLine and gives up the whole list at the first line
 * that is too long.
 */
#include "app/LineReader.h"

#include "app/Log.h"

#include <QTextStream>

bool readCappedLine(QTextStream &in, QString &line, qint64 cap)
{
    // readLine(n) stops after n characters and leaves the rest of a longer line in the
    // stream, so no more than cap + 1 characters are ever held.
    line = in.readLine(cap + 1);
    // With a cap of 5, a line of 5 characters passes; a longer one arrives as 6 and is refused.
    if (line.size() <= cap)
        return true;
    // clear() leaves a null string, the same as at the end of the text, so callers test the
    // returned bool before isNull().
    line.clear();
    return false;
}

bool readCappedLines(QTextStream &in, QStringList &lines, qint64 cap)
{
    lines.clear();
    QString line;
    while (!in.atEnd()) {
        if (!readCappedLine(in, line, cap)) {
            lines.clear();
            return false;
        }
        if (line.isNull())
            break;
        lines << line;
    }
    return true;
}

QString longLineMessage(const QString &file, qint64 cap)
{
    return QCoreApplication::translate("Failure", "A line of more than %1 characters, file refused : %2")
        .arg(QString::number(cap), file);
}

void SkippedLines::report(const QString &what, const QString &file) const
{
    if (count > 0)
        logFailure(QCoreApplication::translate("Failure", "Skipped %1 %2, the first on line %3 of %4")
                       .arg(QString::number(count), what, QString::number(first), file));
}

QString tooLargeMessage(const QString &file, qint64 cap)
{
    return QCoreApplication::translate("Failure", "A file of more than %1 bytes, file refused : %2")
        .arg(QString::number(cap), file);
}
