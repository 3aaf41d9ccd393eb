#ifndef SORBENTINE_TIFFDATA_H
#define SORBENTINE_TIFFDATA_H

#include <QMetaType>
#include <QString>
#include <QVector>

class ColorBar;
class QImage;

// One detector image of a stack: its pixel rows as stored in the file, their extremes, the
// X-ray energy it was taken at and an 8-bit display image made through the global colour bar.
// Created and read in a loader thread, then owned and used by the main window only. The record
// keeps the display image's buffer; the display layer paints it (see setDisplayPainter).
class TiffData
{
public:
    TiffData();
    ~TiffData();
    TiffData(const TiffData &) = delete;
    TiffData &operator=(const TiffData &) = delete;

    // Element types of rows.
    enum PixelType { Tiff16 = 0, Img16 = 1, Img32 = 2, Float32 = 3, NoPixels = 4 };

    int format; // QImage format of the display image, always Grayscale8 (24)
    QString fileName;
    short bytesPerPixel; // as the ".img" comment gives it; 2 for the other formats
    quint32 width;
    quint32 height;
    quint32 scanlineSize; // bytes per TIFF scanline (TIFF reader only)
    double min;
    double max;
    // height rows of width elements of pixelType. The readers put all rows in one block that
    // the record owns (see below); rows added from outside are freed one by one by pixelType.
    QVector<void *> rows;
    double energy; // eV
    ColorBar *colorBar; // labels this image's range; not owned
    uchar *displayBuffer; // owned
    QImage *image; // shows displayBuffer; owned
    int xOffset;
    int yOffset;
    int pixelType;
    double fileEnergy; // eV, as a stack file gives it for this image; NaN when it gives none

    // Readers: sniff the format from the first bytes and fill the record.
    bool load(const QString &file);
    bool loadTiff(const QString &file);
    int readImgHeader(const QString &file);
    bool loadImg(const QString &file);
    int readTextHeader(const QString &file);
    bool loadText(const QString &file);

    // For the readers of stack files: empty rows for a w x h image of type, in one block with
    // row r at r * w elements (pixelStart); false when the size is refused or the memory
    // cannot be had. finishPixels then takes the extremes and makes the display image.
    bool preparePixels(int type, quint32 w, quint32 h);
    void *pixelStart() { return pixelBlock; }
    void finishPixels();
    // An image of one value everywhere, as an I0 spectrum gives it: a single stored row that
    // every row shows, w x h in size (resized with the I1 stack), with no display image.
    bool makeFlat(float value, quint32 w, quint32 h);
    bool isFlat() const { return flat; }
    float flatValue() const { return flatLevel; }

    // The display image anew, through the display painter; none without one or for a flat image.
    void makeImage();
    // Sum over the (2|dx|+1) x (2|dy|+1) box centred on (x, y); pixels outside add nothing.
    double boxSum(int x, int y, int dx, int dy) const;
    // The pixel at image column x, row y (offsets applied); 0 when it does not exist.
    double pixelValue(int x, int y) const;
    void freePixels();

    // How the display layer makes and lets go the display image (image over displayBuffer);
    // handed in once at start-up, before any loader runs. Without it no record has a display
    // image.
    struct DisplayPainter
    {
        void (*paint)(TiffData &) = nullptr;   // makes image, after displayBufferFor
        void (*release)(TiffData &) = nullptr; // deletes image
    };
    static void setDisplayPainter(const DisplayPainter &painter);
    // The display buffer of `bytes` bytes (the room a reader left behind the rows when large
    // enough, else one of its own), prefaulted and owned by the record; null when the memory
    // cannot be had.
    uchar *displayBufferFor(size_t bytes);
    // The display buffer a w x h image of the given format needs: h rows of bytesPerLine bytes,
    // as QImage expects them; 0 when there is none (unknown format, no pixels, or too large for
    // QImage's int offsets).
    static size_t displayImageBytes(int format, quint32 w, quint32 h);

private:
    // The stored element at row sy, column sx, both inside the stored rows.
    double storedValue(quint32 sx, quint32 sy) const;
    void resetRange();
    // For a reader, once width is known: one block for count rows of stride bytes (row r at
    // r * stride) and, behind them, room for the display image; rows then points into it.
    // False when the memory cannot be had.
    bool allocateRows(size_t stride, quint32 count);
    bool ownsRow(const void *row) const;
    void releaseDisplay();

    unsigned char *pixelBlock = nullptr;
    size_t pixelBlockBytes = 0;
    size_t rowBytes = 0; // the rows' part of the block
    size_t displayRoom = 0; // bytes for the display image after the rows
    size_t displayBytes = 0; // size of a display buffer allocated on its own, 0 when in the block
    bool flat = false;
    float flatLevel = 0;
};

Q_DECLARE_METATYPE(TiffData *)

// Box sum of a stack at any energy, interpolated between the two enclosing images.
double stackValue(const QVector<TiffData *> &stack, double energy, int x, int y, int dx, int dy);
// The images stackValue reads at an energy: none (the value is 1), one (its box sum), or two,
// interpolated at the energy between (energy of first, its sum) and (energy of second, its sum).
struct StackSpan
{
    int first = -1;
    int second = -1;
};
StackSpan stackSpan(const QVector<TiffData *> &stack, double energy);
// Deletes every image of the stack and empties it.
void deleteStack(QVector<TiffData *> &stack);

#endif
