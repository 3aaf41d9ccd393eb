#include "image/LoadTiff.h"

#include "app/Log.h"

#include <QDebug>
#include <QFileInfo>

LoadTiff::LoadTiff(QObject *parent)
    : QObject(parent)
{
    // loaded() crosses threads through a queued connection, which drops unregistered types.
    qRegisterMetaType<TiffData *>("TiffData*");
}

void LoadTiff::cancelBefore(quint64 callNo)
{
    // Only ever raised, whichever thread gets here first; a failed exchange reloads current.
    quint64 current = firstKept.load();
    while (current < callNo && !firstKept.compare_exchange_weak(current, callNo)) { }
}

void LoadTiff::requestStop()
{
    stopped = true;
}

bool LoadTiff::dropped(quint64 callNo) const
{
    return stopped.load() || callNo < firstKept.load();
}

void LoadTiff::loadList(const QStringList &files, bool ignoreLive, int skip, int cutFirst, int cutLast)
{
    const quint64 callNo = ++calls;
    busy = true;
    // The requester should already have mended these; a bad request must not loop forever
    // or index outside the list.
    const qint64 step = qMax(skip, 1);
    const qint64 first = qMax(cutFirst, 0);
    const qint64 last = qMax(cutLast, 0);
    for (qint64 i = first; i < qint64(files.size()) - last && !dropped(callNo); i += step) {
        const QString &file = files.at(int(i));
        if (ignoreLive && file.contains(QLatin1String("Live")))
            continue;
        // A named pipe or a device would block the read, perhaps for ever, and a folder has
        // nothing to read: only regular files are loaded.
        const QFileInfo info(file);
        if (info.exists() && !info.isFile()) {
            logFailure().noquote() << QStringLiteral("Not a regular file, not loaded : %1").arg(file);
            continue;
        }
        auto *image = new TiffData;
        // A stop that came while the file was read already holds for it.
        if (image->load(file) && !dropped(callNo))
            emit loaded(image, int(i));
        else
            delete image;
    }
    busy = false;
    emit finishLoadFiles();
}
