// The image-registration slots, until their workflow lands: wired already, doing nothing yet.
#include "mainwindow/Body.h"

void Body::giveProcData() {}
void Body::setImgShift(int, int) {}
void Body::clearAllShifts() {}
