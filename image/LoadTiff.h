#ifndef SORBENTINE_LOADTIFF_H
#define SORBENTINE_LOADTIFF_H

#include "image/TiffData.h"

#include <QObject>
#include <QStringList>

#include <atomic>

// Reads a list of image files into TiffData images in its own thread and hands each one over
// the moment it is read. Create it without a parent and move it to its QThread.
class LoadTiff : public QObject
{
    Q_OBJECT

public:
    explicit LoadTiff(QObject *parent = nullptr);

    // True from the start to the end of a loadTiffs call; read by the GUI thread.
    std::atomic<bool> busy {false};

signals:
    // One image read from files[fNo]; the receiver owns it.
    void loaded(TiffData *data, int fNo);
    // Once at the end of every loadTiffs call, after busy has become false.
    void finishLoadFiles();

public slots:
    void loadTiffs(QStringList files, bool ignoreLive, int skip, int cutFirst, int cutLast);
};

#endif
