#ifndef SORBENTINE_DISPLAYIMAGE_H
#define SORBENTINE_DISPLAYIMAGE_H

class TiffData;

// The display image of a stack image: its pixels through the global colour bar, from the low
// extreme (first table entry) to the high one, in the record's format, over the buffer the
// record gives (TiffData::displayBufferFor); a pixel with no stored value takes the colour of 0.
// 16-bit images go through a table of their values' colours. buildColorTables hands these two
// to TiffData, which calls them from makeImage and freePixels.
void makeDisplayImage(TiffData &d);
void releaseDisplayImage(TiffData &d);

// The colour bar of the record, if any, labelled with its extremes and repainted.
void paintColorBar(TiffData &d);

#endif
