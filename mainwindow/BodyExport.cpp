// Image and map export: the view's picture and the colour scale, the current result map as a
// 16-bit TIFF, as text or as a float TIFF, the reference maps' pictures, and the flat and dark images.
#include "mainwindow/Body.h"

#include "panels/LCFReference.h"
#include "app/Log.h"
#include "analysis/MapGrid.h"
#include "app/MemoryBudget.h"
#include "app/SafeWrite.h"
#include "image/FloatTiffWriter.h"
#include "image/TiffWriter.h"
#include "mainwindow/SaveDataCfg.h"
#include "widgets/ColorBar.h"
#include "widgets/ColorTables.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <vector>

namespace {
// dir/base-ext.suffix for the chosen name; the multi-argument arg keeps a '%' in the name as
// written.
QString numberedName(const QString &fname, int ext, const QString &suffix)
{
    const QFileInfo fi(fname);
    const QString name = QStringLiteral("%1-%2.%3").arg(fi.completeBaseName(), QString::number(ext), suffix);
    return QDir(fi.absolutePath()).absoluteFilePath(name);
}

// The colour scale labelled with the range of what the picture beside it shows, painted anew:
// the bar widget may not have been repainted yet for a map or an image just chosen.
void saveColorBar(const QString &file, double lo, double hi)
{
    if (!currentColorBar) {
        logFailure(QCoreApplication::translate("Body", "No colour scale to write to %1").arg(file));
        return;
    }
    Body::savePicture(currentColorBar->pictureFor(lo, hi), file);
}

// False, with a failure line, before a run has made the map to write.
bool hasMapToWrite(const Analyzed2DRes *map, const QString &fname)
{
    if (map && map->data)
        return true;
    logFailure().noquote() << QCoreApplication::translate("Body", "No map to write to %1").arg(QFileInfo(fname).absoluteFilePath());
    return false;
}

bool writeConstImage(const QString &file, int w, int h, quint16 value)
{
    if (!MemoryBudget::enoughFor(qint64(w) * h * qint64(sizeof(quint16)), file))
        return false;
    const std::vector<quint16> samples(size_t(w) * size_t(h), value);
    QString reason;
    if (writeTiff16(file, unsigned(w), h, samples.data(), &reason))
        return true;
    reportWriteFailure(file, reason);
    return false;
}
} // namespace

int Body::firstShownReference() const
{
    for (int i = 0; i < analyzer->refs.size(); ++i) {
        if (analyzer->refs.at(i)->Show->isChecked())
            return i;
    }
    return 0;
}

bool Body::savePicture(const QImage &picture, const QString &file)
{
    if (picture.isNull()) {
        logFailure(tr("No picture to write to %1").arg(file));
        return false;
    }
    return saveImageSafely(picture, file);
}

void Body::saveImage(QString fname)
{
    savePicture(ui.dispA->copyOfView(), fname);
    // The range the view labels the bar with when it draws (ImgDispA::drawImage).
    double lo = ui.CBar->valueMin, hi = ui.CBar->valueMax;
    if (ui.dispA->showOverlayer) {
        if (ui.dispA->overlay && ui.dispA->overlay->imgValid)
            ui.dispA->overlay->activeRange(lo, hi);
    } else if (ui.dispA->data && ui.dispA->data->colorBar && ui.dispA->currentImage()) {
        lo = ui.dispA->data->min;
        hi = ui.dispA->data->max;
    }
    saveColorBar(withTag(fname, QStringLiteral("cBar")), lo, hi);
}

void Body::saveImageWNum(QString fname, QString num)
{
    saveImage(withTag(fname, num));
}

void Body::saveAllImages(QString fname)
{
    for (int k = 0; k < analyzer->lcfKinds; ++k) {
        for (int i = 0; i < analyzer->refs.size(); ++i) {
            const LCFReference *row = analyzer->refs.at(i);
            if (!row->isUsed())
                continue;
            const Analyzed2DRes *map = k < row->maps.size() ? row->maps.at(k) : row->maps.value(0);
            const QImage picture = map && map->imgValid ? map->picture() : QImage();
            if (!picture.isNull())
                savePicture(picture, withTag(fname, QStringLiteral("%1-%2").arg(i).arg(k)));
        }
    }
}

void Body::showSaveDataDialog()
{
    const SaveDataCfg::Choice save = saveDataCfg->choice();
    if (save.tiff || save.floatTiff)
        saveDataDialog->setNameFilters({tr("Tiff File (*.tif)"), tr("Any Files (* *.*)")});
    else
        saveDataDialog->setNameFilters({tr("Data File (*.dat)"), tr("Any Files (* *.*)")});
    saveDataDialog->show();
}

void Body::saveData(QString fname)
{
    const int n = firstShownReference();
    const Analyzed2DRes *map = analyzer->currentMap();
    const SaveDataCfg::Choice save = saveDataCfg->choice();
    if (save.tiff) {
        qDebug() << "selected tiff";
        if (!hasMapToWrite(map, fname))
            return;
        saveDataAsTiff(fname, n);
        // The colour bar is a TIFF picture as the map: a name without a suffix gets that one.
        const QString named = QFileInfo(fname).suffix().isEmpty() ? fname + QStringLiteral(".tif") : fname;
        double lo, hi;
        map->activeRange(lo, hi);
        saveColorBar(withTag(withTag(named, QString::number(n)), QStringLiteral("cBar")), lo, hi);
    } else if (save.floatTiff) {
        qDebug() << "selected float tiff";
        if (hasMapToWrite(map, fname))
            saveDataAsFloatTiff(fname, n);
    } else {
        qDebug() << "selected text";
        if (hasMapToWrite(map, fname))
            saveDataAsText(fname, n);
    }
}

void Body::saveDataAsTiff(QString fname, int ext)
{
    qDebug() << "saveDataAsTiff";
    const QString file = numberedName(fname, ext, QStringLiteral("tif"));
    Analyzed2DRes *map = analyzer->currentMap();
    if (!map)
        return;
    const SaveDataCfg::Choice save = saveDataCfg->choice();
    const bool asAnalyzed = save.asAnalyzed;
    quint16 *values = map->tiffDataForSave(save.fixedScale, save.scaleMin, save.scaleMax, asAnalyzed);
    if (!values)
        return;
    const AnalyzeCond &c = map->cond;
    const int w = asAnalyzed ? (c.x1 - c.x0 - c.bx - 1) / c.dx + 1 : c.W;
    const int h = asAnalyzed ? (c.y1 - c.y0 - c.by - 1) / c.dy + 1 : c.H;
    // A grid of no blocks (a region narrower than half a block) has nothing to write.
    QString reason = QStringLiteral("no blocks in the region");
    if (w <= 0 || h <= 0 || !writeTiff16(file, unsigned(w), h, values, &reason))
        reportWriteFailure(file, reason);
    delete[] values;
}

bool Body::saveDataAsFloatTiff(const QString &fname, int ext)
{
    const QString file = numberedName(fname, ext, QStringLiteral("tif"));
    const Analyzed2DRes *map = analyzer->currentMap();
    // As the 16-bit export: no map, or one without data, writes nothing and says nothing.
    if (!map || !map->data)
        return false;
    if (saveDataCfg->choice().asAnalyzed) {
        const MapGrid g = blockGrid(*map, true);
        const QVector<float> values(g.values.cbegin(), g.values.cend());
        return writeFloatTiff(file, g.columns, g.rows, values.constData());
    }
    const QVector<float> values = pixelValues(*map, true);
    return writeFloatTiff(file, map->cond.W, map->cond.H, values.constData());
}

void Body::saveDataAsText(QString fname, int ext)
{
    const QString file = numberedName(fname, ext, QStringLiteral("dat"));
    Analyzed2DRes *map = analyzer->currentMap();
    // A map without data writes no file, not an empty one.
    if (!map || !map->data)
        return;
    const SaveDataCfg::Choice save = saveDataCfg->choice();
    map->saveAsText(QFileInfo(file), save.asAnalyzed, save.commaSeparated, save.xyVal);
}

void Body::saveFlatDark()
{
    // Before the first image the size is -1 x -1: there is no image to match.
    if (imgW <= 0 || imgH <= 0) {
        logFailure(tr("Save Flat Dark: no image loaded, flat.dat and dark.dat not written"));
        return;
    }
    writeConstImage(QStringLiteral("flat.dat"), imgW, imgH, 1);
    writeConstImage(QStringLiteral("dark.dat"), imgW, imgH, 0);
}
