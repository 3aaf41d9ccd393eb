// The image stacks as the window shows them: arrival and clearing of images, the dark image,
// the background and total-I0 spectra, the batch lines waiting for a load, the shown image,
// slider and colour scale, the overlay of the image view, the readouts under the mouse and the
// display of result maps.
#include "mainwindow/Body.h"

#include "app/TextUtils.h"
#include "panels/SelectDataFiles.h"

#include <QDebug>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>

#include <cmath>
#include <cstdlib>

const QVector<TiffData *> &Body::shownStack() const
{
    return ui.ShowData->isChecked() ? imageStacks.images(ImageStacks::Stack::I1)
                                    : imageStacks.images(ImageStacks::Stack::I0);
}

SelectDataFiles *Body::shownPanel()
{
    return ui.ShowData->isChecked() ? ui.SelectI1Files : ui.SelectI0Files;
}

TiffData *Body::currentImage()
{
    const QVector<TiffData *> &stack = shownStack();
    const int i = shownPanel()->chosenImage();
    return (i >= 0 && i < stack.size()) ? stack.at(i) : nullptr;
}

// --- loads (the stacks' bookkeeping is in mainwindow/ImageStacks.cpp) ---

void Body::loadEnded(BatchWait kind, quint64 call)
{
    batch.loadEnded(kind, call, imageStacks.endedLoads(ImageStacks::Stack::I0));
}

void Body::loadedI1(TiffData *data, int fNo)
{
    imageStacks.loaded(ImageStacks::Stack::I1, data, fNo);
}

void Body::refreshI1Stack()
{
    if (imageStacks.images(ImageStacks::Stack::I1).isEmpty())
        return;
    imageStacks.takeI1Size();
    const int last = imageStacks.images(ImageStacks::Stack::I1).size() - 1;
    ui.SeekBar->setMaximum(last);
    if (ui.SelectI1Files->showsLatest())
        showData(last);
    ui.SelectI1Files->Selected->setCurrentIndex(last);
}

void Body::loadedI0(TiffData *data, int fNo)
{
    imageStacks.loaded(ImageStacks::Stack::I0, data, fNo);
}

void Body::finishedLoadI1Files()
{
    // The last images may have arrived while the loader was still busy with files that then
    // failed; the end of the list settles size, slider and selection in any case.
    refreshI1Stack();
    showPixelSize();
    cx = cy = 0;
    showXafsSpectrum();
    spectrumView->autoScale = false;
    analyzer->view->autoScale = false;
}

// The pixel size of the stack, where its file gives one, stays in the status line.
void Body::showPixelSize()
{
    const QVector<TiffData *> &i1 = imageStacks.images(ImageStacks::Stack::I1);
    const double sx = i1.isEmpty() ? qQNaN() : i1.first()->pixelSizeX;
    const double sy = i1.isEmpty() ? qQNaN() : i1.first()->pixelSizeY;
    auto *label = findChild<QLabel *>(QStringLiteral("pixelSizeLabel"));
    if (!std::isfinite(sx) && !label)
        return;
    const QSize size = this->size();
    if (!label) {
        label = new QLabel;
        label->setObjectName(QStringLiteral("pixelSizeLabel"));
        statusBar()->addPermanentWidget(label);
        statusBar()->setSizeGripEnabled(false);
    }
    if (std::isfinite(sx)) {
        const QString x = QLocale().toString(sx, 'g', 4);
        label->setText(!std::isfinite(sy) || sy == sx
                           ? tr("Pixel size %1 µm").arg(x)
                           : tr("Pixel size %1 × %2 µm").arg(x, QLocale().toString(sy, 'g', 4)));
        label->show();
        statusBar()->show();
    } else {
        label->hide();
        auto *bar = findChild<QProgressBar *>(QStringLiteral("workProgress"));
        auto *line = findChild<QLabel *>(QStringLiteral("statusLine"));
        if ((!bar || bar->isHidden()) && (!line || line->isHidden()))
            statusBar()->hide();
    }
    // The window keeps its size; its contents scroll when the line takes room from them.
    if (isVisible() && this->size() != size)
        resize(size);
}

void Body::clearI1Files()
{
    stopPassBeforeDataChange();
    ui.dispA->setData(nullptr);
    ui.dispA->overlay = nullptr;
    ui.SelectI1Files->clearFiles();
    imgProc.newData(nullptr);
    imgProc.forgetImages(imageStacks.images(ImageStacks::Stack::I1));
    imageStacks.clear(ImageStacks::Stack::I1);
}

void Body::clearI0Files()
{
    stopPassBeforeDataChange();
    // The view lets go only of an I0 image: the I1 image it shows stays on it.
    if (imageStacks.images(ImageStacks::Stack::I0).contains(ui.dispA->data)) {
        ui.dispA->setData(nullptr);
        ui.dispA->overlay = nullptr;
    }
    ui.SelectI0Files->clearFiles();
    imgProc.forgetImages(imageStacks.images(ImageStacks::Stack::I0));
    imageStacks.clear(ImageStacks::Stack::I0);
}

// --- dark image and auxiliary spectra ---

void Body::selectedDark(QString fname)
{
    stopPassBeforeDataChange();
    clearDark();
    if (imageStacks.readDark(fname))
        ui.DarkFileName->setText(fname);
}

void Body::clearDark()
{
    imageStacks.clearDark();
    ui.DarkFileName->setText(QString());
}

void Body::selectedBG(QString fnaem)
{
    if (!bgSpectrum.load(fnaem))
        return;
    bgView.setXafsSpectrum(bgSpectrum);
    bgView.autoXRange();
}

void Body::clearedBG()
{
}

void Body::newTotalI0ofI1File(QString fname)
{
    imageStacks.readTotalI0(ImageStacks::Stack::I1, fname);
}

void Body::newTotalI0ofI0File(QString fname)
{
    imageStacks.readTotalI0(ImageStacks::Stack::I0, fname);
}

// --- the shown image ---

void Body::showData(int no)
{
    ui.SeekBar->setValue(no);
    ui.ImgNo->setText(QString::number(no));
    const QVector<TiffData *> &stack = shownStack();
    if (no < 0 || no >= stack.size())
        return;
    TiffData *d = stack.at(no);
    ui.dispA->setData(d);
    ui.dispA->update();
    imgProc.newData(d);
    ui.ImgNo->setToolTip(d->fileName);
}

void Body::seekImage(int imgNo)
{
    showData(imgNo);
}

void Body::selectedDataI0(bool f)
{
    Q_UNUSED(f);
    showData(shownPanel()->chosenImage());
}

void Body::prev()
{
    shownPanel()->prev();
}

void Body::next()
{
    shownPanel()->next();
}

void Body::sliderMoved(int idx)
{
    shownPanel()->select(idx);
    const QVector<TiffData *> &stack = shownStack();
    if (idx < 0 || idx >= stack.size())
        return;
    spectrumView->markerEnergy = stack.at(idx)->energy;
    spectrumView->update(); // repaints and emits updated()
}

// --- colour scale ---

void Body::rebuildDisplayImages(bool all)
{
    if (ui.ShowShiftMap->isChecked()) {
        if (imageStacks.shiftMap().data)
            imageStacks.shiftMap().genImg();
    } else if (ui.ShowResAnalysis->isChecked()) {
        setupResAnalysisImage();
    } else if (TiffData *d = currentImage()) {
        // Every image of the stack takes the bar as it stands for its picture, made when shown.
        if (all) {
            for (TiffData *image : shownStack())
                image->keepDisplayState();
        }
        d->makeImage();
    }
    ui.dispA->update();
}

void Body::cBarUpdating()
{
    rebuildDisplayImages(false);
}

void Body::cBarUpdated()
{
    qDebug().noquote() << "cBarUpdated" << ui.CBar->valueMin << ui.CBar->valueMax;
    rebuildDisplayImages(true);
}

// --- overlay and readouts ---

void Body::draw(QPainter *p)
{
    const ChCoord &c = ui.dispA->coord;
    // Screen positions far outside the view are all alike; kept within a range whose sums
    // (QRect's right and bottom) cannot overflow, whatever the bands, the region or the size of
    // a map read before any image.
    auto screen = [](double s) { return int(qBound(-1e8, s, 1e8)); };
    auto X = [&](double v) { return screen(c.realToScreenX(v)); };
    auto Y = [&](double v) { return screen(c.realToScreenY(v)); };
    auto DX = [&](double v) { return screen(c.realToScreenDX(v)); };
    auto DY = [&](double v) { return screen(c.realToScreenDY(v)); };

    const double hw = boundedHalfSize(ui.HWidth->text(), imageStacks.width());
    const double hh = boundedHalfSize(ui.VWidth->text(), imageStacks.height());
    p->setPen(QPen(QColor(255, 0, 0), 2));
    p->drawRect(X(cx - hw), Y(cy - hh), DX(2 * hw + 1), DY(2 * hh + 1));

    p->setPen(QPen(QColor(192, 192, 0)));
    p->drawLine(X(cx), Y(0), X(cx), Y(imageStacks.height()));
    p->drawLine(X(0), Y(cy), X(imageStacks.width()), Y(cy));

    if (ui.dispA->selecting || ui.dispA->selected) {
        const double sx = ui.dispA->selX, sy = ui.dispA->selY, sw = ui.dispA->selW, sh = ui.dispA->selH;
        p->setPen(QPen(QColor(192, 192, 255)));
        p->drawRect(X(sx), Y(sy), DX(sw), DY(sh));
        ui.BoxSize->setText(
            QString::asprintf("(% 4d, % 4d)-(% 4d, % 4d)", int(sx), int(sy), int(sx + sw), int(sy + sh)));
    }
    if (phaseWiring)
        phaseWiring->drawLegend(p);
    ui.CBar->update();
    alignProfilesWithView();
}

namespace {
double mapValueAt(const Analyzed2DRes &map, int x, int y)
{
    if (x < 0 || y < 0 || x >= map.cond.W || y >= map.cond.H)
        return 0;
    const double *values = map.showProc ? map.proc : map.data;
    if (!values)
        return 0;
    // A map of classes shows the class's number, as its legend and colour bar do.
    const double v = map.valueAt(x, y, map.showProc);
    return map.classColours().isEmpty() ? v : v + map.classNumberFrom;
}
} // namespace

void Body::onMouseMovedInDispA()
{
    const int x = int(ui.dispA->coord.screenToRealX(ui.dispA->mouse.current.x()));
    const int y = int(ui.dispA->coord.screenToRealY(ui.dispA->mouse.current.y()));

    const bool absorbance = ui.ShowData->isChecked();
    const int dyH = boundedHalfSize(ui.VWidth->text(), imageStacks.height());
    const int dyV = boundedHalfSize(ui.HWidth->text(), imageStacks.width());
    ui.HCross->profile = horizontalProfileAt(y, 1, dyH, absorbance);
    ui.HCross->marker = x;
    ui.VCross->profile = verticalProfileAt(x, 1, dyV, absorbance);
    ui.VCross->marker = y;
    captionProfiles(x, y, absorbance, dyH, dyV);
    alignProfilesWithView();
    ui.HCross->update();
    ui.VCross->update();

    if (!ui.ShowResAnalysis->isChecked()) {
        if (TiffData *d = currentImage())
            ui.Value->setText(withThousandsSeparators(QStringLiteral("%1").arg(d->pixelValue(x, y), 0, 'g', 4)));
    } else if (Analyzed2DRes *map = shownResultMap()) {
        ui.Value->setText(withThousandsSeparators(QStringLiteral("%1").arg(mapValueAt(*map, x, y), 0, 'g', 2)));
    }
    if (imageStacks.dark())
        ui.DarkValue->setText(withThousandsSeparators(QString::number(imageStacks.dark()->pixelValue(x, y), 'g', 6)));
    showEdgeBinAt(x, y);
}

// What the profiles show. They are always made from an image of a stack, the I1 image for
// absorbance and the I0 image otherwise, also while a result map is on the view: the caption
// says which, and that it is not the map.
void Body::captionProfiles(int x, int y, bool absorbance, int dyH, int dyV)
{
    const TiffData *image = profileImage(absorbance);
    const bool mapShown = ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked();
    auto caption = [&](const Spectrum &profile, const QString &where, int boxH) {
        if (profile.points.isEmpty() || !image)
            return QString();
        QStringList lines;
        lines << where;
        const QString energy = QString::number(image->energy, 'g', 7);
        lines << (absorbance ? tr("I1 image at %1 eV") : tr("I0 image at %1 eV")).arg(energy);
        lines << (absorbance ? tr("ln(I0/I1) of %1 × %2 px") : tr("sum of %1 × %2 px")).arg(3).arg(2 * boxH + 1);
        if (mapShown)
            lines << tr("not the map shown");
        return lines.join(QLatin1Char('\n'));
    };
    ui.HCross->caption = caption(ui.HCross->profile, tr("Row %1").arg(y), dyH);
    ui.VCross->caption = caption(ui.VCross->profile, tr("Column %1").arg(x), dyV);
}

// Stretched, a profile spans its whole row or column. With square pixels the image takes only
// part of the view, so each profile's position axis runs as the view shows the image beside it
// (the vertical one downwards, as the image's rows): a point stands where its pixel begins, and
// the marker lines up with the cross drawn over the view.
void Body::alignProfilesWithView()
{
    ImgDispA *v = ui.dispA;
    double hFrom = 0, hTo = 0, vFrom = 0, vTo = 0;
    if (v->squarePixels && v->width() > 0 && v->height() > 0) {
        const QRectF w = v->shownWindow();
        const QPoint offset = v->mapFromGlobal(ui.HCross->mapToGlobal(QPoint(0, 0)));
        const double perX = w.width() / v->width();
        hFrom = offset.x() * perX + w.x();
        hTo = (offset.x() + ui.HCross->width()) * perX + w.x();
        const QPoint top = v->mapFromGlobal(ui.VCross->mapToGlobal(QPoint(0, 0)));
        const double perY = w.height() / v->height();
        vFrom = top.y() * perY + w.y();
        vTo = (top.y() + ui.VCross->height()) * perY + w.y();
    }
    auto set = [](CrossSView *c, double from, double to) {
        if (c->positionFrom == from && c->positionTo == to)
            return;
        c->positionFrom = from;
        c->positionTo = to;
        c->update();
    };
    set(ui.HCross, hFrom, hTo);
    set(ui.VCross, vFrom, vTo);
}

void Body::setSquarePixels(bool on)
{
    if (ui.SquarePixels->isChecked() != on)
        ui.SquarePixels->setChecked(on); // comes back here through the box's signal
    ui.dispA->setSquarePixels(on);
    alignProfilesWithView();
}

// --- result maps on the image view ---

void Body::showShiftMap(bool f)
{
    Q_UNUSED(f);
    if (!imageStacks.shiftMap().data)
        return;
    ui.dispA->overlay = &imageStacks.shiftMap();
    ui.dispA->setShowOverlayer(ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked());
    ui.dispA->update();
}

void Body::showResAnalysis(bool f)
{
    Q_UNUSED(f);
    ui.dispA->overlay = analyzer->currentMap();
    ui.dispA->setShowOverlayer(ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked());
    ui.dispA->update();
}

void Body::selectedNewRef()
{
    showResAnalysis(true);
}

void Body::showProcImg(bool f)
{
    Analyzed2DRes *map = shownResultMap();
    if (!map)
        return;
    map->showProc = f;
    map->genImg();
    update();
    ui.dispA->update();
}

void Body::deglitch()
{
    Analyzed2DRes *map = shownResultMap();
    if (!map)
        return;
    map->deglitchR = ui.DeGlitchRatio->text().toDouble();
    map->deglitchF = ui.DeGlitchFactor->text().toDouble();
    map->showProc = true;
    map->genImg();
    map->deglitch();
    update();
    ui.dispA->update();
}

void Body::showAnalyzedVals()
{
    Analyzed2DRes *map = shownResultMap();
    if (!map)
        return;
    qDebug().noquote() << "vals of " + map->name;
    const int W = map->cond.W, H = map->cond.H;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double v = map->data ? map->valueAt(x, y) : 0;
            const double pv = map->proc ? map->valueAt(x, y, true) : 0;
            qDebug().noquote() << QString::asprintf("%4d %4d %15.6f %15.6f", x, y, v, pv);
        }
    }
}
