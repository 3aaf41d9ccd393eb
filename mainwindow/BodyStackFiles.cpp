// Stacks from files that hold a whole stack: the flats and dark images that come along with
// an HDF5 file picked as I1, and the dark image from such a file.
#include "mainwindow/ImageStacks.h"
#include "mainwindow/StackFileImages.h"

#include "app/Log.h"
#include "image/Hdf5Stack.h"
#include "image/StackLayout.h"
#include "image/StackFile.h"

#include <QFileInfo>

bool loadDarkImage(TiffData &dark, const QString &file)
{
    if (!QFileInfo(file).isFile() || !isHdf5Name(file))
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
    if (!newFile || files.size() != 1 || !QFileInfo(files.first()).isFile() || !isHdf5Name(files.first()))
        return;
    const QString &file = files.first();
    bool flats = false;
    bool darks = false;
    {
        Hdf5Stack probe;
        QString error;
        // A file that cannot be opened is reported by the I1 loader.
        if (!probe.open(file, stackLayouts(), &error))
            return;
        flats = probe.count(StackPart::Flats) > 0 || probe.hasMonitor();
        darks = probe.count(StackPart::Darks) > 0;
    }
    if (flats && hooks.readI0Files) {
        hooks.readI0Files(files);
        companionI0Call = i0Loads.requested;
    }
    if (darks && hooks.selectDark)
        hooks.selectDark(file);
}
