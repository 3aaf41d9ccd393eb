#include "widgets/CrossSView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// A flat profile (a constant row) or a one-pixel one spans nothing on an axis; that axis gets a
// window around its value, so the curve runs through the middle instead of the mapping dividing
// by zero. Extremes that no finite value set (the empty sentinels) give the window 0 to 1.
void widenSpan(double &lo, double &hi)
{
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi) || std::abs(lo) >= 1e300 ||
        std::abs(hi) >= 1e300) {
        lo = 0;
        hi = 1;
        return;
    }
    if (lo == hi) {
        const double half = qMax(0.5, std::abs(lo) * 1e-9);
        lo -= half;
        hi += half;
    }
}

// Whole pixels, truncated; far-off values are clamped so the conversion stays defined.
int toPixel(double v)
{
    return int(qBound(-1e7, v, 1e7));
}
} // namespace

CrossSView::CrossSView(QWidget *parent)
    : DispA(parent)
{
    zoomEnabled = false;
    panEnabled = false;
    connect(this, SIGNAL(drawImage1(QPainter *)), this, SLOT(draw(QPainter *)));
}

CrossSView::~CrossSView() = default;

void CrossSView::draw(QPainter *p)
{
    const int W = width();
    const int H = height();
    profileCoord.setScreen(0, H, W, 0);
    xTicks.clear();
    yTicks.clear();
    if (profile.points.isEmpty())
        return;
    const double d = profile.shifted ? profile.shift : 0;
    double x0 = profile.minX - d, x1 = profile.maxX - d;
    double y0 = profile.minY, y1 = profile.maxY;
    widenSpan(x0, x1);
    widenSpan(y0, y1);
    const bool vertical = orientation == 1;
    const bool followsView = positionFrom != positionTo && std::isfinite(positionFrom) && std::isfinite(positionTo);
    if (vertical) {
        // Rows run downwards as in the image beside it; the screen's y grows upwards, so the
        // top edge is the mapper's y1.
        if (followsView)
            profileCoord.setReal(y0, positionTo, y1, positionFrom);
        else
            profileCoord.setReal(y0, x1, y1, x0);
    } else {
        if (followsView)
            profileCoord.setReal(positionFrom, y0, positionTo, y1);
        else
            profileCoord.setReal(x0, y0, x1, y1);
    }

    // The axes go under the curve and the marker, which stay as they are drawn without them.
    drawAxes(p);

    // Points without a finite value (NaN pixels of a float image) break the line.
    QPolygon line;
    auto flush = [&] {
        if (line.size() == 1)
            p->drawPoint(line.first());
        else if (line.size() > 1)
            p->drawPolyline(line);
        line.clear();
    };
    for (const QPointF &pt : profile.points) {
        const double pos = pt.x() - d;
        const double value = pt.y();
        if (!std::isfinite(pos) || !std::isfinite(value)) {
            flush();
            continue;
        }
        if (vertical)
            line << QPoint(toPixel(profileCoord.realToScreenX(value)), toPixel(profileCoord.realToScreenY(pos)));
        else
            line << QPoint(toPixel(profileCoord.realToScreenX(pos)), toPixel(profileCoord.realToScreenY(value)));
    }
    flush();

    p->setPen(QColor(192, 192, 0));
    if (vertical) {
        const int y = toPixel(profileCoord.realToScreenY(marker));
        p->drawLine(0, y, W, y);
    } else {
        const int x = toPixel(profileCoord.realToScreenX(marker));
        p->drawLine(x, 0, x, H);
    }
    drawCaption(p);
}

namespace {
// The ticks of the mapper's real range from a to b on one axis (the spectrum view's rule), with
// the screen place of each, ordered along the screen. Values are lettered from the screen's
// start on, each where it keeps clear of the one lettered before, within from .. to.
QVector<CrossSView::Tick> axisTicks(double a, double b, const std::function<double(double)> &toScreen, double from,
                                    double to, double labelExtent(const QFontMetricsF &, const QString &),
                                    const QFontMetricsF &fm)
{
    QVector<CrossSView::Tick> ticks;
    double step, first, last;
    if (!ChCoord::niceTicks(qMin(a, b), qMax(a, b), &step, &first, &last))
        return ticks;
    // Counted rather than summed, so that the last tick is not lost to rounding.
    const int count = int(std::floor((last - first) / step + 0.5));
    if (count > 1000)
        return ticks;
    for (int j = 0; j <= count; j++) {
        double v = first + j * step;
        if (std::abs(v) < step * 1e-9)
            v = 0; // no "-0" or "1e-17" for the tick at zero
        ticks.append({v, toScreen(v), QString()});
    }
    std::sort(ticks.begin(), ticks.end(),
              [](const CrossSView::Tick &l, const CrossSView::Tick &r) { return l.screen < r.screen; });
    double freeFrom = from;
    for (CrossSView::Tick &t : ticks) {
        const QString text = QString::number(t.value, 'g', 6);
        const double half = labelExtent(fm, text) / 2 + 2;
        if (t.screen - half >= freeFrom && t.screen + half <= to) {
            t.label = text;
            freeFrom = t.screen + half;
        }
    }
    return ticks;
}

double textWidth(const QFontMetricsF &fm, const QString &t)
{
    return fm.horizontalAdvance(t);
}

double textHeight(const QFontMetricsF &fm, const QString &)
{
    return fm.height();
}
} // namespace

// Ticks stand on the lower edge (values of the x axis) and on the left edge (values of the y
// axis), in grey and under the curve, so that the curve stays the strongest line.
void CrossSView::drawAxes(QPainter *p)
{
    const int W = width();
    const int H = height();
    QFont font = p->font();
    font.setPointSizeF(7);
    p->save();
    p->setFont(font);
    const QFontMetricsF fm(font, p->device());
    const auto toX = [this](double v) { return profileCoord.realToScreenX(v); };
    const auto toY = [this](double v) { return profileCoord.realToScreenY(v); };
    // The values of the y axis keep clear of the caption above them and of the x axis's values
    // below them.
    const double lineH = fm.height();
    const double captionBottom = caption.isEmpty() ? 1 : captionHeight(fm) + 4;
    xTicks = axisTicks(profileCoord.rx0, profileCoord.rx1, toX, 1, W - 1, textWidth, fm);
    yTicks = axisTicks(profileCoord.ry0, profileCoord.ry1, toY, captionBottom, H - 6 - lineH, textHeight, fm);

    const QColor ink(96, 96, 96);
    p->setPen(QPen(ink));
    for (const Tick &t : xTicks) {
        const int x = toPixel(t.screen);
        p->drawLine(x, H - 1, x, H - 5);
        if (!t.label.isEmpty()) {
            const double w = fm.horizontalAdvance(t.label);
            p->drawText(QRectF(t.screen - w / 2 - 1, H - 5 - lineH, w + 2, lineH), Qt::AlignCenter, t.label);
        }
    }
    for (const Tick &t : yTicks) {
        const int y = toPixel(t.screen);
        p->drawLine(0, y, 4, y);
        if (!t.label.isEmpty())
            p->drawText(QRectF(6, t.screen - lineH / 2, W - 6, lineH), Qt::AlignLeft | Qt::AlignVCenter, t.label);
    }
    p->restore();
}

double CrossSView::captionHeight(const QFontMetricsF &fm) const
{
    return fm.height() * (caption.count(QLatin1Char('\n')) + 1);
}

// The caption, one line a row, on a light ground in the upper right corner.
void CrossSView::drawCaption(QPainter *p)
{
    if (caption.isEmpty())
        return;
    QFont font = p->font();
    font.setPointSizeF(7);
    p->save();
    p->setFont(font);
    const QFontMetricsF fm(font, p->device());
    const QStringList lines = caption.split(QLatin1Char('\n'));
    double w = 0;
    for (const QString &l : lines)
        w = qMax(w, fm.horizontalAdvance(l));
    w = qMin(w, double(width() - 8));
    const double h = captionHeight(fm);
    const QRectF box(width() - w - 6, 2, w + 4, h + 2);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(255, 255, 255, 220));
    p->drawRect(box);
    p->setPen(QColor(32, 32, 32));
    for (int i = 0; i < lines.size(); i++) {
        const QRectF r(box.left() + 2, box.top() + 1 + i * fm.height(), w, fm.height());
        p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(lines.at(i), Qt::ElideRight, w));
    }
    p->restore();
}
