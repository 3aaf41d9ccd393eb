/*
 * Draws line plots directly with QPainter and builds a clickable scree plot on top of them. The
 * axis ranges are not stored: each conversion between values and pixels takes them afresh from the
 * curves, so drawing and clicking agree on the same scale. Painting goes from the axes to the
 * lines, then to the drawMarks() hook and last to the legend. A click runs the conversion
 * backwards to a component number, stores it as the chosen count and signals it.
 */
#include "widgets/PhasePlots.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int leftMargin = 74, rightMargin = 10, topMargin = 10, bottomMargin = 34;

// The finite extremes of the values of every curve; a unit wide around a single value, 0 to 1
// with none.
void finiteRange(const QVector<CurvePlot::Curve> &curves, QVector<double> CurvePlot::Curve::*values, double &lo,
                 double &hi)
{
    // Starting from the inverted infinite range lets the first finite value set both ends. With no
    // finite value lo stays above hi, which the test after the loop catches.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (const CurvePlot::Curve &c : curves) {
        for (double v : c.*values) {
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
    if (!(lo <= hi)) {
        lo = 0, hi = 1;
    } else if (lo == hi) {
        // Keeps hi - lo, the divisor in xToPixel() and yToPixel(), from being zero: a lone 3 gives
        // 2.5 to 3.5.
        lo -= 0.5, hi += 0.5;
    }
}

QString tickText(double v)
{
    return QString::number(v, 'g', 4);
}
} // namespace

CurvePlot::CurvePlot(QWidget *parent)
    : QWidget(parent)
{
    // Without this the white Window colour set below would not be filled in behind the plot.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void CurvePlot::setCurves(const QVector<Curve> &curves)
{
    lines = curves;
    update();
}

void CurvePlot::setAxisTitles(const QString &x, const QString &y)
{
    xTitle = x;
    yTitle = y;
    update();
}

void CurvePlot::xRange(double &lo, double &hi) const
{
    finiteRange(lines, &Curve::x, lo, hi);
}

void CurvePlot::yRange(double &lo, double &hi) const
{
    finiteRange(lines, &Curve::y, lo, hi);
}

QRect CurvePlot::plotArea() const
{
    // At least one pixel each way, even in a widget smaller than its margins, because pixelToX()
    // divides by the width.
    return QRect(leftMargin, topMargin, std::max(1, width() - leftMargin - rightMargin),
                 std::max(1, height() - topMargin - bottomMargin));
}

double CurvePlot::xToPixel(double x) const
{
    double lo, hi;
    xRange(lo, hi);
    const QRect a = plotArea();
    // In a widget 360 wide the area is 360 - 74 - 10 = 276 wide, so with a range of 1 to 5 the
    // value 3 lands at 74 + 2 / 4 * 276 = 212.
    return a.left() + (x - lo) / (hi - lo) * a.width();
}

double CurvePlot::pixelToX(double px) const
{
    double lo, hi;
    xRange(lo, hi);
    const QRect a = plotArea();
    // Not limited to the axes: a pixel in the margin gives a value outside the range, which
    // componentAt() clamps.
    return lo + (px - a.left()) / a.width() * (hi - lo);
}

double CurvePlot::yToPixel(double y) const
{
    double lo, hi;
    yRange(lo, hi);
    const QRect a = plotArea();
    // Widget y grows downwards, so larger values are taken off the bottom edge.
    return a.bottom() - (y - lo) / (hi - lo) * a.height();
}

void CurvePlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect a = plotArea();
    p.setPen(QPen(Qt::black));
    p.drawRect(a);

    double xlo, xhi, ylo, yhi;
    xRange(xlo, xhi);
    yRange(ylo, yhi);
    const QFontMetrics fm = p.fontMetrics();
    for (int i = 0; i <= 2; ++i) {
        // Three ticks: the low end, the middle and the high end of each range.
        const double xv = xlo + (xhi - xlo) * i / 2, yv = ylo + (yhi - ylo) * i / 2;
        const int px = int(std::lround(xToPixel(xv))), py = int(std::lround(yToPixel(yv)));
        p.drawLine(px, a.bottom(), px, a.bottom() + 4);
        const QString xs = tickText(xv);
        // Centred under its tick but kept inside the widget. The inner max keeps the upper bound
        // from falling below 0, which std::clamp does not allow.
        p.drawText(std::clamp(px - fm.horizontalAdvance(xs) / 2, 0, std::max(0, width() - fm.horizontalAdvance(xs))),
                   a.bottom() + 4 + fm.ascent(), xs);
        p.drawLine(a.left() - 4, py, a.left(), py);
        const QString ys = tickText(yv);
        p.drawText(std::max(0, a.left() - 6 - fm.horizontalAdvance(ys)), py + fm.ascent() / 2, ys);
    }
    if (!xTitle.isEmpty())
        p.drawText(QRect(a.left(), height() - fm.height(), a.width(), fm.height()), Qt::AlignHCenter, xTitle);
    if (!yTitle.isEmpty()) {
        p.save();
        // After the quarter turn the painter's x axis runs up the screen, so the rectangle's width
        // is the height of the plot area and the title is centred on it.
        p.translate(2, a.center().y());
        p.rotate(-90);
        p.drawText(QRect(-a.height() / 2, 0, a.height(), fm.height()), Qt::AlignHCenter, yTitle);
        p.restore();
    }

    // Keeps strokes off the left and top axis lines. The clip stays on for drawMarks() and the
    // legend too.
    p.setClipRect(a.adjusted(1, 1, 0, 0));
    p.setRenderHint(QPainter::Antialiasing);
    for (const Curve &c : lines) {
        QPainterPath path;
        bool drawing = false;
        // Points without a partner in the other list are left out.
        const int n = std::min(c.x.size(), c.y.size());
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(c.x[i]) || !std::isfinite(c.y[i])) {
                // The next finite point then starts a new stretch with moveTo(), so no line
                // bridges the gap.
                drawing = false;
                continue;
            }
            const QPointF pt(xToPixel(c.x[i]), yToPixel(c.y[i]));
            if (drawing)
                path.lineTo(pt);
            else
                path.moveTo(pt);
            drawing = true;
        }
        p.setPen(QPen(c.colour, 1.5));
        p.drawPath(path);
    }
    // After the lines, so that marks lie on top of them, and before the legend, which may cover
    // both.
    drawMarks(p);

    // The legend, top right inside the axes.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Counted apart from the curves, so that unnamed ones leave no empty row.
    int row = 0;
    for (const Curve &c : lines) {
        if (c.name.isEmpty())
            continue;
        const int tw = fm.horizontalAdvance(c.name);
        const int y = a.top() + 4 + row * (fm.height() + 2);
        const int x = a.right() - 6 - tw - 18;
        p.fillRect(QRect(x - 2, y, tw + 24, fm.height()), QColor(255, 255, 255, 200));
        p.fillRect(QRect(x, y + fm.height() / 2 - 4, 12, 8), c.colour);
        p.setPen(Qt::black);
        p.drawText(x + 16, y + fm.ascent(), c.name);
        ++row;
    }
}

ScreePlot::ScreePlot(QWidget *parent)
    : CurvePlot(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ScreePlot::setEigenvalues(const QVector<double> &eigenvalues, int suggested, int elbow, int chosen)
{
    count = eigenvalues.size();
    suggestedCount = suggested;
    elbowCount = elbow;
    chosenCount = chosen;
    Curve c;
    c.colour = QColor(0, 0, 160);
    for (int i = 0; i < count; ++i) {
        c.x.append(i + 1);
        // NaN holds the place of a value that has no logarithm, so index i still belongs to
        // component i + 1. Eigenvalues 100, 10, 0 give 2, 1, NaN.
        c.y.append(eigenvalues[i] > 0 ? std::log10(eigenvalues[i]) : std::numeric_limits<double>::quiet_NaN());
    }
    logValues = c.y;
    // Also schedules the repaint that shows the new counts.
    setCurves(count ? QVector<Curve>{c} : QVector<Curve>{});
}

void ScreePlot::setChosen(int n)
{
    // Taken as given and not signalled; drawMarks() draws no line for a number outside 1 to count.
    chosenCount = n;
    update();
}

int ScreePlot::componentAt(double px) const
{
    if (count == 0)
        return 0;
    // Rounds to the nearest component: 2.4 gives 2, and with five components a click right of the
    // axes gives 5. The clamp needs count to be at least 1, hence the test above.
    return std::clamp(int(std::lround(pixelToX(px))), 1, count);
}

void ScreePlot::drawMarks(QPainter &p)
{
    const QRect a = plotArea();
    auto markAt = [&](int n, const QColor &colour, int radius) {
        // Component numbers start at 1, so 0 (none) ends here, as does a component whose
        // eigenvalue has no logarithm.
        if (n < 1 || n > count || !std::isfinite(logValues[n - 1]))
            return;
        p.setPen(QPen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(xToPixel(n), yToPixel(logValues[n - 1])), radius, radius);
    };
    for (int n = 1; n <= count; ++n) {
        if (std::isfinite(logValues[n - 1])) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 160));
            p.drawEllipse(QPointF(xToPixel(n), yToPixel(logValues[n - 1])), 2.5, 2.5);
        }
    }
    const QColor elbowColour(0, 150, 0), suggestionColour(220, 0, 0);
    // The different radii keep both rings visible when the elbow and the suggestion fall on the
    // same component.
    markAt(elbowCount, elbowColour, 9);
    markAt(suggestedCount, suggestionColour, 6);
    if (chosenCount >= 1 && chosenCount <= count) {
        const double x = xToPixel(chosenCount);
        p.setPen(QPen(suggestionColour, 1, Qt::DashLine));
        p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
    }

    // The key, top right inside the axes: a sample of each mark and what it stands for.
    key = QRect();
    // The key was emptied just before, so keyArea() does not go on reporting an old place once the
    // components are gone.
    if (count == 0)
        return;
    const QStringList texts {tr("IND minimum (suggested)"), tr("elbow"), tr("chosen: click to set")};
    const QFontMetrics fm = p.fontMetrics();
    int width = 0;
    for (const QString &t : texts)
        width = std::max(width, fm.horizontalAdvance(t));
    const int row = fm.height() + 2;
    key = QRect(a.right() - 6 - width - 26, a.top() + 4, width + 26, row * int(texts.size()) + 4);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(key, QColor(255, 255, 255, 220));
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < texts.size(); ++i) {
        const QPointF centre(key.left() + 11, key.top() + 2 + i * row + row / 2.0);
        if (i < 2) {
            p.setPen(QPen(i == 0 ? suggestionColour : elbowColour, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, 5, 5);
        } else {
            p.setPen(QPen(suggestionColour, 1, Qt::DashLine));
            p.drawLine(QPointF(centre.x(), centre.y() - row / 2.0 + 1),
                       QPointF(centre.x(), centre.y() + row / 2.0 - 1));
        }
        p.setPen(Qt::black);
        p.drawText(key.left() + 22, key.top() + 2 + i * row + fm.ascent(), texts.at(i));
    }
}

void ScreePlot::mousePressEvent(QMouseEvent *event)
{
    // Only the horizontal position counts, so a click need not hit a point.
    const int n = componentAt(event->pos().x());
    if (n < 1 || event->button() != Qt::LeftButton)
        return;
    // Set before the signal, so that a slot asking chosen() already gets the new count.
    setChosen(n);
    emit countPicked(n);
}
