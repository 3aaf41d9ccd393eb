// Feeds arbitrary bytes to the stack-layout reader, then, as the user's layout of the HDF5
// reader, lets it look for a stack in a small HDF5 file made once.

#include "fuzz/FuzzSupport.h"
#include "image/Hdf5.h"
#include "image/Hdf5Stack.h"
#include "image/StackLayout.h"
#include "image/TiffData.h"
#include "widgets/ColorTables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
QString filePath;

// A file with a stack where two layouts would look: "/exchange/data" (2 x 3 x 4 u16) with
// energies, flats of one per energy, a group "/g" of 2-D images and a string dataset; and
// energies under "/u" with a units attribute of each string kind: "nullterm", "nullpad" (no
// NUL), "spacepad", "vlen" (ASCII), "vlenutf8" (as h5py writes it), "array" (one of a 1-D
// array) and "number" (a units attribute that is no string).
void makeFile()
{
    Hdf5Lock lock;
    const QByteArray name = QFile::encodeName(filePath);
    hid_t f = H5Fcreate(name.constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(lcpl, 1);
    auto write = [&](const char *path, std::vector<hsize_t> dims, hid_t type) {
        hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
        hid_t set = H5Dcreate2(f, path, type, space, lcpl, H5P_DEFAULT, H5P_DEFAULT);
        hsize_t n = 1;
        for (hsize_t d : dims)
            n *= d;
        std::vector<double> v(n);
        for (hsize_t k = 0; k < n; ++k)
            v[k] = double(k % 17) + 1;
        H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
        H5Dclose(set);
        H5Sclose(space);
    };
    write("/exchange/data", {2, 3, 4}, H5T_STD_U16LE);
    write("/exchange/data_white", {2, 3, 4}, H5T_IEEE_F32LE);
    write("/exchange/energy", {2}, H5T_NATIVE_DOUBLE);
    write("/g/a", {3, 4}, H5T_STD_U8LE);
    write("/g/b", {3, 4}, H5T_STD_U8LE);
    write("/mon", {2}, H5T_NATIVE_DOUBLE);
    hid_t str = H5Tcopy(H5T_C_S1);
    H5Tset_size(str, 4);
    write("/s", {2, 3, 4}, str);
    H5Tclose(str);
    auto units = [&](const char *path, const char *text, size_t size, H5T_str_t pad, H5T_cset_t cset, bool array) {
        write(path, {2}, H5T_NATIVE_DOUBLE);
        hid_t set = H5Dopen2(f, path, H5P_DEFAULT);
        hid_t type = H5Tcopy(H5T_C_S1);
        H5Tset_size(type, size);
        H5Tset_strpad(type, pad);
        H5Tset_cset(type, cset);
        const hsize_t one = 1;
        hid_t space = array ? H5Screate_simple(1, &one, nullptr) : H5Screate(H5S_SCALAR);
        hid_t attr = H5Acreate2(set, "units", type, space, H5P_DEFAULT, H5P_DEFAULT);
        if (size == H5T_VARIABLE) {
            H5Awrite(attr, type, &text);
        } else {
            std::vector<char> bytes(size, pad == H5T_STR_SPACEPAD ? ' ' : '\0');
            memcpy(bytes.data(), text, std::min(size, strlen(text)));
            H5Awrite(attr, type, bytes.data());
        }
        H5Aclose(attr);
        H5Sclose(space);
        H5Tclose(type);
        H5Dclose(set);
    };
    units("/u/nullterm", "keV", 4, H5T_STR_NULLTERM, H5T_CSET_ASCII, false);
    units("/u/nullpad", "eV", 2, H5T_STR_NULLPAD, H5T_CSET_ASCII, false);
    units("/u/spacepad", "eV", 8, H5T_STR_SPACEPAD, H5T_CSET_ASCII, false);
    units("/u/vlen", "keV", H5T_VARIABLE, H5T_STR_NULLTERM, H5T_CSET_ASCII, false);
    units("/u/vlenutf8", "eV", H5T_VARIABLE, H5T_STR_NULLTERM, H5T_CSET_UTF8, false);
    units("/u/array", "keV", 3, H5T_STR_NULLPAD, H5T_CSET_UTF8, true);
    write("/u/number", {2}, H5T_NATIVE_DOUBLE);
    {
        hid_t set = H5Dopen2(f, "/u/number", H5P_DEFAULT);
        hid_t space = H5Screate(H5S_SCALAR);
        hid_t attr = H5Acreate2(set, "units", H5T_NATIVE_INT, space, H5P_DEFAULT, H5P_DEFAULT);
        const int v = 1;
        H5Awrite(attr, H5T_NATIVE_INT, &v);
        H5Aclose(attr);
        H5Sclose(space);
        H5Dclose(set);
    }
    H5Pclose(lcpl);
    H5Fclose(f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::quiet);
    buildColorTables(); // the display image of what was read
    filePath = fuzz::scratchPath("fuzz_stacklayout", "h5");
    makeFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StackLayout layout;
    QString error;
    if (!StackLayout::parse(QByteArray(reinterpret_cast<const char *>(data), int(size)), layout, &error))
        return 0;
    Hdf5Stack stack;
    if (!stack.open(filePath, {layout}, &error))
        return 0;
    for (StackPart part : {StackPart::Images, StackPart::Flats, StackPart::Darks}) {
        for (int i = 0; i < stack.count(part) && i < 4; ++i) {
            TiffData image;
            if (stack.read(part, i, image, &error) && (image.width == 0 || image.height == 0))
                __builtin_trap();
        }
    }
    return 0;
}
