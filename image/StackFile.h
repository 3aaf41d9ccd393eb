#ifndef SORBENTINE_STACKFILE_H
#define SORBENTINE_STACKFILE_H

#include <QString>

#include <memory>

class TiffData;

// A file that holds a whole stack (an HDF5 file, or a ".hdr" header with its ".xim" images),
// read one image at a time. Which part of it a loader reads: the I1 loader reads the sample
// images, the I0 loader the flat images (or the I0 spectrum it holds).
enum class StackPart { Images = 0, Flats = 1, Darks = 2 };

class StackFile
{
public:
    virtual ~StackFile() = default;
    // The images of the part that was opened.
    virtual int count() const = 0;
    // Image i into out (its fileName, pixels, extremes and fileEnergy); false with a message
    // naming the file in *error.
    bool read(int i, TiffData &out, QString *error);
    // The same, but the extremes may be left to out.finishPixels() (out.rangePending()), so
    // that a loader can take them while it reads the next image.
    virtual bool readPixels(int i, TiffData &out, QString *error) = 0;
};

// True for a file that a StackFile reads: an ".hdr" header, or an HDF5 file (its signature, or
// one of the names ".h5", ".hdf5", ".hdf", ".nxs", so that a damaged one gets HDF5's message).
bool isStackFile(const QString &file);
bool isHdf5Name(const QString &file);
// An I0 spectrum: an ".xsp" file.
bool isI0SpectrumName(const QString &file);

// Opens the part of a stack file; null with the reason in *error (naming the file) when the
// file or the part cannot be read.
std::unique_ptr<StackFile> openStackFile(const QString &file, StackPart part, QString *error);

#endif
