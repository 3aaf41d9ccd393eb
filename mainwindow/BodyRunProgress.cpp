// The progress of the pass under way where the work is: a bar with the part done, the time
// left and a Stop in the analysis panel (beside the element run's percentage for an element
// run, beside the LCF run's for every other pass) and in the calibration panel; and the Stop
// beside the status line's bar, which also stops a load.
#include "mainwindow/Body.h"

#include "image/LoadTiff.h"
#include "mainwindow/MapRunFrame.h"
#include "panels/Analyzer.h"
#include "panels/CalibCtrl.h"
#include "widgets/RunProgress.h"
#include "widgets/WorkProgress.h"

void Body::setupRunProgress()
{
    RunProgress *lcfBar = analyzer->lcfRunBar();
    RunProgress *elemsBar = analyzer->elemsRunBar();
    RunProgress *calibBar = calibCtrl->runBar();
    connect(&runEngine, &RunEngine::progressed, this, [this, lcfBar, elemsBar, calibBar](qint64 done, qint64 total) {
        (runs.frame && runs.frame->currentKind() == RunKind::Elems ? elemsBar : lcfBar)->progressed(done, total);
        calibBar->progressed(done, total);
    });
    for (RunProgress *bar : {lcfBar, elemsBar, calibBar}) {
        connect(&runEngine, &RunEngine::ended, bar, &RunProgress::ended);
        connect(bar, &RunProgress::stopClicked, this, [this] { stopFromBar(&runEngine); });
    }
    connect(workProgress, &WorkProgress::stopRequested, this, &Body::stopFromBar);
}

void Body::stopFromBar(const QObject *task)
{
    // The pass's own stopped callback does what its Stop does (the LCF run's timed line, a
    // holding pass's batch line, the export's discarded file).
    if (task == &runEngine)
        runEngine.stop();
    else if (task == imageStacks.loader(ImageStacks::Stack::I1)) {
        // The flats an HDF5 file brought along as the I0 list stop with its images.
        const quint64 flats = imageStacks.companionI0Load();
        if (imageStacks.stopLoad(ImageStacks::Stack::I1) && flats > imageStacks.endedLoads(ImageStacks::Stack::I0))
            imageStacks.stopLoad(ImageStacks::Stack::I0);
    } else if (task == imageStacks.loader(ImageStacks::Stack::I0))
        imageStacks.stopLoad(ImageStacks::Stack::I0);
}
