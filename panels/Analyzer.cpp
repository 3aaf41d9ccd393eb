#include "panels/Analyzer.h"

#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "widgets/Tavrinel.h"
#include "widgets/ValueFields.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QPen>
#include <QThread>

// Everything the constructor builds but the kept edge-search conditions, which differ by build.
void Analyzer::setupPanel()
{
    setupUi(this);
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

    for (int i = 0; i < 4; ++i)
        addNewRef();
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

    connect(AddRef, &QPushButton::clicked, this, &Analyzer::addNewRef);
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
