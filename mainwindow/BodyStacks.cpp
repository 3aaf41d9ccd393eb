// The image stacks: arrival and clearing of images, the dark image, the background and total-I0
// spectra, the shown image, slider and colour scale, the overlay of the image view, the
// readouts under the mouse and the display of result maps.
#include "mainwindow/Body.h"

#include "app/TextUtils.h"
#include "image/LoadTiff.h"
#include "panels/SelectDataFiles.h"
#include "mainwindow/StackFileImages.h"

#include <QDebug>
#include <QPainter>

#include <cmath>
#include <cstdlib>

QVector<TiffData *> &Body::shownStack()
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

// --- loads ---

namespace {
// Tells the loader, however the handling of an image ends, that it may hand over the next.
struct TakenGuard
{
    LoadTiff *loader;
    ~TakenGuard()
    {
        if (loader)
            loader->taken();
    }
};
} // namespace

void Body::requestLoad(LoadTiff *loader, LoadCount &count, bool newFile)
{
    ++count.requested;
    if (newFile) {
        // Whatever is still being read for the old list is of no use any more.
        count.acceptFrom = count.requested;
        loader->cancelBefore(count.requested);
    }
}

void Body::dropLoads()
{
    for (auto [loader, count] : {std::make_pair(i1Loader, &i1Loads), std::make_pair(i0Loader, &i0Loads)}) {
        count->acceptFrom = count->requested + 1;
        loader->cancelBefore(count->acceptFrom);
    }
}

void Body::awaitLoad(BatchWait stack)
{
    const bool i1 = stack == BatchWait::I1Load;
    batch.awaitLoad(stack, i1 ? i1Loads.requested : i0Loads.requested, i1 ? companionI0Call : 0);
}

void Body::loadEnded(LoadCount &count, BatchWait kind)
{
    ++count.ended;
    batch.loadEnded(kind, count.ended, i0Loads.ended);
}

void Body::i1LoadEnded()
{
    // Counted first so that the end of a superseded call is not taken for the current one.
    const bool current = i1Loads.ended + 1 >= i1Loads.acceptFrom;
    if (current && !closing)
        finishedLoadI1Files();
    loadEnded(i1Loads, BatchWait::I1Load);
}

void Body::i0LoadEnded()
{
    loadEnded(i0Loads, BatchWait::I0Load);
}

void Body::loadedI1(TiffData *data, int fNo)
{
    if (!data)
        return;
    const TakenGuard taken{i1Loader};
    if (closing || !i1Loads.current()) {
        delete data; // read for a list that a new one has replaced
        return;
    }
    stopPassBeforeDataChange();
    data->colorBar = ui.CBar;
    data->energy = ui.SelectI1Files->addFile(data->fileName, fNo, data->fileEnergy);
    i1Stack.append(data);
    if (i1Loader->busy && !ui.SelectI1Files->showsLatest())
        return;
    showXafsSpectrum();
    refreshI1Stack();
}

void Body::refreshI1Stack()
{
    if (i1Stack.isEmpty())
        return;
    imgW = int(i1Stack.first()->width);
    imgH = int(i1Stack.first()->height);
    fitFlatI0Images();
    const int last = i1Stack.size() - 1;
    ui.SeekBar->setMaximum(last);
    if (ui.SelectI1Files->showsLatest())
        showData(last);
    ui.SelectI1Files->Selected->setCurrentIndex(last);
}

void Body::loadedI0(TiffData *data, int fNo)
{
    if (!data)
        return;
    const TakenGuard taken{i0Loader};
    if (closing || !i0Loads.current()) {
        delete data;
        return;
    }
    stopPassBeforeDataChange();
    data->colorBar = ui.CBar;
    if (data->isFlat()) {
        // A point of an I0 spectrum: its own energy, the I1 images' size.
        data->makeFlat(data->flatValue(), quint32(qMax(imgW, 0)), quint32(qMax(imgH, 0)));
        data->energy = data->fileEnergy;
        ui.SelectI0Files->listFile(data->fileName, data->energy);
    } else {
        data->energy = ui.SelectI0Files->addFile(data->fileName, fNo, data->fileEnergy);
    }
    i0Stack.append(data);
    if (!i0Loader->busy || ui.SelectI0Files->showsLatest())
        showXafsSpectrum();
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
    deleteStack(i1Stack);
}

void Body::clearI0Files()
{
    stopPassBeforeDataChange();
    ui.dispA->setData(nullptr);
    ui.dispA->overlay = nullptr;
    ui.SelectI0Files->clearFiles();
    imgProc.forgetImages(i0Stack);
    deleteStack(i0Stack);
}

// --- dark image and auxiliary spectra ---

void Body::selectedDark(QString fname)
{
    stopPassBeforeDataChange();
    clearDark();
    auto *d = new TiffData;
    if (loadDarkImage(*d, fname)) {
        dark = d;
        ui.DarkFileName->setText(fname);
    } else {
        delete d;
    }
}

void Body::clearDark()
{
    stopPassBeforeDataChange();
    delete dark;
    dark = nullptr;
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

namespace {
void readTotalI0(XafsSpectrum &s, const QString &fname)
{
    s.load(fname);
    if (s.points.isEmpty())
        return;
    for (int i = 0; i < s.points.size(); ++i) {
        const double i0 = i < s.i0Curve.points.size() ? s.i0Curve.points.at(i).y() : 0.0;
        qDebug().noquote() << QStringLiteral("%1 %2").arg(s.effectiveX(i)).arg(i0);
    }
}
} // namespace

void Body::newTotalI0ofI1File(QString fname)
{
    stopPassBeforeDataChange();
    readTotalI0(totalI0ofI1, fname);
}

void Body::newTotalI0ofI0File(QString fname)
{
    readTotalI0(totalI0ofI0, fname);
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
