#ifndef SORBENTINE_VOLUMEGATHER_H
#define SORBENTINE_VOLUMEGATHER_H

// The results files of the slices of a 4-D stack put together into one volume file.
//
// Each slice's task wrote its own results file (save_results_h5): entries (NXentry) holding
// maps (NXdata, a 2-D "data" over "y" and "x"). The volume file has the same entries and the
// same maps under the same group names, each map's "data" now 3-D (z, y, x) with one plane per
// slice in the order given, and a "z" axis holding the slice numbers. A slice whose task failed,
// whose file is missing or unreadable, or which lacks a map the other slices have, is a plane of
// NaN; the failed slices' numbers are the root's attribute "failed_slices".
//
// The file is written whole or not at all (SafeWrite): an old file of that name stays as it was
// when anything fails. Core and QtCore only; called from any one thread at a time (HDF5 calls go
// through Hdf5Lock).

#include <QString>
#include <QVector>

struct SliceResult
{
    int slice;          // the slice number along the 4-D dataset's slice axis
    QString resultsFile; // the slice's save_results_h5 file
    bool ok;            // false: the slice's task failed, and its file is not read
};

// Writes the volume of slices into the file into. False, with the reason (naming the file at
// fault) in *error, when no slice has a readable results file, the slices' maps do not agree in
// size, into is one of the slices' results files, or the volume file cannot be written. The
// numbers of the slices that are not in the volume (failed_slices) go to *failed when given.
bool gatherVolume(const QVector<SliceResult> &slices, const QString &into, QString *error,
                  QVector<int> *failed = nullptr);

#endif
