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
//     "energyUnit": "keV",                     "eV" or "keV" when the data has no units attribute
//     "flats": ["/exchange/data_white"],       optional: one per energy, or a few to average
//     "darks": ["/exchange/data_dark"],        optional: averaged into the dark image
//     "monitor": ["/entry/monitor/data"] }     optional: an I0 value per energy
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

    // Reads a layout; false with the reason in *error when the text is no layout.
    static bool parse(const QByteArray &text, StackLayout &layout, QString *error);
};

// The folder whose *.json files are read beside the built-in layouts.
QString userLayoutFolder();

// The user's layouts (in name order), then the built-in ones; layouts that cannot be read are
// reported once per call and left out.
QVector<StackLayout> stackLayouts();

#endif
