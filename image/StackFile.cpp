#include "image/StackFile.h"

#include "app/TextUtils.h"
#include "image/Hdf5Stack.h"
#include "image/I0Spectrum.h"
#include "image/MultiPageTiff.h"
#include "image/TiffData.h"
#include "image/XimStack.h"
#include "image/XradiaStack.h"

#include "app/Log.h"
#include "app/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const char hdf5Signature[] = "\x89HDF\r\n\x1a\n";

bool hasSuffix(const QString &file, std::initializer_list<const char *> suffixes)
{
    const QString s = QFileInfo(file).suffix().toLower();
    for (const char *x : suffixes) {
        if (s == QLatin1String(x))
            return true;
    }
    return false;
}

bool hasHdf5Signature(const QString &file)
{
    QFile f(file);
    // Unbuffered: the eight bytes alone are read, not a buffer's worth of the file.
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    return f.read(8) == QByteArray(hdf5Signature, 8);
}

// About what an image of w x h pixels of the type takes once read.
qint64 bytesOf(quint32 w, quint32 h, int pixelType)
{
    const qint64 pixel = pixelType == TiffData::Img16 || pixelType == TiffData::Tiff16 ? 2 : 4;
    return qint64(w) * qint64(h) * pixel;
}

// The images of a part in order of rising energy: image i is image order[i] of the part.
class OrderedPart : public StackFile
{
public:
    OrderedPart(std::unique_ptr<StackFile> p, QVector<int> o) : part(std::move(p)), order(std::move(o)) { }
    int count() const override { return part->count(); }
    bool readPixels(int i, TiffData &out, QString *error) override
    {
        return part->readPixels(i >= 0 && i < order.size() ? order.at(i) : i, out, error);
    }
    int fileIndex(int i) const override { return i >= 0 && i < order.size() ? order.at(i) : i; }
    qint64 imageBytes() const override { return part->imageBytes(); }

private:
    std::unique_ptr<StackFile> part;
    QVector<int> order;
};

// The part, its images in order of rising energy when it gives one energy per image; null
// with the reason in *error when the energies are refused.
std::unique_ptr<StackFile> ordered(std::unique_ptr<StackFile> part, const QVector<double> &energies,
                                   const QString &file, QString *error)
{
    if (energies.isEmpty() || energies.size() != part->count())
        return part;
    QVector<int> order;
    if (!orderByEnergy(energies, file, order, error))
        return nullptr;
    bool rising = true;
    for (int i = 0; i < order.size(); ++i)
        rising = rising && order.at(i) == i;
    if (rising)
        return part;
    return std::make_unique<OrderedPart>(std::move(part), std::move(order));
}

// A flat I0 image for one point (energy, I0) of an I0 spectrum.
bool readFlatPoint(const QPointF &point, const QString &file, TiffData &out, QString *error)
{
    if (!out.makeFlat(float(point.y()), 0, 0)) {
        *error = QCoreApplication::translate("Failure", "Out of memory reading %1").arg(file);
        return false;
    }
    out.fileName = file;
    out.fileEnergy = point.x();
    return true;
}

// One part of an HDF5 stack: its images, the mean of its flats when they are not one per
// energy (or its monitor as flat images when it has no flats), or the mean of its darks.
class Hdf5Part : public StackFile
{
public:
    Hdf5Part(std::unique_ptr<Hdf5Stack> s, StackPart p) : stack(std::move(s)), part(p)
    {
        if (part == StackPart::Flats && stack->count(StackPart::Flats) == 0)
            I0Spectrum::sortedPoints(stack->energies, stack->monitor, monitor);
    }
    int count() const override
    {
        if (part == StackPart::Images)
            return stack->count(part);
        if (part == StackPart::Flats && stack->count(part) == 0)
            return monitor.size();
        if (part == StackPart::Flats && stack->flatsPerEnergy())
            return stack->count(part);
        return stack->count(part) > 0 ? 1 : 0;
    }
    bool readPixels(int i, TiffData &out, QString *error) override
    {
        if (!readPart(i, out, error))
            return false;
        if (!shownName.isEmpty())
            out.fileName = shownName;
        return true;
    }
    bool readPart(int i, TiffData &out, QString *error)
    {
        if (part == StackPart::Images || (part == StackPart::Flats && stack->flatsPerEnergy()))
            return stack->read(part, i, out, error);
        if (part == StackPart::Flats && stack->count(part) == 0)
            return readFlatPoint(monitor.at(i), stack->fileName(), out, error);
        return stack->readMean(part, out, error);
    }
    qint64 imageBytes() const override
    {
        if (part == StackPart::Flats && stack->count(part) == 0)
            return -1; // flat images of one row
        const Hdf5Stack::Source &src = stack->sourceOf(part);
        // A mean is kept as float.
        const bool mean = part != StackPart::Images && !(part == StackPart::Flats && stack->flatsPerEnergy());
        return bytesOf(src.width, src.height, mean ? int(TiffData::Float32) : src.pixelType);
    }

    std::unique_ptr<Hdf5Stack> stack;
    StackPart part;
    QVector<QPointF> monitor;
    QString shownName; // FILE?slice=N, the name its images are listed under
};

// The whole stack of a ".hdr" header: its ".xim" images, each the size of the first one read.
class XimHeaderStack : public StackFile
{
public:
    int count() const override { return header.energies.size(); }
    bool readPixels(int i, TiffData &out, QString *error) override
    {
        const QString xim = XimStack::ximName(file, i);
        if (!XimStack::readXim(xim, out, error))
            return false;
        if (width == 0) {
            width = out.width;
            height = out.height;
        } else if (out.width != width || out.height != height) {
            *error = QCoreApplication::translate("Failure",
                                                 "%1 differs in size from the first image (%2 x %3, not %4 x %5) : %6")
                         .arg(escapeControls(QFileInfo(xim).fileName()))
                         .arg(out.width)
                         .arg(out.height)
                         .arg(width)
                         .arg(height)
                         .arg(escapeControls(file));
            return false;
        }
        out.fileEnergy = header.energies.at(i);
        return true;
    }
    // At least two bytes a pixel, whatever the numbers.
    qint64 imageBytes() const override { return bytesOf(header.width, header.height, TiffData::Img16); }
    QString file;
    XimStack::Header header;
    quint32 width = 0; // of the first image read
    quint32 height = 0;
};

// The whole stack of a multi-page TIFF: its pages, as sample or as I0 images.
class TiffPagesStack : public StackFile
{
public:
    int count() const override { return tiff.count(); }
    bool readPixels(int i, TiffData &out, QString *error) override { return tiff.read(i, out, error); }
    // At least two bytes a pixel, whatever the pages' type.
    qint64 imageBytes() const override { return bytesOf(tiff.width, tiff.height, TiffData::Img16); }
    MultiPageTiff tiff;
};

// One part of an Xradia file: its images, or its embedded flat field as I0 (one image, or one
// per image when their exposures differ), scaled to each image's exposure when both the
// flat's and the images' exposure times are known.
class XradiaPart : public StackFile
{
public:
    XradiaPart(std::unique_ptr<XradiaStack> s, StackPart p) : stack(std::move(s)), part(p)
    {
        if (part != StackPart::Flats)
            return;
        const QVector<double> &t = stack->exposures;
        const double ref = stack->referenceExposure;
        const bool known = std::isfinite(ref) && ref > 0 && !t.isEmpty()
                           && std::all_of(t.begin(), t.end(), [](double x) { return std::isfinite(x) && x > 0; });
        if (!known) {
            scales = {1.0};
        } else if (std::all_of(t.begin(), t.end(), [&](double x) { return x == t.first(); })) {
            scales = {t.first() / ref};
        } else {
            for (double x : t)
                scales.append(x / ref);
        }
    }
    int count() const override { return part == StackPart::Images ? stack->count() : scales.size(); }
    bool readPixels(int i, TiffData &out, QString *error) override
    {
        if (part == StackPart::Images)
            return stack->read(i, out, error);
        if (i < 0 || i >= scales.size()) {
            *error = QCoreApplication::translate("Failure", "No image %2 in %1").arg(stack->fileName()).arg(i);
            return false;
        }
        if (!stack->readReference(out, scales.at(i), error))
            return false;
        out.fileEnergy = scales.size() > 1 ? stack->energies.value(i, qQNaN()) : stack->energies.value(0, qQNaN());
        return true;
    }
    // At least two bytes a pixel, whatever the stored type.
    qint64 imageBytes() const override { return bytesOf(stack->width(), stack->height(), TiffData::Img16); }

    std::unique_ptr<XradiaStack> stack;
    StackPart part;
    QVector<double> scales;
};

std::unique_ptr<StackFile> openHdf5Part(const QString &file, int slice, StackPart part, QString *error,
                                        const QString &shownName = QString());
std::unique_ptr<StackFile> openHdf5Slice(const StackFileName &n, const QString &name, StackPart part, QString *error);
} // namespace

bool StackFile::read(int i, TiffData &out, QString *error)
{
    if (!readPixels(i, out, error))
        return false;
    if (out.rangePending())
        out.finishPixels();
    return true;
}

bool isHdf5Name(const QString &file)
{
    return hasSuffix(file, {"h5", "hdf5", "hdf", "nxs"}) || hasHdf5Signature(file);
}

bool isI0SpectrumName(const QString &file)
{
    return hasSuffix(file, {"xsp"});
}

StackFileName splitStackFileName(const QString &name)
{
    StackFileName r;
    r.file = name;
    const QLatin1String key("?slice=");
    const int at = name.lastIndexOf(key);
    if (at <= 0 || QFileInfo(name).isFile())
        return r;
    r.file = name.left(at);
    const QString number = name.mid(at + key.size());
    bool ok = !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    const qlonglong n = ok ? number.toLongLong(&ok) : -1;
    if (!ok || n > std::numeric_limits<int>::max()) {
        r.error = QCoreApplication::translate("Failure", "Not a slice number (%1) : %2")
                      .arg(escapeControls(number), escapeControls(name));
        return r;
    }
    r.slice = int(n);
    return r;
}

bool isStackFile(const QString &name)
{
    const StackFileName n = splitStackFileName(name);
    if (n.slice >= 0 || !n.error.isEmpty())
        return true; // refused by openStackFile unless it is a slice of an HDF5 stack
    const QString &file = n.file;
    return hasSuffix(file, {"hdr"}) || XradiaStack::isXradiaName(file) || isHdf5Name(file)
           || MultiPageTiff::isMultiPage(file);
}

bool orderByEnergy(const QVector<double> &energies, const QString &file, QVector<int> &order, QString *error)
{
    order.clear();
    for (int i = 0; i < energies.size(); ++i) {
        const double e = energies.at(i);
        if (!std::isfinite(e)) {
            *error = QCoreApplication::translate("Failure", "The energy of image %1 is not a number : %2")
                         .arg(i + 1)
                         .arg(escapeControls(file));
            return false;
        }
        if (e <= 0 || e > maxStackEnergy) {
            *error = QCoreApplication::translate("Failure",
                                                 "The energy of image %1, %2 eV, is not above 0 and at most 1 MeV : %3")
                         .arg(i + 1)
                         .arg(QString::number(e, 'g', 10))
                         .arg(escapeControls(file));
            return false;
        }
        order.append(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return energies.at(a) < energies.at(b); });
    for (int k = 1; k < order.size(); ++k) {
        const int a = qMin(order.at(k - 1), order.at(k));
        const int b = qMax(order.at(k - 1), order.at(k));
        if (energies.at(a) == energies.at(b)) {
            *error
                = QCoreApplication::translate("Failure", "The energy %1 eV is listed twice, for images %2 and %3 : %4")
                      .arg(QString::number(energies.at(a), 'g', 10))
                      .arg(a + 1)
                      .arg(b + 1)
                      .arg(escapeControls(file));
            order.clear();
            return false;
        }
    }
    return true;
}

std::unique_ptr<StackFile> openStackFile(const QString &name, StackPart part, QString *error)
{
    const StackFileName n = splitStackFileName(name);
    if (!n.error.isEmpty()) {
        *error = n.error;
        return nullptr;
    }
    if (n.slice >= 0)
        return openHdf5Slice(n, name, part, error);
    const QString &file = name;
    if (isI0SpectrumName(file)) {
        // Its points are handed over whole (LoadTiff), not as images.
        *error = QCoreApplication::translate("Failure", "An I0 spectrum gives I0, not images : %1").arg(file);
        return nullptr;
    }
    if (hasSuffix(file, {"hdr"})) {
        if (part != StackPart::Images) {
            *error
                = QCoreApplication::translate("Failure", "A stack header holds no flat or dark images : %1").arg(file);
            return nullptr;
        }
        auto s = std::make_unique<XimHeaderStack>();
        s->file = file;
        if (!XimStack::readHeader(file, s->header, error))
            return nullptr;
        const QVector<double> energies = s->header.energies;
        return ordered(std::move(s), energies, file, error);
    }
    if (MultiPageTiff::isMultiPage(file)) {
        if (part == StackPart::Darks) {
            *error = QCoreApplication::translate("Failure", "A multi-page TIFF holds no dark images : %1")
                         .arg(escapeControls(file));
            return nullptr;
        }
        auto s = std::make_unique<TiffPagesStack>();
        if (!s->tiff.open(file, error))
            return nullptr;
        const QVector<double> energies = s->tiff.energies;
        return ordered(std::move(s), energies, file, error);
    }
    if (XradiaStack::isXradiaName(file)) {
        auto stack = std::make_unique<XradiaStack>();
        if (!stack->open(file, error))
            return nullptr;
        if (part == StackPart::Darks) {
            *error = QCoreApplication::translate("Failure", "An Xradia file holds no dark images : %1")
                         .arg(escapeControls(file));
            return nullptr;
        }
        // Picked as I0 without a flat field of its own, its images are the I0 images.
        if (part == StackPart::Flats && !stack->hasReference())
            part = StackPart::Images;
        if (!stack->energyNote.isEmpty() && part == StackPart::Images)
            debugLine(QStringLiteral("%1: %2; the energies are set as for images without energy")
                          .arg(escapeControls(file), stack->energyNote));
        // Images that all have one energy come without energies (energyNote), in file order.
        QVector<int> checked;
        if (!orderByEnergy(stack->energies, file, checked, error))
            return nullptr;
        const QVector<double> energies = stack->energies;
        return ordered(std::make_unique<XradiaPart>(std::move(stack), part), energies, file, error);
    }
    return openHdf5Part(file, -1, part, error);
}

namespace {
std::unique_ptr<StackFile> openHdf5Part(const QString &file, int slice, StackPart part, QString *error,
                                        const QString &shownName)
{
    auto stack = std::make_unique<Hdf5Stack>();
    if (slice >= 0)
        stack->chooseSlice(slice);
    if (!stack->open(file, stackLayouts(), error))
        return nullptr;
    // The energies are checked whichever part is read: they are those of the sample images.
    QVector<int> checked;
    if (!orderByEnergy(stack->energies, file, checked, error))
        return nullptr;
    if (part == StackPart::Flats && stack->count(StackPart::Flats) == 0 && !stack->hasMonitor()) {
        *error = QCoreApplication::translate("Failure", "No flat images and no monitor in %1 (layout %2)")
                     .arg(file, stack->layoutName());
        return nullptr;
    }
    if (part == StackPart::Flats && stack->count(StackPart::Flats) == 0) {
        for (int i = 0; i < stack->monitor.size(); ++i) {
            const double v = stack->monitor.at(i);
            if (!(v > 0) || !std::isfinite(v)) {
                *error = QCoreApplication::translate("Failure", "The monitor counts %1 at %2 eV (not above 0) : %3")
                             .arg(QString::number(v, 'g', 10), QString::number(stack->energies.value(i), 'g', 10),
                                  escapeControls(file));
                return nullptr;
            }
        }
    }
    if (part == StackPart::Darks && stack->count(StackPart::Darks) == 0) {
        *error
            = QCoreApplication::translate("Failure", "No dark images in %1 (layout %2)").arg(file, stack->layoutName());
        return nullptr;
    }
    if (!stack->energyNote.isEmpty() && part == StackPart::Images)
        debugLine(QStringLiteral("%1: %2").arg(escapeControls(file), stack->energyNote));
    // The monitor's flat images come sorted already; a mean is one image.
    const bool perEnergy
        = part == StackPart::Images || (part == StackPart::Flats && stack->count(part) > 0 && stack->flatsPerEnergy());
    const QVector<double> energies = perEnergy ? stack->energies : QVector<double>();
    const QString unitClause = stack->energyUnitClause;
    auto p = std::make_unique<Hdf5Part>(std::move(stack), part);
    p->unitClause = unitClause;
    if (!shownName.isEmpty())
        p->shownName = shownName;
    return ordered(std::move(p), energies, file, error);
}

std::unique_ptr<StackFile> openHdf5Slice(const StackFileName &n, const QString &name, StackPart part, QString *error)
{
    if (QFileInfo::exists(n.file) && !isHdf5Name(n.file)) {
        *error = QCoreApplication::translate("Failure", "Only an HDF5 file has slices : %1").arg(escapeControls(name));
        return nullptr;
    }
    // The images are listed under the name asked for (FILE?slice=N), whatever their order.
    return openHdf5Part(n.file, n.slice, part, error, name);
}
} // namespace
