#ifndef SORBENTINE_BINSPECTRUMSOURCE_H
#define SORBENTINE_BINSPECTRUMSOURCE_H

#include "analysis/MapCells.h"
#include "image/TiffData.h"
#include "spectrum/Spectrum.h"

#include <QPointF>
#include <QVector>

#include <memory>

struct ResultsInputs;

// What a bin spectrum reads, taken on the main thread as values (ImageStacks::binSpectrumSource):
// the stacks' image lists, the dark image, the image size, the UseI0 and FluoType boxes and the
// total-I0 curve. at() reads no widget and no member of the main window or the stacks, so pool
// threads of a pass may call it side by side, as long as the images stay: the stacks stop a pass
// before anything loads, clears or changes them (ImageStacks::Hooks::stopPass).
struct BinSpectrumSource
{
    QVector<TiffData *> i1;
    QVector<TiffData *> i0;
    const TiffData *dark = nullptr;
    int imgW = -1;
    int imgH = -1;
    bool useI0 = false;
    bool fluo = false;
    bool totalI0 = false; // a total-I0 spectrum is loaded
    QVector<QPointF> totalPoints; // its I0 curve

    // The energy-shift map as a pass started: its image size, its cells and their values
    // (eV); no values while no map is loaded.
    struct ShiftMap
    {
        int W = 0, H = 0;
        MapCells cells;
        QVector<double> values;
        // The value at a pixel; 0 outside the map and while it holds no values.
        double at(int x, int y) const { return valueAt(cells, W, H, values.constData(), x, y); }
        // The same reading over a map's own cells and values (null: none).
        static double valueAt(const MapCells &cells, int W, int H, const double *values, int x, int y)
        {
            if (!values || x < 0 || y < 0 || x >= W || y >= H)
                return 0;
            const qint64 c = cells.cellAt(x, y);
            return c < 0 ? 0.0 : values[c];
        }
    };
    ShiftMap shift; // filled for the passes only (ImageStacks::passSource)

    // The bin spectrum around (x, y). A build that writes debug lines while it builds it does
    // so through debugLine (app/Log.h), so a pass writes them in region order.
    Spectrum at(int x, int y, int bx, int by) const;
    // The raw bin spectrum: the I1 box sums, no dark, no I0.
    Spectrum rawAt(int x, int y, int bx, int by) const;

    // The stacks' energies, files and metadata as the results file writes them with what a
    // run made of them (analysis/ResultsH5.h), taken while the images are there.
    std::shared_ptr<const ResultsInputs> resultsInputs() const;
};

#endif
