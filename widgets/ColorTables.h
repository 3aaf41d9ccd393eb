#ifndef SORBENTINE_COLORTABLES_H
#define SORBENTINE_COLORTABLES_H

#include <QColor>
#include <QImage>
#include <QVector>

class ColorBar;

// Pixel formats by their QImage::Format numbers.
constexpr int GrayFormat = 24; // QImage::Format_Grayscale8, one byte a pixel
constexpr int HotFormat = 13; // QImage::Format_RGB888, three bytes a pixel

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
int bytesPerPixel(int format);
int bytesPerLine(int format, int w);
unsigned char *newImageBuffer(int format, int w, int h);
QImage *newQImage(int format, unsigned char *buffer, int w, int h);

void buildColorTables();
QColor paletteColor(int i);

#endif
