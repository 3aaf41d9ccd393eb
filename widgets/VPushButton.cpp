#include "widgets/VPushButton.h"

#include "widgets/VerticalText.h"

#include <QPainter>

VPushButton::VPushButton(QWidget *parent)
    : QPushButton(parent)
    , textHolder(nullptr)
{
    QPushButton::setText(QString());
}

VPushButton::VPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , textHolder(nullptr)
{
}

VPushButton::~VPushButton() = default;

void VPushButton::setText(const QString &text)
{
    textHolder.setText(text);
}

// An upright caption keeps the button's breadth and, along its length, the padding an ordinary
// button puts around its caption.
QSize VPushButton::uprightHint(const QSize &ordinary) const
{
    const QString text = textHolder.text();
    const QFontMetrics fm = textHolder.fontMetrics();
    const int padding = qMax(0, ordinary.width() - fm.horizontalAdvance(text));
    return QSize(ordinary.height(), uprightTextSize(fm, text).height() + padding);
}

QSize VPushButton::sizeHint() const
{
    if (standsUpright(textHolder.text()))
        return uprightHint(textHolder.sizeHint());
    return textHolder.sizeHint().transposed();
}

QSize VPushButton::minimumSizeHint() const
{
    if (standsUpright(textHolder.text()))
        return uprightHint(textHolder.minimumSizeHint());
    return textHolder.minimumSizeHint().transposed();
}

void VPushButton::paintEvent(QPaintEvent *e)
{
    QPushButton::paintEvent(e);
    QPainter p(this);
    p.setPen(Qt::black);
    if (standsUpright(textHolder.text())) {
        drawUprightText(p, rect(), textHolder.text());
        return;
    }
    p.rotate(90);
    // In the turned frame the rectangle (0, -W, H, W) is the whole W x H button.
    p.drawText(QRect(0, -width(), height(), width()), Qt::AlignCenter, textHolder.text());
}
