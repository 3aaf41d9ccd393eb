#include "image/LoadTiff.h"

LoadTiff::LoadTiff(QObject *parent)
    : QObject(parent)
{
    // loaded() crosses threads through a queued connection, which drops unregistered types.
    qRegisterMetaType<TiffData *>("TiffData*");
}

void LoadTiff::loadTiffs(QStringList files, bool ignoreLive, int skip, int cutFirst, int cutLast)
{
    busy = true;
    // The requester should already have mended these; a bad request must not loop forever
    // or index outside the list.
    const qint64 step = qMax(skip, 1);
    const qint64 first = qMax(cutFirst, 0);
    const qint64 last = qMax(cutLast, 0);
    for (qint64 i = first; i < qint64(files.size()) - last; i += step) {
        const QString &file = files.at(int(i));
        if (ignoreLive && file.contains(QLatin1String("Live")))
            continue;
        auto *image = new TiffData;
        if (image->load(file))
            emit loaded(image, int(i));
        else
            delete image;
    }
    busy = false;
    emit finishLoadFiles();
}
