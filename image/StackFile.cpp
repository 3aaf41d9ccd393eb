#include "image/StackFile.h"

#include "image/Hdf5Stack.h"
#include "image/I0Spectrum.h"
#include "image/TiffData.h"
#include "image/XimStack.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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
        if (part == StackPart::Images || (part == StackPart::Flats && stack->flatsPerEnergy()))
            return stack->read(part, i, out, error);
        if (part == StackPart::Flats && stack->count(part) == 0)
            return readFlatPoint(monitor.at(i), stack->fileName(), out, error);
        return stack->readMean(part, out, error);
    }

    std::unique_ptr<Hdf5Stack> stack;
    StackPart part;
    QVector<QPointF> monitor;
};

class XimPart : public StackFile
{
public:
    int count() const override { return energies.size(); }
    bool readPixels(int i, TiffData &out, QString *error) override
    {
        if (!XimStack::readXim(XimStack::ximName(header, i), out, error))
            return false;
        out.fileEnergy = energies.at(i);
        return true;
    }
    QString header;
    QVector<double> energies;
};

// Flat I0 images at the points of an I0 spectrum.
class SpectrumPart : public StackFile
{
public:
    int count() const override { return points.size(); }
    bool readPixels(int i, TiffData &out, QString *error) override
    {
        return readFlatPoint(points.at(i), file, out, error);
    }
    QString file;
    QVector<QPointF> points;
};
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

bool isStackFile(const QString &file)
{
    return hasSuffix(file, {"hdr"}) || isHdf5Name(file);
}

std::unique_ptr<StackFile> openStackFile(const QString &file, StackPart part, QString *error)
{
    if (isI0SpectrumName(file)) {
        if (part != StackPart::Flats) {
            *error = QCoreApplication::translate("Failure", "An I0 spectrum gives I0, not images : %1").arg(file);
            return nullptr;
        }
        auto s = std::make_unique<SpectrumPart>();
        s->file = file;
        if (!I0Spectrum::read(file, s->points, error))
            return nullptr;
        return s;
    }
    if (hasSuffix(file, {"hdr"})) {
        if (part != StackPart::Images) {
            *error
                = QCoreApplication::translate("Failure", "A stack header holds no flat or dark images : %1").arg(file);
            return nullptr;
        }
        auto s = std::make_unique<XimPart>();
        s->header = file;
        if (!XimStack::readHeader(file, s->energies, error))
            return nullptr;
        return s;
    }
    auto stack = std::make_unique<Hdf5Stack>();
    if (!stack->open(file, stackLayouts(), error))
        return nullptr;
    if (part == StackPart::Flats && stack->count(StackPart::Flats) == 0 && !stack->hasMonitor()) {
        *error = QCoreApplication::translate("Failure", "No flat images and no monitor in %1 (layout %2)")
                     .arg(file, stack->layoutName());
        return nullptr;
    }
    if (part == StackPart::Flats && stack->count(StackPart::Flats) == 0) {
        QVector<QPointF> check;
        if (!I0Spectrum::sortedPoints(stack->energies, stack->monitor, check)) {
            *error = QCoreApplication::translate("Failure", "An energy is listed twice in %1").arg(file);
            return nullptr;
        }
    }
    if (part == StackPart::Darks && stack->count(StackPart::Darks) == 0) {
        *error
            = QCoreApplication::translate("Failure", "No dark images in %1 (layout %2)").arg(file, stack->layoutName());
        return nullptr;
    }
    return std::make_unique<Hdf5Part>(std::move(stack), part);
}
