#ifndef SORBENTINE_SPECTRAEXPORT_H
#define SORBENTINE_SPECTRAEXPORT_H

// The per-pixel spectra export of the main window: one text file with the spectrum of every
// block of the region, in one of three forms (Form), each a header of seven lines (the form's
// own first line, the ranges, sizes and steps: SpectraText::headerText) and one line a block,
// "cx cy" followed by what the form writes (mainwindow/BodySpectraText.h):
//   - Normalized: the energy-shift map's value at the block centre, then the pairs of the
//     block's spectrum normalised with the form's bin recipe ("Body-SaveEach", with that
//     shift), the values (μ − post) / (post − pre);
//   - RawXafs: the shift, then the pairs of the block's absorption spectrum;
//   - Raw: the pairs of the block's raw I1 spectrum.
// A name without a suffix gets ".dat".
//
// It owns nothing that outlives an export: the file being written belongs to the pass.
// It reads, when an export starts, a value snapshot (Input): the region (the view's selection,
// else its visible window, in bins of the form's half sizes), what the bins are made of (the
// stacks and the energy-shift map as values) and, for the normalised form, the recipe.
//
// Threads: every function is called on the main thread. The pass runs on the window's run
// engine as a holding pass; the kernels on the pool threads write the blocks' lines into
// chunks of memory of the export's own (SpectraText::TextChunks) and read only the snapshot;
// the record callback hands the lines to the file on the main thread in region order, so the
// file is the same to the byte for any number of threads. The line "Save Xafs Spectra :
// Progress <percent>" goes to the debug output at the start of each row.
//
// How an export ends: the file is written whole or not at all (SafeWrite), into a temporary
// file that replaces the old one only when complete. A write that fails is reported naming the
// file and stops the pass; a pass stopped (by that, or by a data change) leaves the old file as
// it was. Without I1 images nothing happens; a file that cannot be opened is reported and no
// pass starts.

#include "analysis/AnalyzeCond.h"
#include "runs/BinRecipe.h"
#include "runs/BinSpectrumSource.h"
#include "runs/RunEngine.h"

#include <QString>

#include <functional>
#include <memory>

namespace SpectraText {
struct TextChunk;
}

class SpectraExport
{
public:
    enum class Form { Normalized, RawXafs, Raw };

    // The forms the window's check boxes ask for; saveChecked writes them in this order.
    struct Checked
    {
        bool normalized = false;
        bool rawXafs = false;
        bool raw = false;
    };

    // What an export reads, taken when it starts.
    struct Input
    {
        AnalyzeCond region;
        BinSpectrumSource source; // with the energy-shift map
        BinRecipe recipe; // of the normalised form
        Form form = Form::Raw;
    };

    // One block's line, where a pool thread wrote it.
    struct Record
    {
        std::shared_ptr<const SpectraText::TextChunk> chunk;
        int offset = 0;
        int size = 0;
    };

    struct Hooks
    {
        // The view's region in bins of the form's half sizes; false without I1 images.
        std::function<bool(AnalyzeCond &)> region;
        // Stops the pass under way (before the file opens, and when a write failed).
        std::function<void()> stopPass;
        // What the bins read, as values for the pool threads (with the energy-shift map).
        std::function<BinSpectrumSource()> source;
        // The form's bin recipe as it stands.
        std::function<BinRecipe()> recipe;
        // The line a pass writes at the start of a row, with its progress (percent); called on
        // pool threads.
        std::function<QString(double percent)> progressLine;
        std::function<void(RunEngine::Pass<Record>)> startHoldingPass;
        // The Progress Log's line naming the file written.
        std::function<void(const QStringList &fileNames)> logSaved;
    };

    explicit SpectraExport(Hooks hooks);

    // Starts an export of one form into fname as described above; false when nothing is
    // written (no image, the file cannot be opened).
    bool save(const QString &fname, Form form);
    // The checked forms one after the other into the same name (each export stops the one
    // before it, so only the last checked form's file is written complete).
    void saveChecked(const QString &fname, Checked forms);

    // The first line of each form's file.
    static const char *formatLine(Form form);

private:
    Hooks hooks;
};

#endif
