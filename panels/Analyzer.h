#ifndef SORBENTINE_ANALYZER_H
#define SORBENTINE_ANALYZER_H

#include "analysis/AnalyzeCond.h"
#include "analysis/AnalyzeProc.h"
#include "analysis/RowSnapshots.h"
#include "analysis/SubsetFits.h"
#include "panels/AElemsConds.h"
#include "panels/EShiftMapDialog.h"
#include "panels/SumUpCtrl.h"
#include "runs/MapRunSettings.h"

#include "spectrum/SuggestElm.h"
#include "spectrum/XafsSpectrum.h"
#include "ui_Analyzer.h"
#include "widgets/Analyzed2DRes.h"
#include "widgets/FileDialogs.h"

#include <QFrame>
#include <QString>
#include <QVector>

class ElemCtrl;
class LCFReference;
class QCheckBox;
class QFileDialog;
class QComboBox;
class QLabel;
class QSpinBox;
class QTableWidget;
class QButtonGroup;
class QCloseEvent;
class QThread;
class RunProgress;
class Tavrinel;

// The header of an energy-shift map file as read; the panel only looks at `valid` after the
// main window's loadMap has answered. All fields are 0 (valid false) until read.
struct EMPHeader
{
    bool valid = false;
    int W = 0, H = 0;   // image size, pixels
    int bx = 0, by = 0; // half bin width and height
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    double stdEdgeEnergy = 0; // eV
    double spacing = 0;       // crystal lattice spacing d, Å
};

// The analysis panel: five modes (LCF / MLCF, residual absorption, element analysis, sum up,
// map processing), the reference and element rows, every result map that is not a row's, and
// the analysis worker with its thread.
//
// Requests to the worker carry value snapshots of the rows taken here, in the GUI thread, and
// a request number. Every answer names its request; the panel takes only the answer to the
// request it sent last of that kind (during a 2D run: to the requests of that run), so an
// answer meant for an earlier spectrum (the one under the cursor before the run began, or
// element rows since rebuilt) is dropped. Every request taken is relayed by one finished()
// or analyzeElemsFinished(), also one the worker ended early (lcfResult.ranFit() false). The
// accepted answers are kept in `lcfResult` and `elemsResult`: a 2D run reads them after the
// relay, in place of the worker's own vectors, which belong to its thread.
class Analyzer : public QFrame, public Ui_Analyzer
{
    Q_OBJECT

public:
    explicit Analyzer(QWidget *parent = nullptr);
    ~Analyzer() override;

    Tavrinel *view;
    // The suggestion of the last analyzeSpectrum call: Sorbentine's conditions, the earlier
    // builds' suggested edge energy (eV; none when not > 0).
    SuggestElm sElm;
    double suggestedEeV = -1.0;
    QButtonGroup *refGroup = nullptr;
    QVector<LCFReference *> refs;
    XafsSpectrum spectrum;
    XafsSpectrum fitted;
    Analyzed2DRes zansaMap{QStringLiteral("a2d Zansa")};
    bool contAccess = false;
    QThread *thread = nullptr;
    AnalyzeProc *worker = nullptr;
    Analyzed2DRes dmutMap{QStringLiteral("a2d DMut")};
    Analyzed2DRes restMap{QStringLiteral("a2d Rest")};
    Analyzed2DRes ratioMap{QStringLiteral("a2d Rati")};
    qint32 lcfKinds = 2;
    QVector<ElemCtrl *> elems;
    QVector<double> jumps;
    QButtonGroup *elemsDispGroup = nullptr;
    QButtonGroup *mainTargetGroup = nullptr;
    QButtonGroup *elemShowGroup = nullptr;
    // Read before any correlation was computed (an element run files it for every bin): the
    // value of proportional ratios, which the field shows from the start.
    double correlation = 1.0;
    double corThreshold = 0.999;
    bool corAbove = false;
    Analyzed2DRes elemsCorMap{QStringLiteral("a2d ElemsCor")};
    Analyzed2DRes elemsCorThMap{QStringLiteral("a2d ElemsCorTh")};
    bool settingCorrelation = false;
    QButtonGroup *modeGroup = nullptr;
    Analyzed2DRes sumUpMap{QStringLiteral("Sum Up Img")};
    Analyzed2DRes processedMap{QStringLiteral("Processed Map")};
    Analyzed2DRes eShiftMap1{QStringLiteral("E-Shift Map 1")};
    Analyzed2DRes eShiftMap2{QStringLiteral("E-Shift Map 2")};
    OnFirstUse<EShiftMapDialog> map1Dialog; // over the panel
    OnFirstUse<EShiftMapDialog> map2Dialog;
    // The button that opens the panel "Stack Analysis" (stackAnalysisAsked); none in the earlier
    // builds.
    QPushButton *ShowStackAnalysis = nullptr;
    // The button that opens the panel "Edge and White Line" (edgeWhiteLineAsked); none in the
    // earlier builds.
    QPushButton *ShowEdgeWhiteLine = nullptr;

    // The constrained fit (this build only; the earlier builds fit without constraint and
    // leave these null and the maps empty): the constraint, the maps of a constrained 2D run
    // (squared R-factor, reduced χ²) and of a best-subset run (the subset's number), the
    // combinatorial fit at the cursor and its list.
    QComboBox *LCFConstraintBox = nullptr;
    QRadioButton *ShowRFactor = nullptr;
    QRadioButton *ShowChi2 = nullptr;
    QRadioButton *ShowSubset = nullptr;
    QPushButton *SaveWeights = nullptr; // the weights table of the last 2D LCF run
    QFileDialog *weightsDialog = nullptr;
    QCheckBox *BestSubset = nullptr;
    QLabel *FitStatistics = nullptr;
    QPushButton *CombinatorialFit = nullptr;
    QSpinBox *CombinatorialMax = nullptr;
    QTableWidget *CombinatorialTable = nullptr;
    Analyzed2DRes rFactorMap{QStringLiteral("a2d RFactor2")};
    Analyzed2DRes chi2Map{QStringLiteral("a2d RedChi2")};
    Analyzed2DRes subsetMap{QStringLiteral("a2d BestSubset")};
    // The combinatorial fit's subsets as listed (at most the best 16), best first.
    QVector<SubsetFit> combinatorial;
    static constexpr int combinatorialListed = 16;
    static constexpr int combinatorialShownRows = 8; // rows in sight without scrolling
    // The 2D best-subset run fits every subset of at most this many used references.
    static constexpr int bestSubsetMaxReferences = lcfBestSubsetMaxReferences;

    // The constraint chosen (None in the earlier builds); 0, 1, 2 set it (other values, and 2
    // in the MLCF mode: false).
    LCFConstraint lcfConstraint() const;
    bool setLCFConstraint(int c);
    // Why constraint c is refused with the fit chosen (MLCF's weights are amounts, which need
    // not sum to one), or empty: "Non-negative and summing to one" in the MLCF mode. Empty in
    // the earlier builds.
    QString lcfConstraintRefusal(int c) const;
    static QString lcfConstraintRefusal(bool mlcf, LCFConstraint c);
    // Every subset of 1 … M used references (M the panel's, 4 at first) fitted to the
    // spectrum shown, under the constraint chosen, the best 16 listed. False (nothing changed)
    // during a 2D run, without a spectrum or without a used reference.
    bool runCombinatorialFit();

    // The last answers taken (see above). lcfResult.rows names the row of every coef/amount.
    LCFResult lcfResult;
    ElemResult elemsResult;

    // Mode n: 0 LCF / MLCF, 1 residual absorption, 2 element analysis, 3 sum up, 4 map
    // processing; other values do nothing.
    void selectAnalysisMode(int n);
    int lcfMapKind();
    // 0 selects the kind-1 map ("Ratio"), 1 the kind-0 map ("DMut").
    void selectLCFMapKind(int n);
    Analyzed2DRes *currentMap();

    // The element operations of the batch executor; rows are found by their Name text.
    void selectElemsDispMode(int n);
    void setSortByANo(bool f);
    void setElemsDE(double v);
    void setElemNoNeg(const QString &name, bool f);
    void setElemThDMut(const QString &name, double v);
    void setElemROI(const QString &name, double s, double e);
    void setElemUse(const QString &name, bool f);
    void showElem(const QString &name);
    void selectMainTarget(const QString &name);

    // The suggestion the panel keeps for its refits, as a spectrum it analyses leaves it.
    void keepSuggestion(const SuggestElm &s) { sElm = s; }
    void keepSuggestion(double s) { suggestedEeV = s; }
    // The kept suggestion of this build's type (FitSuggestion).
    template <typename T>
    const T &keptSuggestion() const;
    // The element rows' fields, jumps and elemsResult as an accepted element answer sets them.
    void showElemsResult(const ElemResult &result);

    void loadMap1(const QString &fname);
    void loadMap2(const QString &fname);

    // The reference set of the next request. A 2D run bracketed by setContAccess(true) and
    // setContAccess(false) is fitted against the set taken at its first bin, whatever the user
    // changes meanwhile. The flags written directly do not tell where one run ends and the next
    // begins, so then every request takes the rows as they stand.
    LCFRefSnapshots referenceSet();
    ElemCtrlSnapshots elemSnapshots() const;
    // What the 2D element run reads of the rows besides their conditions (runs/MapRunSettings.h).
    using ElemsRunRows = ::ElemsRunRows;
    ElemsRunRows elemsRunRows() const;
    // The element rows' Name texts in row order.
    QStringList elemNames() const;
    // In the LCF mode with no reference map chosen for display (at first the residual-absorption
    // choice is checked), chooses the first used reference's, so that a run's maps are seen.
    void showFirstUsedReference();

    // What the 2D LCF run reads of the panel when it starts (runs/MapRunSettings.h).
    using LCFSettings = ::LCFSettings;
    LCFSettings lcfSettings() const;
    // What the residual-absorption run reads: its factor and its energy (eV) as entered.
    struct RASettings
    {
        double factor = 0;
        double energy = 0;
    };
    RASettings raSettings() const;
    // The mode chosen: LCF / MLCF, element analysis.
    bool lcfModeChosen() const;
    bool elemsModeChosen() const;
    // The maps are shown at every new row of a run: of the LCF run, of the element run.
    bool lcfMapsShownOnTheWay() const;
    bool elemsMapsShownOnTheWay() const;
    // The element run's background conditions and the sum-up ranges as they stand.
    AElemsCondsSnapshot elemsBackgrounds() const;
    QVector<SumUpRange> sumUpRanges() const;

    // The maps the 2D LCF run fills, as their values (runs/MapRunSettings.h): every reference
    // row's (amounts, fractions; lcfKinds of them) and the panel's own.
    using LCFRunMaps = ::LCFRunMaps;
    LCFRunMaps lcfRunMaps();
    // The maps the 2D element run fills, as their values (runs/MapRunSettings.h): every element
    // row's and the two correlation maps.
    using ElemsRunMaps = ::ElemsRunMaps;
    ElemsRunMaps elemsRunMaps();
    // The panel's result map (a row's or its own) whose values `values` are; null for any other.
    Analyzed2DRes *resultMap(const MapData *values);
    // The pictures of the panel's maps among `maps` made anew from their values, in that order.
    void makePictures(const QVector<MapData *> &maps);
    // What the colour bar names the values of one of the panel's maps; the map's name for any
    // other.
    QString quantityOf(const MapData &values);
    // Reference row `row` by the file it read ("Ref n", counted from 1, before one is read).
    QString referenceLabel(int row) const;
    // A subset of the used references (bit j: the j-th of usedRows) by their labels, "A + B".
    QString subsetLabel(quint32 bits, const QVector<int> &usedRows) const;
    // The panel's map whose values `values` are holds classes: value i in entry i of a discrete
    // table, named names[i] in the view's legend (see Analyzed2DRes::setClassColours); value 0
    // takes the colour of what no class holds.
    void showClasses(const MapData &values, const QStringList &names);
    // A 2D LCF run's latest bin: its answer is the panel's last (lcfResult), its residual is
    // shown when its fit ran, and its fitted curve, when one is given, is the panel's.
    void setLatestLcfAnswer(const LCFResult &result, const XafsSpectrum *fittedCurve);
    // The correlation field's value, as an element run keeps it bin by bin (see correlation),
    // and the threshold below which the thresholded map holds 0.
    double keptCorrelation() const { return correlation; }
    void keepCorrelation(double c) { correlation = c; }
    double correlationThreshold() const { return corThreshold; }
    // The last element answer taken (see above).
    const ElemResult &latestElemsAnswer() const { return elemsResult; }
    // The buttons that choose the analysis mode.
    const QButtonGroup *modeButtons() const { return modeGroup; }

signals:
    void askAnalyze();
    // "Save Weights": the weights table of the last 2D LCF run into this file.
    void saveWeightsAsked(const QString &file);
#if SORBENTINE_BUILD == 0
    void analyzeSpectrum0(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, bool isMLCF,
                          double sE0, double eE0, const SuggestElm &sElm);
    void analyzeSpectrumConstrained(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request,
                                    bool isMLCF, double sE0, double eE0, const SuggestElm &sElm, int constraint);
#else
    void analyzeSpectrum0(const XafsSpectrum &s, const LCFRefSnapshots &lcfrs0, quint64 request, bool isMLCF,
                          double sE0, double eE0, double suggestedEeV);
#endif
    void finished();
    void askAnalyzeElems();
    void analyzeSpectrumElems0(const XafsSpectrum &s, const ElemCtrlSnapshots &elems, quint64 request, int mainT,
                               const AElemsCondsSnapshot &aec);
    void analyzeElemsFinished();
    void askRAAnalyze();
    void changedSelection();
    void setNewCorrelation(double cor);
    void askSumUp();
    // The receivers run directly and fill their arguments before the emission returns.
    void loadMap(QString fname, Analyzed2DRes &map, EMPHeader &empH);
    void askAnalyzeCond(AnalyzeCond &ac);
    // The element rows are about to be replaced (their maps go with them).
    void elemRowsRebuilding();
    void stackAnalysisAsked();
    void edgeWhiteLineAsked();
    // A reference row is about to go: what holds its maps lets them go.
    void refRowRemoving(int row);

private slots:
    void addNewRef();
    void analyzeSpectrumFinished(const LCFResult &result);
    void analyzeSpectrumElemsFinished(const ElemResult &result);
    void selectedNewRef(int i);
    void scalePolicyChanged(bool f);
    void selectedImgChanged(bool);
    void setElemsStd();
    void calcCorrelation();
    void newCorTh();
    void processMaps();
    void captureAsMap1();
    void captureAsMap2();

public slots:
    void show();
    // Also run by the setters below after they write a field, and by the 2D runs as a bin is
    // recorded.
    void scaleChanged();
    void newElems();
    void recalcCorMap();
    void setCorrelation(double cor);
    void noticedNewZ(double z);
    // Both continuous-access flags at once; a 2D run should start and end with it (see
    // referenceSet).
    void setContAccess(bool f);
    void setLCFMode(int f);
#if SORBENTINE_BUILD == 0
    void analyzeAndShowSpectrum(XafsSpectrum s, SuggestElm sElm);
    void analyzeSpectrum(XafsSpectrum &s, SuggestElm sElm);
#else
    void analyzeAndShowSpectrum(XafsSpectrum s, double suggestedEeV);
    void analyzeSpectrum(XafsSpectrum &s, double suggestedEeV);
#endif
    void reAnalyzeSpectrum();
    void setProgress(double perCent);
    void setElemsProgress(double perCent);
    // The bars of the pass under way with their Stop: beside ElemsProgress for an element
    // run, beside Progress for every other pass.
    RunProgress *lcfRunBar() const
    {
        return lcfRunProgress;
    }
    RunProgress *elemsRunBar() const
    {
        return elemsRunProgress;
    }
    // Takes reference row `row` (from 0) away with its maps; the rows after it move up. Refused,
    // with a failure line, while a 2D run is under way or for a row the panel does not have.
    bool removeRef(int row);
    void setLCFStd(int no, bool use, double dE, QString fname, QString isVic);
    void selectImage(int id);
    void setRaEnergy(double eng);
    void setRaFactor(double factor);
    void setFixedScale(bool f);
    void setDMutScaleMax(double max);
    void setDMutScaleMin(double min);
    void setRatioScaleMax(double max);
    void setRatioScaleMin(double min);
    void setNormalize(bool f);
    void setEnergyCorrection(bool f);
    void setTargetElements(QString elements);
    // The correlation threshold v (the field shows it with 6 significant digits) and the
    // thresholded correlation map made again.
    void setCorThreshold(double v);
    // A background value of the element analysis (the AElemsConds field).
    void setElemsBackground(AElemsConds::Background field, double v);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    RunProgress *lcfRunProgress = nullptr;
    RunProgress *elemsRunProgress = nullptr;
    void setupPanel();
    void setupElemsAnalysis();
    void setupMapProcessing();
    void setupConstraint();
    // The constraint's choices for the fit chosen: "Non-negative and summing to one" disabled in
    // the MLCF mode, and taken back to "Non-negative" (with a debug line) when the mode comes
    // on with it.
    void constraintForMode();
    void showFitStatistics(const LCFResult &result);

    void referencesChanged();
    void noticedFraction(quint64 request, int row, double fraction, double amount);
    void noticedFittedCurve(quint64 request, const XafsSpectrum &curve);

    // The map of kind 0 to 6 of an element row.
    static Analyzed2DRes *elemMap(ElemCtrl *row, int kind);
    // The row that name addresses: the first with that Name, else the row at position name.
    int elemRowOf(const QString &name) const;
    // Applies the scale ranges (and, when setFixed, the fixed-scale flag f) to the scaled maps.
    void applyScales(bool setFixed, bool f);
    // changedSelection(), with the colour bar's legend set to the range of the map now current.
    void emitChangedSelection();
    void captureInto(Analyzed2DRes &target, QLineEdit *nameField);
    void loadInto(const QString &fname, Analyzed2DRes &target, QLineEdit *nameField);

    // Which answers are taken. Outside a 2D run only the answer to the last request of its
    // kind. During a run the answers to every request sent since the run began, in the order
    // sent, so that a run may keep more than one bin in flight; the answer to a request sent
    // before the run began (the spectrum under the cursor) is never taken. An element answer
    // is not taken either when the rows were rebuilt after its request.
    void noteRequest(quint64 request);
    bool takesAnswer(quint64 request, quint64 last) const;

    quint64 requestCounter = 0;
    quint64 lastLCFRequest = 0;   // the last LCF/MLCF request sent
    quint64 lastElemsRequest = 0; // the last element request sent
    quint64 runFirstRequest = 0;  // the first request of the 2D run under way; 0 outside runs
    quint64 elemRowsSince = 0;    // element requests up to this number were for replaced rows
    LCFRefSnapshots runRefs;
    bool runRefsValid = false;
    bool runBracketed = false; // contAccess was set through setContAccess
};

#endif
