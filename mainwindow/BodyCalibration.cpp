// Energy calibration and the ".emp" map files: the window's slots hand them to its Calibration
// (mainwindow/Calibration.h), which the window builds with the panel in setupCalibCtrl.
#include "mainwindow/Body.h"

// Connects the window to its Calibration object in both directions. The hooks let the calibration
// read the stacks, the view and the form, and start its pass through the batch; the slots below
// pass each request on to it. Nearly all hooks capture the window and look things up when called,
// so they see current values but must not outlive it.
Calibration::Hooks Body::calibrationHooks()
{
    Calibration::Hooks hooks;
    hooks.hasImages = [this] { return !imageStacks.images(ImageStacks::Stack::I1).isEmpty(); };
    hooks.imageSize = [this] { return QSize(imageStacks.width(), imageStacks.height()); };
    hooks.adoptImageSize = [this](QSize size) {
        imageStacks.imageSize().w = size.width();
        imageStacks.imageSize().h = size.height();
    };
    hooks.viewRegion = [this] {
        const ImgDispA *v = ui.dispA;
        // A selection takes precedence; without one the region is whatever the view currently
        // shows.
        const QRectF area =
            v->selected ? QRectF(v->selX, v->selY, v->selW, v->selH) : QRectF(v->viewX, v->viewY, v->viewW, v->viewH);
        return Calibration::ViewRegion{area, ui.HWidth->text(), ui.VWidth->text()};
    };
    hooks.updateView = [this] { ui.dispA->update(); };
    hooks.stopPassBeforeDataChange = [this] { stopPassBeforeDataChange(); };
    hooks.binSource = [this] { return binSpectrumSource(); };
    hooks.recipe = [this] { return binRecipe(); };
    hooks.progressLine = [](double percent) { return rowDebugLine("progress", percent); };
    // The pass is taken by value and moved on, so the batch receives it without another copy.
    hooks.startHoldingPass
        = [this](RunEngine::Pass<Calibration::Record> pass) { batch.startHoldingPass(std::move(pass)); };
    hooks.queuePass = [this] { emit doCalibNextPoint(); };
    hooks.showStandard = [this](const XafsSpectrum &standard) { spectrumView->reference = standard; };
    // The care object is built later than the calibration panel, so this hook must not run before
    // setupWindowCare.
    hooks.runSummary = [this](const QString &line) { care->logProgressLine(line); };
    return hooks;
}

void Body::newStdFile()
{
    calib->takeStandard();
}

void Body::execCalibration()
{
    calib->request();
}

void Body::calibNextPoint()
{
    calib->runQueued();
}

void Body::normalizeEShift()
{
    calib->smoothShiftMap();
}

void Body::clearShiftMap()
{
    calib->clearShiftMap();
}

void Body::saveEMap(QString fname)
{
    calib->saveMap(fname, imageStacks.shiftMap());
}

void Body::saveEMap(QString fname, Analyzed2DRes &map)
{
    calib->saveMap(fname, map);
}

EMPHeader Body::loadMapHeader(QTextStream &in)
{
    return Calibration::readHeader(in);
}

void Body::loadEMap(QString fname)
{
    // The window's own shift map is filled here, and the file's header values are discarded;
    // loadMap hands them to its caller instead.
    EMPHeader dropped;
    calib->loadMap(fname, imageStacks.shiftMap(), dropped);
}

void Body::loadMap(QString fname, Analyzed2DRes &map, EMPHeader &empH)
{
    calib->loadMap(fname, map, empH);
}
