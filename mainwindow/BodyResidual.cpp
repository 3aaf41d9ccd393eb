// The residual-absorption run: the edge jump at one energy, the absorption left below the
// edge once a multiple of it is taken away, and their ratio map.
#include "mainwindow/Body.h"

#include "app/Log.h"

#include <cmath>

void Body::startRA2DAnalysis()
{
    if (!fillAnalyzeCond(raCond))
        return;
    if (!mapsFitInMemory({&analyzer->dmutMap, &analyzer->restMap, &analyzer->ratioMap}, raCond,
                         tr("the residual absorption maps")))
        return;
    const Analyzer::RASettings ra = analyzer->raSettings();
    raFactor = ra.factor;
    raEnergy = ra.energy;
    // A pass under way reads the maps no longer once they are reset.
    stopPassBeforeDataChange();
    raDMutMap = &analyzer->dmutMap;
    raRestMap = &analyzer->restMap;
    raRatiMap = &analyzer->ratioMap;
    for (Analyzed2DRes *map : {raDMutMap, raRestMap, raRatiMap}) {
        map->resetToRegion(raCond);
        map->setNo(-1);
    }
    runRA2DAnalysis();
}

void Body::startRAPass(BinNormalizer normalize)
{
    struct Record
    {
        double jump = 0;
        double rest = 0;
    };
    const BinSpectrumSource source = passSource();
    const int bx = raCond.bx, by = raCond.by;
    const double E = raEnergy, factor = raFactor;
    RunEngine::Pass<Record> pass;
    pass.region = raCond;
    pass.makeKernel = [=] {
        return [=](const RunBin &b, Record &r) {
            // The row's line goes before the bin's own lines, as in a walk one bin at a time.
            if (b.newRow)
                debugLine(QString::number(b.cy));
            // The bin's energy correction travels with the spectrum; E is read as entered.
            const XafsSpectrum s = normalize(source.at(b.cx, b.cy, bx, by), source.shift.at(b.cx, b.cy));
            const double pre = s.pre.lineValue(E);
            const double post = s.post.lineValue(E);
            r.jump = post - pre;
            r.rest = pre - factor * r.jump;
        };
    };
    pass.record = [this, bx, by](const RunBin &b, Record &r) {
        raDMutMap->setData(b.cx, b.cy, bx, by, r.jump);
        raRestMap->setData(b.cx, b.cy, bx, by, r.rest);
    };
    pass.finished = [this] { generateRAResImage(); };
    startHoldingPass(std::move(pass));
}

// ratio = (r − m) / (d + (r − m)) per pixel, m the smallest residual of the whole map (the
// pixels outside the region hold 0). A zero denominator leaves a value that is not finite:
// the map keeps it, and its image and exports show such pixels as 0.
void Body::generateRAResImage()
{
    const Analyzed2DRes &rest = *raRestMap;
    const Analyzed2DRes &dmut = *raDMutMap;
    const int W = rest.cond.W, H = rest.cond.H;
    double m = 1e300;
    for (int iy = 0; iy < H && rest.data; ++iy) {
        for (int ix = 0; ix < W; ++ix)
            m = std::min(m, rest.valueAt(ix, iy));
    }
    for (int iy = 0; iy < H && rest.data; ++iy) {
        for (int ix = 0; ix < W; ++ix) {
            const double r = rest.valueAt(ix, iy);
            const bool inDMut = dmut.data && ix < dmut.cond.W && iy < dmut.cond.H;
            const double d = inDMut ? dmut.valueAt(ix, iy) : 0;
            raRatiMap->setData(ix, iy, 0, 0, (r - m) / (d + (r - m)));
        }
    }
    raDMutMap->genImg();
    raRestMap->genImg();
    raRatiMap->genImg();
    ui.dispA->overlay = analyzer->currentMap();
}
