// The requests to the two loaders: the stacks number the request, and the panel's thinning and
// trimming fields (and, in the first build, its 'Live' filter) go out with the file list.
#include "mainwindow/Body.h"

#include "app/BuildVariant.h"
#include "image/LoadTiff.h"
#include "panels/SelectDataFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Each build's request signal: the earlier builds' loaders have no 'Live' filter, and read
// every file between the cuts.
template<class Window>
void emitLoad(Window &w, ImageStacks::Stack s, const QStringList &files, const SelectDataFiles::LoadOptions &o)
{
    const bool i1 = s == ImageStacks::Stack::I1;
    if constexpr (thisBuild == Build::Sorbentine) {
        if (i1)
            emit w.loadI1Files(files, o.ignoreLive, o.skip, o.cutFirst, o.cutLast);
        else
            emit w.loadI0Files(files, o.ignoreLive, o.skip, o.cutFirst, o.cutLast);
    } else {
        if (i1)
            emit w.loadI1Files(files, o.skip, o.cutFirst, o.cutLast);
        else
            emit w.loadI0Files(files, o.skip, o.cutFirst, o.cutLast);
    }
}
} // namespace

void Body::requestLoad(ImageStacks::Stack s, const QStringList &files, bool newFile)
{
    const SelectDataFiles *panel = s == ImageStacks::Stack::I1 ? ui.SelectI1Files : ui.SelectI0Files;
    const SelectDataFiles::LoadOptions options = panel->loadOptions();
    imageStacks.request(s, newFile, ImageStacks::clearsOnArrival(files, newFile),
                        ImageStacks::isWholeFile(files, newFile));
    // The panels' file dialogs open next in the folder of the files opened last.
    if (!files.isEmpty()) {
        const QDir folder = QFileInfo(files.last()).absoluteDir();
        if (folder.exists())
            for (SelectDataFiles *p : {ui.SelectI1Files, ui.SelectI0Files})
                p->dialog.change(
                    [folder](SelectImgDialog *d) {
                        if (!d->isVisible())
                            d->setDirectory(folder);
                    },
                    "folder");
    }
    emitLoad(*this, s, files, options);
}

void Body::readI1Files(QStringList files, bool newFile)
{
    stopPassBeforeDataChange();
    // A new list clears the old one only once its first image arrives, so that a list whose
    // files are all refused leaves everything as it was.
    if (newFile && !ImageStacks::clearsOnArrival(files, newFile)) {
        clearI1Files();
        spectrumView->autoScale = true;
    }
    // Before the I1 request: a new HDF5 file's flats and dark images come along with it.
    imageStacks.loadCompanions(files, newFile);
    requestLoad(ImageStacks::Stack::I1, files, newFile);
}

void Body::readI0Files(QStringList files, bool newFile)
{
    stopPassBeforeDataChange();
    if (newFile && !ImageStacks::clearsOnArrival(files, newFile))
        clearI0Files();
    requestLoad(ImageStacks::Stack::I0, files, newFile);
}
