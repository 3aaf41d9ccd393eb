// Image shifts for the registration panel: handing it the current I1 image, storing the shift
// it found and clearing the shifts of the I1 stack.
#include "mainwindow/Body.h"

#include "panels/SelectDataFiles.h"

void Body::giveProcData()
{
    if (i1Stack.isEmpty())
        return;
    const int i = ui.SelectI1Files->chosenImage();
    imgProc.newData(i >= 0 && i < i1Stack.size() ? i1Stack.at(i) : nullptr);
}

// The shift belongs to the image the panel computed it on, which is not always the one at the
// I1 panel's current index: a load moves the selection only after the new image has been
// processed. So a shift found on an I1 image goes to that image. A shift found on a picture of
// the I0 stack (or after the panel's image went) goes to the I1 image at the I1 panel's
// current index, as only the I1 stack carries shifts.
void Body::setImgShift(int dx, int dy)
{
    TiffData *d = imgProc.source;
    if (!d || !i1Stack.contains(d)) {
        const int i = ui.SelectI1Files->chosenImage();
        d = i >= 0 && i < i1Stack.size() ? i1Stack.at(i) : nullptr;
    }
    if (!d)
        return;
    stopPassBeforeDataChange();
    d->xOffset = dx;
    d->yOffset = dy;
}

void Body::clearAllShifts()
{
    stopPassBeforeDataChange();
    for (TiffData *d : qAsConst(i1Stack)) {
        d->xOffset = 0;
        d->yOffset = 0;
    }
}
