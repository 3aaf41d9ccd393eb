#include "widgets/Tavrinel.h"

#include "widgets/ColorTables.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>

#include <cfloat>
#include <cmath>

// A real axis of zero or non-finite extent (a flat curve, a single point, values out of range)
// would make the linear mapping divide by zero; it is widened about its value instead. A
// reversed axis (a spectrum without points keeps its sentinels 1e300 and -1e300) maps finitely
// and gets no ticks, so it stays as it is.
void usableRange(double &lo, double &hi)
{
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo)) {
        lo = 0;
        hi = 1;
        return;
    }
    if (lo == hi) {
        const double d = qMax(std::fabs(lo) * 0.01, 0.5);
        lo -= d;
        hi += d;
    }
}

namespace {

constexpr double breakEnergy = 50; // eV: a wider gap between target points breaks its curve

QPen makePen(const QColor &c, int width, const QVector<qreal> &dashes = {})
{
    QPen pen(c);
    pen.setWidth(width);
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

// Whole pixels by truncation toward zero; far-off points are clamped first so that the
// conversion is defined.
int pixel(double v)
{
    if (std::isnan(v))
        return 0;
    return int(qBound(-1e9, v, 1e9));
}

void drawLine(QPainter *p, int x0, int y0, int x1, int y1)
{
    p->drawLine(x0, y0, x1, y1);
}

} // namespace

int Tavrinel::sx(double v) const
{
    return pixel(coord.realToScreenX(v));
}

int Tavrinel::sy(double v) const
{
    return pixel(coord.realToScreenY(v));
}

QPen Tavrinel::additionalCurvePen(int i) const
{
    if (i < curvePens.size())
        return curvePens.at(i);
    return QPen(paletteColor(i));
}

void Tavrinel::paintPlot(QPainter *p)
{
    const bool eCorrect = ECorrect->isChecked();
    setPlotScreen();
    const int ix0 = int(coord.ix0), ix1 = int(coord.ix1), iy0 = int(coord.iy0), iy1 = int(coord.iy1);
    const int Hp = iy0 - iy1;
    const int Wp = ix1 - ix0;
    const int a = Hp / coord.labelDivisorA;
    const int k = int(coord.labelShrink * (Wp / coord.labelDivisorB));

    // Whatever is drawn at an energy or a value stays inside the frame: zoomed in, a curve runs
    // on past the shown range, and the first FFT bin lies far above the range of the others.
    // The axis box and the numbers around it are not cut.
    const QRect plotArea(ix0, iy1, Wp + 1, Hp + 1);
    p->save();
    p->setClipRect(plotArea);

    if (!ShowRaw->isChecked()) {
        if (Normalized->isChecked())
            drawCurvesNormalized(p, eCorrect);
        else
            drawCurvesRaw(p, eCorrect);
    }

    if (markerEnergy > 0) {
        p->setPen(QPen(QColor(0, 224, 0)));
        const int x = sx(markerEnergy);
        drawLine(p, x, iy0, x, iy1);
    }

    if (elementMarks) {
        p->setPen(QPen(QColor(255, 0, 0)));
        for (const ElementMark &mark : elementMarks()) {
            const int x = sx(mark.energy);
            drawLine(p, x, iy0, x, iy1);
        }
    }

    p->setPen(makePen(QColor(255, 0, 0), 2));
    const int edgeX = sx(target.edge);
    drawLine(p, edgeX, iy0, edgeX, iy1);
    p->restore();

    QPen box = makePen(QColor(192, 192, 192), 2);
    p->setPen(box);
    drawLine(p, ix0, iy0, ix1, iy0);
    drawLine(p, ix0, iy1, ix1, iy1);
    drawLine(p, ix0, iy0, ix0, iy1);
    drawLine(p, ix1, iy0, ix1, iy1);
    box.setWidth(1);
    p->setPen(box);

    const QFont font;
    double step, first, last;
    if (ChCoord::niceTicks(qMin(coord.rx0, coord.rx1), qMax(coord.rx0, coord.rx1), &step, &first, &last)
        && coord.rx0 < coord.rx1) {
        // Ticks counted rather than summed, so that the last one is not lost to rounding.
        const int count = int(std::floor((last - first) / step + 0.5));
        for (int j = 0; j <= count; j++) {
            const int x = sx(first + j * step);
            drawLine(p, x, iy0, x, iy1);
        }
        for (double v : { first, last }) {
            QRectF r(coord.realToScreenX(v) - 5 * k, iy0 + a, 10 * k, -int(0.85 * a));
            text.drawFitted(p, r, font, Qt::AlignCenter, 1, QString::number(v, 'g', 6), 12);
        }
        // The ticks between the ends get their values too, each where it keeps clear of the
        // values already lettered (a label is as wide as the longer end's, at the size it is
        // fitted to).
        auto labelWidth = [&](double v) {
            const QString s = QString::number(v, 'g', 6);
            const QRectF r(0, 0, 10 * k, int(0.85 * a));
            QFont f = font;
            f.setPointSizeF(qMin(12.0, text.fittingPointSize(p, r, font, Qt::AlignCenter, s)));
            return QFontMetricsF(f, p->device()).horizontalAdvance(s);
        };
        const double w = qMax(labelWidth(first), labelWidth(last)) + 6;
        double leftFree = coord.realToScreenX(first) + w / 2;
        const double rightFree = coord.realToScreenX(last) - w / 2;
        for (int j = 1; j < count; j++) {
            const double v = first + j * step;
            const double x = coord.realToScreenX(v);
            if (x - w / 2 < leftFree || x + w / 2 > rightFree)
                continue;
            QRectF r(x - 5 * k, iy0 + a, 10 * k, -int(0.85 * a));
            text.drawFitted(p, r, font, Qt::AlignCenter, 1, QString::number(v, 'g', 6), 12);
            leftFree = x + w / 2;
        }
    }
    if (coord.ry0 < coord.ry1 && ChCoord::niceTicks(coord.ry0, coord.ry1, &step, &first, &last)) {
        const int count = int(std::floor((last - first) / step + 0.5));
        for (int j = 0; j <= count; j++) {
            const double v = first + j * step;
            const int y = sy(v);
            drawLine(p, ix0, y, ix1, y);
            QRectF r(0, coord.realToScreenY(v) + a / 2, ix0 - k, -a);
            text.drawFitted(p, r, font, Qt::AlignRight | Qt::AlignVCenter, 1, QString::number(v, 'g', 6), 12);
        }
    }

    drawAxisTitles(p, a);
    drawLegend(p, a);

    p->save();
    p->setClipRect(plotArea);
    if (elementMarks) {
        p->setPen(QPen(QColor(192, 192, 0)));
        const int b = int(0.85 * a);
        for (const ElementMark &mark : elementMarks()) {
            const QRectF r(coord.realToScreenX(mark.energy) - b / 2, (iy0 + iy1) / 2, Hp, -b);
            text.drawRotated(p, 270, r, font, Qt::AlignCenter, 1, mark.name, 12, false, Qt::white);
        }
    }

    if (ShowRaw->isChecked())
        drawOverlay(p);
    p->restore();
}

QString Tavrinel::xAxisTitle() const
{
    if (ShowRaw->isChecked())
        return ShowFFT->isChecked() ? tr("frequency bin") : tr("point number");
    return tr("E / eV");
}

QString Tavrinel::yAxisTitle() const
{
    if (ShowRaw->isChecked())
        return ShowFFT->isChecked() ? tr("|FFT| of the raw values") : tr("raw value");
    return Normalized->isChecked() ? tr("normalised μ") : tr("μ");
}

namespace {
// A curve's name as the legend gives it: the curves the program makes itself by what they are
// (their own names are internal: "body-show" for the spectrum at the position, "anal-LCF" and
// "anal-MLCF" for the fits), any other by its own name (a reference's file), and the given one
// when it has none ("No Name" is a new spectrum's).
QString curveName(const XafsSpectrum &s, const QString &otherwise)
{
    if (s.name == QLatin1String("body-show"))
        return Tavrinel::tr("spectrum at the position");
    if (s.name == QLatin1String("anal-LCF"))
        return Tavrinel::tr("LCF fit");
    if (s.name == QLatin1String("anal-MLCF"))
        return Tavrinel::tr("MLCF fit");
    return s.name.isEmpty() || s.name == QLatin1String("No Name") ? otherwise : s.name;
}
} // namespace

QVector<Tavrinel::LegendEntry> Tavrinel::legendEntries() const
{
    QVector<LegendEntry> entries;
    if (ShowRaw->isChecked())
        return entries;
    if (!target.points.isEmpty())
        entries.append({curveName(target, tr("spectrum")), QColor(0, 0, 0)});
    const bool normalized = Normalized->isChecked();
    const bool hasReference =
        normalized ? !reference.preBaseDoubleNormalized.points.isEmpty() : !reference.points.isEmpty();
    if (hasReference)
        entries.append({curveName(reference, tr("reference")), QColor(255, 0, 0)});
    for (int i = 0; i < curves.size(); i++) {
        const XafsSpectrum *c = curves.at(i);
        if (!c->use)
            continue;
        const QString owners = curveLegendName ? curveLegendName(c) : QString();
        entries.append(
            {owners.isEmpty() ? curveName(*c, tr("curve %1").arg(i + 1)) : owners, additionalCurvePen(i).color()});
    }
    return entries;
}

// The titles sit outside the frame: the energy's under the values of the lower axis, the
// value's above the upper left corner.
void Tavrinel::drawAxisTitles(QPainter *p, int a)
{
    const int ix0 = int(coord.ix0), ix1 = int(coord.ix1), iy0 = int(coord.iy0), iy1 = int(coord.iy1);
    const QFont font;
    p->save();
    p->setPen(QPen(QColor(64, 64, 64)));
    QRectF x(ix0, iy0 + 2 * a, ix1 - ix0, -int(0.85 * a));
    text.drawFitted(p, x, font, Qt::AlignCenter, 1, xAxisTitle(), 12);
    QRectF y(0, iy1, ix0 + (ix1 - ix0) / 3, -qMax(1, iy1 - 1));
    text.drawFitted(p, y, font, Qt::AlignLeft | Qt::AlignVCenter, 1, yAxisTitle(), 12);
    p->restore();
}

// One line per curve in the upper right corner of the frame: a short stroke of the curve's
// colour and its name, on a light ground so that the curves under it do not hide it.
void Tavrinel::drawLegend(QPainter *p, int a)
{
    const QVector<LegendEntry> entries = legendEntries();
    if (entries.isEmpty())
        return;
    const int ix1 = int(coord.ix1), iy1 = int(coord.iy1);
    QFont font;
    font.setPointSizeF(qBound(5.0, a * 0.6, 10.0));
    const QFontMetrics fm(font, p->device());
    const int line = fm.height();
    const int stroke = 2 * line;
    int textWidth = 0;
    for (const LegendEntry &e : entries)
        textWidth = qMax(textWidth, fm.horizontalAdvance(e.name));
    textWidth = qMin(textWidth, qMax(40, int(coord.ix1 - coord.ix0) / 3));
    const QRect box(ix1 - stroke - textWidth - 12, iy1 + 4, stroke + textWidth + 8, line * entries.size() + 4);
    p->save();
    p->setFont(font);
    p->setPen(QPen(QColor(192, 192, 192)));
    p->setBrush(QColor(255, 255, 255, 220));
    p->drawRect(box);
    for (int i = 0; i < entries.size(); i++) {
        const int y = box.top() + 2 + i * line + line / 2;
        p->setPen(QPen(entries[i].color, 2));
        p->drawLine(box.left() + 3, y, box.left() + 3 + stroke - 4, y);
        p->setPen(QPen(QColor(32, 32, 32)));
        const QRect r(box.left() + 3 + stroke, y - line / 2, textWidth, line);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(entries[i].name, Qt::ElideMiddle, textWidth));
    }
    p->restore();
}

void Tavrinel::drawCurvesNormalized(QPainter *p, bool eCorrect)
{
    const Spectrum &tn = target.preBaseDoubleNormalized;
    double x0 = viewX0, x1 = viewX1, y0 = tn.minY, y1 = tn.maxY;
    usableRange(x0, x1);
    usableRange(y0, y1);
    coord.setReal(x0, y0, x1, y1);

    // Curve i of a spectrum at its own energies, with the values of its double-normalised curve
    // (0 past the end of that curve).
    auto normalizedLine = [this](const XafsSpectrum &s) {
        const Spectrum &d = s.preBaseDoubleNormalized;
        QPolygon line;
        line.reserve(s.points.size());
        for (int i = 0; i < s.points.size(); i++)
            line << QPoint(sx(s.effectiveX(i)), sy(i < d.points.size() ? d.points.at(i).y() : 0.0));
        return line;
    };

    if (!reference.preBaseDoubleNormalized.points.isEmpty()) {
        p->setPen(QPen(QColor(255, 0, 0)));
        p->drawPolyline(normalizedLine(reference));
    }
    for (int i = 0; i < curves.size(); i++) {
        const XafsSpectrum *c = curves.at(i);
        if (!c->use)
            continue;
        p->setPen(additionalCurvePen(i));
        p->drawPolyline(normalizedLine(*c));
    }

    p->setPen(makePen(QColor(0, 0, 0), 2));
    const double dx = eCorrect ? 0 : target.eCorr;
    QPolygon line;
    double previous = 0;
    for (int j = 0; j < tn.points.size(); j++) {
        const double x = tn.effectiveX(j) + dx;
        if (j > 0 && std::fabs(x - previous) > breakEnergy) {
            p->drawPolyline(line);
            line.clear();
        }
        line << QPoint(sx(x), sy(tn.points.at(j).y()));
        previous = x;
    }
    p->drawPolyline(line);
}

void Tavrinel::drawCurvesRaw(QPainter *p, bool eCorrect)
{
    double x0 = viewX0, x1 = viewX1, y0 = target.minY, y1 = target.maxY;
    usableRange(x0, x1);
    usableRange(y0, y1);
    coord.setReal(x0, y0, x1, y1);

    auto setOwnYRange = [this](const Spectrum &s) {
        double lo = s.minY, hi = s.maxY;
        usableRange(lo, hi);
        coord.setRealY(lo, hi);
    };
    // The base lines, then the curve, of a spectrum drawn apart from the target.
    auto drawWithBaseLines = [this, p](const XafsSpectrum &s, const QPen &linePen, const QPen &curvePen) {
        QPolygon pre, post, curve;
        for (int i = 0; i < s.points.size(); i++) {
            const double X = s.effectiveX(i);
            const int x = sx(X);
            pre << QPoint(x, sy(s.pre.lineValue(X)));
            post << QPoint(x, sy(s.post.lineValue(X)));
            curve << QPoint(x, sy(s.points.at(i).y()));
        }
        p->setPen(linePen);
        p->drawPolyline(pre);
        p->drawPolyline(post);
        p->setPen(curvePen);
        p->drawPolyline(curve);
    };

    if (!reference.points.isEmpty()) {
        setOwnYRange(reference);
        drawWithBaseLines(reference, makePen(QColor(220, 192, 0), 1, { 6, 2 }), QPen(QColor(255, 0, 0)));
    }
    for (int i = 0; i < curves.size(); i++) {
        const XafsSpectrum *c = curves.at(i);
        if (!c->use)
            continue;
        setOwnYRange(*c);
        const QPen pen = additionalCurvePen(i);
        QPen dashed = pen;
        dashed.setDashPattern({ 6, 2 });
        drawWithBaseLines(*c, dashed, pen);
    }

    setOwnYRange(target);
    const QPen curvePen = makePen(QColor(0, 0, 0), 2);
    const TargetLinePens linePens = targetLinePens();
    const double dx = eCorrect ? 0 : target.eCorr;
    QPolygon pre, post, curve;
    auto flush = [&]() {
        p->setPen(linePens.pre);
        p->drawPolyline(pre);
        p->setPen(linePens.post);
        p->drawPolyline(post);
        p->setPen(curvePen);
        p->drawPolyline(curve);
    };
    double previous = 0;
    for (int i = 0; i < target.points.size(); i++) {
        const double X = target.effectiveX(i);
        const double Xe = X + dx;
        if (i > 0 && std::fabs(Xe - previous) > breakEnergy) {
            flush();
            pre.clear();
            post.clear();
            curve.clear();
        }
        const int x = sx(X);
        pre << QPoint(x, sy(target.pre.lineValue(X)));
        post << QPoint(x, sy(target.post.lineValue(X)));
        curve << QPoint(sx(Xe), sy(target.points.at(i).y()));
        previous = Xe;
    }
    flush();
}

void Tavrinel::drawOverlay(QPainter *p)
{
    const int n = raw.points.size();
    double ymin = DBL_MAX;
    double ymax = DBL_MIN;
    if (ShowFFT->isChecked()) {
        const int m = n / 10;
        fft.setSize(n);
        fft.forwardFromSpectrum(raw);
        const double *mag = fft.magnitude();
        if (n >= 30 && mag) {
            // Bin 0 (the mean) and the last shown bin would dwarf the rest.
            for (int kk = 1; kk <= m - 2; kk++) {
                ymin = qMin(ymin, mag[kk]);
                ymax = qMax(ymax, mag[kk]);
            }
        }
        double x0 = 0, x1 = m;
        usableRange(x0, x1);
        coord.setReal(x0, ymin, x1, ymax);
        if (n >= 10 && mag) {
            QPolygon line;
            for (int kk = 0; kk < m; kk++)
                line << QPoint(sx(kk), sy(mag[kk]));
            p->setPen(QPen(QColor(0, 192, 0)));
            p->drawPolyline(line);
        }
        return;
    }

    for (const QPointF &pt : qAsConst(raw.points)) {
        ymin = qMin(ymin, pt.y());
        ymax = qMax(ymax, pt.y());
    }
    double x0 = 0, x1 = n;
    usableRange(x0, x1);
    usableRange(ymin, ymax);
    coord.setReal(x0, ymin, x1, ymax);
    QPolygon line;
    for (int i = 0; i < n; i++)
        line << QPoint(sx(i), sy(raw.points.at(i).y()));
    p->setPen(QPen(QColor(192, 0, 0)));
    p->drawPolyline(line);
}
