#ifndef SORBENTINE_LOADEDSTACK_H
#define SORBENTINE_LOADEDSTACK_H

#include "image/LoadTiff.h"
#include "image/StackFile.h"
#include "image/TiffData.h"

#include <QObject>
#include <QStringList>
#include <QVector>

// What a loader handed over in one call: the images (owned) and their file numbers.
struct Loaded
{
    QVector<TiffData *> images;
    QVector<int> numbers;
    Loaded() = default;
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
    ~Loaded() { deleteStack(images); }
};

// Runs a loader of the part in this thread over the files and keeps what it hands over.
inline void load(const QStringList &files, StackPart part, Loaded &out, int skip = 1, int cutFirst = 0,
                 int cutLast = 0)
{
    LoadTiff loader;
    loader.setStackPart(part);
    QObject::connect(&loader, &LoadTiff::loaded, [&](TiffData *d, int n) {
        out.images.append(d);
        out.numbers.append(n);
    });
    loader.loadTiffs(files, false, skip, cutFirst, cutLast);
}

#endif
