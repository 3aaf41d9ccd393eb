#ifndef SORBENTINE_HDF5STACK_H
#define SORBENTINE_HDF5STACK_H

#include "image/Hdf5.h"
#include "image/StackFile.h"
#include "image/StackLayout.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TiffData;

// A stack in an HDF5 file, found through the first layout whose images the file has. Every
// HDF5 call is made under the Hdf5Lock; images are read one at a time by hyperslab straight
// into the rows of the image they fill.
class Hdf5Stack
{
public:
    Hdf5Stack();
    ~Hdf5Stack();
    Hdf5Stack(const Hdf5Stack &) = delete;
    Hdf5Stack &operator=(const Hdf5Stack &) = delete;

    // False with a message naming the file (and the dataset) in *error; when no layout fits,
    // the message lists the file's 3-D datasets.
    bool open(const QString &file, const QVector<StackLayout> &layouts, QString *error);

    QString fileName() const { return file; }
    QString layoutName() const { return layout; }
    int count(StackPart part) const;
    // The flats hold one image per energy (else they are averaged into one).
    bool flatsPerEnergy() const;
    bool hasMonitor() const { return !monitor.isEmpty(); }

    QVector<double> energies; // eV, one per sample image
    QVector<double> monitor;  // one per sample image; empty when the layout names none

    // Image i of the part, as stored (u8 and u16 as 16-bit, u32 as 32-bit, anything else as
    // float); fileEnergy is the energy of sample image i (flats per energy likewise). The
    // extremes are left to out.finishPixels().
    bool read(StackPart part, int i, TiffData &out, QString *error) const;
    // The mean of all images of the part, as float.
    bool readMean(StackPart part, TiffData &out, QString *error) const;

    struct Source
    {
        QString path;
        Hid dataset;          // a 3-D dataset, with
        Hid fileSpace;        // its dataspace, for the hyperslab of each image read, and
        Hid memSpace;         // one image's (height x width), made once for every read; or
        QVector<hid_t> items; // the 2-D datasets of a group (closed by ~Hdf5Stack)
        QStringList names;
        int count = 0;
        quint32 width = 0;
        quint32 height = 0;
        int pixelType = 0; // TiffData::PixelType
        hid_t memType = -1; // native type the pixels are read as
    };

private:
    bool openSource(const QString &path, Source &src, QString *error);
    bool readEnergies(const QString &spec, QString *error);
    bool readVector(const QString &path, QVector<double> &out, QString *unit, QString *error);
    const Source &source(StackPart part) const;

    QString file;
    QString layout;
    QString energyDefaultUnit;
    Hid fileId;
    Source images;
    Source flats;
    Source darks;
};

#endif
