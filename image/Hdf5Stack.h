#ifndef SORBENTINE_HDF5STACK_H
#define SORBENTINE_HDF5STACK_H

#include "image/Hdf5.h"
#include "image/StackFile.h"
#include "image/StackLayout.h"

#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class TiffData;

// A stack in an HDF5 file, found through the first layout whose images the file has. Every
// HDF5 call is made under the Hdf5Lock; images are read one at a time by hyperslab straight
// into the rows of the image they fill, or, for a dataset chunked across several images, a block
// of whole chunks at a time. Every handle it holds is a Hid, closed (under the lock)
// when the stack goes.
class Hdf5Stack
{
public:
    Hdf5Stack();
    ~Hdf5Stack();
    Hdf5Stack(const Hdf5Stack &) = delete;
    Hdf5Stack &operator=(const Hdf5Stack &) = delete;

    // False with a message naming the file (and the dataset) in *error; when no layout fits,
    // the message lists the file's 3-D datasets (a bounded walk: at most 64 groups deep,
    // 10 000 objects and a few seconds, "… and more" when it stops early), unless listDatasets
    // is false (a probe on the main thread, which leaves the listing to the loader's thread).
    bool open(const QString &file, const QVector<StackLayout> &layouts, QString *error, bool listDatasets = true);
    // Before open: the stack is slice n of a 4-D dataset (FILE?slice=n), the layout naming its
    // slice axis; the flats and darks are sliced likewise when they are 4-D.
    void chooseSlice(int n) { slice = n; }
    int chosenSlice() const { return slice; }

    QString fileName() const { return file; }
    QString layoutName() const { return layout; }
    int count(StackPart part) const;
    // The flats hold one image per energy (else they are averaged into one).
    bool flatsPerEnergy() const;
    bool hasMonitor() const { return !monitor.isEmpty(); }

    QVector<double> energies; // eV, one per sample image
    QVector<double> monitor;  // one per sample image; empty when the layout names none
    double pixelSizeX = qQNaN(); // µm, when the layout names it
    double pixelSizeY = qQNaN();
    // How the unit of the energies was decided when the file does not give it ("energies in
    // keV, by their values"); empty when the file gives it.
    QString energyNote;
    // The same in the user's language, for the load's summary line.
    QString energyUnitClause;

    // Image i of the part, as stored (u8 and u16 as 16-bit, u32 as 32-bit, anything else as
    // float); fileEnergy is the energy of sample image i (flats per energy likewise). The
    // extremes are left to out.finishPixels().
    bool read(StackPart part, int i, TiffData &out, QString *error) const;
    // The mean of all images of the part, as float.
    bool readMean(StackPart part, TiffData &out, QString *error) const;

    // Images read together, kept until the next block is read.
    struct Block
    {
        std::unique_ptr<unsigned char[]> pixels;
        int first = 0;
        int count = 0;
    };
    struct Source
    {
        QString path;
        Hid dataset;          // a 3-D dataset, with
        Hid fileSpace;        // its dataspace, for the hyperslab of each image read, and
        Hid memSpace;         // one image's (height x width), made once for every read; or
        std::vector<Hid> items; // the 2-D datasets of a group
        QStringList names;
        int count = 0;
        quint32 width = 0;
        quint32 height = 0;
        int pixelType = 0; // TiffData::PixelType
        hid_t memType = -1; // native type the pixels are read as (HDF5's own, never closed)
        int rank = 3;           // 4: one slice of a 4-D dataset, of the extent
        hsize_t extent[4] = {}; // (along the layout's axes)
        int block = 1; // images read by one hyperslab of the 3-D dataset
        mutable Block held; // the block read last, while block > 1
    };
    // The reads of pixels from the file so far: a hyperslab of one or more images, or a 2-D
    // dataset of a group.
    int pixelReads() const { return reads; }
    // The source of a part: its sizes and type, known before any image is read.
    const Source &sourceOf(StackPart part) const { return source(part); }

private:
    bool openSource(const QString &path, Source &src, QString *error);
    bool readEnergies(const QString &spec, QString *error);
    bool readVector(const QString &path, QVector<double> &out, QString *unit, QString *error,
                    bool oneOrPerImage = false);
    bool readPixelSize(const QString &path, double &out, QString *error);
    // The dataset with the checks of hdf5StorageProblem, external raw files and virtual sources
    // looked for in the file's own folder; false with the reason in *why.
    bool openDataset(hid_t location, const char *name, Hid &set, QString *why) const;
    const Source &source(StackPart part) const;
    // The 4-D side of a layout with a slice axis (FILE?slice=N).
    bool openSlice(Hid set, Hid space, Source &src, QString *error);
    bool checkSlices(QString *error) const;
    herr_t readSlice(const Source &src, int i, void *pixels) const;
    // n images from `first` of a 3-D dataset into pixels, laid out as memSpace says.
    herr_t readImages(const Source &src, int first, int n, hid_t memSpace, void *pixels) const;
    // Image i through the block that holds it, read when it is not the one held.
    herr_t readBlock(const Source &src, int i, void *pixels) const;

    QString file;
    QString layout;
    QString energyDefaultUnit;
    Hid fileId;
    Source images;
    Source flats;
    Source darks;
    int sliceAxis = -1; // of the layout; -1: no 4-D datasets
    int slice = -1;     // the slice chosen
    mutable int reads = 0;
};

#endif
