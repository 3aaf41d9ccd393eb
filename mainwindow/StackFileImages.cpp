// Stacks from files that hold a whole stack: the flats and dark images that come along with
// an HDF5 file picked as I1, and the dark image from such a file.
#include "mainwindow/ImageStacks.h"
#include "mainwindow/StackFileImages.h"

#include "app/Log.h"
#include "image/Hdf5Stack.h"
#include "image/StackLayout.h"
#include "image/StackFile.h"
#include "image/XradiaStack.h"

#include <QFileInfo>

bool loadDarkImage(TiffData &dark, const QString &file)
{
    const StackFileName name = splitStackFileName(file);
    if (name.slice < 0 && name.error.isEmpty() && (!QFileInfo(file).isFile() || !isHdf5Name(file)))
        return dark.load(file);
    QString error;
    std::unique_ptr<StackFile> darks = openStackFile(file, StackPart::Darks, &error);
    if (!darks || !darks->read(0, dark, &error)) {
        logFailure().noquote() << error;
        return false;
    }
    return true;
}

void ImageStacks::loadCompanions(const QStringList &files, bool newFile)
{
    companionI0Call = 0;
    if (!newFile || files.size() != 1)
        return;
    // FILE?slice=N: the flats and dark images of that slice.
    const StackFileName name = splitStackFileName(files.first());
    if (!name.error.isEmpty() || !QFileInfo(name.file).isFile())
        return;
    const QString &file = name.file;
    if (name.slice >= 0 && !isHdf5Name(file))
        return; // refused by the I1 loader
    if (XradiaStack::isXradiaName(file)) {
        // The flat field an Xradia file holds comes along as I0.
        XradiaStack probe;
        QString error;
        QVector<int> order;
        if (probe.open(file, &error) && probe.hasReference() && orderByEnergy(probe.energies, file, order, &error)
            && hooks.readI0Files) {
            hooks.readI0Files(files);
            companionI0Call = i0Loads.requested;
        }
        return;
    }
    if (!isHdf5Name(file))
        return;
    bool flats = false;
    bool darks = false;
    {
        Hdf5Stack probe;
        if (name.slice >= 0)
            probe.chooseSlice(name.slice);
        QString error;
        // A file that cannot be opened is reported by the I1 loader, which also lists, on its
        // own thread, the datasets of a file no layout fits.
        if (!probe.open(file, stackLayouts(), &error, false))
            return;
        // Nor one whose energies it refuses: its flats and dark image do not come along.
        QVector<int> order;
        if (!orderByEnergy(probe.energies, file, order, &error))
            return;
        flats = probe.count(StackPart::Flats) > 0 || probe.hasMonitor();
        darks = probe.count(StackPart::Darks) > 0;
    }
    if (flats && hooks.readI0Files) {
        hooks.readI0Files(files);
        companionI0Call = i0Loads.requested;
    }
    if (darks && hooks.selectDark)
        hooks.selectDark(files.first());
}
