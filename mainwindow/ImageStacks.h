#ifndef SORBENTINE_IMAGESTACKS_H
#define SORBENTINE_IMAGESTACKS_H

// The image stacks of the main window: the I1 and I0 stacks with the dark image, the I0
// sources (the I0 images, the total-I0 spectra of either stack), the energy-shift map, and the
// two loaders with their threads and the bookkeeping of their loads.
//
// Owns: every image of both stacks and the dark image; the two LoadTiff loaders and their
// QThreads (made and started by start(), deleted by release() or the destructor); the
// total-I0 spectra; the energy-shift map. It does not own the panels and the colour bar of
// its Form (the window's form), nor anything its hooks reach.
//
// Threads: every function is called on the main thread. The loaders run in their own threads;
// what they hand over reaches loaded() and loadEnded() through the owner's queued slots. No
// pool thread ever sees this object: a pass reads a BinSpectrumSource, a value snapshot taken
// on the main thread; passSource() carries its own copy of the energy-shift map.
//
// Promises:
//   - Everything here that changes what a pass reads (an image arriving or cleared, the dark
//     image, an image's offsets, the I1 total-I0 spectrum) calls hooks.stopPass first.
//   - Loads are numbered per stack in the order they are requested (request()); the loader
//     ends them in that order (loadEnded()). A request for a new list supersedes every earlier
//     one of its stack: images still on their way for those are deleted when they arrive,
//     never listed.
//   - The loader is told taken() for every image it handed over, kept or deleted, once it has
//     been dealt with, so a loader never waits for an image that is gone.
//   - After shutDown() every image that still arrives is deleted and no hook is called for it.
//
// Ending: the owner calls stopLoaders(), waits for loaderThreads(), calls shutDown() and then
// delivers the loader events still posted to it, so that the images on their way are deleted;
// release() (or the destructor) deletes the loaders, their threads and every image, ending
// threads still running first.

#include "image/TiffData.h"
#include "mainwindow/BinSpectrumSource.h"
#include "spectrum/Spectrum.h"
#include "spectrum/XafsSpectrum.h"
#include "widgets/Analyzed2DRes.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ColorBar;
class LoadTiff;
class QThread;
class SelectDataFiles;

class ImageStacks
{
public:
    enum class Stack { I1, I0 };

    // What the stacks reach of the window, filled by its set-up.
    struct Hooks
    {
        // Stops the pass under way before the data it reads changes.
        std::function<void()> stopPass;
        // An image was added and is to be shown: for I1 the spectrum at the current point and
        // the stack's size, slider and selection; for I0 the spectrum.
        std::function<void(Stack)> shown;
        // The current (not superseded) I1 list has ended.
        std::function<void()> i1ListEnded;
        // Load number `call` of the stack has ended (counted from 1, superseded ones too).
        std::function<void(Stack, quint64 call)> loadEnded;
        // A single HDF5 file picked as I1 brings its flats as a new I0 list and its dark images
        // as the dark image; the window's own slots do that.
        std::function<void(const QStringList &files)> readI0Files;
        std::function<void(const QString &file)> selectDark;
    };

    // The form's widgets the arrivals are listed in.
    struct Form
    {
        SelectDataFiles *i1Panel = nullptr;
        SelectDataFiles *i0Panel = nullptr;
        ColorBar *colorBar = nullptr; // every arriving image takes it
    };

    // The image size: that of the first I1 image, or of a shift map read before any image;
    // -1 before either.
    struct Size
    {
        int w = -1;
        int h = -1;
    };

    explicit ImageStacks(Hooks hooks);
    ~ImageStacks(); // release()
    ImageStacks(const ImageStacks &) = delete;
    ImageStacks &operator=(const ImageStacks &) = delete;

    // Makes both loaders and their threads and starts the threads; the I0 loader reads the
    // flats of a stack file. At most `handedOver` images of each loader wait to be taken.
    void start(const Form &form, int handedOver);

    LoadTiff *loader(Stack s) const { return s == Stack::I1 ? i1Loader : i0Loader; }
    QThread *loaderThread(Stack s) const { return s == Stack::I1 ? i1Thread : i0Thread; }
    const QVector<TiffData *> &images(Stack s) const { return s == Stack::I1 ? i1Stack : i0Stack; }
    // Image i of the stack, null when there is none at i.
    TiffData *imageAt(Stack s, int i) const;
    const TiffData *dark() const { return darkImage; }
    // The dark image's pointer itself, for a reference that follows it.
    TiffData *const &darkSlot() const { return darkImage; }
    Size &imageSize() { return size; }
    int width() const { return size.w; }
    int height() const { return size.h; }
    Analyzed2DRes &shiftMap() { return energyShiftMap; }
    const Analyzed2DRes &shiftMap() const { return energyShiftMap; }

    // --- loads ---
    // The bookkeeping of a request for the stack, right before the owner sends it to the
    // loader: numbered; a new list supersedes every earlier request of the stack.
    void request(Stack s, bool newFile);
    quint64 requestedLoads(Stack s) const { return loads(s).requested; }
    quint64 endedLoads(Stack s) const { return loads(s).ended; }
    // The I0 load that the last I1 request started for its file's flats, 0 when none.
    quint64 companionI0Load() const { return companionI0Call; }
    // Before an I1 request: no companion load yet; for a new list of one HDF5 file, its flats
    // (or monitor) as a new I0 list and its dark images as the dark image, through the hooks.
    void loadCompanions(const QStringList &files, bool newFile);
    // An image the stack's loader handed over (from files[fNo]); owned from here on.
    void loaded(Stack s, TiffData *data, int fNo);
    // The stack's loader ended a call.
    void loadEnded(Stack s);
    // Every load under way ends at its next file, and the images on their way are deleted.
    void dropLoads();
    // Asks both loaders to stop at their next file (for shutting down).
    void stopLoaders();
    // From now on every image that arrives is deleted.
    void shutDown() { closing = true; }
    // The I1 stack's first image sets the size; the I0 images made from an I0 spectrum
    // follow it. Nothing without I1 images.
    void takeI1Size();
    // Deletes the stack's images (the owner has made everything that shows them let go).
    void clear(Stack s);
    // Deletes the loaders, their threads, every image and the dark image; threads the owner
    // has not ended yet are told to stop and waited for first.
    void release();

    // --- dark image and the total-I0 spectra ---
    // The dark image from file, replacing the one there; false, with no dark image, when the
    // file gives none.
    bool readDark(const QString &file);
    void clearDark();
    // The total-I0 spectrum of the stack from file; one line "energy i0" per point is written.
    void readTotalI0(Stack s, const QString &file);

    // --- image offsets (the I1 stack alone carries them) ---
    // The offsets go to `computedOn` when it is an I1 image, else to the I1 image at `chosen`;
    // false when there is neither.
    bool setOffsets(const TiffData *computedOn, int chosen, int dx, int dy);
    void clearOffsets();

    // --- what the spectra read ---
    // The energy-shift map's value at a pixel (eV); 0 outside the map and while it is empty.
    double energyShiftAt(int x, int y) const;
    // The stacks, the dark image, the size and the total-I0 curve of I1 as values, with the
    // form's UseI0 and FluoType boxes as given.
    BinSpectrumSource binSpectrumSource(bool useI0, bool fluo) const;
    // binSpectrumSource with a copy of the energy-shift map: what a pass's kernels read.
    BinSpectrumSource passSource(bool useI0, bool fluo) const;
    // The profile through `image` along column x (vertical) or row y (horizontal): the box sums
    // of half sizes (dx, dy), as absorbance against the I0 stack when asked; empty without an
    // image or outside the size.
    Spectrum verticalProfile(const TiffData *image, int x, int dx, int dy, bool absorbance) const;
    Spectrum horizontalProfile(const TiffData *image, int y, int dx, int dy, bool absorbance) const;

private:
    // Calls are numbered in the order they are requested, and the loader ends them in that
    // order; images of a call below acceptFrom were superseded by a new list and are dropped.
    struct LoadCount
    {
        quint64 requested = 0;
        quint64 ended = 0;
        quint64 acceptFrom = 1;
        bool current() const { return ended + 1 >= acceptFrom; }
    };
    LoadCount &loads(Stack s) { return s == Stack::I1 ? i1Loads : i0Loads; }
    const LoadCount &loads(Stack s) const { return s == Stack::I1 ? i1Loads : i0Loads; }
    SelectDataFiles *panel(Stack s) const { return s == Stack::I1 ? form.i1Panel : form.i0Panel; }
    QVector<TiffData *> &stack(Stack s) { return s == Stack::I1 ? i1Stack : i0Stack; }
    void stopPass() const;

    Hooks hooks;
    Form form;
    QThread *i1Thread = nullptr;
    QThread *i0Thread = nullptr;
    LoadTiff *i1Loader = nullptr;
    LoadTiff *i0Loader = nullptr;
    LoadCount i1Loads;
    LoadCount i0Loads;
    quint64 companionI0Call = 0;
    bool closing = false;
    QVector<TiffData *> i1Stack; // in arrival order
    QVector<TiffData *> i0Stack;
    TiffData *darkImage = nullptr; // null when none
    Size size;
    Analyzed2DRes energyShiftMap{QStringLiteral("a2d esm")};
    XafsSpectrum totalI0ofI1;
    XafsSpectrum totalI0ofI0;
};

#endif
