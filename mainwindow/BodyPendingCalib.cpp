// Calibration, energy-shift map files and the Fourier diagnostic, until their workflow lands:
// wired already, doing nothing yet.
#include "mainwindow/Body.h"

void Body::newStdFile() {}
void Body::execCalibration() {}
void Body::calibNextPoint() {}
void Body::saveEMap(QString) {}
void Body::saveEMap(QString, Analyzed2DRes &) {}
void Body::loadEMap(QString) {}
void Body::loadMap(QString, Analyzed2DRes &, EMPHeader &) {}
EMPHeader Body::loadMapHeader(QTextStream &) { return EMPHeader(); }
void Body::clearShiftMap() {}
void Body::normalizeEShift() {}
void Body::execFourierA() {}
