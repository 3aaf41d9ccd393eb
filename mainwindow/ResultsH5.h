#ifndef SORBENTINE_RESULTSH5_H
#define SORBENTINE_RESULTSH5_H

// The HDF5 results file of the last runs, as plain values and as bytes. Each run is an NXentry
// (NeXus) holding its maps as NXdata groups (a 2-D "data" signal over the pixel axes "y" and
// "x", the block centres), the stack's energies, the program's name and version, the input
// files, its settings as attributes and, for an LCF run, the reference curves as the fit read
// them (NXdata over "energy"), so that general HDF5 viewers show every map as an image.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class MapData;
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

struct ResultsEntry
{
    QString name; // the NXentry group's name
    // Attributes of the entry in this order; numbers, integers, booleans and texts.
    QVector<QPair<QString, QVariant>> attributes;
    QVector<ResultsMap> maps;
    QVector<ResultsCurve> references;

    // The region, the bin and the image size of cond as the entry's attributes.
    void addRegion(const AnalyzeCond &cond);
    // The map's values at the block centres as computed; false (nothing added) when it holds
    // no data or no whole block.
    bool addMap(const QString &groupName, const MapData &map);
};

struct ResultsContent
{
    QString program;
    QString version;
    QVector<double> energies; // of the I1 stack, eV
    QStringList i1Files, i0Files;
    QString darkFile;
    QVector<ResultsEntry> entries;
};

// The whole file built in memory; empty, with the reason in *error, when HDF5 refuses.
QByteArray encodeResultsH5(const ResultsContent &content, QString *error);

// Encodes, then writes the bytes whole or not at all; a failure is reported as "Can't write
// <file>: <reason>" and leaves an old file as it was.
bool writeResultsH5(const QString &file, const ResultsContent &content);

#endif
