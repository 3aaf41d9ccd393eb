#ifndef SORBENTINE_VPUSHBUTTON_H
#define SORBENTINE_VPUSHBUTTON_H

#include <QPushButton>

// A push button for a narrow vertical strip: its caption is drawn turned 90 degrees clockwise.
// The caption lives in an unshown ordinary button, which also supplies the (transposed) size
// hints; the button itself keeps an empty text so that the base class paints no caption.
// Chinese, Japanese and Korean captions stand upright, one character under the other.
class VPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit VPushButton(QWidget *parent = nullptr);
    VPushButton(const QString &text, QWidget *parent = nullptr);
    ~VPushButton() override;

    QPushButton textHolder;

    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QSize uprightHint(const QSize &ordinary) const;
};

#endif
