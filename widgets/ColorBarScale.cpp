#include "widgets/ColorBarScale.h"

#include "widgets/ColorBar.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <utility>

QVector<double> colorBarTicks(double lo, double hi)
{
    // 1e300 and -1e300 are the extremes of a map that holds no value yet.
    if (!std::isfinite(lo) || !std::isfinite(hi) || std::abs(lo) >= 1e300 || std::abs(hi) >= 1e300)
        return {};
    if (lo > hi)
        std::swap(lo, hi);
    const double span = hi - lo;
    if (!(span > 0))
        return {lo};
    const double slack = span * 1e-9;
    // Steps in order of roundness; within a group the largest step that gives four to six
    // values. Together the groups leave no range without one.
    static const QVector<QVector<double>> groups = {{5, 2, 1}, {2.5}, {4}, {3, 1.5}, {8, 6, 1.2}};
    const int topPower = int(std::floor(std::log10(span / 3))) + 1;
    for (const QVector<double> &factors : groups) {
        for (int power = topPower; power >= topPower - 2; --power) {
            for (double f : factors) {
                const double step = f * std::pow(10.0, power);
                const double first = std::ceil((lo - slack) / step);
                const double last = std::floor((hi + slack) / step);
                const int n = int(last - first) + 1;
                if (n < 4 || n > 6)
                    continue;
                QVector<double> ticks;
                for (int i = 0; i < n; ++i) {
                    const double v = (first + i) * step;
                    ticks.append(std::abs(v) < step * 1e-6 ? 0.0 : v);
                }
                return ticks;
            }
        }
    }
    return {lo, hi};
}

QStringList colorBarTickLabels(const QVector<double> &ticks)
{
    int decimals = 0;
    if (ticks.size() >= 2) {
        const double step = std::abs(ticks[1] - ticks[0]);
        while (decimals < 12 && step > 0) {
            const double scaled = step * std::pow(10.0, decimals);
            if (std::abs(scaled - std::round(scaled)) < 1e-6 * scaled)
                break;
            ++decimals;
        }
    }
    QStringList labels;
    for (double v : ticks) {
        labels.append(QString::number(v, 'f', qBound(0, decimals, 12)));
    }
    return labels;
}

namespace {
constexpr int tickLength = 4;
constexpr int textBand = 14; // one rotated line of the small font
} // namespace

ColorBarScale::ColorBarScale(ColorBar *bar, QWidget *parent)
    : QWidget(parent)
    , colorBar(bar)
{
    QFont f = font();
    f.setPointSizeF(qMax(6.0, f.pointSizeF() * 0.8));
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The scale writes the range's ends; the bar beside it would print them a second time.
    bar->rangeLabelsOnScreen = false;
    connect(bar, &ColorBar::labelsPainted, this, QOverload<>::of(&QWidget::update));
}

QSize ColorBarScale::sizeHint() const
{
    return QSize(tickLength + 2 * textBand + 2, 100);
}

QSize ColorBarScale::minimumSizeHint() const
{
    return QSize(sizeHint().width(), 0);
}

double ColorBarScale::yOf(double v) const
{
    const double lo = colorBar->valueMin, hi = colorBar->valueMax;
    const double f = hi != lo ? (v - lo) / (hi - lo) : 0.0;
    const int top = mapFromGlobal(colorBar->mapToGlobal(QPoint(0, 0))).y();
    return top + (1.0 - f) * colorBar->height();
}

void ColorBarScale::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const QVector<double> ticks = colorBarTicks(colorBar->valueMin, colorBar->valueMax);
    const QStringList labels = colorBarTickLabels(ticks);
    const QFontMetrics fm(font());
    // Each text reads upwards, centred at `centre`, kept inside the widget; returns the rows it
    // takes.
    const auto drawUpwards = [&](const QString &text, double centre) {
        const int len = fm.horizontalAdvance(text);
        centre = qBound(len / 2.0, centre, height() - len / 2.0);
        p.save();
        p.translate(tickLength + 1, centre);
        p.rotate(-90);
        p.drawText(QRectF(-len / 2.0 - 1, 0, len + 2, textBand), Qt::AlignCenter, text);
        p.restore();
        return std::make_pair(centre - len / 2.0, centre + len / 2.0);
    };
    // The range's ends at the ends of the bar, as the bar's own labels give them; a tick value
    // that would run into one of them keeps its mark only.
    QVector<std::pair<double, double>> taken;
    if (!ticks.isEmpty()) {
        for (double end : {colorBar->valueMin, colorBar->valueMax})
            taken.append(drawUpwards(QString::number(end, 'g', 6), yOf(end)));
    }
    const double gap = fm.averageCharWidth();
    for (int i = 0; i < ticks.size(); ++i) {
        const double y = yOf(ticks[i]);
        p.drawLine(QPointF(0, y), QPointF(tickLength, y));
        const double half = fm.horizontalAdvance(labels[i]) / 2.0;
        const double from = qBound(0.0, y - half, height() - 2 * half), to = from + 2 * half;
        bool free = true;
        for (const auto &t : taken)
            free = free && (to + gap <= t.first || from - gap >= t.second);
        if (free)
            drawUpwards(labels[i], y);
    }
    if (!colorBar->quantity.isEmpty()) {
        p.save();
        p.translate(tickLength + 1 + textBand, height());
        p.rotate(-90);
        const QString q = fm.elidedText(colorBar->quantity, Qt::ElideMiddle, height());
        p.drawText(QRectF(0, 0, height(), textBand), Qt::AlignCenter, q);
        p.restore();
    }
}
