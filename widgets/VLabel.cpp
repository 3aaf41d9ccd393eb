/*
 * Draws a label's text along its height, turned a quarter clockwise or stacked upright as
 * standsUpright decides, with size hints that make the same choice.
 */
#include "widgets/VLabel.h"

#include "widgets/VerticalText.h"

#include <QPainter>

VLabel::VLabel(QWidget *parent)
    : QLabel(parent)
{
}

VLabel::VLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

// An upright text keeps the label's breadth and the label's own margins along its length.
QSize VLabel::uprightHint(const QSize &ordinary) const
{
    // Width beyond the text counts as padding: a 60 pixel hint around 50 pixels of text leaves 10.
    const int padding = qMax(0, ordinary.width() - fontMetrics().horizontalAdvance(text()));
    return QSize(ordinary.height(), uprightTextSize(fontMetrics(), text()).height() + padding);
}

QSize VLabel::sizeHint() const
{
    if (standsUpright(text()))
        return uprightHint(QLabel::sizeHint());
    return QLabel::sizeHint().transposed();
}

QSize VLabel::minimumSizeHint() const
{
    if (standsUpright(text()))
        return uprightHint(QLabel::minimumSizeHint());
    return QLabel::minimumSizeHint().transposed();
}

void VLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::black);
    if (standsUpright(text())) {
        drawUprightText(p, rect(), text());
        return;
    }
    // After the turn (x, y) lands at (-y, x), so for a 20 x 100 label (0, -20) becomes the corner
    // (20, 0).
    p.rotate(90);
    p.drawText(QRect(0, -width(), height(), width()), Qt::AlignCenter, text());
}
