#include "widgets/ColorBar.h"

#include <QFont>
#include <QMutexLocker>
#include <QPainter>

#include <cstring>

namespace {
constexpr int barWidth = 20;
constexpr int barHeight = 600;
const QColor handleColor(0, 192, 255);
const QColor labelColor(0, 255, 192);
} // namespace

ColorBar::ColorBar(QWidget *parent)
    : DispA(parent)
    , text(nullptr)
    , format(defaultColorBarFormat)
    , pixmap(barWidth, barHeight)
    , activeHandle(&lower)
{
    connect(this, SIGNAL(drawImage1(QPainter *)), this, SLOT(draw1(QPainter *)));
    connect(this, SIGNAL(mouseMoved0()), this, SLOT(onMouseMoved()));
    connect(this, SIGNAL(mousePressed0()), this, SLOT(onMousePressed()));
    connect(this, SIGNAL(mouseReleased0()), this, SLOT(onMouseReleased()));
    paintCBar();
    update();
}

ColorBar::~ColorBar() = default;

ColorMapping ColorBar::mapping() const
{
    QMutexLocker lock(&mappingLock);
    ColorMapping m;
    m.format = format;
    m.lower = lower;
    m.upper = upper;
    return m;
}

unsigned char *ColorBar::colorOf(double x, unsigned char *out) const
{
    return mapping().colorOf(x, out);
}

QColor ColorBar::colorOfValue(double x) const
{
    return mapping().colorOfValue(x);
}

// The colour at widget height h counted from the bottom; opaque black for an unknown format.
QColor ColorBar::colorOfH(int h)
{
    const double x = qBound(0.0, double(h) / height(), 1.0);
    const QColor c = colorOfValue(x);
    return c.isValid() ? c : QColor(0, 0, 0);
}

namespace {
// Doubles equal to the bit, so that -0 and 0, whose labels differ, differ here too.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

bool ColorBar::Painted::operator==(const Painted &o) const
{
    return sameBits(lo, o.lo) && sameBits(hi, o.hi) && sameBits(lower, o.lower) && sameBits(upper, o.upper)
        && dragLabel == o.dragLabel && (!dragLabel || sameBits(dragged, o.dragged)) && format == o.format
        && height == o.height && font == o.font && pixmapKey == o.pixmapKey && classes == o.classes;
}

// Every view that shows an image paints its bar with it; the bar is painted again only when
// what it draws has changed, or something else has painted over the pixmap.
void ColorBar::paintCBar()
{
    Painted now;
    now.lo = valueMin;
    now.hi = valueMax;
    now.lower = lower;
    now.upper = upper;
    now.dragLabel = dragging;
    now.dragged = *activeHandle;
    now.format = format;
    now.height = height();
    now.classes = classes;
    now.font = QFont();
    now.pixmapKey = pixmap.cacheKey();
    if (!painted || !(*painted == now)) {
        paintBar(pixmap, valueMin, valueMax, dragging);
        now.pixmapKey = pixmap.cacheKey();
        painted = now;
    }
    update();
    emit labelsPainted();
}

QImage ColorBar::pictureFor(double lo, double hi)
{
    QPixmap bar(barWidth, barHeight);
    const QVector<QColor> shownClasses = classes;
    classes.clear();
    paintBar(bar, lo, hi, false);
    classes = shownClasses;
    return bar.toImage();
}

void ColorBar::paintBar(QPixmap &bar, double lo, double hi, bool withDragLabel)
{
    const int H = barHeight;
    const int W = barWidth;
    const int Hw = height();
    QPainter p(&bar);
    if (!classes.isEmpty()) {
        const int k = classes.size();
        for (int n = 0; n < H; ++n)
            p.setPen(classes.at(std::min(k - 1, int(double(H - 1 - n) * k / H)))), p.drawLine(0, n, W, n);
        return;
    }
    // Rows are coloured by whole widget pixels, so that the ramp lands where the stretched
    // pixmap shows it whatever the widget's height.
    for (int n = H - 1; n >= 0; --n) {
        p.setPen(colorOfH(int(double(H - 1 - n) * Hw / H)));
        p.drawLine(0, n, W, n);
    }
    p.setPen(handleColor);
    const int upperRow = int((1 - upper) * H);
    const int lowerRow = int((1 - lower) * H);
    p.drawLine(0, upperRow, W, upperRow);
    p.drawLine(0, lowerRow, W, lowerRow);

    p.setPen(labelColor);
    const QFont font;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    text.drawRotated(&p, 90, QRectF(W / 2, 50, 95, W), font, left, 1, QString::number(hi, 'g', 6), 10, false,
                     QColor());
    text.drawRotated(&p, 90, QRectF(W / 2, H - 50, 95, W), font, right, 1, QString::number(lo, 'g', 6), 10, false,
                     QColor());
    if (withDragLabel) {
        const double v = lo + (hi - lo) * *activeHandle;
        text.drawRotated(&p, 90, QRectF(W / 2, H / 2, 95, W), font, right, 1, QString::number(v, 'g', 6), 10, false,
                         QColor());
    }
    p.end();
}

// Stretched with smoothing: a bar shorter than 600 pixels would otherwise drop whole pixmap rows,
// and with them the one-pixel handle lines.
void ColorBar::draw1(QPainter *p)
{
    const bool smooth = p->testRenderHint(QPainter::SmoothPixmapTransform);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->drawPixmap(QRectF(0, 0, width(), height()), pixmap, QRectF(0, 0, barWidth, barHeight));
    p->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void ColorBar::onMousePressed()
{
    const double Hw = height();
    const double pos = (Hw - mouse.current.y()) / Hw;
    const double dL = qAbs(lower - pos);
    const double dU = qAbs(upper - pos);
    if (dL > dU) {
        activeHandle = &upper;
        dragging = true;
    } else if (dU > dL) {
        activeHandle = &lower;
        dragging = true;
    }
    paintCBar();
}

void ColorBar::onMouseMoved()
{
    if (!mouse.pressed)
        return;
    if (dragging) {
        const double Hw = height();
        {
            QMutexLocker lock(&mappingLock);
            *activeHandle = (Hw - mouse.current.y()) / Hw;
        }
        paintCBar();
    }
    update();
    emit cBarUpdating();
}

void ColorBar::onMouseReleased()
{
    emit cBarUpdated();
    dragging = false;
}
