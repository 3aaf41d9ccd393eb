// The panel "Edge and White Line": its fields, the map in its colours with its colour bar, the
// histogram of the map's values and the features of the bin under the pointer.
#include "panels/EdgeWhiteLine.h"

#include "analysis/MapData.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Blue (low) through green to red (high); grey where no value is.
QRgb colourOf(double v, double lo, double hi)
{
    // Tested before the scaling because std::clamp hands a NaN back unchanged, which would then
    // reach the hue.
    if (!std::isfinite(v))
        return qRgb(128, 128, 128);
    // A range of zero width takes the middle, 0.5, which avoids 0/0 and gives green. Otherwise v =
    // 25 between 0 and 100 gives t = 0.25 and hue 0.66 * 0.75 = 0.495, a cyan.
    const double t = hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 0.5;
    return QColor::fromHsvF(0.66 * (1 - t), 1.0, 1.0).rgb();
}

// The box belongs to its parent, which deletes it. The box itself limits what it is given: a value
// set from code is rounded to 0.01 eV and held within 0 to 1e6, so settings() can return slightly
// different numbers than setSettings() was given.
QDoubleSpinBox *energyBox(QWidget *parent, const char *name)
{
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, 1e6);
    b->setDecimals(2);
    b->setSuffix(QStringLiteral(" eV"));
    return b;
}
} // namespace

EdgeWhiteLine::EdgeWhiteLine(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("EdgeWhiteLine"));
    setWindowTitle(tr("Edge and White Line"));
    EdgeFrom = energyBox(this, "EdgeFrom");
    EdgeTo = energyBox(this, "EdgeTo");
    LineFrom = energyBox(this, "LineFrom");
    LineTo = energyBox(this, "LineTo");
    Method = new QComboBox(this);
    Method->setObjectName(QStringLiteral("Method"));
    // An entry's position is the number settings() casts to WhiteLineMethod and setSettings()
    // selects by, so the order here has to follow the enum.
    Method->addItems({tr("quadratic"), tr("cubic"), tr("direct")});
    Threshold = new QDoubleSpinBox(this);
    Threshold->setObjectName(QStringLiteral("Threshold"));
    Threshold->setRange(0, 1e6);
    Threshold->setDecimals(3);
    Threshold->setValue(1);
    Run = new QPushButton(tr("Run"), this);
    Run->setObjectName(QStringLiteral("Run"));
    Stop = new QPushButton(tr("Stop"), this);
    Stop->setObjectName(QStringLiteral("Stop"));
    Stop->setEnabled(false);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 100);
    Progress->setValue(0);
    MapChoice = new QComboBox(this);
    MapChoice->setObjectName(QStringLiteral("MapChoice"));
    // The position in this list goes out through mapChosen and shownMap; moving an entry changes
    // which map is asked for under its name.
    MapChoice->addItems({tr("White-line energy"), tr("White-line height"), tr("Edge at half the jump"),
                         tr("Edge at half the white line"), tr("Edge by the derivative"), tr("Edge by the area"),
                         tr("Edge jump"), tr("Status")});
    MapView = new QLabel(this);
    MapView->setObjectName(QStringLiteral("MapView"));
    MapView->setMinimumSize(256, 256);
    MapView->setAlignment(Qt::AlignCenter);
    ColourBar = new QLabel(this);
    ColourBar->setObjectName(QStringLiteral("ColourBar"));
    Range = new QLabel(this);
    Range->setObjectName(QStringLiteral("Range"));
    Histogram = new QLabel(this);
    Histogram->setObjectName(QStringLiteral("Histogram"));
    // The same size as the image showMap paints for it, so the histogram is not cut.
    Histogram->setMinimumSize(256, 100);
    BinValues = new QLabel(this);
    BinValues->setObjectName(QStringLiteral("BinValues"));
    BinValues->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *form = new QFormLayout;
    auto *edge = new QHBoxLayout;
    edge->addWidget(EdgeFrom);
    edge->addWidget(EdgeTo);
    form->addRow(tr("Edge window"), edge);
    auto *line = new QHBoxLayout;
    line->addWidget(LineFrom);
    line->addWidget(LineTo);
    form->addRow(tr("White-line window"), line);
    form->addRow(tr("White line by"), Method);
    form->addRow(tr("Mask threshold (× pre-edge rms)"), Threshold);
    auto *run = new QHBoxLayout;
    run->addWidget(Run);
    run->addWidget(Stop);
    run->addWidget(Progress, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(run);
    auto *mapRow = new QFormLayout;
    mapRow->addRow(tr("Map"), MapChoice);
    all->addLayout(mapRow);
    all->addWidget(MapView, 1);
    all->addWidget(ColourBar);
    all->addWidget(Range);
    all->addWidget(Histogram);
    all->addWidget(BinValues);

    // The fields are read at the moment of the click, so the request carries the values then on
    // screen.
    connect(Run, &QPushButton::clicked, this, [this] { emit runRequested(settings()); });
    connect(Stop, &QPushButton::clicked, this, &EdgeWhiteLine::stopRequested);
    // Connected after the entries were added: filling the empty box already changes its index, and
    // that must not count as a choice.
    connect(MapChoice, qOverload<int>(&QComboBox::currentIndexChanged), this, &EdgeWhiteLine::mapChosen);
}

// A window typed backwards is put in order here: 7120 and 7110 come out as from 7110 to 7120,
// while the boxes keep what was typed.
EdgeFeatureSettings EdgeWhiteLine::settings() const
{
    EdgeFeatureSettings s;
    s.edgeFrom = std::min(EdgeFrom->value(), EdgeTo->value());
    s.edgeTo = std::max(EdgeFrom->value(), EdgeTo->value());
    s.lineFrom = std::min(LineFrom->value(), LineTo->value());
    s.lineTo = std::max(LineFrom->value(), LineTo->value());
    // A combo box without a selection reports -1, which becomes 0, the first method.
    s.method = WhiteLineMethod(std::clamp(Method->currentIndex(), 0, 2));
    s.threshold = Threshold->value();
    return s;
}

void EdgeWhiteLine::setSettings(const EdgeFeatureSettings &s)
{
    EdgeFrom->setValue(s.edgeFrom);
    EdgeTo->setValue(s.edgeTo);
    LineFrom->setValue(s.lineFrom);
    LineTo->setValue(s.lineTo);
    Method->setCurrentIndex(int(s.method));
    Threshold->setValue(s.threshold);
}

// Run and Stop are enabled in turn, so a second run cannot be started from the panel while one is
// marked as running. The progress bar keeps its last value.
void EdgeWhiteLine::setRunning(bool running)
{
    Run->setEnabled(!running);
    Stop->setEnabled(running);
}

void EdgeWhiteLine::setProgress(int percent)
{
    // QProgressBar ignores a value outside its range, so 101 is turned into 100 instead of leaving
    // the bar where it stood.
    Progress->setValue(std::clamp(percent, 0, 100));
}

int EdgeWhiteLine::shownMap() const
{
    return MapChoice->currentIndex();
}

// Resets the kept images along with the labels, so mapPicture() and histogramPicture() return null
// images afterwards. The bin's values stay.
void EdgeWhiteLine::clearMap()
{
    picture = QImage();
    histogram = QImage();
    MapView->clear();
    ColourBar->clear();
    Range->clear();
    Histogram->clear();
}

// Goes over the map twice: first for the range of its finite values, then to colour each pixel by
// that range. The values gathered in the first pass also feed the histogram, so picture, range
// text and histogram agree.
void EdgeWhiteLine::showMap(const MapData &map, const QString &unit)
{
    const int W = map.cond.W, H = map.cond.H;
    if (!map.data || W <= 0 || H <= 0) {
        clearMap();
        return;
    }
    // The range of the finite values of the map's region.
    std::vector<double> values;
    // Starting at +infinity and -infinity lets the first finite value set both ends. If there is
    // none, lo stays above hi, and the code below asks values.empty() before it prints them.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    // The region is half open: x1 and y1 are the first column and row no longer in it.
    for (int y = map.cond.y0; y < std::min(map.cond.y1, H); ++y)
        for (int x = map.cond.x0; x < std::min(map.cond.x1, W); ++x) {
            const double v = map.valueAt(x, y);
            if (std::isfinite(v)) {
                values.push_back(v);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    picture = QImage(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Outside the region the picture is black, inside it a pixel without a value is grey,
            // so the two can be told apart.
            const bool inside = x >= map.cond.x0 && x < map.cond.x1 && y >= map.cond.y0 && y < map.cond.y1;
            picture.setPixel(x, y, inside ? colourOf(map.valueAt(x, y), lo, hi) : qRgb(0, 0, 0));
        }
    // Only the copy for the label is enlarged; picture keeps one pixel per map point.
    // FastTransformation repeats pixels without blending, so no colours appear that the map does
    // not have. In a 300 x 300 label a 100 x 50 map is shown as 300 x 150.
    MapView->setPixmap(QPixmap::fromImage(
        picture.scaled(MapView->size().expandedTo(QSize(256, 256)), Qt::KeepAspectRatio, Qt::FastTransformation)));
    QImage bar(256, 12, QImage::Format_RGB32);
    // The bar runs over its own columns, 0 to 255, from blue to red, whatever the map's range; the
    // numbers for its ends are in Range.
    for (int x = 0; x < bar.width(); ++x)
        for (int y = 0; y < bar.height(); ++y)
            bar.setPixel(x, y, colourOf(x, 0, bar.width() - 1));
    ColourBar->setPixmap(QPixmap::fromImage(bar));
    const QString u = unit.isEmpty() ? QString() : QStringLiteral(" ") + unit;
    Range->setText(values.empty() ? tr("No values")
                                  : tr("%1 to %2%3").arg(QString::number(lo, 'g', 7), QString::number(hi, 'g', 7), u));

    // The histogram: 64 classes over the range, the tallest to the top.
    constexpr int classes = 64;
    std::vector<int> counts(classes, 0);
    for (double v : values) {
        // With lo = 0 and hi = 10 the value 2.5 falls in class 16, and 10 itself would give 64,
        // one past the end, hence the limit of 63. If all values are equal they go to class 32.
        const int c = hi > lo ? std::min(classes - 1, int((v - lo) / (hi - lo) * classes)) : classes / 2;
        ++counts[size_t(c)];
    }
    // With values present at least one class is filled, so the divisor below is 1 or more; without
    // values the 1 stands in for it.
    const int tallest = values.empty() ? 1 : *std::max_element(counts.begin(), counts.end());
    histogram = QImage(256, 100, QImage::Format_RGB32);
    histogram.fill(Qt::white);
    QPainter p(&histogram);
    const int w = histogram.width() / classes;
    for (int c = 0; c < classes; ++c) {
        // Of the 100 rows 12 at the bottom are kept for the labels and 2 stay free at the top: the
        // tallest class is 86 high and starts at row 2, one with half its count is 43 high.
        const int h = int(std::lround(double(counts[size_t(c)]) / tallest * (histogram.height() - 14)));
        p.fillRect(c * w, histogram.height() - 12 - h, w, h, QColor::fromRgb(colourOf(c, 0, classes - 1)));
    }
    p.setPen(Qt::black);
    if (!values.empty()) {
        p.drawText(QRect(0, histogram.height() - 12, histogram.width(), 12), Qt::AlignLeft,
                   QString::number(lo, 'g', 6) + u);
        p.drawText(QRect(0, histogram.height() - 12, histogram.width(), 12), Qt::AlignRight,
                   QString::number(hi, 'g', 6) + u);
    }
    // Ended by hand, since the painter would otherwise still be active on the image while it is
    // converted below.
    p.end();
    Histogram->setPixmap(QPixmap::fromImage(histogram));
}

void EdgeWhiteLine::showBin(const EdgeFeatures *f)
{
    if (!f) {
        BinValues->clear();
        return;
    }
    // A feature that could not be given a finite value shows a dash, and the others are still
    // shown beside it.
    const auto eV = [](double v) { return std::isfinite(v) ? QString::number(v, 'f', 2) : QStringLiteral("–"); };
    // All eight texts go into one arg() call, which replaces the markers in a single pass, so
    // inserted text is not searched for markers again.
    BinValues->setText(
        tr("White line %1 eV (height %2); edge at half the jump %3 eV, at half the white line %4 eV, "
           "by the derivative %5 eV, by the area %6 eV; jump %7; status %8")
            .arg(eV(f->whiteLineEnergy),
                 std::isfinite(f->whiteLineHeight) ? QString::number(f->whiteLineHeight, 'g', 4) : QStringLiteral("–"),
                 eV(f->edgeHalfJump), eV(f->edgeHalfWhiteLine), eV(f->edgeDerivative), eV(f->edgeArea),
                 std::isfinite(f->jump) ? QString::number(f->jump, 'g', 4) : QStringLiteral("–"),
                 QString::number(f->status)));
}
