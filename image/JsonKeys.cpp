#include "image/JsonKeys.h"

#include "app/TextUtils.h"

#include <QSet>
#include <QVector>

namespace {
// An object or an array open at the place of the scan.
struct Open
{
    bool object = false;
    bool keyNext = false; // in an object: the next string is a key
    QSet<QString> keys;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The string that starts after the quote at text[from - 1], as the parser reads it; `end` is
// set past its closing quote. False when the text ends inside it.
bool readString(const QByteArray &text, int from, QString &value, int &end)
{
    value.clear();
    int run = from; // the start of the bytes taken as they are
    for (int i = from; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            value += QString::fromUtf8(text.constData() + run, i - run);
            end = i + 1;
            return true;
        }
        if (c != '\\')
            continue;
        value += QString::fromUtf8(text.constData() + run, i - run);
        if (++i >= text.size())
            return false;
        const char e = text.at(i);
        switch (e) {
        case 'b': value += QLatin1Char('\b'); break;
        case 'f': value += QLatin1Char('\f'); break;
        case 'n': value += QLatin1Char('\n'); break;
        case 'r': value += QLatin1Char('\r'); break;
        case 't': value += QLatin1Char('\t'); break;
        case 'u': {
            // One UTF-16 unit; a pair of them makes a character beyond the first plane as the
            // same character written in UTF-8 does.
            ushort unit = 0;
            int digits = 0;
            for (; digits < 4 && i + 1 < text.size(); ++digits) {
                const int h = hexValue(text.at(i + 1));
                if (h < 0)
                    break;
                unit = ushort(unit * 16 + h);
                ++i;
            }
            if (digits == 4)
                value += QChar(unit);
            break;
        }
        default: value += QLatin1Char(e); break; // \" \\ \/
        }
        run = i + 1;
    }
    return false;
}
} // namespace

bool jsonKeysUnique(const QByteArray &text, QString *error)
{
    QVector<Open> open;
    int line = 1;
    QString value;
    for (int i = 0; i < text.size(); ++i) {
        switch (text.at(i)) {
        case '\n':
            ++line;
            break;
        case '{':
            open.append(Open());
            open.last().object = true;
            open.last().keyNext = true;
            break;
        case '[':
            open.append(Open());
            break;
        case '}':
        case ']':
            if (!open.isEmpty())
                open.removeLast();
            break;
        case ',':
            if (!open.isEmpty() && open.last().object)
                open.last().keyNext = true;
            break;
        case '"': {
            int end = 0;
            if (!readString(text, i + 1, value, end))
                return true; // no JSON: the parser says so
            line += text.mid(i, end - i).count('\n');
            i = end - 1;
            if (open.isEmpty() || !open.last().keyNext)
                break;
            Open &o = open.last();
            o.keyNext = false;
            if (o.keys.contains(value)) {
                if (error)
                    *error = QStringLiteral("key \"%1\" given twice (line %2)")
                                 .arg(escapeControls(value), QString::number(line));
                return false;
            }
            o.keys.insert(value);
            break;
        }
        default:
            break;
        }
    }
    return true;
}
