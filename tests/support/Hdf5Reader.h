#ifndef SORBENTINE_HDF5READER_H
#define SORBENTINE_HDF5READER_H

// Reading a results file back in the tests: a dataset of numbers with its shape.

#include "image/Hdf5.h"

#include <QVector>

#include <hdf5.h>

namespace hdf5read {

// A dataset's values as doubles, with its sizes; empty when the dataset is absent or cannot be
// read. An empty dataset reads as no values with its sizes.
struct Values
{
    QVector<hsize_t> dims;
    QVector<double> v;
};

inline Values readValues(hid_t parent, const char *path)
{
    Hdf5Lock lock;
    Values out;
    if (H5Lexists(parent, path, H5P_DEFAULT) <= 0)
        return out;
    Hid d(H5Dopen2(parent, path, H5P_DEFAULT));
    Hid space(H5Dget_space(d));
    const int rank = H5Sget_simple_extent_ndims(space);
    out.dims.resize(qMax(rank, 0));
    H5Sget_simple_extent_dims(space, out.dims.data(), nullptr);
    out.v.resize(int(H5Sget_simple_extent_npoints(space)));
    if (!out.v.isEmpty() && H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.v.data()) < 0)
        out = Values();
    return out;
}

} // namespace hdf5read

#endif
