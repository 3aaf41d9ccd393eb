// Image and map export and the HDF5 results (mainwindow/MapExport.h): what the export reads of
// the window, its panels and its runs, and the slots the save dialogs and the batch call.
#include "mainwindow/Body.h"

#include "analysis/ResultsH5.h"
#include "app/Log.h"
#include "panels/LCFReference.h"
#include "panels/SaveDataCfg.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"

#include <QFileDialog>

// Needs flows.residual and calib to exist, as both are dereferenced when the export is built at
// the end. The hooks read the window when they are called, so later changes on the panels are seen
// without a new setup.
void Body::setupMapExport()
{
    MapExport::Hooks h;
    h.choice = [this] {
        const SaveDataCfg::Choice c = saveDataCfg->choice();
        MapExport::Choice m;
        m.tiff = c.tiff;
        m.floatTiff = c.floatTiff;
        m.asAnalyzed = c.asAnalyzed;
        m.fixedScale = c.fixedScale;
        m.scaleMin = c.scaleMin;
        m.scaleMax = c.scaleMax;
        m.commaSeparated = c.commaSeparated;
        m.xyVal = c.xyVal;
        return m;
    };
    h.shownMap = [this] { return shownResultMap(); };
    // Index of the first reference row whose Show box is ticked. The fallback 0 also comes back
    // when there are no rows, so it does not prove that row 0 exists.
    h.firstShownReference = [this] {
        for (int i = 0; i < analyzer->refs.size(); ++i) {
            if (analyzer->refs.at(i)->Show->isChecked())
                return i;
        }
        return 0;
    };
    h.viewPicture = [this] { return ui.dispA->copyOfView(); };
    // The range the view labels the bar with when it draws (ImgDispA::drawImage).
    h.viewRange = [this](double &lo, double &hi) {
        // The colour bar's range is the starting value and stays in force when neither case below
        // applies. With the overlay switched on but holding no valid image, the range remains the
        // bar's and does not fall through to the data's.
        lo = ui.CBar->valueMin, hi = ui.CBar->valueMax;
        if (ui.dispA->showOverlayer) {
            if (ui.dispA->overlay && ui.dispA->overlay->imgValid)
                ui.dispA->overlay->activeRange(lo, hi);
        } else if (ui.dispA->data && ui.dispA->data->colorBar && ui.dispA->currentImage()) {
            lo = ui.dispA->data->min;
            hi = ui.dispA->data->max;
        }
    };
    h.colourScale = [](double lo, double hi, QImage &picture) {
        // Without a current colour bar the result is false and picture is left untouched.
        if (!currentColorBar)
            return false;
        picture = currentColorBar->pictureFor(lo, hi);
        return true;
    };
    h.referencePictures = [this] {
        QVector<MapExport::TaggedPicture> pictures;
        // The kinds form the outer loop, and i counts unused rows too, so a tag keeps its row's
        // number. With rows 0 and 2 used and two kinds, the tags come as 0-0, 2-0, 0-1, 2-1.
        for (int k = 0; k < analyzer->lcfKinds; ++k) {
            for (int i = 0; i < analyzer->refs.size(); ++i) {
                const LCFReference *row = analyzer->refs.at(i);
                if (!row->isUsed())
                    continue;
                // A row with fewer maps than there are kinds lends its first map to the remaining
                // ones, so one map and two kinds give the same picture twice. For a row without
                // maps value(0) yields a null pointer, which the next line tests for.
                const Analyzed2DRes *map = k < row->maps.size() ? row->maps.at(k) : row->maps.value(0);
                const QImage picture = map && map->imgValid ? map->picture() : QImage();
                if (!picture.isNull())
                    pictures.append({QStringLiteral("%1-%2").arg(i).arg(k), picture});
            }
        }
        return pictures;
    };
    h.imageSize = [this] { return QSize(imageStacks.width(), imageStacks.height()); };
    h.stacks = [this] {
        return MapExport::Stacks {imageStacks.images(ImageStacks::Stack::I1),
                                  imageStacks.images(ImageStacks::Stack::I0), imageStacks.dark()};
    };
    // An entry is appended only if its run reports that it filled it, so runs without results
    // leave no empty group. The order is fixed: lcf, elements, pca, clusters, nnma, features.
    h.runEntries = [this](QVector<ResultsEntry> &entries) {
        ResultsEntry lcf;
        lcf.name = QStringLiteral("lcf");
        if (runs.lcf->addLCFEntry(lcf))
            entries.append(lcf);

        ResultsEntry elems;
        elems.name = QStringLiteral("elements");
        if (runs.elements->addElemsEntry(elems))
            entries.append(elems);

        ResultsEntry pca;
        pca.name = QStringLiteral("pca");
        // phases, and edges further down, may still be null when the results are saved, so the
        // pointer is tested before the call.
        if (phases && phases->addComponentsEntry(pca))
            entries.append(pca);

        ResultsEntry clusters;
        clusters.name = QStringLiteral("clusters");
        if (phases && phases->addClustersEntry(clusters))
            entries.append(clusters);

        ResultsEntry nnma;
        nnma.name = QStringLiteral("nnma");
        if (phases && phases->addNnmaEntry(nnma))
            entries.append(nnma);
        ResultsEntry features;
        features.name = QStringLiteral("features");
        if (edges && edges->addEntry(features))
            entries.append(features);
    };
    h.shiftMapInputs = [this] { return calib->mapInputs(); };
    h.resultsSaved = [this](const MapData *saved) { care->noteResultsSaved(saved); };
    h.showSaved = [this](const QString &line) { care->showStatusLine(line, false); };
    h.logSaved = [this](const QStringList &fileNames) { care->logSaved(fileNames); };
    // The hooks are moved into the export, so h must be complete by now and is not to be used
    // afterwards.
    flows.mapExport
        = std::make_unique<MapExport>(*flows.residual, imageStacks.shiftMap(), calib->region(), std::move(h));
}

void Body::saveImage(QString fname)
{
    flows.mapExport->saveView(fname);
}

void Body::saveImageWNum(QString fname, QString num)
{
    // Goes through saveImage with the tag worked into the name, so numbered and plain pictures are
    // written the same way.
    saveImage(withTag(fname, num));
}

void Body::saveAllImages(QString fname)
{
    flows.mapExport->saveReferencePictures(fname);
}

void Body::showSaveDataDialog()
{
    // The filters are set again at each opening, because the format chosen on the panel may have
    // changed since the last one. Either TIFF choice offers *.tif, and anything else *.dat.
    const SaveDataCfg::Choice save = saveDataCfg->choice();
    QFileDialog *d = saveDataDialog();
    if (save.tiff || save.floatTiff)
        d->setNameFilters({tr("Tiff File (*.tif)"), tr("Any Files (* *.*)")});
    else
        d->setNameFilters({tr("Data File (*.dat)"), tr("Any Files (* *.*)")});
    // show() returns at once, so no file name is known here yet.
    d->show();
}

void Body::saveData(QString fname)
{
    flows.mapExport->saveData(fname);
}

void Body::saveDataAsTiff(QString fname, int ext)
{
    flows.mapExport->saveTiff(fname, ext);
}

void Body::saveDataAsText(QString fname, int ext)
{
    flows.mapExport->saveText(fname, ext);
}

void Body::saveFlatDark()
{
    flows.mapExport->saveFlatDark();
}
