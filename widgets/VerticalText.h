#ifndef SORBENTINE_VERTICALTEXT_H
#define SORBENTINE_VERTICALTEXT_H

#include <QSize>
#include <QString>

class QFontMetrics;
class QPainter;
class QRect;

// Captions of the rotated-text widgets. Latin text is turned 90 degrees clockwise; Chinese,
// Japanese and Korean characters are written upright, as those scripts are in a vertical
// line: one character under the other, the column centred in the widget.

// Whether the text holds a character of those scripts.
bool standsUpright(const QString &text);

// Width and height of the upright column: the widest character, and one line per character.
QSize uprightTextSize(const QFontMetrics &fm, const QString &text);

// Draws the text upright into `rect`.
void drawUprightText(QPainter &p, const QRect &rect, const QString &text);

#endif
