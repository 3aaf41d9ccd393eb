#ifndef SORBENTINE_STACKLAYOUT_H
#define SORBENTINE_STACKLAYOUT_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Where one kind of HDF5 file keeps a stack: a small JSON text, e.g.
//   { "name": "Data Exchange",
//     "images": ["/exchange/data"],            3-D dataset (energy x rows x columns), or a
//                                              group of 2-D datasets taken in name order
//     "energy": ["/exchange/energy"],          1-D dataset, "path@attribute" for an attribute,
//                                              or "@attribute" on each 2-D dataset of a group
//     "energyUnit": "keV",                     "eV" or "keV": what energies without a units
//                                              attribute are in when their values do not tell
//                                              (below 200 they are keV, above 200 eV)
//     "flats": ["/exchange/data_white"],       optional: one per energy, or a few to average
//     "darks": ["/exchange/data_dark"],        optional: averaged into the dark image
//     "monitor": ["/entry/monitor/data"],      optional: an I0 value per energy
//     "xPixelSize": ["/exchange/x_pixel_size"], optional: the pixel width in µm, one value
//     "yPixelSize": ["/exchange/y_pixel_size"], (or one per image), or "path@attribute"
//     "sliceAxis": 1 }                         optional: the images may also be a 4-D dataset
//                                              (energy, z, rows, columns) of which one slice
//                                              is opened (FILE?slice=N); the axis of the slices
// With "sliceAxis", the flats and darks may be 4-D too (sliced along the same axis) or 3-D (the
// same for every slice); a 3-D images dataset is read as without it.
// Every entry lists alternatives; the first one the file has is taken. "groups" lists folders
// tried in turn: entries without a leading "/" are found inside the first group the file has.
struct StackLayout
{
    QString name;
    QString source; // the file it was read from (a resource for the built-in ones)
    QStringList groups;
    QStringList images;
    QStringList energy;
    QString energyUnit = QStringLiteral("eV");
    QStringList flats;
    QStringList darks;
    QStringList monitor;
    QStringList xPixelSize;
    QStringList yPixelSize;
    int sliceAxis = -1; // 0 to 3; -1: no 4-D datasets

    // Reads a layout; false with the reason in *error when the text is no layout.
    static bool parse(const QByteArray &text, StackLayout &layout, QString *error);
};

// The folder whose *.json files are read beside the built-in layouts.
QString userLayoutFolder();

// The user's layouts (in name order), then the built-in ones; layouts that cannot be read are
// left out, and reported once: again only when one has changed on disk (any thread).
QVector<StackLayout> stackLayouts();

#endif
