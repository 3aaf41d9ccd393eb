#ifndef SORBENTINE_VLABEL_H
#define SORBENTINE_VLABEL_H

#include <QLabel>

// A label whose text is drawn turned 90 degrees clockwise, centred; frame, pixmap and
// alignment settings of the label are not drawn. Chinese, Japanese and Korean text stands upright,
// one character under the other.
class VLabel : public QLabel
{
    Q_OBJECT

public:
    explicit VLabel(QWidget *parent = nullptr);
    VLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QSize uprightHint(const QSize &ordinary) const;
};

#endif
