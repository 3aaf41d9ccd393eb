#include "widgets/VerticalText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

bool uprightChar(uint u)
{
    switch (QChar::script(u)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        // CJK punctuation and the full-width forms belong to no single script.
        return (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
    }
}

// The characters of the text as the reader sees them (a base letter with its marks, a
// surrogate pair), one per line of the column.
QStringList characters(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    for (int end = f.toNextBoundary(); end != -1; end = f.toNextBoundary()) {
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

} // namespace

bool standsUpright(const QString &text)
{
    for (uint u : text.toUcs4())
        if (uprightChar(u))
            return true;
    return false;
}

QSize uprightTextSize(const QFontMetrics &fm, const QString &text)
{
    const QStringList chars = characters(text);
    int w = 0;
    for (const QString &c : chars)
        w = qMax(w, fm.horizontalAdvance(c));
    return QSize(w, int(chars.size()) * fm.height());
}

void drawUprightText(QPainter &p, const QRect &rect, const QString &text)
{
    const QFontMetrics fm = p.fontMetrics();
    const QStringList chars = characters(text);
    const int line = fm.height();
    int y = rect.top() + (rect.height() - int(chars.size()) * line) / 2;
    for (const QString &c : chars) {
        p.drawText(QRect(rect.left(), y, rect.width(), line), Qt::AlignCenter, c);
        y += line;
    }
}
