#ifndef SORBENTINE_DISPLAYFORMAT_H
#define SORBENTINE_DISPLAYFORMAT_H

// The pixel formats of display images by their QImage::Format numbers, for the records that
// keep room for a display image without knowing how it is painted.
constexpr int GrayFormat = 24; // QImage::Format_Grayscale8, one byte a pixel
constexpr int HotFormat = 13; // QImage::Format_RGB888, three bytes a pixel

inline int bytesPerPixel(int format)
{
    return format == HotFormat ? 3 : 1;
}

#endif
