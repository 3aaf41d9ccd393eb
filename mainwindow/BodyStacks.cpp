// The image stacks as the window shows them: arrival and clearing of images, the dark image,
// the background and total-I0 spectra, the batch lines waiting for a load, the shown image,
// slider and colour scale, the overlay of the image view, the readouts under the mouse and the
// display of result maps.
#include "mainwindow/Body.h"

#include "app/TextUtils.h"
#include "panels/SelectDataFiles.h"

#include <QDebug>
#include <QPainter>

#include <cmath>
#include <cstdlib>

const QVector<TiffData *> &Body::shownStack() const
{
    return ui.ShowData->isChecked() ? i1Stack : i0Stack;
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

void Body::awaitLoad(BatchWait stack)
{
    const ImageStacks::Stack s = stack == BatchWait::I1Load ? ImageStacks::Stack::I1 : ImageStacks::Stack::I0;
    batch.awaitLoad(stack, imageStacks.requestedLoads(s),
                    stack == BatchWait::I1Load ? imageStacks.companionI0Load() : 0);
}

void Body::loadEnded(BatchWait kind, quint64 call)
{
    batch.loadEnded(kind, call, imageStacks.endedLoads(ImageStacks::Stack::I0));
}

void Body::i1LoadEnded()
{
    imageStacks.loadEnded(ImageStacks::Stack::I1);
}

void Body::i0LoadEnded()
{
    imageStacks.loadEnded(ImageStacks::Stack::I0);
}

void Body::loadedI1(TiffData *data, int fNo)
{
    imageStacks.loaded(ImageStacks::Stack::I1, data, fNo);
}

void Body::refreshI1Stack()
{
    if (i1Stack.isEmpty())
        return;
    imageStacks.takeI1Size();
    const int last = i1Stack.size() - 1;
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
    cx = cy = 0;
    showXafsSpectrum();
    spectrumView->autoScale = false;
    analyzer->view->autoScale = false;
}

void Body::clearI1Files()
{
    stopPassBeforeDataChange();
    ui.dispA->setData(nullptr);
    ui.dispA->overlay = nullptr;
    ui.SelectI1Files->clearFiles();
    imgProc.newData(nullptr);
    imgProc.forgetImages(i1Stack);
    imageStacks.clear(ImageStacks::Stack::I1);
}

void Body::clearI0Files()
{
    stopPassBeforeDataChange();
    ui.dispA->setData(nullptr);
    ui.dispA->overlay = nullptr;
    ui.SelectI0Files->clearFiles();
    imgProc.forgetImages(i0Stack);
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
        if (energyShiftMap.data)
            energyShiftMap.genImg();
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

    const double hw = boundedHalfSize(ui.HWidth->text(), imgW);
    const double hh = boundedHalfSize(ui.VWidth->text(), imgH);
    p->setPen(QPen(QColor(255, 0, 0), 2));
    p->drawRect(X(cx - hw), Y(cy - hh), DX(2 * hw + 1), DY(2 * hh + 1));

    p->setPen(QPen(QColor(192, 192, 0)));
    p->drawLine(X(cx), Y(0), X(cx), Y(imgH));
    p->drawLine(X(0), Y(cy), X(imgW), Y(cy));

    if (ui.dispA->selecting || ui.dispA->selected) {
        const double sx = ui.dispA->selX, sy = ui.dispA->selY, sw = ui.dispA->selW, sh = ui.dispA->selH;
        p->setPen(QPen(QColor(192, 192, 255)));
        p->drawRect(X(sx), Y(sy), DX(sw), DY(sh));
        ui.BoxSize->setText(QString::asprintf("(% 4d, % 4d)-(% 4d, % 4d)", int(sx), int(sy), int(sx + sw), int(sy + sh)));
    }
    ui.CBar->update();
}

namespace {
double mapValueAt(const Analyzed2DRes &map, int x, int y)
{
    if (x < 0 || y < 0 || x >= map.cond.W || y >= map.cond.H)
        return 0;
    const double *values = map.showProc ? map.proc : map.data;
    return values ? map.valueAt(x, y, map.showProc) : 0;
}
} // namespace

void Body::onMouseMovedInDispA()
{
    const int x = int(ui.dispA->coord.screenToRealX(ui.dispA->mouse.current.x()));
    const int y = int(ui.dispA->coord.screenToRealY(ui.dispA->mouse.current.y()));

    const bool absorbance = ui.ShowData->isChecked();
    ui.HCross->profile = horizontalProfileAt(y, 1, boundedHalfSize(ui.VWidth->text(), imgH), absorbance);
    ui.HCross->marker = x;
    ui.HCross->update();
    ui.VCross->profile = verticalProfileAt(x, 1, boundedHalfSize(ui.HWidth->text(), imgW), absorbance);
    ui.VCross->marker = y;
    ui.VCross->update();

    if (!ui.ShowResAnalysis->isChecked()) {
        if (TiffData *d = currentImage())
            ui.Value->setText(withThousandsSeparators(QStringLiteral("%1").arg(d->pixelValue(x, y), 0, 'g', 4)));
    } else if (Analyzed2DRes *map = analyzer->currentMap()) {
        ui.Value->setText(withThousandsSeparators(QStringLiteral("%1").arg(mapValueAt(*map, x, y), 0, 'g', 2)));
    }
    if (dark)
        ui.DarkValue->setText(withThousandsSeparators(QString::number(dark->pixelValue(x, y), 'g', 6)));
}

// --- result maps on the image view ---

void Body::showShiftMap(bool f)
{
    Q_UNUSED(f);
    if (!energyShiftMap.data)
        return;
    ui.dispA->overlay = &energyShiftMap;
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
    Analyzed2DRes *map = analyzer->currentMap();
    if (!map)
        return;
    map->showProc = f;
    map->genImg();
    update();
    ui.dispA->update();
}

void Body::deglitch()
{
    Analyzed2DRes *map = analyzer->currentMap();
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
    Analyzed2DRes *map = analyzer->currentMap();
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
