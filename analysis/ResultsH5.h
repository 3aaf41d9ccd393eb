#ifndef SORBENTINE_RESULTSH5_H
#define SORBENTINE_RESULTSH5_H

// The HDF5 results file of the last runs, as plain values and as bytes. Each run is an NXentry
// (NeXus) holding its maps as NXdata groups (a 2-D "data" signal over the pixel axes "y" and
// "x", the block centres), the stack's energies, the program's name and version, the input
// files, its settings as attributes and, for an LCF run, the reference curves as the fit read
// them (NXdata over "energy"), so that general HDF5 viewers show every map as an image.
//
// An entry lists the stack it was made from: a run records the stack's inputs as it starts
// (stackInputs), and its entry is written with them even after another stack was loaded; an
// entry that recorded none is written with the stack loaded when the file is made.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QtNumeric>

#include <memory>

class MapData;
class TiffData;
struct AnalyzeCond;

struct ResultsMap
{
    QString name;     // the NXdata group's name
    QString longName; // what it shows, the map's own name included
    int columns = 0, rows = 0;
    QVector<double> x, y;   // block centres, pixels
    QVector<double> values; // rows × columns, NaN where no value was computed
};

struct ResultsCurve
{
    QString name;
    QString longName;
    QVector<double> energy; // eV
    QVector<double> value;
};

// A dataset of the entry itself: a vector (one dimension) or a matrix (rows × columns,
// row-major), of doubles or, when integer, of 64-bit integers.
struct ResultsDataset
{
    QString name;
    QVector<double> values;
    int rows = 0;    // 0: a vector of values.size()
    int columns = 0;
    bool integer = false;
    QString units;   // the "units" attribute, none when empty
};

// What a stack gives every entry made from it: its energies and files and what the files say
// besides, written where they say it.
struct ResultsInputs
{
    QVector<double> energies; // of the I1 stack, eV
    // The pixel size (µm; NaN: not known) and, one per image, the angles (degrees) and exposure
    // times (s).
    double xPixelSize = qQNaN();
    double yPixelSize = qQNaN();
    QVector<double> angles, exposureTimes;
    QStringList i1Files, i0Files;
    QString darkFile;
};

// The inputs of the stacks as they stand: the I1 images' energies in their order, the pixel
// size of the first, the angles and exposure times where every image has one, the file names.
ResultsInputs stackInputs(const QVector<TiffData *> &i1, const QVector<TiffData *> &i0, const TiffData *dark);

struct ResultsEntry
{
    QString name; // the NXentry group's name
    // Attributes of the entry in this order; numbers, integers, booleans and texts.
    QVector<QPair<QString, QVariant>> attributes;
    QVector<ResultsMap> maps;
    QVector<ResultsCurve> references;
    QVector<ResultsDataset> datasets;
    // The entry's "energies" in place of the stack's, when not empty.
    QVector<double> energies;
    // The stack the entry was made from; null: the one the file is written with.
    std::shared_ptr<const ResultsInputs> inputs;

    // The region, the bin and the image size of cond as the entry's attributes.
    void addRegion(const AnalyzeCond &cond);
    // The map's values at the block centres as computed; false (nothing added) when it holds
    // no data or no whole block.
    bool addMap(const QString &groupName, const MapData &map);
};

// The file: the program, the loaded stack's inputs, the entries.
struct ResultsContent : ResultsInputs
{
    QString program;
    QString version;
    QVector<ResultsEntry> entries;
};

// The whole file built in memory; empty, with the reason in *error, when HDF5 refuses.
QByteArray encodeResultsH5(const ResultsContent &content, QString *error);

// Encodes, then writes the bytes whole or not at all; a failure is reported as "Can't write
// <file>: <reason>" and leaves an old file as it was.
bool writeResultsH5(const QString &file, const ResultsContent &content);

#endif
