#include "image/Hdf5.h"

#include <QStringList>

namespace {
std::recursive_mutex &hdf5Mutex()
{
    static std::recursive_mutex m;
    return m;
}

herr_t collectMessage(unsigned n, const H5E_error2_t *err, void *data)
{
    auto *lines = static_cast<QStringList *>(data);
    // The stack runs from the innermost call outwards; the first two say what went wrong.
    if (n < 2 && err && err->desc && *err->desc)
        lines->append(QString::fromUtf8(err->desc));
    return 0;
}
} // namespace

Hdf5Lock::Hdf5Lock()
{
    hdf5Mutex().lock();
    static const bool quiet = [] {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        return true;
    }();
    (void)quiet;
}

Hdf5Lock::~Hdf5Lock()
{
    hdf5Mutex().unlock();
}

Hid &Hid::operator=(Hid &&other) noexcept
{
    if (this != &other) {
        reset(other.id);
        other.id = H5I_INVALID_HID;
    }
    return *this;
}

void Hid::reset(hid_t newId)
{
    if (id >= 0) {
        switch (H5Iget_type(id)) {
        case H5I_FILE: H5Fclose(id); break;
        case H5I_GROUP: H5Gclose(id); break;
        case H5I_DATASET: H5Dclose(id); break;
        case H5I_DATASPACE: H5Sclose(id); break;
        case H5I_DATATYPE: H5Tclose(id); break;
        case H5I_ATTR: H5Aclose(id); break;
        case H5I_GENPROP_LST: H5Pclose(id); break;
        default: H5Idec_ref(id); break;
        }
    }
    id = newId;
}

QString hdf5ErrorText()
{
    QStringList lines;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, collectMessage, &lines);
    H5Eclear2(H5E_DEFAULT);
    return lines.join(QStringLiteral(": "));
}
