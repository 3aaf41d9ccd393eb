#ifndef SORBENTINE_PHASEWIRING_H
#define SORBENTINE_PHASEWIRING_H

// The window's side of the phase analysis (runs/PhaseRuns.h): the panel "Stack Analysis" wired
// to the runs, the map of the phase analysis the image view shows, and the cluster spectra
// handed to the analysis panel's reference rows.
//
// Ownership and lifetime: the main window builds it with the panel, after the runs, and deletes
// it before the panel; it owns the phase map and nothing else. The panel, the runs, the analysis
// panel, the form and the batch answering are the window's and outlive it.
//
// The steps: each one asked for is numbered, for the batch answers. The wiring keeps the number
// of the step under way and of the one being started (0 outside its start); the runs' end hook
// answers the batch under endingStep(): a step ends under the number it started with, and a step
// refused at its start ends at once under its own number, leaving a step under way running. A
// step the panel's buttons started ends with its first map on the view (the first score map, the
// cluster map); a script's step leaves the view as it is.
//
// Threads: the main thread only.

#include "panels/StackAnalysis.h"
#include "runs/PhaseRuns.h"
#include "widgets/Analyzed2DRes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Analyzer;
class BatchAnswers;
class QPainter;
class Ui_Body;

class PhaseWiring : public QObject
{
public:
    struct Parts
    {
        Ui_Body &ui; // the image view the maps are shown in, and its ShowResAnalysis
        StackAnalysis *panel;
        PhaseRuns &runs;
        Analyzer *analyzer; // whose reference rows take the cluster spectra
        BatchAnswers &batch;
    };
    explicit PhaseWiring(Parts parts);

    // The number of the step that ends now: the one being started while its start refuses it,
    // else the one under way.
    quint64 endingStep() const { return startingStep ? startingStep : runningStep; }

    // The steps with the panel's settings as they stand; true when the step started (its end
    // answers a waiting batch line), false when it could not (the reason as a red line).
    bool startComponents();
    bool startClusters();
    // The non-negative components; "from the references" takes the analysis panel's used
    // reference rows, their curves (normalised when the analysis reads normalised values)
    // interpolated onto the window's energies.
    bool startNnma();
    // The line being carried out waits for the step just started.
    void awaitStep();
    // Shows a map of the phase analysis in the image view (score maps numbered from 1); false
    // without it.
    bool showMap(StackAnalysis::MapKind kind, int n);
    // Writes the cluster spectra as spectrum files into folder and puts them into the analysis
    // panel's reference rows from row 0, each used, with straight base lines and no shift; rows
    // are added as needed and the rows after them are not used. The files written and read
    // back into their rows (one that could not be read is reported); none (reported) without
    // clusters, when a spectrum cannot be normalised or a file cannot be written, the rows then
    // unchanged.
    QStringList useClustersAsReferences(const QString &folder);
    // The same with the non-negative components' spectra (nnma_1.dat, …).
    QStringList useNnmaAsReferences(const QString &folder);

    // The map shown when the panel asked for one.
    Analyzed2DRes &map() { return phaseMap; }
    // The view shows the phase map (rather than the analysis panel's current map).
    bool mapShown() const;
    // The result map the view shows and the map exports save: the phase map while the view
    // shows it, else the analysis panel's current map.
    Analyzed2DRes *shownResultMap();
    // A save the panel's buttons asked for wrote these files.
    std::function<void(const QStringList &files)> savedByHand;
    // The legend of the cluster map, or of the analysis panel's map of classes, while the view
    // shows it, in the view's top left corner.
    void drawLegend(QPainter *p) const;

private:
    bool startStep(PhaseRuns::Step kind);
    // The panel's Stop buttons and starts as the step under way allows.
    void showStepRunning();
    void stepFinished(PhaseRuns::Step kind, bool ok);
    // The spectra files into the reference rows; notRead is the failure line of files not read
    // back (the count, of how many, the folder), what names them on the log line.
    QStringList filesAsReferences(const QStringList &files, const QString &folder, const QString &notRead,
                                  const QString &what);
    // The used reference rows' curves over the component analysis's window.
    QVector<QVector<double>> referenceSpectra() const;

    Parts parts;
    Analyzed2DRes phaseMap {QStringLiteral("Phase Map")};
    quint64 stepsAsked = 0;
    quint64 runningStep = 0; // the step under way
    quint64 startingStep = 0; // the step being started, 0 outside its start
    quint64 panelStep = 0; // the last step the panel's buttons started
    PhaseRuns::Step stepKind = PhaseRuns::Step::None; // of the step under way, or the last
};

#endif
