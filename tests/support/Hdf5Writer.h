#ifndef SORBENTINE_HDF5WRITER_H
#define SORBENTINE_HDF5WRITER_H

// HDF5 fixtures written through the C API: datasets of any shape and type (chunked with a
// filter when asked), units attributes of every string kind, data kept in external raw files
// or in virtual datasets, and links of every kind.

#include "image/Hdf5.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

namespace hdf5fixture {
constexpr int W = 5;
constexpr int H = 4;
constexpr int N = 3;

// The pixel of image k at (x, y) in every fixture.
inline double pixelOf(int k, int x, int y, bool decimal)
{
    return (k * 7 + x * 3 + y * 5) % 250 + 1 + (decimal ? 0.5 : 0.0);
}

struct Writer
{
    hid_t file = -1;
    // False once a call failed; close() reports it.
    bool ok = true;
    explicit Writer(const QString &path)
    {
        Hdf5Lock lock;
        file = H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        ok = file >= 0;
    }
    ~Writer() { close(); }
    // Closes the file: true when it was created and every call succeeded.
    bool close()
    {
        Hdf5Lock lock;
        if (file >= 0) {
            ok = H5Fclose(file) >= 0 && ok;
            file = -1;
        }
        return ok;
    }
    void group(const char *path)
    {
        Hdf5Lock lock;
        hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        H5Gclose(H5Gcreate2(file, path, lcpl, H5P_DEFAULT, H5P_DEFAULT));
        H5Pclose(lcpl);
    }
    // A dataset of the given dims whose elements are the doubles in values, stored as type,
    // optionally chunked one image a chunk with the filter (0 none, 1 gzip, 32004 LZ4, 32008
    // bitshuffle with LZ4).
    void dataset(const char *path, std::vector<hsize_t> dims, hid_t type, const std::vector<double> &values,
                 int filter = 0)
    {
        Hdf5Lock lock;
        hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        if (filter) {
            std::vector<hsize_t> chunk = dims;
            chunk[0] = 1;
            H5Pset_chunk(dcpl, int(chunk.size()), chunk.data());
            // Bitshuffle takes its block size (0: its own choice) and its compression (2: LZ4).
            const unsigned bitshuffleLz4[] = {0, 2};
            if (filter == 1)
                H5Pset_deflate(dcpl, 6);
            else if (filter == 32008)
                H5Pset_filter(dcpl, H5Z_filter_t(filter), H5Z_FLAG_MANDATORY, 2, bitshuffleLz4);
            else
                H5Pset_filter(dcpl, H5Z_filter_t(filter), H5Z_FLAG_MANDATORY, 0, nullptr);
        }
        create(path, dims, type, values, dcpl);
        H5Pclose(dcpl);
    }
    // A dataset as dataset() writes it, in chunks of the given dims (empty: contiguous), with
    // gzip when asked.
    void chunked(const char *path, std::vector<hsize_t> dims, hid_t type, const std::vector<double> &values,
                 std::vector<hsize_t> chunk, bool gzip = false)
    {
        Hdf5Lock lock;
        hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        if (!chunk.empty())
            H5Pset_chunk(dcpl, int(chunk.size()), chunk.data());
        if (gzip)
            H5Pset_deflate(dcpl, 6);
        create(path, dims, type, values, dcpl);
        H5Pclose(dcpl);
    }
    // Overwrites the stored chunk at offset with bytes that are no deflate stream.
    void damageChunk(const char *path, std::vector<hsize_t> offset)
    {
        Hdf5Lock lock;
        hid_t set = H5Dopen2(file, path, H5P_DEFAULT);
        const char junk[] = "not a deflate stream";
        ok = set >= 0 && H5Dwrite_chunk(set, H5P_DEFAULT, 0, offset.data(), sizeof junk, junk) >= 0 && ok;
        H5Dclose(set);
    }
    void units(const char *path, const char *unit)
    {
        Hdf5Lock lock;
        hid_t set = H5Dopen2(file, path, H5P_DEFAULT);
        hid_t type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, strlen(unit));
        hid_t space = H5Screate(H5S_SCALAR);
        hid_t attr = H5Acreate2(set, "units", type, space, H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(attr, type, unit);
        H5Aclose(attr);
        H5Sclose(space);
        H5Tclose(type);
        H5Dclose(set);
    }
    void stack(const char *path, int n, hid_t type, bool decimal, int filter = 0, double offset = 0)
    {
        std::vector<double> v;
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    v.push_back(pixelOf(k, x, y, decimal) + offset);
        dataset(path, {hsize_t(n), H, W}, type, v, filter);
    }
    void energies(const char *path, std::vector<double> e, const char *unit = nullptr)
    {
        dataset(path, {hsize_t(e.size())}, H5T_NATIVE_DOUBLE, e);
        if (unit)
            units(path, unit);
    }
    // A string attribute of the kind asked for.
    enum class Text { FixedNullTerm, FixedNullPad, FixedSpacePad, FixedUtf8, VariableAscii, VariableUtf8, OneOfArray };
    void stringAttribute(const char *path, const char *name, const char *value, Text kind)
    {
        Hdf5Lock lock;
        hid_t object = H5Oopen(file, path, H5P_DEFAULT);
        hid_t type = H5Tcopy(H5T_C_S1);
        const bool variable = kind == Text::VariableAscii || kind == Text::VariableUtf8;
        // NUL-padded as long as the text (no NUL at all), blank-padded with room to spare.
        const size_t size = kind == Text::FixedNullTerm   ? strlen(value) + 1
                            : kind == Text::FixedSpacePad ? strlen(value) + 6
                                                          : strlen(value);
        H5Tset_size(type, variable ? H5T_VARIABLE : size);
        H5Tset_strpad(type, kind == Text::FixedNullPad   ? H5T_STR_NULLPAD
                            : kind == Text::FixedSpacePad ? H5T_STR_SPACEPAD
                                                          : H5T_STR_NULLTERM);
        H5Tset_cset(type, kind == Text::VariableUtf8 || kind == Text::FixedUtf8 ? H5T_CSET_UTF8 : H5T_CSET_ASCII);
        const hsize_t one = 1;
        hid_t space = kind == Text::OneOfArray ? H5Screate_simple(1, &one, nullptr) : H5Screate(H5S_SCALAR);
        hid_t attr = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
        if (variable) {
            H5Awrite(attr, type, &value);
        } else {
            std::vector<char> bytes(size, kind == Text::FixedSpacePad ? ' ' : '\0');
            memcpy(bytes.data(), value, std::min(size, strlen(value)));
            H5Awrite(attr, type, bytes.data());
        }
        H5Aclose(attr);
        H5Sclose(space);
        H5Tclose(type);
        H5Oclose(object);
    }
    // A dataset of doubles, stored as type, whose bytes are kept in the external raw file
    // (as the HDF5 file names it) from offset on; the raw file itself is written by the caller.
    void external(const char *path, std::vector<hsize_t> dims, hid_t type, const char *raw, off_t offset = 0)
    {
        Hdf5Lock lock;
        hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
        hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        hsize_t n = H5Tget_size(type);
        for (hsize_t d : dims)
            n *= d;
        H5Pset_external(dcpl, raw, offset, n);
        H5Dclose(H5Dcreate2(file, path, type, space, lcpl, dcpl, H5P_DEFAULT));
        H5Pclose(dcpl);
        H5Sclose(space);
        H5Pclose(lcpl);
    }
    // A virtual dataset of the dims whose whole extent maps the whole of the source dataset.
    void virtualSet(const char *path, std::vector<hsize_t> dims, hid_t type, const char *sourceFile,
                    const char *sourcePath)
    {
        Hdf5Lock lock;
        hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
        hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        H5Pset_virtual(dcpl, space, sourceFile, sourcePath, space);
        H5Dclose(H5Dcreate2(file, path, type, space, lcpl, dcpl, H5P_DEFAULT));
        H5Pclose(dcpl);
        H5Sclose(space);
        H5Pclose(lcpl);
    }
    void softLink(const char *target, const char *path)
    {
        Hdf5Lock lock;
        hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        H5Lcreate_soft(target, file, path, lcpl, H5P_DEFAULT);
        H5Pclose(lcpl);
    }
    void externalLink(const char *targetFile, const char *targetPath, const char *path)
    {
        Hdf5Lock lock;
        hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        H5Lcreate_external(targetFile, targetPath, file, path, lcpl, H5P_DEFAULT);
        H5Pclose(lcpl);
    }

private:
    void create(const char *path, const std::vector<hsize_t> &dims, hid_t type, const std::vector<double> &values,
                hid_t dcpl)
    {
        hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
        hid_t set = H5Dcreate2(file, path, type, space, lcpl, dcpl, H5P_DEFAULT);
        ok = set >= 0 && ok;
        if (set >= 0 && !values.empty())
            ok = H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0 && ok;
        H5Dclose(set);
        H5Sclose(space);
        H5Pclose(lcpl);
    }
};
} // namespace hdf5fixture

#endif
