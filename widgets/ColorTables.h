#ifndef SORBENTINE_COLORTABLES_H
#define SORBENTINE_COLORTABLES_H

#include "image/DisplayFormat.h"

#include <QColor>
#include <QImage>
#include <QVector>

class ColorBar;

extern unsigned char *grayColorTable; // 256 entries of one byte
extern unsigned char *hotColorTable; // 767 entries of three bytes (r, g, b)
extern QVector<QColor> linePalette;
extern ColorBar *currentColorBar;
extern const int defaultColorBarFormat;

using ColorLookup = const unsigned char *(*)(double);

const unsigned char *grayColorOf(double v);
const unsigned char *hotColorOf(double v);
const unsigned char *grayColorAt(int i);
const unsigned char *hotColorAt(int i);
ColorLookup colorLookupFor(int format);

int alignedWidth(int n);
int bytesPerLine(int format, int w);
unsigned char *newImageBuffer(int format, int w, int h);
QImage *newQImage(int format, unsigned char *buffer, int w, int h);

// The colour tables and the line palette; also hands TiffData the painting of its display
// image (makeDisplayImage). Once, at start-up.
void buildColorTables();
QColor paletteColor(int i);
// The discrete table of the cluster map and of its spectra: clusterColourCount colours told apart
// at a glance, cluster i (from 0) in entry i modulo the count.
constexpr int clusterColourCount = 12;
QColor clusterColour(int i);
QVector<QColor> clusterColours(int count);

#endif
