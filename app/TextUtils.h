#ifndef SORBENTINE_TEXTUTILS_H
#define SORBENTINE_TEXTUTILS_H

// The program's common line syntax: a "#" comment outside quotes, whitespace-separated
// items of which double-quoted ones may hold blanks, a trailing backslash that
// continues a line, and prefix keywords followed by items.

#include <QString>
#include <QStringList>
#include <QVector>

// Lines and items
bool endsWithContinuation(QString &line);
QString splitComment(const QString &line, QString &comment);
QString withoutComment(const QString &line);
QString takeItem(const QString &line, QString &item);
// takeItem on the text from position `from` on: the item, and the position where the rest
// begins (the text's size when nothing is left). Splitting a line this way copies each item
// once, not the rest after every item.
int takeItemAt(const QString &text, int from, QString &item);
bool isBlankLine(const QString &line);
bool beginsWith(const QString &text, const QString &prefix);
QStringList splitAfterPrefix(const QString &text, const QString &prefix);

// Numbers
// The value at x of the line through (x0, y0) and (x1, y1); the mean of y0 and y1 when x0 == x1.
// Inline: interpolation runs per point of every spectrum.
inline double lerp(double x, double x0, double y0, double x1, double y1)
{
    if (x0 == x1)
        return (y0 + y1) / 2;
    return (y1 - y0) / (x1 - x0) * (x - x0) + y0;
}
QString withThousandsSeparators(const QString &number);

// Further helpers of the same syntax
extern const QString blankString; // exactly 101 blanks

QString withoutContinuation(const QString &line);
QString takeComment(QString &line);
bool splitIfPrefixed(const QString &text, QStringList &items, int minCount, const QString &prefix);
QVector<QString> splitItems(const QString &text);
QString takeAfterKey(const QString &text, const QString &key, QString &item, const QString &separator);
QString trimBlanks(const QString &text);
QString quoteItems(const QStringList &items);

QString takeCsvField(const QString &line, QString &field);
QString takeCsvFieldSimple(const QString &line, QString &field);
QString csvQuote(const QString &text);
QString escapeQuotes(const QString &text);
QString quoteEscaped(const QString &text);
QString commaQuoted(const QString &text);
// A name or path from outside (a file, a dataset, a member) made fit for one line of text: every
// control character (line breaks, tabs, escapes, DEL, the C1 controls) becomes a visible escape
// such as \n, \t or \x1b, so that a name can neither split a line nor pass for a line of its
// own. Everything else, backslashes among it, stays as it is.
QString escapeControls(const QString &text);

QString blanks(int n);
QString padRight(const QString &text, int width);

#endif
