#include "panels/Analyzer.h"

#include "app/BuildVariant.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "widgets/RunProgress.h"
#include "widgets/Tavrinel.h"
#include "widgets/ValueFields.h"
#include "widgets/WindowFit.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QPen>
#include <QThread>
#include <QVariant>

namespace {
// Reference rows shown at once; more scroll.
constexpr int refRowsShown = 8;
} // namespace

// Everything the constructor builds but the kept edge-search conditions, which differ by build.
void Analyzer::setupPanel()
{
    setupUi(this);
    // The bars of the pass under way beside the two percentages: the element run's beside its
    // own, every other pass's beside the LCF run's.
    lcfRunProgress = new RunProgress(this);
    lcfRunProgress->setObjectName(QStringLiteral("lcfRunProgress"));
    horizontalLayout_1->insertWidget(horizontalLayout_1->indexOf(Progress) + 1, lcfRunProgress);
    elemsRunProgress = new RunProgress(this);
    elemsRunProgress->setObjectName(QStringLiteral("elemsRunProgress"));
    horizontalLayout_8->insertWidget(horizontalLayout_8->indexOf(ElemsProgress) + 1, elemsRunProgress);
    zansaMap.quantity = tr("LCF fit residual");
    dmutMap.quantity = tr("edge jump (residual absorption)");
    restMap.quantity = tr("rest (residual absorption)");
    ratioMap.quantity = tr("ratio (residual absorption)");
    elemsCorMap.quantity = tr("correlation of the elements");
    elemsCorThMap.quantity = tr("correlation above the threshold");
    // The goodness of fit and the best subsets go by their buttons' names.
    rFactorMap.quantity = tr("Squared R-factor");
    chi2Map.quantity = tr("Reduced χ²");
    subsetMap.quantity = tr("Best subset");
    settingCorrelation = false;

    modeGroup = new QButtonGroup();
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(SelMLCFA), static_cast<QAbstractButton *>(SelRAA),
                               static_cast<QAbstractButton *>(SelElemA), static_cast<QAbstractButton *>(SelSumUp),
                               static_cast<QAbstractButton *>(SelProcMaps)})
        modeGroup->addButton(b);
    SelMLCFA->setChecked(true);

    refGroup = new QButtonGroup();

    view = new Tavrinel(nullptr);
    view->setWindowTitle(tr("Analyzing Spectrum"));
    view->curves.append(&fitted);
    view->allCurves.append(&fitted);
    view->curvePens.append(QPen(QColor(255, 128, 192), 2));
    // The reference rows' curves go by their files in the legend.
    view->curveLegendName = [this](const XafsSpectrum *curve) {
        for (const LCFReference *row : qAsConst(refs))
            if (static_cast<const XafsSpectrum *>(row) == curve)
                return row->legendName;
        return QString();
    };

    for (int i = 0; i < 4; ++i)
        addNewRef();
    // The rows keep the width they had before their remove buttons came beside them, and
    // beyond a number of rows they scroll, as the element rows do.
    if (auto *remove = qobject_cast<QWidget *>(refs.first()->property("removeButton").value<QObject *>()))
        RefBase->setMinimumWidth(refs.first()->sizeHint().width() + remove->sizeHint().width());
    makeRowsScrollable(RefBase, refRowsShown * refs.first()->sizeHint().height());
    refs.first()->Show->setChecked(true);

    AnalyzeProc::registerMetaTypes();
    thread = new QThread();
    worker = new AnalyzeProc();
    worker->moveToThread(thread);
    thread->start(QThread::InheritPriority);

    contAccess = false;

    refGroup->addButton(ShowDMuT, lcfPanelRadioFirstId);
    refGroup->addButton(ShowRest, lcfPanelRadioFirstId + 1);
    refGroup->addButton(ShowRatio, lcfPanelRadioFirstId + 2);
    refGroup->addButton(ShowZ, lcfPanelRadioFirstId + 3);
    ShowDMuT->setChecked(true);
    if constexpr (thisBuild == Build::Sorbentine)
        setupConstraint();

    connect(AddRef, &QPushButton::clicked, this, &Analyzer::addNewRef);
    // Only the current build has the phase analysis: its button at the end of the constraint's
    // second line, where it leaves the row of the fit range as narrow as the other builds have it.
    if constexpr (thisBuild == Build::Sorbentine) {
        if (auto *row = findChild<QBoxLayout *>(QStringLiteral("ConstraintTools"))) {
            ShowStackAnalysis = new QPushButton(tr("Stack Analysis..."), row->parentWidget());
            ShowStackAnalysis->setObjectName(QStringLiteral("ShowStackAnalysis"));
            row->addWidget(ShowStackAnalysis);
            connect(ShowStackAnalysis, &QPushButton::clicked, this, &Analyzer::stackAnalysisAsked);
            ShowEdgeWhiteLine = new QPushButton(tr("Edge and White Line..."), AddRef->parentWidget());
            ShowEdgeWhiteLine->setObjectName(QStringLiteral("ShowEdgeWhiteLine"));
            row->insertWidget(row->indexOf(ShowStackAnalysis) + 1, ShowEdgeWhiteLine);
            connect(ShowEdgeWhiteLine, &QPushButton::clicked, this, &Analyzer::edgeWhiteLineAsked);
        }
    }
    connect(ShowView, &QPushButton::clicked, view, &QWidget::show);
    connect(AskAnalyze, &QPushButton::clicked, this, &Analyzer::askAnalyze);
    connect(AskRAAnalyze, &QPushButton::clicked, this, &Analyzer::askRAAnalyze);
    connect(AskSumUp, &QPushButton::clicked, this, &Analyzer::askSumUp);
    connect(this, &Analyzer::analyzeSpectrum0, worker, &AnalyzeProc::analyzeSpectrum0);
    connect(worker, &AnalyzeProc::finished, this, &Analyzer::analyzeSpectrumFinished);
    connect(worker, &AnalyzeProc::fractionFound, this, &Analyzer::noticedFraction);
    connect(worker, &AnalyzeProc::fittedCurve, this, &Analyzer::noticedFittedCurve);
    // The residual is shown from the accepted answer, which carries it with its request
    // number; the worker's bare newZ cannot tell a stale residual from a current one.
    connect(refGroup, &QButtonGroup::idClicked, this, &Analyzer::selectedNewRef);
    connect(SelRatio, &QRadioButton::toggled, this, &Analyzer::selectedImgChanged);
    connect(FixedScale, &QCheckBox::toggled, this, &Analyzer::scalePolicyChanged);
    for (QLineEdit *e : {DMutScaleMax, DMutScaleMin, RatioScaleMax, RatioScaleMin})
        connect(e, &QLineEdit::editingFinished, this, &Analyzer::scaleChanged);

    setupElemsAnalysis();
    setupMapProcessing();

    for (QLineEdit *field : {DispZansa, ElemsCorrelation}) {
        reserveWidthFor(field, widestSixDigitText());
        keepTextWhole(field);
    }
}

// The worker writes nothing of the panel's, but its answers are addressed to the panel and its
// rows: the thread is stopped and waited for before any of them goes. A request under way is
// finished, later ones are dropped with the worker.
Analyzer::~Analyzer()
{
    thread->quit();
    thread->wait();
    delete worker;
    delete thread;
    // The view draws the panel's fitted curve, the rows' spectra and the element rows.
    delete view;
    delete modeGroup;
    delete refGroup;
    delete elemsDispGroup;
    delete mainTargetGroup;
    delete elemShowGroup;
}

void Analyzer::closeEvent(QCloseEvent *event)
{
    Q_UNUSED(event);
}

void Analyzer::show()
{
    QFrame::show();
    view->show();
}

void Analyzer::setContAccess(bool f)
{
    contAccess = f;
    worker->contAccess = f;
    runBracketed = f;
    runFirstRequest = 0;
    runRefs.clear();
    runRefsValid = false;
}

void Analyzer::setProgress(double perCent)
{
    Progress->setText(QString::asprintf("%5.2f", perCent));
}

void Analyzer::setRaEnergy(double eng)
{
    RAAtEV->setText(QString::number(eng, 'g', 6));
}

void Analyzer::setRaFactor(double factor)
{
    RAFactor->setText(QString::number(factor, 'g', 6));
}

void Analyzer::setNormalize(bool f)
{
    if (view)
        view->Normalized->setChecked(f);
}

void Analyzer::setEnergyCorrection(bool f)
{
    if (view)
        view->ECorrect->setChecked(f);
}
