#ifndef SORBENTINE_TIFFDATA_H
#define SORBENTINE_TIFFDATA_H

#include <QMetaType>
#include <QString>
#include <QVector>

#include <limits>

class ColorBar;
class QImage;

// One detector image of a stack: its pixel rows as stored in the file, their extremes, the
// X-ray energy it was taken at and what its display image shows. Created and read in a loader thread, then owned and
// used by the main window only. The display image is made only when the image is shown (ensureImage), and only one
// record has one at a time: the record keeps its buffer, the display layer paints it (see setDisplayPainter).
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
    // On the first image a stack file gives: how the unit of its energies was taken when the
    // file does not give it (StackFile::unitClause), for the load's summary line.
    QString unitClause;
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
    uchar *displayBuffer; // owned; null while the record has no display image
    QImage *image; // shows displayBuffer; owned
    // What the display image shows, as it was at load or at the last makeImage: the colour
    // bar's handles it is coloured through and the offsets it is drawn at.
    double displayLower;
    double displayUpper;
    int displayXOffset;
    int displayYOffset;
    int xOffset;
    int yOffset;
    int pixelType;
    double fileEnergy; // eV, as a stack file gives it for this image; NaN when it gives none
    // What a stack file says of the image besides; NaN where it says nothing.
    double pixelSizeX = std::numeric_limits<double>::quiet_NaN(); // µm
    double pixelSizeY = std::numeric_limits<double>::quiet_NaN(); // µm
    double angle = std::numeric_limits<double>::quiet_NaN();      // degrees
    double exposure = std::numeric_limits<double>::quiet_NaN();   // s

    // Readers: sniff the format from the first bytes and fill the record. With rangeLater the
    // TIFF reader leaves the extremes pending, for finishPixels to take in another thread. They
    // write no failure line: false with the line's text in *error, which the caller writes
    // (logFailure), once it has written what has to come before it.
    bool read(const QString &file, QString *error, bool rangeLater = false);
    bool loadTiff(const QString &file, QString *error, bool rangeLater = false);
    // The offset of the pixels; 0 when the header cannot be read.
    int readImgHeader(const QString &file, QString *error);
    bool loadImg(const QString &file, QString *error);
    // The number of header lines; -1 when the header cannot be read.
    int readTextHeader(const QString &file, QString *error);
    bool loadText(const QString &file, QString *error);
    // read, and on a failure its line written at once: for a caller that has nothing to write
    // before it.
    bool load(const QString &file, bool rangeLater = false);

    // For the readers of stack files: empty rows for a w x h image of type, in one block with
    // row r at r * w elements (pixelStart); false when the size is refused or the memory
    // cannot be had. finishPixels then takes the extremes and the colour bar's handles, exactly
    // as a reader takes them while it reads; until it has, the range is pending.
    bool preparePixels(int type, quint32 w, quint32 h);
    void *pixelStart() { return pixelBlock; }
    void finishPixels();
    bool rangePending() const { return pendingRange; }
    // An image of one value everywhere, as an I0 spectrum gives it: a single stored row that
    // every row shows, w x h in size (resized with the I1 stack), with no display image.
    bool makeFlat(float value, quint32 w, quint32 h);
    bool isFlat() const { return flat; }
    float flatValue() const { return flatLevel; }

    // The display image anew through the colour bar's present handles at the present offsets,
    // which the record keeps; none without a display painter or for a flat image.
    void makeImage();
    // The display image of what the record keeps (of the present bar and offsets when it never
    // kept any), made when it has none, and the one another record had let go; null where
    // makeImage would make none.
    QImage *ensureImage();
    // Lets go the display image and keeps the colour bar's present handles and the present
    // offsets for the next one.
    void keepDisplayState();
    // Lets go the display image and its buffer; the pixels stay.
    void releaseImage();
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
        void (*keepHandles)(TiffData &) = nullptr; // sets displayLower and displayUpper
    };
    static void setDisplayPainter(const DisplayPainter &painter);
    // The display buffer of `bytes` bytes, prefaulted and owned by the record; null when the
    // memory cannot be had.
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
    // r * stride); rows then points into it. False when the memory cannot be had.
    bool allocateRows(size_t stride, quint32 count);
    bool ownsRow(const void *row) const;

    unsigned char *pixelBlock = nullptr;
    size_t pixelBlockBytes = 0;
    size_t rowBytes = 0; // the rows' part of the block
    size_t displayBytes = 0; // size of the display buffer
    bool flat = false;
    float flatLevel = 0;
    bool displayStateKept = false;
    bool pendingRange = false;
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
