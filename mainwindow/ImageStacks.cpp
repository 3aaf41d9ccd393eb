// The image stacks: the loaders and their bookkeeping, arriving and cleared images, the dark
// image, the total-I0 spectra, the image offsets, and what the spectra and profiles read.
#include "mainwindow/ImageStacks.h"
#include "mainwindow/StackFileImages.h"

#include "app/Log.h"
#include "app/TextUtils.h"
#include "image/I0Spectrum.h"
#include "image/LoadTiff.h"
#include "image/StackFile.h"
#include "image/StackLayout.h"
#include "panels/SelectDataFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPoint>
#include <QThread>

#include <algorithm>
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
    // A user's layout that cannot be read is reported now, as the window starts, and not again
    // by each load until it changes.
    stackLayouts();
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
    // The thread object lives in this thread: the spectrum arrives here, queued in order with
    // the loader's other signals.
    QObject::connect(i0Loader, &LoadTiff::spectrumLoaded, i0Thread,
                     [this](const QString &file, const QVector<QPointF> &points) { spectrumLoaded(file, points); });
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
// The least time between two arrivals shown while a load goes on, ms.
constexpr qint64 shownEveryMs = 100;

QString spectrumRefusal(const QString &why, const QString &file)
{
    return QCoreApplication::translate("Failure", "The I0 spectrum does not fit the I1 images (%1) : %2")
        .arg(why, escapeControls(file));
}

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

bool ImageStacks::clearsOnArrival(const QStringList &files, bool newFile)
{
    return newFile && !files.isEmpty();
}

bool ImageStacks::isWholeFile(const QStringList &files, bool newFile)
{
    if (!newFile || files.size() != 1)
        return false;
    // A slice of a 4-D file (FILE?slice=N) is a stack file too.
    const StackFileName name = splitStackFileName(files.first());
    if (!QFileInfo(name.file).isFile())
        return false;
    return isStackFile(files.first()) || isI0SpectrumName(files.first());
}

void ImageStacks::request(Stack s, bool newFile, bool clearOnArrival, bool wholeFile)
{
    LoadCount &count = loads(s);
    ++count.requested;
    if (!clock.isValid())
        clock.start();
    count.requestedAt.append(clock.elapsed());
    if (newFile) {
        // Whatever is still being read for the old list is of no use any more.
        count.acceptFrom = count.requested;
        count.clearOnArrival = clearOnArrival ? count.requested : 0;
        if (clearOnArrival && wholeFile)
            count.wholeFile = count.requested;
        loader(s)->cancelBefore(count.requested);
    }
}

void ImageStacks::clearForArrival(Stack s)
{
    LoadCount &count = loads(s);
    if (count.clearOnArrival == 0 || count.ended + 1 < count.clearOnArrival)
        return;
    count.clearOnArrival = 0;
    if (hooks.clearForNewList)
        hooks.clearForNewList(s);
    else
        clear(s);
}

void ImageStacks::dropLoads()
{
    for (Stack s : {Stack::I1, Stack::I0}) {
        LoadCount &count = loads(s);
        count.acceptFrom = count.requested + 1;
        loader(s)->cancelBefore(count.acceptFrom);
    }
}

bool ImageStacks::stopLoad(Stack s)
{
    LoadCount &count = loads(s);
    if (count.ended >= count.requested || closing)
        return false;
    const quint64 running = count.ended + 1;
    if (count.clearOnArrival != 0) {
        // Nothing of the new list has come: it goes whole, and what is still on its way is
        // deleted when it arrives.
        count.acceptFrom = count.requested + 1;
        count.clearOnArrival = 0;
        count.droppedTo = count.requested;
    } else if (count.wholeFile == running && count.current()) {
        // Its images are all read and on their way: cut short, the stack would hold part of
        // one file.
        return true;
    }
    loader(s)->cancelBefore(count.requested + 1);
    return true;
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
    // A new list of one stack file of which nothing arrived (a file refused whole) leaves the
    // stack and the view as they were.
    const bool nothingNew = count.clearOnArrival != 0 && count.ended + 1 >= count.clearOnArrival;
    // The spectrum held back is shown before the end of the load is told.
    const bool pending = count.shownPending;
    count.shownPending = false;
    count.shownAt = -1;
    if (pending && count.current() && !closing && !stack(s).isEmpty() && hooks.shown)
        hooks.shown(s, true);
    if (count.ended + 1 >= count.clearOnArrival)
        count.clearOnArrival = 0;
    if (count.current() && !closing && !count.fallingAt.isEmpty()) {
        debugLine(
            QCoreApplication::translate("ImageStacks",
                                        "The %1 energies fall: %2 is at a lower energy than the image before "
                                        "it; the images stay in the order given")
                .arg(s == Stack::I1 ? QStringLiteral("I1") : QStringLiteral("I0"), escapeControls(count.fallingAt)));
    }
    count.energies.clear();
    count.fallingAt.clear();
    // The I0 stack made from an I0 spectrum follows the energies of the I1 list.
    if (s == Stack::I1 && count.current() && !closing && !nothingNew && !spectrum.points.isEmpty()) {
        QString why;
        if (!applySpectrum(&why)) {
            logFailure(spectrumRefusal(why, spectrum.file));
            emptyI0(false);
        }
    }
    // Judged before the end is counted, so that the end of a superseded call is not taken for
    // the current one.
    if (s == Stack::I1 && count.current() && !closing && !nothingNew && hooks.i1ListEnded)
        hooks.i1ListEnded();
    const qint64 started = count.requestedAt.isEmpty() ? clock.elapsed() : count.requestedAt.takeFirst();
    if (count.ended + 1 == count.droppedTo && !closing && hooks.loadSummary)
        hooks.loadSummary(s,
                          QCoreApplication::translate("ImageStacks", "load stopped, nothing loaded, in %1 s")
                              .arg(QString::number((clock.elapsed() - started) / 1000.0, 'f',
                                                   clock.elapsed() - started < 10000 ? 1 : 0)));
    if (count.current() && !closing && hooks.loadSummary) {
        QString line = loadSummaryLine(count.kept, count.w, count.h, count.eMin, count.eMax,
                                       (clock.elapsed() - started) / 1000.0);
        if (count.kept > 0 && !count.unitClause.isEmpty())
            line += QStringLiteral("; ") + count.unitClause;
        hooks.loadSummary(s, line);
    }
    count.kept = 0;
    count.unitClause.clear();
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
    clearForArrival(s);
    if (s == Stack::I1 && i1Stack.isEmpty())
        clearMismatched(*data);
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
    LoadCount &count = loads(s);
    if (!count.energies.isEmpty() && data->energy < count.energies.last() && count.fallingAt.isEmpty())
        count.fallingAt = QFileInfo(data->fileName).fileName();
    count.energies.append(data->energy);
    stack(s).append(data);
    if (count.kept == 0 || data->energy < count.eMin)
        count.eMin = data->energy;
    if (count.kept == 0 || data->energy > count.eMax)
        count.eMax = data->energy;
    count.w = data->width;
    count.h = data->height;
    if (!data->unitClause.isEmpty())
        count.unitClause = data->unitClause;
    ++count.kept;
    // While the loader goes on, only a panel that follows every arrival shows it. The spectrum
    // at the cursor is made over the whole stack: a load of many small images shows it again a
    // tenth of a second at most, and once more when it ends.
    if ((!from->busy || p->showsLatest()) && hooks.shown) {
        if (!clock.isValid())
            clock.start();
        const bool spectrum = count.shownAt < 0 || clock.elapsed() - count.shownAt >= shownEveryMs;
        count.shownPending = !spectrum;
        if (spectrum)
            count.shownAt = clock.elapsed();
        hooks.shown(s, spectrum);
    }
}

void ImageStacks::clearMismatched(const TiffData &first)
{
    const auto sizeOf = [](const TiffData &d) { return QStringLiteral("%1 × %2").arg(d.width).arg(d.height); };
    const auto differs = [&first](const TiffData &d) { return d.width != first.width || d.height != first.height; };
    // The flat I0 images of an I0 spectrum take the I1 size: only images read from files count.
    const TiffData *i0 = nullptr;
    for (const TiffData *d : qAsConst(i0Stack)) {
        if (!d->isFlat()) {
            i0 = d;
            break;
        }
    }
    if (i0 && differs(*i0)) {
        logFailure(QCoreApplication::translate(
                       "Failure", "The new I1 image %1 is %2, the I0 image %3 is %4: the I0 images are cleared")
                       .arg(escapeControls(first.fileName), sizeOf(first), escapeControls(i0->fileName), sizeOf(*i0)));
        emptyI0(false);
    }
    if (darkImage && differs(*darkImage)) {
        logFailure(QCoreApplication::translate(
                       "Failure", "The new I1 image %1 is %2, the dark image %3 is %4: the dark image is cleared")
                       .arg(escapeControls(first.fileName), sizeOf(first), escapeControls(darkImage->fileName),
                            sizeOf(*darkImage)));
        if (hooks.clearDark)
            hooks.clearDark();
        else
            clearDark();
    }
}

QVector<double> ImageStacks::i1Energies() const
{
    QVector<double> energies;
    for (const TiffData *d : i1Stack)
        if (std::isfinite(d->energy))
            energies.append(d->energy);
    std::sort(energies.begin(), energies.end());
    energies.erase(std::unique(energies.begin(), energies.end()), energies.end());
    return energies;
}

void ImageStacks::emptyI0(bool keepSpectrum)
{
    const HeldSpectrum held = spectrum;
    if (hooks.clearForNewList)
        hooks.clearForNewList(Stack::I0);
    else
        clear(Stack::I0);
    if (keepSpectrum)
        spectrum = held;
}

void ImageStacks::spectrumLoaded(const QString &file, const QVector<QPointF> &points)
{
    if (closing || !loads(Stack::I0).current() || points.isEmpty())
        return;
    // Checked against the I1 energies before anything changes.
    QVector<double> values;
    QString why;
    if (!I0Spectrum::valuesAt(points, i1Energies(), values, &why)) {
        logFailure(spectrumRefusal(why, file));
        return;
    }
    stopPass();
    // The new list's clear, or the old I0 images: the stack starts empty.
    clearForArrival(Stack::I0);
    if (!i0Stack.isEmpty())
        emptyI0(false);
    spectrum = {file, points};
    if (!applySpectrum(&why))
        logFailure(spectrumRefusal(why, file));
}

bool ImageStacks::applySpectrum(QString *error)
{
    const QVector<double> energies = i1Energies();
    if (spectrum.points.isEmpty() || energies.isEmpty())
        return true;
    bool same = i0Stack.size() == energies.size();
    for (int i = 0; same && i < energies.size(); ++i)
        same = i0Stack.at(i)->isFlat() && i0Stack.at(i)->energy == energies.at(i);
    if (same)
        return true;
    QVector<double> values;
    if (!I0Spectrum::valuesAt(spectrum.points, energies, values, error))
        return false;
    stopPass();
    if (!i0Stack.isEmpty())
        emptyI0(true);
    SelectDataFiles *p = panel(Stack::I0);
    const quint32 w = quint32(qMax(size.w, 0));
    const quint32 h = quint32(qMax(size.h, 0));
    for (int i = 0; i < energies.size(); ++i) {
        auto *d = new TiffData;
        if (!d->makeFlat(float(values.at(i)), w, h)) {
            delete d;
            emptyI0(true);
            *error = QCoreApplication::translate("Failure", "out of memory");
            return false;
        }
        d->fileName = spectrum.file;
        d->fileEnergy = d->energy = energies.at(i);
        d->colorBar = form.colorBar;
        if (p)
            p->listFile(d->fileName, d->energy);
        i0Stack.append(d);
    }
    if (hooks.shown)
        hooks.shown(Stack::I0, true);
    return true;
}

QString loadSummaryLine(int images, quint32 w, quint32 h, double eMin, double eMax, double seconds)
{
    const QString time = QString::number(seconds, 'f', seconds < 10 ? 1 : 0);
    if (images == 0)
        return QCoreApplication::translate("ImageStacks", "no image loaded, in %1 s").arg(time);
    const QString energies = eMin == eMax ? QString::number(eMin, 'g', 7)
                                          : QStringLiteral("%1-%2").arg(QString::number(eMin, 'g', 7),
                                                                        QString::number(eMax, 'g', 7));
    const char *text = images == 1 ? QT_TRANSLATE_NOOP("ImageStacks", "%1 image of %2 × %3 loaded, %4 eV, in %5 s")
                                   : QT_TRANSLATE_NOOP("ImageStacks", "%1 images of %2 × %3 loaded, %4 eV, in %5 s");
    return QCoreApplication::translate("ImageStacks", text)
        .arg(images)
        .arg(w)
        .arg(h)
        .arg(energies, time);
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
    if (s == Stack::I0)
        spectrum = HeldSpectrum();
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
