// Image and map export: the view's picture and the colour scale, the shown result map as a
// 16-bit TIFF, as text or as a float TIFF, the reference maps' pictures, the flat and dark
// images, and the HDF5 results of the last runs.
#include "mainwindow/MapExport.h"

#include "analysis/MapGrid.h"
#include "analysis/ResultsH5.h"
#include "app/Log.h"
#include "app/MemoryBudget.h"
#include "app/SafeWrite.h"
#include "gui/SafeWriteImage.h"
#include "image/FloatTiffWriter.h"
#include "image/TiffData.h"
#include "image/TiffWriter.h"
#include "mainwindow/ResidualAbsorption.h"
#include "widgets/Analyzed2DRes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <vector>

namespace {
// dir/base-ext.suffix for the chosen name; the multi-argument arg keeps a '%' in the name as
// written. No name stays none, which the writers refuse as they refuse any file they cannot
// make: numbered, it would be "-ext.suffix" in the working folder.
QString numberedName(const QString &fname, int ext, const QString &suffix)
{
    if (fname.isEmpty())
        return fname;
    const QFileInfo fi(fname);
    const QString name = QStringLiteral("%1-%2.%3").arg(fi.completeBaseName(), QString::number(ext), suffix);
    return QDir(fi.absolutePath()).absoluteFilePath(name);
}

// False, with a failure line, before a run has made the map to write.
bool hasMapToWrite(const MapData *map, const QString &fname)
{
    if (map && map->data)
        return true;
    logFailure().noquote()
        << QCoreApplication::translate("Body", "No map to write to %1").arg(QFileInfo(fname).absoluteFilePath());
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

// The time a file was last written, invalid while there is none.
QDateTime writtenAt(const QString &file)
{
    const QFileInfo fi(file);
    return fi.exists() ? fi.lastModified() : QDateTime();
}

// An entry is written when one of its maps holds data.
void keep(QVector<ResultsEntry> &entries, const ResultsEntry &e)
{
    if (!e.maps.isEmpty())
        entries.append(e);
}
} // namespace

MapExport::MapExport(const ResidualAbsorption &residual, const MapData &shiftMap, const AnalyzeCond &shiftRegion,
                     Hooks hooks)
    : residual(residual)
    , shift(shiftMap)
    , shiftRegion(shiftRegion)
    , hooks(std::move(hooks))
{
}

bool MapExport::savePicture(const QImage &picture, const QString &file)
{
    if (picture.isNull()) {
        logFailure(QCoreApplication::translate("Body", "No picture to write to %1").arg(file));
        return false;
    }
    return saveImageSafely(picture, file);
}

// The colour scale labelled with the range of what the picture beside it shows, painted anew:
// the bar widget may not have been repainted yet for a map or an image just chosen.
void MapExport::saveColourScale(const QString &file, double lo, double hi) const
{
    QImage picture;
    if (!hooks.colourScale(lo, hi, picture)) {
        logFailure(QCoreApplication::translate("Body", "No colour scale to write to %1").arg(file));
        return;
    }
    savePicture(picture, file);
}

void MapExport::saveView(const QString &fname) const
{
    savePicture(hooks.viewPicture(), fname);
    double lo = 0, hi = 0;
    hooks.viewRange(lo, hi);
    saveColourScale(withTag(fname, QStringLiteral("cBar")), lo, hi);
}

void MapExport::saveReferencePictures(const QString &fname) const
{
    for (const TaggedPicture &p : hooks.referencePictures())
        savePicture(p.second, withTag(fname, p.first));
}

void MapExport::saveData(const QString &fname) const
{
    const int n = hooks.firstShownReference();
    const Choice save = hooks.choice();
    // The names the chosen one becomes: the status line tells which of them were written.
    QStringList files;
    if (!fname.isEmpty()) {
        files << numberedName(fname, n, save.tiff || save.floatTiff ? QStringLiteral("tif") : QStringLiteral("dat"));
        if (save.tiff) {
            const QString named = QFileInfo(fname).suffix().isEmpty() ? fname + QStringLiteral(".tif") : fname;
            files << withTag(withTag(named, QString::number(n)), QStringLiteral("cBar"));
        }
    }
    QVector<QDateTime> before;
    for (const QString &f : qAsConst(files))
        before.append(writtenAt(f));
    saveDataFiles(fname, n);
    QStringList written;
    for (int i = 0; i < files.size(); ++i) {
        const QDateTime now = writtenAt(files[i]);
        if (now.isValid() && now != before[i])
            written << QFileInfo(files[i]).fileName();
    }
    if (!written.isEmpty()) {
        hooks.resultsSaved(hooks.shownMap());
        hooks.showSaved(QCoreApplication::translate("Body", "Saved %1").arg(written.join(QStringLiteral(", "))));
        if (hooks.logSaved)
            hooks.logSaved(written);
    }
}

void MapExport::saveDataFiles(const QString &fname, int n) const
{
    const Analyzed2DRes *map = hooks.shownMap();
    const Choice save = hooks.choice();
    if (save.tiff) {
        qDebug() << "selected tiff";
        if (!hasMapToWrite(map, fname))
            return;
        saveTiff(fname, n);
        // Without a name the map's writer refused it, and there is none to tag.
        if (fname.isEmpty())
            return;
        // The colour bar is a TIFF picture as the map: a name without a suffix gets that one.
        const QString named = QFileInfo(fname).suffix().isEmpty() ? fname + QStringLiteral(".tif") : fname;
        double lo, hi;
        map->activeRange(lo, hi);
        saveColourScale(withTag(withTag(named, QString::number(n)), QStringLiteral("cBar")), lo, hi);
    } else if (save.floatTiff) {
        qDebug() << "selected float tiff";
        saveFloatTiff(fname, n);
    } else {
        qDebug() << "selected text";
        if (hasMapToWrite(map, fname))
            saveText(fname, n);
    }
}

void MapExport::saveTiff(const QString &fname, int ext) const
{
    qDebug() << "saveDataAsTiff";
    writeTiff(hooks.shownMap(), numberedName(fname, ext, QStringLiteral("tif")));
}

void MapExport::writeTiff(MapData *map, const QString &file) const
{
    if (!map)
        return;
    const Choice save = hooks.choice();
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

bool MapExport::saveFloatTiff(const QString &fname, int ext) const
{
    return writeFloatTiffOf(hooks.shownMap(), fname, numberedName(fname, ext, QStringLiteral("tif")));
}

bool MapExport::writeFloatTiffOf(const MapData *map, const QString &fname, const QString &file) const
{
    if (!hasMapToWrite(map, fname))
        return false;
    if (hooks.choice().asAnalyzed) {
        const MapGrid g = blockGrid(*map, true);
        const QVector<float> values(g.values.cbegin(), g.values.cend());
        return writeFloatTiff(file, g.columns, g.rows, values.constData());
    }
    const QVector<float> values = pixelValues(*map, true);
    return writeFloatTiff(file, map->cond.W, map->cond.H, values.constData());
}

void MapExport::saveText(const QString &fname, int ext) const
{
    writeText(hooks.shownMap(), numberedName(fname, ext, QStringLiteral("dat")));
}

void MapExport::writeText(MapData *map, const QString &file) const
{
    // A map without data writes no file, not an empty one.
    if (!map || !map->data)
        return;
    const Choice save = hooks.choice();
    map->saveAsText(QFileInfo(file), save.asAnalyzed, save.commaSeparated, save.xyVal);
}

void MapExport::saveMapFiles(MapData &map, const QString &fname, const QString &tag) const
{
    const Choice save = hooks.choice();
    const QString suffix = save.tiff || save.floatTiff ? QStringLiteral("tif") : QStringLiteral("dat");
    QString file;
    if (!fname.isEmpty()) {
        const QFileInfo fi(fname);
        file = QDir(fi.absolutePath())
                   .absoluteFilePath(QStringLiteral("%1-%2.%3").arg(fi.completeBaseName(), tag, suffix));
    }
    if (!hasMapToWrite(&map, fname))
        return;
    if (save.tiff)
        writeTiff(&map, file);
    else if (save.floatTiff)
        writeFloatTiffOf(&map, fname, file);
    else
        writeText(&map, file);
}

void MapExport::saveFlatDark() const
{
    const QSize size = hooks.imageSize();
    // Before the first image the size is -1 x -1: there is no image to match.
    if (size.width() <= 0 || size.height() <= 0) {
        logFailure(
            QCoreApplication::translate("Body", "Save Flat Dark: no image loaded, flat.dat and dark.dat not written"));
        return;
    }
    writeConstImage(QStringLiteral("flat.dat"), size.width(), size.height(), 1);
    writeConstImage(QStringLiteral("dark.dat"), size.width(), size.height(), 0);
}

bool MapExport::saveResults(const QString &fname) const
{
    const Stacks stacks = hooks.stacks();
    ResultsContent c;
    static_cast<ResultsInputs &>(c) = stackInputs(stacks.i1, stacks.i0, stacks.dark);
    c.program = QStringLiteral("Sorbentine");
    c.version = QStringLiteral(SORBENTINE_VERSION);

    hooks.runEntries(c.entries);

    ResultsEntry ra;
    ra.name = QStringLiteral("residual_absorption");
    ra.addRegion(residual.region());
    const ResidualAbsorption::Maps &maps = residual.maps();
    ra.addMap(QStringLiteral("edge_jump"), maps.dmut);
    ra.addMap(QStringLiteral("rest"), maps.rest);
    ra.addMap(QStringLiteral("ratio"), maps.ratio);
    ra.inputs = residual.inputs();
    if (!ra.maps.isEmpty()) {
        ra.attributes.append({QStringLiteral("energy_eV"), residual.settings().energy});
        ra.attributes.append({QStringLiteral("factor"), residual.settings().factor});
    }
    keep(c.entries, ra);

    ResultsEntry shiftEntry;
    shiftEntry.name = QStringLiteral("energy_shift");
    shiftEntry.addRegion(shiftRegion);
    shiftEntry.addMap(QStringLiteral("energy_shift"), shift);
    if (hooks.shiftMapInputs)
        shiftEntry.inputs = hooks.shiftMapInputs();
    keep(c.entries, shiftEntry);

    const bool written = writeResultsH5(fname, c);
    if (written) {
        hooks.resultsSaved(nullptr);
        if (hooks.logSaved)
            hooks.logSaved({QFileInfo(fname).fileName()});
    }
    return written;
}
