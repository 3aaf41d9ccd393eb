// Slots of the workflows still to come (2D runs, residual absorption, calibration and its map
// files, registration, export, spectra export, sum-up, Fourier diagnostic). Each is wired
// already; until its workflow lands it does nothing, and its file replaces the entry here.
#include "mainwindow/Body.h"

void Body::newStdFile() {}
void Body::execCalibration() {}
void Body::calibNextPoint() {}
void Body::saveEMap(QString) {}
void Body::saveEMap(QString, Analyzed2DRes &) {}
void Body::loadEMap(QString) {}
void Body::loadMap(QString, Analyzed2DRes &, EMPHeader &) {}
EMPHeader Body::loadMapHeader(QTextStream &) { return EMPHeader(); }
void Body::askAnalyzeCond(AnalyzeCond &) {}
void Body::startLCF2DAnalysis() {}
void Body::stop2DAnalysis() {}
void Body::analyzeASpectrumFinished() {}
void Body::recordResForAPoint() {}
void Body::generateResImages() {}
void Body::startRA2DAnalysis() {}
void Body::generateRAResImage() {}
void Body::startElems2DAnalysis() {}
void Body::stopElems2DAnalysis() {}
void Body::analyzeElemsFinished() {}
void Body::recordElemsResForAPoint() {}
void Body::generateElemsResImages() {}
void Body::setupResAnalysisImage() {}
void Body::clearShiftMap() {}
void Body::saveImage(QString) {}
void Body::saveImageWNum(QString, QString) {}
void Body::saveAllImages(QString) {}
void Body::showSaveDataDialog() {}
void Body::saveData(QString) {}
void Body::saveDataAsTiff(QString, int) {}
void Body::saveDataAsText(QString, int) {}
void Body::saveFlatDark() {}
void Body::saveEachSpectrum(QString) {}
void Body::saveEachNormalizedXafsSpectrum(QString) {}
void Body::saveEachRawXafsSpectrum(QString) {}
void Body::saveEachRawSpectrum(QString) {}
void Body::normalizeEShift() {}
void Body::giveProcData() {}
void Body::setImgShift(int, int) {}
void Body::clearAllShifts() {}
void Body::execFourierA() {}
void Body::doSumUp() {}
