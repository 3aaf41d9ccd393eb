// Image shifts for the registration panel: handing it the current I1 image, storing the shift
// it found and clearing the shifts of the I1 stack.
#include "mainwindow/Body.h"

#include "panels/SelectDataFiles.h"

void Body::giveProcData()
{
    if (imageStacks.images(ImageStacks::Stack::I1).isEmpty())
        return;
    imgProc.newData(imageStacks.imageAt(ImageStacks::Stack::I1, ui.SelectI1Files->chosenImage()));
}

// The shift belongs to the image the panel computed it on, which is not always the one at the
// I1 panel's current index: a load moves the selection only after the new image has been
// processed. So a shift found on an I1 image goes to that image. A shift found on a picture of
// the I0 stack (or after the panel's image went) goes to the I1 image at the I1 panel's
// current index, as only the I1 stack carries shifts.
void Body::setImgShift(int dx, int dy)
{
    imageStacks.setOffsets(imgProc.source, ui.SelectI1Files->chosenImage(), dx, dy);
}

void Body::clearAllShifts()
{
    imageStacks.clearOffsets();
}
