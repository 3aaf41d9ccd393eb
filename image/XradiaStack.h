#ifndef SORBENTINE_XRADIASTACK_H
#define SORBENTINE_XRADIASTACK_H

#include <QString>
#include <QtNumeric>
#include <QVector>

#include <memory>

class TiffData;

// A full-field microscope's compound file: ".xrm" (one image) or ".txrm" (many images), an
// OLE2 container of streams read through libolecf. Stream names are matched without regard to
// case; numbers are little-endian.
//
//   ImageInfo/ImageWidth, ImageHeight, DataType, ImagesTaken   uint32
//   ImageData{k}/Image{i}            image i (from 1), k = ceil(i / 100), height rows of width
//   ImageInfo/Energy                 float32, eV: one per image, or one every 40 bytes
//   ImageInfo/ExpTimes, Angles       float32 per image
//   ImageInfo/PixelSize              float32, µm
//   ReferenceData/Image, DataType, ExpTime     the embedded flat field
//   PositionInfo/TotalAxis, AxisNames (char[25] each), MotorPositions (images × axes)
//
// The energies come from the motor axis named "Energy", else from the Energy stream when it
// holds exactly one non-zero value per image (in a row, or one every 40 bytes), else there are
// none. Images that all have one energy (a tomography, a focus series) are no energy stack:
// they have none either, and open in file order. Rows are shown as stored, row 0 at the top.
//
// Everything the file claims (sizes, counts, the streams' lengths) is checked before a pixel is
// read; a file that does not hold what it claims is refused whole, naming the file and the
// stream.
class XradiaStack
{
public:
    XradiaStack();
    ~XradiaStack();
    XradiaStack(const XradiaStack &) = delete;
    XradiaStack &operator=(const XradiaStack &) = delete;

    // False with a message naming the file in *error.
    bool open(const QString &file, QString *error);

    QString fileName() const { return file; }
    int count() const { return images; }
    quint32 width() const { return w; }
    quint32 height() const { return h; }

    // eV, one per image; empty when the file gives none (or one for every image).
    QVector<double> energies;
    // Why there are no energies: "" when there are, else a short reason for the log.
    QString energyNote;
    // What else the file says, where it says it (empty or NaN when not).
    QVector<double> angles;    // degrees, per image
    QVector<double> exposures; // s, per image
    double pixelSize = qQNaN(); // µm
    double referenceExposure = qQNaN();
    bool hasReference() const;

    // Image i (from 0) as stored: 8- and 16-bit unsigned as 16-bit, 32-bit unsigned as 32-bit,
    // the rest as float. The extremes are left to out.finishPixels().
    bool read(int i, TiffData &out, QString *error) const;
    // The embedded flat field, as float, multiplied by `scale`.
    bool readReference(TiffData &out, double scale, QString *error) const;

    // The names taken as Xradia files: ".xrm" and ".txrm".
    static bool isXradiaName(const QString &file);

    struct Ole;

private:
    bool readImage(const QString &stream, int dataType, quint32 iw, quint32 ih, TiffData &out, double scale,
                   bool asFloat, QString *error) const;
    void readEnergies();

    QString file;
    std::unique_ptr<Ole> ole;
    int images = 0;
    quint32 w = 0;
    quint32 h = 0;
    int dataType = 0;
    int referenceType = 0;
    quint32 referenceWidth = 0;
    quint32 referenceHeight = 0;
};

#endif
