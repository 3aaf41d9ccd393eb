#ifndef SORBENTINE_DRAWTEXT_H
#define SORBENTINE_DRAWTEXT_H

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QVector>

class QFont;
class QMouseEvent;
class QPainter;

// Texts fitted into boxes: a text measured at 10 points is scaled so that it just fills the
// box (optionally capped), and drawn with the given alignment, straight or in a rotated frame.
// Sizing mode 1 scales the font to fit; any other mode uses the font as given.
class DrawText : public QObject
{
    Q_OBJECT

public:
    explicit DrawText(QObject *parent = nullptr);

    int mark = -1;
    QVector<QRectF> occupied; // rectangles already taken on the page
    QColor outlineColor = QColor(0, 220, 220);
    QColor selectedFill = QColor(170, 255, 170);
    QColor unselectedFill = QColor(140, 180, 140);
    QColor labelColor = QColor(0, 0, 0);

    // The rectangle is normalised in place. Returns the extent of the fitted text (mode 1)
    // laid out from the rectangle's top-left corner, or an empty rectangle.
    QRectF drawFitted(QPainter *painter, QRectF &rect, const QFont &font, int flags, int mode, const QString &text,
                      double maxPointSize);
    // The text box is rect's size, centred on rect's top-left corner and turned by angle degrees
    // (clockwise on the screen) about it.
    QRectF drawRotated(QPainter *painter, double angle, const QRectF &rect, const QFont &font, int flags, int mode,
                       const QString &text, double maxPointSize, bool fillBackground, const QColor &background);
    QRectF measureFitted(QPainter *painter, QRectF &rect, QFont &font, int flags, int mode, const QString &text);
    double fittingPointSize(QPainter *painter, const QRectF &rect, const QFont &restoreFont, int flags,
                            const QString &text);
    void drawTextList(QPainter *painter, QRectF &rect, double dx, double dy, QFont &font, int flags, int mode,
                      QStringList &texts, double maxPointSize);
    void drawNameValueList(QPainter *painter, QRectF &rect, double dx, double dy, QFont &font, QStringList &names,
                           QStringList &values, double maxPointSize);
    void drawLabelBox(QPainter *painter, bool selected, const QString &text, int x, int width, int bottom, int size);
    bool hitLabelBox(QMouseEvent *event, int x, int bottom, int size);
    void normalizeRect(QRectF &rect);
    bool overlapsOccupied(QRectF &rect);
    void addOccupied(const QRectF &rect);

private:
    void fitFont(QPainter *painter, QFont &font, double width, double height, int flags, const QString &text,
                 double maxPointSize);
};

#endif
