#include "widgets/CrossSView.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>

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
    if (profile.points.isEmpty())
        return;
    const double d = profile.shifted ? profile.shift : 0;
    double x0 = profile.minX - d, x1 = profile.maxX - d;
    double y0 = profile.minY, y1 = profile.maxY;
    widenSpan(x0, x1);
    widenSpan(y0, y1);
    const bool vertical = orientation == 1;
    if (vertical)
        profileCoord.setReal(y0, x0, y1, x1);
    else
        profileCoord.setReal(x0, y0, x1, y1);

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
}
