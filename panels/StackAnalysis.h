#ifndef SORBENTINE_STACKANALYSIS_H
#define SORBENTINE_STACKANALYSIS_H

#include "ui_StackAnalysis.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QVector>

class CurvePlot;
class QFileDialog;

// The panel "Stack Analysis", opened from the analysis panel: the settings of the phase analysis
// (the energy window, the values, centring, the score maps; the clusters' count, seed, weighting
// and the first component; the non-negative components' count, start, weights, tolerance,
// maximum of iterations and stride), the scree plot with the count chosen, the eigen-spectra, the
// cluster spectra with their legend (the colours of the cluster map), a progress bar and a Stop
// button for each of the two long steps, and the buttons that save and hand on the results.
//
// Widgets only: it shows the results it is handed as values (showComponents, showClusters) and
// hands back its settings as a value snapshot (settings()); what it asks for goes out through
// its signals, which the main window connects to the phase analysis. The batch words set its
// fields through the setters below, as a user would.
class StackAnalysis : public QFrame, public Ui_StackAnalysis
{
    Q_OBJECT

public:
    explicit StackAnalysis(QWidget *parent = nullptr);
    ~StackAnalysis() override;

    // The map the image view is asked to show: a score map (n from 1), the cluster map, the
    // error map.
    // A non-negative component's map (n from 1), their residual map.
    enum class MapKind { Score, Clusters, Error, Nnma, NnmaResidual };

    // What a step reads of the panel when it starts.
    struct Settings
    {
        bool allEnergies = true;
        double energyFrom = 0; // eV, the smaller end of the window
        double energyTo = 0;   // eV, the larger end
        bool normalised = false;
        double jumpThreshold = 1; // normalised values: bins with a smaller jump / pre-edge noise left out
        bool centred = false;
        int scoreCount = 10; // K, 1 to 40
        int components = 0;  // S, 0 before any components were found
        int clusters = 3;    // k
        quint64 seed = 1;
        double weightExponent = 0; // γ, 0 to 1
        bool dropFirst = false;
    };
    Settings settings() const;

    // The section "Non-negative components".
    struct NnmaFields
    {
        int count = 0; // k; 0: as many as the start has (the clusters'; 3 from the components)
        int start = 0; // 0 the clusters, 1 the components, 2 the references
        double lambdaSparse = 0;
        double lambdaSim = 0;
        double tolerance = 1e-4;
        int maxIterations = 500;
        int stride = 0; // 0: automatic
    };
    NnmaFields nnmaFields() const;
    struct NnmaView
    {
        QVector<double> energies; // of the window, eV
        QVector<QVector<double>> spectra; // numbered by share
        QVector<double> share;
        QVector<double> cost; // J per iteration, from the start's
        QString stopReason;
    };
    void showNnma(const NnmaView &v);
    void setNnmaCount(int k);
    void setNnmaStart(int start);
    void setNnmaLambdaSparse(double l);
    void setNnmaLambdaSim(double l);
    void setNnmaTolerance(double t);
    void setNnmaMaxIterations(int n);
    void setNnmaStride(int n);
    void setNnmaRunning(bool running);
    // The progress bar, and the iteration and J beside it (iteration < 0: no text).
    void setNnmaProgress(double percent, int iteration = -1, double cost = 0);
    void showNnmaFailure(const QString &why);

    QGroupBox *NnmaBox = nullptr;
    QSpinBox *NnmaCount = nullptr;
    QComboBox *NnmaStart = nullptr;
    QDoubleSpinBox *NnmaLambdaSparse = nullptr;
    QDoubleSpinBox *NnmaLambdaSim = nullptr;
    QDoubleSpinBox *NnmaTolerance = nullptr;
    QSpinBox *NnmaMaxIterations = nullptr;
    QSpinBox *NnmaStride = nullptr;
    QPushButton *RunNnma = nullptr;
    QPushButton *StopNnma = nullptr;
    QProgressBar *NnmaProgress = nullptr;
    QLabel *NnmaStatus = nullptr;
    QLabel *NnmaFailure = nullptr;
    CurvePlot *NnmaSpectra = nullptr;
    CurvePlot *NnmaCost = nullptr;
    QPushButton *SaveNnmaSpectra = nullptr;
    QPushButton *UseNnmaAsReferences = nullptr;
    QRadioButton *ShowNnma = nullptr;
    QSpinBox *NnmaNo = nullptr;
    QRadioButton *ShowNnmaResidual = nullptr;

    // The components found, as the panel shows them.
    struct ComponentsView
    {
        QVector<double> energies;                 // of the window, eV
        QVector<double> eigenvalues;              // descending
        QVector<QVector<double>> eigenvectors;    // one spectrum over energies per component
        int suggested = 0;                        // by the indicator function
        int elbow = 0;                            // of the scree plot
        qint64 bins = 0; // bins of the region
        qint64 leftOut = 0; // of them, left out (values not finite, small jumps)
        int scoreMaps = 0;                        // score maps made (K, at most the components)
    };
    // Shows them and sets S to the suggestion, at most the score maps made: a larger
    // suggestion is said beside S, with a button that keeps as many score maps as it needs
    // (at most 40) and analyses again. An empty view clears the plots.
    void showComponents(const ComponentsView &v);
    struct ClustersView
    {
        QVector<double> energies;           // of the whole stack, eV
        QVector<QVector<double>> spectra;   // one per cluster, largest first
        QVector<int> counts;                // members of each cluster
    };
    void showClusters(const ClustersView &v);
    // The plots emptied and the buttons that need results off (the stack or region changed).
    void clearResults();
    // S as the scree plot marks it; a number outside 1 to the components found is refused
    // (false, nothing changed).
    bool setComponentCount(int s);

    // The setters of the batch words. An energy window of 0 and 0 takes all energies.
    void setEnergyWindow(double e1, double e2);
    void setNormalised(bool f);
    void setCentred(bool f);
    void setJumpThreshold(double t);
    void setScoreCount(int k);
    void setClusterCount(int k);
    void setSeed(quint64 n);
    void setWeightExponent(double g);
    void setDropFirst(bool f);
    // What the data hold, for the panel's hints: the I1 stack's energy range, which From and To
    // show while all energies are used (lo > hi: none), and whether an energy-shift map is
    // loaded, which the note that it is not applied needs.
    void setStackRange(double lo, double hi);
    void setShiftMapLoaded(bool loaded);

    // The progress and the Stop button of a step: running enables its Stop and disables both
    // starts; percent from 0 to 100.
    void setComponentsRunning(bool running);
    void setClustersRunning(bool running);
    void setComponentsProgress(double percent);
    void setClustersProgress(double percent);
    // Why the step failed, beside its button (empty: the text goes); a step that starts or ends
    // complete takes it away.
    void showComponentsFailure(const QString &why);
    void showClustersFailure(const QString &why);

    // Made here, beside the form's own: the jump threshold (beside the score maps), the note and
    // the button of a suggestion larger than the score maps kept (beside S), and each step's
    // failure (beside its button).
    QLabel *jumpThresholdLabel = nullptr;
    QDoubleSpinBox *JumpThreshold = nullptr;
    QLabel *SuggestionCapNote = nullptr;
    QPushButton *KeepMoreScores = nullptr;
    QLabel *ComponentsFailure = nullptr;
    QLabel *ClustersFailure = nullptr;

signals:
    void componentsRequested();
    void componentsStopRequested();
    void clustersRequested();
    void clustersStopRequested();
    void componentCountChosen(int s);
    void mapRequested(StackAnalysis::MapKind kind, int n);
    void saveTableRequested(const QString &file);
    void saveSpectraRequested(const QString &file);
    void useAsReferencesRequested(const QString &folder);
    void nnmaRequested();
    void nnmaStopRequested();
    void saveNnmaSpectraRequested(const QString &file);
    void useNnmaAsReferencesRequested(const QString &folder);
    // The panel is about to be seen: the hints above are brought up to date.
    void shown();

public:
    // Beside the cluster spectra, the same spectra each scaled to run from 0 at its lowest to 1
    // at its highest value: clusters that differ only in thickness coincide there.
    CurvePlot *ClusterShapes = nullptr;
    // Beside "Drop the first component": what the first component holds.
    QLabel *DropFirstHint = nullptr;

private:
    void buildExtraControls();
    void buildNnmaControls();
    void energyChoiceChanged();
    void showEvent(QShowEvent *event) override;
    void addToolTips();
    void askMap();
    void updateButtons();
    // Shows the dialog, made at its first use; what is chosen in it goes out through chosen.
    void openDialog(QFileDialog *&dialog, const QString &title, bool folder,
                    void (StackAnalysis::*chosen)(const QString &));

    bool componentsRunning = false;
    bool clustersRunning = false;
    bool haveComponents = false;
    double stackLo = 1, stackHi = 0; // the I1 stack's energy range (lo > hi: none)
    bool haveClusters = false;
    bool nnmaRunning = false;
    bool haveNnma = false;
    int scoresWanted = 0; // the score maps the last suggestion needs, 0 when they were kept
    QFileDialog *tableDialog = nullptr;
    QFileDialog *spectraDialog = nullptr;
    QFileDialog *folderDialog = nullptr;
    QFileDialog *nnmaSpectraDialog = nullptr;
    QFileDialog *nnmaFolderDialog = nullptr;
};

#endif
