// Image, map and spectra export and the sum-up image, until their workflow lands: wired
// already, doing nothing yet.
#include "mainwindow/Body.h"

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
void Body::doSumUp() {}
