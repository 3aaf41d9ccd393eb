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
//   - A new list of files leaves the stack as it is until its first image (or an I0
//     spectrum) arrives: a list whose files are all refused changes nothing, neither the
//     stack nor its file list nor the view. A new empty list is cleared by the owner at once.
//   - The first image of a new I1 stack whose size differs from the I0 images read from files
//     or from the dark image writes a failure line naming both files and sizes, and the I0
//     images (or the dark image) that cannot apply to it are cleared.
//   - An I0 spectrum gives one flat I0 image per I1 energy, its value interpolated in the
//     spectrum; they are made again whenever an I1 list ends with other energies.
//   - The spectrum at the cursor, which reads the whole stack, is shown again with an arriving
//     image at most once a tenth of a second while its load goes on; one held back is shown
//     before the load's end is told.
//   - After shutDown() every image that still arrives is deleted and no hook is called for it.
//
// Ending: the owner calls stopLoaders(), waits for loaderThreads(), calls shutDown() and then
// delivers the loader events still posted to it, so that the images on their way are deleted;
// release() (or the destructor) deletes the loaders, their threads and every image, ending
// threads still running first.

#include "image/TiffData.h"
#include "runs/BinSpectrumSource.h"
#include "spectrum/Spectrum.h"
#include "spectrum/XafsSpectrum.h"
#include "widgets/Analyzed2DRes.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ColorBar;
class LoadTiff;
class QThread;
class SelectDataFiles;

// The line a load ends with in the Progress Log: "63 images of 48 × 42 loaded, 8880-9100 eV,
// in 0.4 s" (the size of the last image kept, the energies' range, the time since the request).
QString loadSummaryLine(int images, quint32 w, quint32 h, double eMin, double eMax, double seconds);

class ImageStacks
{
public:
    enum class Stack { I1, I0 };

    // What the stacks reach of the window, filled by its set-up.
    struct Hooks
    {
        // Stops the pass under way before the data it reads changes.
        std::function<void()> stopPass;
        // An image was added and is to be shown: for I1 the stack's size, slider and
        // selection; with `spectrum` also the spectrum at the current point (of either stack).
        std::function<void(Stack, bool spectrum)> shown;
        // The current (not superseded) I1 list has ended.
        std::function<void()> i1ListEnded;
        // Load number `call` of the stack has ended (counted from 1, superseded ones too).
        std::function<void(Stack, quint64 call)> loadEnded;
        // The summary line of a current load that has ended ("63 images of 48 × 42 loaded,
        // 8880-9100 eV, in 0.4 s"), before loadEnded.
        std::function<void(Stack, const QString &line)> loadSummary;
        // A single HDF5 file picked as I1 brings its flats as a new I0 list and its dark images
        // as the dark image; the window's own slots do that.
        std::function<void(const QStringList &files)> readI0Files;
        std::function<void(const QString &file)> selectDark;
        // Forgets the dark image as the window's Clear does.
        std::function<void()> clearDark;
        // Empties the stack (its images, its file list and the view's hold on them) as a new
        // list of it does; the stacks call it when they clear a stack themselves.
        std::function<void(Stack)> clearForNewList;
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
    Size &imageSize() { return size; }
    int width() const { return size.w; }
    int height() const { return size.h; }
    Analyzed2DRes &shiftMap() { return energyShiftMap; }
    const Analyzed2DRes &shiftMap() const { return energyShiftMap; }

    // --- loads ---
    // True when a new list of these files is cleared only once its first image arrives: every
    // new list of files, so that a list whose files are all refused leaves the stack as it
    // was. The owner then leaves the stack as it is.
    static bool clearsOnArrival(const QStringList &files, bool newFile);
    // True when the new list is one stack file (or I0 spectrum), whose images come all or none.
    static bool isWholeFile(const QStringList &files, bool newFile);
    // The bookkeeping of a request for the stack, right before the owner sends it to the
    // loader: numbered; a new list supersedes every earlier request of the stack. With
    // clearOnArrival the stack is cleared (hooks.clearForNewList) when the first image of this
    // request arrives, and not at all when none does; wholeFile as isWholeFile says.
    void request(Stack s, bool newFile, bool clearOnArrival = false, bool wholeFile = false);
    quint64 requestedLoads(Stack s) const { return loads(s).requested; }
    quint64 endedLoads(Stack s) const { return loads(s).ended; }
    // The I0 load that the last I1 request started for its file's flats, 0 when none.
    quint64 companionI0Load() const { return companionI0Call; }
    // Before an I1 request: no companion load yet; for a new list of one HDF5 file, its flats
    // (or monitor) as a new I0 list and its dark images as the dark image, through the hooks.
    void loadCompanions(const QStringList &files, bool newFile);
    // An image the stack's loader handed over (from files[fNo]); owned from here on.
    void loaded(Stack s, TiffData *data, int fNo);
    // The I0 loader handed over an I0 spectrum: refused (a failure line naming the file, the
    // I0 stack as it was) when it does not cover the I1 energies or counts 0 or less among
    // them; else it replaces the I0 stack.
    void spectrumLoaded(const QString &file, const QVector<QPointF> &points);
    // The stack's loader ended a call. A list whose energies fall gets a line saying so.
    void loadEnded(Stack s);
    // Every load under way ends at its next file, and the images on their way are deleted.
    void dropLoads();
    // Stop asked for the stack's loads under way and waiting; false when there is none. A new
    // list of one stack file of which nothing has arrived yet is dropped whole and leaves the
    // stack as it was, as a refused file does; one whose images are being handed over is let
    // end. Any other load ends at its next file and keeps the images already read. Each ends
    // with its summary line; a dropped one with "load stopped, nothing loaded".
    bool stopLoad(Stack s);
    // Asks both loaders to stop at their next file (for shutting down).
    void stopLoaders();
    // From now on every image that arrives is deleted.
    void shutDown() { closing = true; }
    // The I1 stack's first image sets the size; the I0 images made from an I0 spectrum
    // follow it. Nothing without I1 images.
    void takeI1Size();
    // Deletes the stack's images (the owner has made everything that shows them let go); for
    // I0 also the I0 spectrum they were made from.
    void clear(Stack s);
    // The file of the I0 spectrum the I0 stack is made from; empty when none.
    QString i0SpectrumFile() const { return spectrum.file; }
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
        quint64 clearOnArrival = 0; // the request whose first arrival clears the stack; 0 none
        quint64 wholeFile = 0; // the latest request of a stack file cleared on arrival
        quint64 droppedTo = 0; // the loads up to this one were stopped before anything came
        QVector<double> energies;   // of the images of the call being delivered
        QString fallingAt;          // the first image of that call whose energy falls
        bool current() const { return ended + 1 >= acceptFrom; }
        // When each request not yet ended was made (ms of the stacks' clock), in order, and
        // what the load that runs now has kept.
        QVector<qint64> requestedAt;
        int kept = 0;
        double eMin = 0, eMax = 0;
        quint32 w = 0, h = 0;
        QString unitClause; // how the unit of a stack file's energies was taken, if it was
        qint64 shownAt = -1; // when the load showed the spectrum last (the stacks' clock); -1 none
        bool shownPending = false; // the spectrum of an arrival of the load was held back
    };
    // The deferred clear of a new list, once something of it arrives.
    void clearForArrival(Stack s);
    // The first image of a new I1 stack: the I0 images and the dark image of another size
    // are named in a failure line and cleared.
    void clearMismatched(const TiffData &first);
    // The I0 stack from the I0 spectrum at the I1 energies, unless it already is; false,
    // with the reason in *error, when the spectrum does not fit them.
    bool applySpectrum(QString *error);
    // The energies of the I1 images, rising, each once.
    QVector<double> i1Energies() const;
    // Empties the I0 stack as a new list does, the I0 spectrum kept when asked.
    void emptyI0(bool keepSpectrum);
    LoadCount &loads(Stack s) { return s == Stack::I1 ? i1Loads : i0Loads; }
    const LoadCount &loads(Stack s) const { return s == Stack::I1 ? i1Loads : i0Loads; }
    SelectDataFiles *panel(Stack s) const { return s == Stack::I1 ? form.i1Panel : form.i0Panel; }
    QVector<TiffData *> &stack(Stack s) { return s == Stack::I1 ? i1Stack : i0Stack; }
    void stopPass() const;

    Hooks hooks;
    Form form;
    QElapsedTimer clock;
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
    struct HeldSpectrum
    {
        QString file;
        QVector<QPointF> points;
    } spectrum; // the I0 spectrum the I0 stack is made from
};

#endif
