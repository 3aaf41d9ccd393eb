/*
 * Splits and builds the text lines the program reads and writes: items separated by blanks,
 * comments, continuations, CSV fields and quoted or escaped text. Item splitting rests on
 * takeItemAt, which takes one item and returns the position after it; the splitters call it again
 * from there until the text is used up. The CSV functions follow quoting rules of their own and do
 * not go through it. The functions keep no state between calls, and malformed quotes in items are
 * logged while splitting goes on.
 */
#include "app/TextUtils.h"
#include "app/Log.h"

#include <QDebug>
#include <QRegularExpression>

// blanks cuts its result from this string, so its length is also the longest padding that blanks
// and padRight can add. The extern declaration in the header gives this const object external
// linkage; without it the name would be local to this file.
const QString blankString(101, QLatin1Char(' '));

namespace {

const QChar dquote = QLatin1Char('"');
const QChar squote = QLatin1Char('\'');

int firstNonSpace(const QString &s, int from = 0)
{
    for (int i = from; i < s.size(); ++i)
        if (!s.at(i).isSpace())
            return i;
    return -1;
}

int firstSpace(const QString &s, int from)
{
    for (int i = from; i < s.size(); ++i)
        if (s.at(i).isSpace())
            return i;
    return -1;
}

// Position of the first "#" outside quotes; a single flag toggled by both quote kinds.
int commentStart(const QString &line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == dquote || c == squote)
            quoted = !quoted;
        else if (c == QLatin1Char('#') && !quoted)
            return i;
    }
    return -1;
}

// The text being split as the item messages show it. A long one is cut short: a long line of
// such items would otherwise write its rest once per item, square in the line's length.
QString shownText(const QString &text, int from)
{
    constexpr int shown = 1000;
    if (text.size() - from <= shown)
        return text.mid(from);
    return text.mid(from, shown) + QStringLiteral("...");
}

} // namespace

bool endsWithContinuation(QString &line)
{
    for (int i = line.size() - 1; i >= 0; --i) {
        if (line.at(i).isSpace())
            continue;
        if (line.at(i) == QLatin1Char('\\')) {
            line.truncate(i);
            return true;
        }
        return false;
    }
    return false;
}

// Without a comment the output argument is left as it was, so a caller that reuses a string has to
// clear it first. The "#" itself belongs to neither part.
QString splitComment(const QString &line, QString &comment)
{
    const int p = commentStart(line);
    if (p < 0)
        return line;
    comment = line.mid(p + 1);
    return line.left(p);
}

QString withoutComment(const QString &line)
{
    QString discarded;
    return splitComment(line, discarded);
}

// For text that is not used up, the returned position is past `from`, which is what ends the
// callers' loops. In the text "a b" c, with the quotes, the item is a b and the result is 5, just
// after the closing quote; the blank there is skipped by the next call.
int takeItemAt(const QString &text, int from, QString &item)
{
    const int end = text.size();
    const int a = firstNonSpace(text, from);
    if (a < 0) {
        item.clear();
        return end;
    }
    if (text.at(a) == dquote) {
        const int e = text.indexOf(dquote, a + 1);
        if (e >= 0) {
            item = text.mid(a + 1, e - a - 1);
            return e + 1;
        }
        // An unclosed quote takes the whole rest as one item. The message is a failure line, so
        // during a script run it also turns the exit status to 1.
        logFailure().noquote() << QStringLiteral("In a line [%1] item is started from quote but not ended by quote")
                                  .arg(shownText(text, from));
        item = text.mid(a + 1);
        return end;
    }
    const int d = firstSpace(text, a);
    item = d >= 0 ? text.mid(a, d - a) : text.mid(a);
    // The item is still returned, its closing quote included.
    if (item.endsWith(dquote))
        logFailure().noquote() << QStringLiteral("In a line [%1] item is started from not quote but ended by quote")
                                  .arg(shownText(text, from));
    return d >= 0 ? d : end;
}

QString takeItem(const QString &line, QString &item)
{
    const int rest = takeItemAt(line, 0, item);
    return rest < line.size() ? line.mid(rest) : QString();
}

bool isBlankLine(const QString &line)
{
    return withoutComment(line).simplified().isEmpty();
}

// Compares characters only, case included, and asks for no blank after the prefix: "loading"
// begins with "load".
bool beginsWith(const QString &text, const QString &prefix)
{
    if (text.size() < prefix.size())
        return false;
    return text.leftRef(prefix.size()) == prefix;
}

// The text is taken to begin with the prefix; only its length is used here. Empty items are kept,
// so a quoted empty item holds its place, and blanks after the last item add an empty one.
QStringList splitAfterPrefix(const QString &text, const QString &prefix)
{
    QStringList items;
    for (int at = prefix.size(); at < text.size();) {
        QString item;
        at = takeItemAt(text, at, item);
        items << item;
    }
    return items;
}

QString withThousandsSeparators(const QString &number)
{
    QString s = number;
    int n = s.indexOf(QLatin1Char('.'));
    if (n < 0)
        n = s.size();
    // A leading sign is not a digit group of its own: "-123" stays "-123".
    const int first = (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) ? 1 : 0;
    // Works leftwards from the decimal point, so positions still to be visited are not shifted by
    // an insertion. For "1234567.5", n goes from 7 to 4 to 1 and the result is "1,234,567.5".
    while (n - first > 3) {
        n -= 3;
        s.insert(n, QLatin1Char(','));
    }
    return s;
}

QString withoutContinuation(const QString &line)
{
    QString copy = line;
    endsWithContinuation(copy);
    return copy;
}

QString takeComment(QString &line)
{
    QString comment;
    line = splitComment(line, comment);
    return comment;
}

// Without the prefix, items stays untouched; with too few items it is filled although the result
// is false.
bool splitIfPrefixed(const QString &text, QStringList &items, int minCount, const QString &prefix)
{
    if (!beginsWith(text, prefix))
        return false;
    items = splitAfterPrefix(text, prefix);
    return items.size() >= minCount;
}

// Unlike splitAfterPrefix this drops empty items, quoted ones too, so an item's index need not
// match its place in the text.
QVector<QString> splitItems(const QString &text)
{
    QVector<QString> items;
    for (int at = 0; at < text.size();) {
        QString item;
        at = takeItemAt(text, at, item);
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

QString takeAfterKey(const QString &text, const QString &key, QString &item, const QString &separator)
{
    item.clear();
    const int k = text.indexOf(key);
    if (k < 0)
        return QString();
    // Only a separator of exactly one character separates; with another length the item is
    // everything after the key.
    const bool oneChar = separator.size() == 1;
    const QChar sep = oneChar ? separator.at(0) : QChar();
    int i = k + key.size();
    while (oneChar && i < text.size() && text.at(i) == sep)
        ++i;
    const int start = i;
    while (i < text.size() && !(oneChar && text.at(i) == sep))
        ++i;
    item = text.mid(start, i - start);
    // The rest still begins with the separator that ended the item. With key "k" and a blank as
    // separator, "k  12 x" gives the item "12" and the rest " x".
    return text.mid(i);
}

QString trimBlanks(const QString &text)
{
    const int a = firstNonSpace(text);
    // A text of blanks alone comes back unchanged, not empty. Past this point a non-blank
    // character exists, which stops the backward loop below.
    if (a < 0)
        return text;
    int e = text.size() - 1;
    while (text.at(e).isSpace())
        --e;
    return text.mid(a, e - a + 1);
}

QString quoteItems(const QStringList &items)
{
    QString out;
    for (const QString &item : items)
        out += dquote + item + dquote + QLatin1Char(' ');
    // Removes the blank after the last item, and also reduces each run of whitespace inside the
    // items to one blank.
    return out.simplified();
}

QString takeCsvField(const QString &line, QString &field)
{
    field.clear();
    if (line.startsWith(QLatin1Char(','))) {
        return line.mid(1);
    }
    if (line.startsWith(dquote)) {
        // Set after a quote whose meaning depends on the next character: a second quote makes it a
        // literal one, anything else makes it the closing one. Text between the closing quote and
        // the next comma is dropped.
        bool pending = false;
        for (int i = 1; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (!pending) {
                if (c == dquote)
                    pending = true;
                else
                    field += c;
            } else if (c == dquote) {
                field += dquote;
                pending = false;
            } else {
                const int comma = line.indexOf(QLatin1Char(','), i);
                return comma < 0 ? QString() : line.mid(comma + 1);
            }
        }
        return QString();
    }
    const int comma = line.indexOf(QLatin1Char(','));
    if (comma < 0) {
        field = line;
        return QString();
    }
    field = line.left(comma);
    return line.mid(comma + 1);
}

// Quotes only switch comma splitting off and on, anywhere in the field, and are never kept:
// a"b,c"d gives ab,cd. A doubled quote therefore vanishes, where takeCsvField would read it as one
// quote.
QString takeCsvFieldSimple(const QString &line, QString &field)
{
    field.clear();
    bool inQuote = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!inQuote) {
            if (c == QLatin1Char(','))
                return line.mid(i + 1);
            if (c == dquote)
                inQuote = true;
            else
                field += c;
        } else if (c == dquote) {
            inQuote = false;
        } else {
            field += c;
        }
    }
    return QString();
}

// Writes the doubled quotes that takeCsvField reads back: a"b becomes "a""b". Text without a quote
// or comma stays bare.
QString csvQuote(const QString &text)
{
    if (text.contains(dquote)) {
        QString doubled = text;
        doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return dquote + doubled + dquote;
    }
    if (text.contains(QLatin1Char(',')))
        return dquote + text + dquote;
    return text;
}

QString escapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(u, u < 0x100 ? 2 : 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// takeItemAt does not read this form back, since it ends a quoted item at the next quote whether
// or not a backslash stands before it.
QString escapeQuotes(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return s;
}

QString quoteEscaped(const QString &text)
{
    return dquote + escapeQuotes(text) + dquote;
}

QString commaQuoted(const QString &text)
{
    return QLatin1Char(',') + quoteEscaped(text);
}

QString blanks(int n)
{
    return blankString.left(qMax(0, n));
}

QString padRight(const QString &text, int width)
{
    if (text.size() < width)
        return text + blanks(width - text.size());
    return text;
}
