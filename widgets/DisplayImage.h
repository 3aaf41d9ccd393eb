#ifndef SORBENTINE_DISPLAYIMAGE_H
#define SORBENTINE_DISPLAYIMAGE_H

class TiffData;

// The display image of a stack image: its pixels through the colour-bar handles the record
// keeps, from the low extreme (first table entry) to the high one, in the record's format, at
// the offsets it keeps, over the buffer the record gives (TiffData::displayBufferFor); a pixel
// with no stored value takes the colour of 0. 16-bit images go through a table of their values'
// colours. One record has a display image at a time: making one lets go of the one before.
// buildColorTables hands these three to TiffData, which calls them from makeImage,
// ensureImage, keepDisplayState and freePixels.
void makeDisplayImage(TiffData &d);
void releaseDisplayImage(TiffData &d);
// The colour bar's present handles into the record.
void keepBarHandles(TiffData &d);

// The colour bar of the record, if any, labelled with its extremes and repainted.
void paintColorBar(TiffData &d);

#endif
