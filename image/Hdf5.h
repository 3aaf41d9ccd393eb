#ifndef SORBENTINE_HDF5_H
#define SORBENTINE_HDF5_H

// A thin layer over HDF5's C API: one lock for every call, handles that close themselves, and
// HDF5's errors as text for the program's own messages.
//
// The HDF5 library of the system is built without thread safety, and the two image loaders
// may read at the same time: every HDF5 call, from any thread, is made while a Hdf5Lock is
// held. The lock is recursive, so a function that holds it may call another that takes it.
// Taking it the first time in a thread also switches HDF5's own error printing off for that
// thread (HDF5 keeps the setting per thread).

#include <QString>

#include <hdf5.h>

#include <mutex>

class Hdf5Lock
{
public:
    Hdf5Lock();
    ~Hdf5Lock();
    Hdf5Lock(const Hdf5Lock &) = delete;
    Hdf5Lock &operator=(const Hdf5Lock &) = delete;
};

// An HDF5 identifier closed by the function that fits its kind (file, group, dataset, space,
// type, attribute, property list) when the handle goes. Create, move and destroy it only while
// a Hdf5Lock is held. Negative identifiers (failed calls) are held as invalid.
class Hid
{
public:
    Hid() = default;
    explicit Hid(hid_t id) : id(id) {}
    ~Hid() { reset(); }
    Hid(Hid &&other) noexcept : id(other.id) { other.id = H5I_INVALID_HID; }
    Hid &operator=(Hid &&other) noexcept;
    Hid(const Hid &) = delete;
    Hid &operator=(const Hid &) = delete;

    hid_t get() const { return id; }
    operator hid_t() const { return id; }
    bool valid() const { return id >= 0; }
    explicit operator bool() const { return valid(); }
    void reset(hid_t newId = H5I_INVALID_HID);
    // Gives the identifier up without closing it.
    hid_t release()
    {
        const hid_t r = id;
        id = H5I_INVALID_HID;
        return r;
    }

private:
    hid_t id = H5I_INVALID_HID;
};

// The innermost message of HDF5's current error stack (what went wrong where it went wrong,
// not the API call that gave up), for a failure line; empty when the stack is empty. Call it
// with the lock held, right after the call that failed. The stack is cleared.
QString hdf5ErrorText();

// A link access property list under which an external link is followed only to a regular
// file inside the folder of the file that holds the link, named there by a relative path (and
// not while HDF5_EXT_PREFIX would redirect it); a refused link fails the call, and
// hdf5ErrorText() then names the link's file and the reason. Call it with the lock held.
Hid localLinkAccess();

// The same for a group, and as a dataset access property list, under which external raw files and
// virtual-dataset sources named by a relative path are also looked for in the folder of the
// HDF5 file itself, not in the working folder. Call it with the lock held.
Hid localGroupAccess();
Hid localDatasetAccess();

// The object at the path, opened as what it is under the access lists above (a dataset that is
// open elsewhere under them cannot be opened again under HDF5's default ones); invalid when it
// cannot be opened, with HDF5's reason for hdf5ErrorText(). *type: the kind of object.
Hid openLocal(hid_t location, const char *path, H5O_type_t *type = nullptr);

// Why the bytes of the dataset cannot be read as they are stored; empty when they can. The
// bytes of a dataset may lie outside its file: in external raw files, or, for a virtual
// dataset, in the datasets of other files. Such a source is taken only when it is a regular
// file inside the folder of the HDF5 file, named there by a relative path; a missing source,
// any other source, and a search path of the environment that would redirect the sources are
// refused, naming the source. A mandatory filter HDF5 cannot load is named by its id and name.
// hdf5File is the file's own path. Call it with the lock held.
QString hdf5StorageProblem(hid_t dataset, const QString &hdf5File);

#endif
