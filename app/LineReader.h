#ifndef SORBENTINE_LINEREADER_H
#define SORBENTINE_LINEREADER_H

// Lines of files that come from outside (spectra, images as text, configuration, scripts,
// energy-shift maps, energy tables) are read with a cap on their length: a file holding one
// line of gigabytes must be refused, not read into memory whole.

#include <QString>
#include <QStringList>

class QTextStream;

// The longest line any reader of the program takes, in characters.
constexpr qint64 maxLineLength = qint64(16) * 1024 * 1024;

// Reads the next line without its line end into `line`, as QTextStream::readLine does. A line
// longer than `cap` characters is not read on: `line` is emptied and false returned, and the
// caller refuses the file (see longLineMessage). At the end of the text `line` is null (an
// empty line is not): after QTextStream::pos() in bytes the codec could not decode whole,
// atEnd() can stay false there for ever, so a loop to the end stops at a null line as well.
bool readCappedLine(QTextStream &in, QString &line, qint64 cap = maxLineLength);

// Every line to the end of the stream, or false (and `lines` emptied) at a line too long.
bool readCappedLines(QTextStream &in, QStringList &lines, qint64 cap = maxLineLength);

// The debug message of a file refused for a line longer than `cap`.
QString longLineMessage(const QString &file, qint64 cap = maxLineLength);

// The values a reader skipped in one file: how many, and the line of the first, for the one
// failure line that reports them all.
struct SkippedLines
{
    qint64 count = 0;
    qint64 first = 0;

    void add(qint64 line)
    {
        if (count++ == 0)
            first = line;
    }
    // When any was skipped: "Skipped <count> <what>, the first on line <first> of <file>".
    void report(const QString &what, const QString &file) const;
};

// The largest script or configuration file read, in bytes: a file of millions of empty lines
// is refused before it is read, whatever its lines.
constexpr qint64 maxTextFileBytes = qint64(64) * 1024 * 1024;

// The debug message of a file refused for being larger than `cap` bytes.
QString tooLargeMessage(const QString &file, qint64 cap = maxTextFileBytes);

#endif
