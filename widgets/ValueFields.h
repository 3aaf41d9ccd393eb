#ifndef SORBENTINE_VALUEFIELDS_H
#define SORBENTINE_VALUEFIELDS_H

#include <QString>

class QLineEdit;
class QWidget;

// Line edits the program writes its results into. A number cut to its last digits reads as
// another, plausible number ("0.104216" shows as "216"), so a result field is given the width
// of the longest text it shows and, where a form fixes a box too narrow for that text, smaller
// lettering rather than hidden digits.

// The longest text of QString::number(v, 'g', 6) with a two-digit exponent, with the most
// digits for its length: the width to reserve for six-digit results.
QString widestSixDigitText();

// The width `field` needs to show `text` whole, with its own font, frame and margins.
int wholeTextWidth(const QLineEdit *field, const QString &text);

// Whether `field` shows its whole text at its present width and font.
bool showsWholeText(const QLineEdit *field);

// Makes `field` at least as wide as it needs for `sample` in its present font.
void reserveWidthFor(QLineEdit *field, const QString &sample);

// From now on, whenever its text or size changes, the field's lettering is made smaller as far
// as its text needs to fit (down to 60 % of its own size, in half-point steps) and back to its
// own size once the text fits again. The field's present minimum width is held fixed, so that
// the smaller lettering does not let a layout narrow the field further.
void keepTextWhole(QLineEdit *field);

// Shows `value` under the widget's own tool tip (the one it had when this was first called for
// it): for a field whose text is a shortened form of the value, or lettered small.
void showValueInToolTip(QWidget *w, const QString &value);

#endif
