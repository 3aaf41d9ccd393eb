#include "widgets/VPushButton.h"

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

QSize VPushButton::sizeHint() const
{
    return textHolder.sizeHint().transposed();
}

QSize VPushButton::minimumSizeHint() const
{
    return textHolder.minimumSizeHint().transposed();
}

void VPushButton::paintEvent(QPaintEvent *e)
{
    QPushButton::paintEvent(e);
    QPainter p(this);
    p.setPen(Qt::black);
    p.rotate(90);
    // In the turned frame the rectangle (0, -W, H, W) is the whole W x H button.
    p.drawText(QRect(0, -width(), height(), width()), Qt::AlignCenter, textHolder.text());
}
