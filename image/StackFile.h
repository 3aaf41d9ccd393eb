#ifndef SORBENTINE_STACKFILE_H
#define SORBENTINE_STACKFILE_H

#include <QString>

#include <memory>

class TiffData;

// A file that holds a whole stack (an HDF5 file, a ".hdr" header with its ".xim" images, an
// Xradia ".txrm"/".xrm" file or a TIFF file of many pages), read one image at a time. Which part
// of it a loader reads: the I1 loader reads the sample images, the I0 loader the flat images (or
// the I0 spectrum it holds; a TIFF's pages are the I0 images).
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
    // Where image i stands in the file: the images are read in order of rising energy, and
    // the log and the file lists number each by its place in the file.
    virtual int fileIndex(int i) const { return i; }
    // About how many bytes one image takes once read; -1 when the file does not say before
    // its images are read.
    virtual qint64 imageBytes() const { return -1; }
    // How the unit of the energies was taken when the file does not give it, in the user's
    // language, for the load's summary line ("energies in keV, by their values (no units
    // attribute)"); empty when the file gives it.
    QString unitClause;
};

// The highest energy a stack may give, in eV (1 MeV): anything above is a wrong unit or a
// damaged file.
constexpr double maxStackEnergy = 1e6;

// Checks the energies a stack file gives for its images (in eV, in the file's order) and puts
// the images' indices into `order`, by rising energy. False, with the reason naming `file`
// in *error, for an energy that is not a number, is 0 or less or above maxStackEnergy, or is
// listed twice (images counted from 1 in the file's order); no energies are no order.
bool orderByEnergy(const QVector<double> &energies, const QString &file, QVector<int> &order, QString *error);

// "FILE?slice=N" names slice N of a 4-D stack in the HDF5 file FILE, opened as an ordinary
// stack; a name that is itself an existing file is that file. Such names are taken apart here
// alone.
struct StackFileName
{
    QString file;   // the file to open
    int slice = -1; // -1: the file's whole stack
    QString error;  // when "?slice=" is followed by no slice number: a message naming the file
};
StackFileName splitStackFileName(const QString &name);

// True for a file that a StackFile reads (and for FILE?slice=N): an ".hdr" header, an ".xrm" or ".txrm" file, an HDF5
// file (its signature, or one of the names ".h5", ".hdf5", ".hdf", ".nxs", so that a damaged one
// gets HDF5's message), or a TIFF file of more than one page (a single-page TIFF is an image of a
// series).
bool isStackFile(const QString &file);
bool isHdf5Name(const QString &file);
// An I0 spectrum: an ".xsp" file. Such a file gives I0 values, not images: the I0 loader
// hands its points over whole (LoadTiff::spectrumLoaded), and the I0 of each I1 image is
// taken from them (I0Spectrum::valuesAt).
bool isI0SpectrumName(const QString &file);

// Opens the part of a stack file; null with the reason in *error (naming the file) when the
// file or the part cannot be read, or its energies are refused (orderByEnergy). The images
// come in order of rising energy.
std::unique_ptr<StackFile> openStackFile(const QString &file, StackPart part, QString *error);

#endif
