/*
 * Splits one script line into a command word and its arguments, and matches words against tables
 * of codes. CmdLine::parse fills the fields, and the code lookups then read only cmd. Both word
 * tables are globals filled at start-up; until then no word is recognised.
 */
#include "batch/CmdLine.h"

#include "app/TextUtils.h"
#include "batch/CmdWordLookup.h"

QVector<CmdWord> ctlWordTable;
QVector<CmdWord> cmdWordTable;

int lookupWord(const QVector<CmdWord> &table, const QString &cmd, int none)
{
    if (cmd.isEmpty())
        return none;
    const QString upper = cmd.toUpper();
    for (const CmdWord &w : table)
        if (w.word.toUpper() == upper)
            return w.code;
    return none;
}

void fillCtlWordTable()
{
    // The position in this array is the code, so the order must match the interpreter's
    // ControlWord values.
    const char *const controls[] = {":for", ":next", ":echo", ":rem_start", ":rem_end", ":end"};
    ctlWordTable.clear();
    for (int c = 0; c < NotCtlWord; ++c)
        ctlWordTable.append({c, QString::fromLatin1(controls[c])});
}

int ctlWordCode(CmdLine c)
{
    return lookupWord(ctlWordTable, c.cmd, NotCtlWord);
}

void CmdLine::parse(const QString &source)
{
    // Leaves line and serial alone, so the interpreter can set line before parsing. It empties
    // text first, so source must not be this object's own text.
    clear();
    text = source;
    const int hash = text.indexOf(QLatin1Char('#'));
    // The first # ends the line even inside quotes.
    if (hash >= 0)
        text.truncate(hash);
    if (text.isEmpty())
        return;
    // By position, so that a long line is split in time linear in its length.
    int at = takeItemAt(text, 0, cmd);
    while (at < text.size()) {
        QString item;
        at = takeItemAt(text, at, item);
        if (!item.isEmpty())
            args << item;
    }
    colonCmd = !cmd.isEmpty() && cmd.at(0) == QLatin1Char(':');
}

void CmdLine::clear()
{
    colonCmd = false;
    text.clear();
    cmd.clear();
    args.clear();
}

// An index out of range gives an empty string, so handlers can ask for optional arguments
// unchecked.
QString CmdLine::arg(int i) const
{
    return (i >= 0 && i < args.size()) ? args.at(i) : QString();
}

bool CmdLine::isCtlWord() const
{
    return ctlWordCode(*this) != NotCtlWord;
}
