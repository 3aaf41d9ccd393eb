/*
 * Fits texts into rectangles and paints them through the caller's QPainter. The painter's font is
 * the shared state: QPainter measures with the font it holds, so the order of setFont and
 * boundingRect matters, and drawing leaves the painter with the font passed in, not its earlier
 * one. The list methods can take one common size from fittingPointSize, then draw row by row
 * through drawFitted. Separately, the occupied list lets a new rectangle be tested against those
 * added before.
 */
#include "widgets/DrawText.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr double measureSize = 10; // points at which texts are measured
constexpr double pi = 3.141592653;

// Folds a negative extent over: (10, 5, -4, 2) becomes (6, 5, 4, 2), the same area.
QRectF normalized(const QRectF &r)
{
    return QRectF(qMin(r.x(), r.x() + r.width()), qMin(r.y(), r.y() + r.height()), qAbs(r.width()),
                  qAbs(r.height()));
}

// QFont ignores (with a warning) sizes that are not positive; skipping them keeps the font as
// it was, which is what QFont would do, without the noise.
void setFractionalSize(QFont &font, double size)
{
    if (size > 0 && std::isfinite(size))
        font.setPointSizeF(size);
}

void setWholeSize(QFont &font, double size)
{
    // The cast drops the fraction, so 11.25 gives 11 and rounding never enlarges the text. NaN
    // fails both tests and leaves the font alone.
    if (size >= 1 && size < 1e6)
        font.setPointSize(int(size));
}

// Width and height ratios of a rectangle to a measured text; a zero extent counts as 1.
double ratio(double num, double den)
{
    return den != 0 ? num / den : 1;
}
} // namespace

DrawText::DrawText(QObject *parent)
    : QObject(parent)
{
}

// Measures at 10 points, scales to the tighter of the two extents, caps at maxPointSize (> 0)
// and leaves the painter with the fitted font.
void DrawText::fitFont(QPainter *painter, QFont &font, double width, double height, int flags, const QString &text,
                       double maxPointSize)
{
    font.setPointSizeF(measureSize);
    painter->setFont(font);
    const QRectF m = painter->boundingRect(QRectF(0, 0, 5000, 5000), flags, text);
    // Text of 50 by 16 in a box of 100 by 24 gives ratios 2 and 1.5, so 15 points. Empty text has
    // no extent: both ratios are 1 and the size stays 10.
    double size = measureSize * qMin(ratio(width, m.width()), ratio(height, m.height()));
    if (maxPointSize > 0 && maxPointSize < size)
        size = maxPointSize;
    setFractionalSize(font, size);
    painter->setFont(font);
}

QRectF DrawText::drawFitted(QPainter *painter, QRectF &rect, const QFont &font, int flags, int mode,
                            const QString &text, double maxPointSize)
{
    normalizeRect(rect);
    QRectF result(0, 0, 0, 0);
    if (mode == 1) {
        QFont f(font);
        fitFont(painter, f, rect.width(), rect.height(), flags, text, maxPointSize);
        result = painter->boundingRect(QRectF(rect.x(), rect.y(), 1000, 1000), flags, text);
    } else {
        painter->setFont(font);
    }
    painter->drawText(rect, flags, text);
    painter->setFont(font);
    return result;
}

QRectF DrawText::drawRotated(QPainter *painter, double angle, const QRectF &rect, const QFont &font, int flags,
                             int mode, const QString &text, double maxPointSize, bool fillBackground,
                             const QColor &background)
{
    const QRectF r = normalized(rect);
    const double px = r.x(), py = r.y(), w = r.width(), h = r.height();
    const double theta = angle / 180 * pi;
    // P = (px, py) expressed in the rotated frame, less half the box: the box is centred on P.
    const double X = px * std::cos(theta) + py * std::sin(theta) - w / 2;
    const double Y = -px * std::sin(theta) + py * std::cos(theta) - h / 2;
    // At 90 degrees, a 40 by 20 rectangle at (100, 50) gives X = 50 - 20 = 30 and Y = -100 - 10 =
    // -110; the box centre (50, -100) is then painted at (100, 50).
    const QRectF box(X, Y, w, h);

    painter->rotate(angle);
    QRectF result(0, 0, 0, 0);
    if (mode == 1) {
        QFont f(font);
        fitFont(painter, f, w, h, flags, text, maxPointSize);
        result = painter->boundingRect(QRectF(X, Y, 1000, 1000), flags, text);
    } else {
        painter->setFont(font);
    }
    if (fillBackground)
        painter->fillRect(box, background);
    painter->drawText(box, flags, text);
    painter->setFont(font);
    // The turn is undone by hand, without save and restore, so a return before this line would
    // leave the painter rotated. The result stays in the turned coordinates.
    painter->rotate(-angle);
    return result;
}

QRectF DrawText::measureFitted(QPainter *painter, QRectF &rect, QFont &font, int flags, int mode,
                               const QString &text)
{
    normalizeRect(rect);
    // A font sized in pixels reports -1 here, which both setters skip, so it is measured as it is.
    const double s0 = font.pointSizeF();
    // Measured with the font the painter holds on entry, while the new size is scaled from s0: the
    // painter must already carry this font.
    const QRectF m = painter->boundingRect(QRectF(rect.x(), rect.y() + rect.height(), 1000, 1000), flags, text);
    if (mode == 1) {
        const double qw = ratio(m.width(), rect.width());
        const double qh = ratio(m.height(), rect.height());
        const double size = (qw == 0 && qh == 0) ? s0 : s0 / qMax(qw, qh);
        setWholeSize(font, size);
    }
    painter->setFont(font);
    const QRectF result = painter->boundingRect(rect, flags, text);
    setFractionalSize(font, s0);
    painter->setFont(font);
    return result;
}

double DrawText::fittingPointSize(QPainter *painter, const QRectF &rect, const QFont &restoreFont, int flags,
                                  const QString &text)
{
    const QRectF r = normalized(rect);
    QFont f;
    f.setPointSizeF(measureSize);
    painter->setFont(f);
    const QRectF m = painter->boundingRect(QRectF(r.x(), r.y() + r.height(), 1000, 1000), flags, text);
    double qw = ratio(m.width(), r.width());
    double qh = ratio(m.height(), r.height());
    if (qw == 0 && qh == 0)
        qw = qh = 1;
    painter->setFont(restoreFont);
    return measureSize / qMax(qw, qh);
}

void DrawText::drawTextList(QPainter *painter, QRectF &rect, double dx, double dy, QFont &font, int flags, int mode,
                            QStringList &texts, double maxPointSize)
{
    normalizeRect(rect);
    if (mode == 0) {
        double m = 100000;
        for (const QString &t : texts)
            m = qMin(m, fittingPointSize(painter, rect, font, Qt::AlignLeft | Qt::AlignVCenter, t));
        // The tightest text sets the size for every row, less a tenth as margin: 12.5 becomes
        // 11.25, then 11. The caller's font keeps this size.
        setWholeSize(font, 0.9 * m);
    }
    for (const QString &t : texts) {
        QRectF box = rect;
        drawFitted(painter, box, font, flags, mode, t, maxPointSize);
        // The caller's rectangle moves along: after three rows with dy 20 it lies 60 lower.
        rect.translate(dx, dy);
    }
}

void DrawText::drawNameValueList(QPainter *painter, QRectF &rect, double dx, double dy, QFont &font,
                                 QStringList &names, QStringList &values, double maxPointSize)
{
    normalizeRect(rect);
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    // A name without a value gets an empty one rather than a read past the list.
    double m = 100000;
    // Name and value are drawn in the same box from opposite edges, so they are measured joined to
    // leave room for both.
    for (int i = 0; i < names.size(); ++i)
        m = qMin(m, fittingPointSize(painter, rect, font, left, names[i] + values.value(i)));
    setWholeSize(font, 0.9 * m);
    for (int i = 0; i < names.size(); ++i) {
        QRectF nameBox = rect;
        drawFitted(painter, nameBox, font, left, 0, names[i], maxPointSize);
        QRectF valueBox = rect;
        drawFitted(painter, valueBox, font, right, 0, values.value(i), maxPointSize);
        rect.translate(dx, dy);
    }
}

void DrawText::drawLabelBox(QPainter *painter, bool selected, const QString &text, int x, int width, int bottom,
                            int size)
{
    const QRect square(QPoint(x, bottom - size), QPoint(x + size - 1, bottom - 1));
    painter->fillRect(square, selected ? selectedFill : unselectedFill);
    painter->setPen(outlineColor);
    // This also fills with the painter's current brush, so a brush left set by the caller would
    // cover the fill above.
    painter->drawRects(&square, 1);
    painter->setPen(labelColor);
    QRectF label(x + 1.2 * size, bottom - 0.95 * size, width - 1.2 * size, 0.9 * size);
    drawFitted(painter, label, QFont(), Qt::AlignLeft | Qt::AlignVCenter, 1, text, -1);
}

bool DrawText::hitLabelBox(QMouseEvent *event, int x, int bottom, int size)
{
    const QPoint p = event->pos();
    // Bounds are strict: x 10, bottom 50 and size 12 accept 11 to 21 across and 39 to 49 down.
    // Pass the values given to drawLabelBox; a click on the label text does not count.
    return x < p.x() && p.x() < x + size && bottom - size < p.y() && p.y() < bottom;
}

void DrawText::normalizeRect(QRectF &rect)
{
    rect = normalized(rect);
}

bool DrawText::overlapsOccupied(QRectF &rect)
{
    normalizeRect(rect);
    for (const QRectF &r : occupied) {
        // Rectangles that only share an edge do not intersect, nor does one of zero width or
        // height.
        if (r.intersects(rect))
            return true;
    }
    return false;
}

void DrawText::addOccupied(const QRectF &rect)
{
    occupied.append(rect);
}
