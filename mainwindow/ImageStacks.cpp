// The image stacks: the loaders and their bookkeeping, arriving and cleared images, the dark
// image, the total-I0 spectra, the image offsets, and what the spectra and profiles read.
#include "mainwindow/ImageStacks.h"
#include "mainwindow/StackFileImages.h"

#include "image/LoadTiff.h"
#include "panels/SelectDataFiles.h"

#include <QDebug>
#include <QPoint>
#include <QThread>

#include <cmath>
#include <utility>

ImageStacks::ImageStacks(Hooks h) : hooks(std::move(h))
{
    energyShiftMap.setNo(0);
}

ImageStacks::~ImageStacks()
{
    release();
}

void ImageStacks::start(const Form &f, int handedOver)
{
    form = f;
    i1Thread = new QThread();
    i1Loader = new LoadTiff();
    i1Loader->moveToThread(i1Thread);
    i1Loader->limitHandedOver(handedOver);
    i1Thread->start(QThread::InheritPriority);

    i0Thread = new QThread();
    i0Loader = new LoadTiff();
    i0Loader->setStackPart(StackPart::Flats);
    i0Loader->moveToThread(i0Thread);
    i0Loader->limitHandedOver(handedOver);
    i0Thread->start(QThread::InheritPriority);
}

TiffData *ImageStacks::imageAt(Stack s, int i) const
{
    const QVector<TiffData *> &st = images(s);
    return (i >= 0 && i < st.size()) ? st.at(i) : nullptr;
}

void ImageStacks::stopPass() const
{
    if (hooks.stopPass)
        hooks.stopPass();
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

void ImageStacks::request(Stack s, bool newFile)
{
    LoadCount &count = loads(s);
    ++count.requested;
    if (newFile) {
        // Whatever is still being read for the old list is of no use any more.
        count.acceptFrom = count.requested;
        loader(s)->cancelBefore(count.requested);
    }
}

void ImageStacks::dropLoads()
{
    for (Stack s : {Stack::I1, Stack::I0}) {
        LoadCount &count = loads(s);
        count.acceptFrom = count.requested + 1;
        loader(s)->cancelBefore(count.acceptFrom);
    }
}

void ImageStacks::stopLoaders()
{
    for (LoadTiff *l : {i1Loader, i0Loader})
        if (l)
            l->requestStop();
}

void ImageStacks::loadEnded(Stack s)
{
    LoadCount &count = loads(s);
    // Judged before the end is counted, so that the end of a superseded call is not taken for
    // the current one.
    if (s == Stack::I1 && count.current() && !closing && hooks.i1ListEnded)
        hooks.i1ListEnded();
    ++count.ended;
    if (hooks.loadEnded)
        hooks.loadEnded(s, count.ended);
}

void ImageStacks::loaded(Stack s, TiffData *data, int fNo)
{
    if (!data)
        return;
    LoadTiff *from = loader(s);
    const TakenGuard taken{from};
    if (closing || !loads(s).current()) {
        delete data; // read for a list that a new one has replaced
        return;
    }
    stopPass();
    data->colorBar = form.colorBar;
    SelectDataFiles *p = panel(s);
    if (s == Stack::I0 && data->isFlat()) {
        // A point of an I0 spectrum: its own energy, the I1 images' size.
        data->makeFlat(data->flatValue(), quint32(qMax(size.w, 0)), quint32(qMax(size.h, 0)));
        data->energy = data->fileEnergy;
        p->listFile(data->fileName, data->energy);
    } else {
        data->energy = p->addFile(data->fileName, fNo, data->fileEnergy);
    }
    stack(s).append(data);
    // While the loader goes on, only a panel that follows every arrival shows it.
    if ((!from->busy || p->showsLatest()) && hooks.shown)
        hooks.shown(s);
}

void ImageStacks::takeI1Size()
{
    if (i1Stack.isEmpty())
        return;
    size.w = int(i1Stack.first()->width);
    size.h = int(i1Stack.first()->height);
    // I0 images made from an I0 spectrum take the size of the I1 images.
    for (TiffData *d : qAsConst(i0Stack)) {
        if (d->isFlat() && (d->width != quint32(size.w) || d->height != quint32(size.h)))
            d->makeFlat(d->flatValue(), quint32(qMax(size.w, 0)), quint32(qMax(size.h, 0)));
    }
}

void ImageStacks::clear(Stack s)
{
    stopPass();
    deleteStack(stack(s));
}

void ImageStacks::release()
{
    // An owner that has not ended the loader threads: they end here, before anything that runs
    // in them goes.
    stopLoaders();
    for (QThread *t : {i1Thread, i0Thread}) {
        if (t) {
            t->quit();
            t->wait();
        }
    }
    delete i1Loader;
    i1Loader = nullptr;
    delete i0Loader;
    i0Loader = nullptr;
    deleteStack(i1Stack);
    deleteStack(i0Stack);
    delete darkImage;
    darkImage = nullptr;
    delete i1Thread;
    i1Thread = nullptr;
    delete i0Thread;
    i0Thread = nullptr;
}

// --- dark image and the total-I0 spectra ---

bool ImageStacks::readDark(const QString &file)
{
    clearDark();
    auto *d = new TiffData;
    if (!loadDarkImage(*d, file)) {
        delete d;
        return false;
    }
    darkImage = d;
    return true;
}

void ImageStacks::clearDark()
{
    stopPass();
    delete darkImage;
    darkImage = nullptr;
}

void ImageStacks::readTotalI0(Stack s, const QString &file)
{
    if (s == Stack::I1)
        stopPass();
    XafsSpectrum &sp = s == Stack::I1 ? totalI0ofI1 : totalI0ofI0;
    sp.load(file);
    if (sp.points.isEmpty())
        return;
    for (int i = 0; i < sp.points.size(); ++i) {
        const double i0 = i < sp.i0Curve.points.size() ? sp.i0Curve.points.at(i).y() : 0.0;
        qDebug().noquote() << QStringLiteral("%1 %2").arg(sp.effectiveX(i)).arg(i0);
    }
}

// --- image offsets ---

bool ImageStacks::setOffsets(const TiffData *computedOn, int chosen, int dx, int dy)
{
    TiffData *d = nullptr;
    for (TiffData *image : qAsConst(i1Stack))
        if (image == computedOn)
            d = image;
    if (!d)
        d = imageAt(Stack::I1, chosen);
    if (!d)
        return false;
    stopPass();
    d->xOffset = dx;
    d->yOffset = dy;
    return true;
}

void ImageStacks::clearOffsets()
{
    stopPass();
    for (TiffData *d : qAsConst(i1Stack)) {
        d->xOffset = 0;
        d->yOffset = 0;
    }
}

// --- what the spectra read ---

double ImageStacks::energyShiftAt(int x, int y) const
{
    const Analyzed2DRes &map = energyShiftMap;
    return BinSpectrumSource::ShiftMap::valueAt(map.cellLayout(), map.cond.W, map.cond.H, map.data, x, y);
}

BinSpectrumSource ImageStacks::binSpectrumSource(bool useI0, bool fluo) const
{
    BinSpectrumSource src;
    src.i1 = i1Stack;
    src.i0 = i0Stack;
    src.dark = darkImage;
    src.imgW = size.w;
    src.imgH = size.h;
    src.useI0 = useI0;
    src.fluo = fluo;
    src.totalI0 = !totalI0ofI1.points.isEmpty();
    src.totalPoints = totalI0ofI1.i0Curve.points;
    return src;
}

BinSpectrumSource ImageStacks::passSource(bool useI0, bool fluo) const
{
    BinSpectrumSource src = binSpectrumSource(useI0, fluo);
    const Analyzed2DRes &map = energyShiftMap;
    if (map.data) {
        src.shift.W = map.cond.W;
        src.shift.H = map.cond.H;
        src.shift.cells = map.cellLayout();
        src.shift.values = QVector<double>(map.data, map.data + map.cellLayout().count());
    }
    return src;
}

namespace {
// ln(I0 / v) for a positive product, else 1: the absorbance of a profile point.
double absorbanceOf(double i0, double v)
{
    return i0 * v > 0 ? std::log(i0 / v) : 1.0;
}

// One point per position j along a row or column of the image: the box sum of half sizes
// (dx, dy) around pixel at(j), as absorbance against the I0 stack when asked.
template<typename At>
Spectrum profileAlong(const TiffData *image, const QVector<TiffData *> &i0Stack, int count, int dx, int dy,
                      bool absorbance, At at)
{
    Spectrum s;
    for (int j = 0; j < count; ++j) {
        const QPoint p = at(j);
        double v = image->boxSum(p.x(), p.y(), dx, dy);
        if (absorbance)
            v = absorbanceOf(stackValue(i0Stack, image->energy, p.x(), p.y(), dx, dy), v);
        s.append(j, v);
    }
    return s;
}
} // namespace

Spectrum ImageStacks::verticalProfile(const TiffData *image, int x, int dx, int dy, bool absorbance) const
{
    if (!image || x < 0 || x >= size.w)
        return Spectrum();
    return profileAlong(image, i0Stack, size.h, dx, dy, absorbance, [x](int j) { return QPoint(x, j); });
}

Spectrum ImageStacks::horizontalProfile(const TiffData *image, int y, int dx, int dy, bool absorbance) const
{
    if (!image || y < 0 || y >= size.h)
        return Spectrum();
    return profileAlong(image, i0Stack, size.w, dx, dy, absorbance, [y](int j) { return QPoint(j, y); });
}
