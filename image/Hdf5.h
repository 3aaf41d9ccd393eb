#ifndef SORBENTINE_HDF5_H
#define SORBENTINE_HDF5_H

// A thin layer over HDF5's C API: one lock for every call, handles that close themselves, and
// HDF5's errors as text for the program's own messages.
//
// The HDF5 library of the system is built without thread safety, and the two image loaders
// may read at the same time: every HDF5 call, from any thread, is made while a Hdf5Lock is
// held. The lock is recursive, so a function that holds it may call another that takes it.
// Taking it the first time also switches HDF5's own error printing off.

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

// The innermost messages of HDF5's current error stack, joined ("unable to open file: …"),
// for a failure line; empty when the stack is empty. Call it with the lock held, right after
// the call that failed.
QString hdf5ErrorText();

#endif
