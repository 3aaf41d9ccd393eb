// The requests to the two loaders: the panel's thinning and trimming fields and the 'Live'
// filter go out with the file list.
#include "mainwindow/Body.h"

#include "image/LoadTiff.h"
#include "panels/SelectDataFiles.h"

namespace {
struct LoadArgs
{
    int skip;
    int cutFirst;
    int cutLast;
    bool ignoreLive;
};

LoadArgs loadArgsOf(const SelectDataFiles *panel)
{
    LoadArgs a;
    a.skip = panel->Skip->text().toInt();
    if (a.skip <= 0)
        a.skip = 1;
    a.cutFirst = qMax(0, panel->CutFirst->text().toInt());
    a.cutLast = qMax(0, panel->CutLast->text().toInt());
    a.ignoreLive = panel->IgnoreLiveFiles->isChecked();
    return a;
}
} // namespace

void Body::readI1Files(QStringList files, bool newFile)
{
    stopPassBeforeDataChange();
    companionI0Call = 0;
    if (newFile) {
        clearI1Files();
        spectrumView->autoScale = true;
        loadStackCompanions(files, newFile);
}
    const LoadArgs a = loadArgsOf(ui.SelectI1Files);
    requestLoad(i1Loader, i1Loads, newFile);
    emit loadI1Files(files, a.ignoreLive, a.skip, a.cutFirst, a.cutLast);
}

void Body::readI0Files(QStringList files, bool newFile)
{
    stopPassBeforeDataChange();
    if (newFile)
        clearI0Files();
    const LoadArgs a = loadArgsOf(ui.SelectI0Files);
    requestLoad(i0Loader, i0Loads, newFile);
    emit loadI0Files(files, a.ignoreLive, a.skip, a.cutFirst, a.cutLast);
}
