#ifndef SORBENTINE_BODYTESTKIT_H
#define SORBENTINE_BODYTESTKIT_H

// Shared by the main-window tests: small image stacks on disk, waiting for the loader threads
// and the analysis worker without sleeping, holding a loader in the middle of its list, batch
// lines and widget lookup by form object name.

#include "analysis/AnalyzeProc.h"
#include "batch/CmdLine.h"
#include "image/LoadTiff.h"
#include "image/TiffData.h"
#include "image/TiffWriter.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/ImgProc.h"
#include "panels/SelectDataFiles.h"
#include "panels/XafsFileSelect.h"
#include "support/BodyForm.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QVector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <vector>

namespace BodyTestKit {

// Writes a w x h 16-bit image whose pixel (x, y) is value(x, y).
inline bool writeImage(const QString &file, int w, int h, const std::function<int(int x, int y)> &value)
{
    std::vector<quint16> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] = quint16(value(x, y));
    }
    TiffWriter writer;
    return writer.write(file, unsigned(w), h, px.data());
}

// A file name the I1 and I0 panels read the energy from with their default pattern
// "(\d|)\d\d\d\d_\d\d\d\d": "<dir>/<stem>_9010_0000.tif" lists at 9010 eV.
inline QString energyFileName(const QString &dir, const QString &stem, int eV)
{
    return QStringLiteral("%1/%2_%3_0000.tif").arg(dir, stem).arg(eV);
}

// Counts the ends of a loader's calls, each one only after the main window has handled it:
// the loader's signals are queued to the GUI thread in connection order, and this connection
// is made after the main window's.
class LoadWatch : public QObject
{
public:
    explicit LoadWatch(LoadTiff *loader)
    {
        connect(
            loader, &LoadTiff::finishLoadFiles, this, [this] { ++ended; }, Qt::QueuedConnection);
    }
    int ended = 0;

    bool waitFor(int n, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([this, n] { return ended >= n; }, timeoutMs);
    }
};

// Holds a loader inside its call: once it has handed over the image of the file `after`, its
// thread waits until release() (or a minute at most). reached() is true from then on. `path`
// names a file that does not exist, to put after `after` in the list: it fails to load, and
// the call goes on. (The loader takes no named pipe, which would block it the same way.)
// Destroy the gate before the main window, which waits for its loader threads a short time only.
class LoaderGate
{
public:
    LoaderGate(LoadTiff *loader, const QString &after, const QString &path)
        : path(path)
    {
        connection = QObject::connect(
            loader, &LoadTiff::loaded, loader,
            [this, after](TiffData *data, int) {
                if (data->fileName != after || held.exchange(true))
                    return;
                ++inside;
                waiting = true;
                gate.tryAcquire(1, 60000);
                --inside;
            },
            Qt::DirectConnection);
    }
    ~LoaderGate()
    {
        QObject::disconnect(connection);
        release();
        while (inside > 0)
            QThread::yieldCurrentThread();
    }
    LoaderGate(const LoaderGate &) = delete;
    LoaderGate &operator=(const LoaderGate &) = delete;

    bool reached() const { return waiting; }
    // Lets the loader go on; one that has not reached the gate yet passes it.
    void release() { gate.release(); }

    const QString path;

private:
    QMetaObject::Connection connection;
    QSemaphore gate;
    std::atomic<bool> held {false};
    std::atomic<bool> waiting {false};
    std::atomic<int> inside {0};
};

// The whole contents of a file; empty when it cannot be read.
inline QByteArray fileContents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits until the main window's run engine has no pass under way (a pass ends through the
// event loop).
inline bool waitForPass(Body &body, int timeoutMs = 60000)
{
    return QTest::qWaitFor([&body] { return !body.parts().runEngine.isActive(); }, timeoutMs);
}

// The file that write() makes through a pass on `threads` pool threads (read once the pass
// ended; empty when it did not end or made no file). The engine's default count is restored.
inline QByteArray fileAtThreads(Body &body, int threads, const QString &file, const std::function<void()> &write)
{
    body.parts().runEngine.setThreadCount(threads);
    QFile::remove(file);
    write();
    const bool ended = waitForPass(body);
    body.parts().runEngine.setThreadCount(0);
    return ended ? fileContents(file) : QByteArray();
}

// Loads files as the I1 stack and waits for them; false when not all of them arrived.
inline bool loadI1Stack(Body &b, const QStringList &files)
{
    LoadWatch watch(b.parts().stacks.loader(ImageStacks::Stack::I1));
    b.readI1Files(files, true);
    return watch.waitFor(1) && b.parts().stacks.images(ImageStacks::Stack::I1).size() == files.size();
}

// Starts a load that registers every arriving image: images files of side x side pixels, a
// checkerboard of 32-pixel squares moved by k % 3 pixels in image k at 9000 + k eV. The first is
// loaded and taken as the reference, then "Edge Detect", "Compare", "A. Auto Shift" and "A. Set
// Shift" are turned on and the rest starts loading, the latest image shown. False when the
// first image did not load.
inline bool startRegisteredLoad(Body &body, const QString &dir, int images, int side, QStringList *files)
{
    for (int k = 0; k < images; ++k) {
        *files << energyFileName(dir, QStringLiteral("reg"), 9000 + k);
        const int shift = k % 3;
        if (!writeImage(files->last(), side, side,
                        [shift](int x, int y) { return 1000 + 800 * (((x + shift) / 32 + y / 32) % 2); }))
            return false;
    }
    formWidget<SelectDataFiles>(body, "SelectI1Files")->ShowLatest->setChecked(true);
    if (!loadI1Stack(body, files->mid(0, 1)))
        return false;
    ImgProc &p = body.parts().imgProc;
    p.EdgeDetect->setChecked(true);
    p.SetRef->click();
    p.Compare->setChecked(true);
    p.AAutoShift->setChecked(true);
    p.ASetShift->setChecked(true);
    body.readI1Files(files->mid(1), false);
    return true;
}

// Waits until the analysis panel's worker has answered every request sent to it so far and
// the answers are handled in this thread: a request queued behind them answers after them.
inline bool workerIdle(Body &b)
{
    bool answered = false;
    QMetaObject::invokeMethod(
        b.parts().analyzer->worker,
        [&b, &answered] { QMetaObject::invokeMethod(b.parts().analyzer, [&answered] { answered = true; }); },
        Qt::QueuedConnection);
    return QTest::qWaitFor([&answered] { return answered; }, 20000);
}

inline CmdLine cmdLine(const QString &line)
{
    CmdLine c;
    c.line = line;
    c.parse(line);
    return c;
}

// Carries out a script line as the interpreter would and waits for its one answer, then for the
// pass it started.
inline bool runBatchLine(Body &b, const QString &line, int timeoutMs)
{
    QSignalSpy answered(&b, &Body::finishBatchExec);
    b.execCmdSlot(cmdLine(line), false);
    if (answered.isEmpty() && !answered.wait(timeoutMs))
        return false;
    QCoreApplication::sendPostedEvents();
    return waitForPass(b) && answered.count() == 1;
}

// The window with files loaded as its I1 stack, one-pixel bins, no I0.
inline bool loadOnePixelBins(Body &b, const QStringList &files)
{
    formWidget<QCheckBox>(b, "UseI0")->setChecked(false);
    formWidget<QLineEdit>(b, "HWidth")->setText(QStringLiteral("0"));
    formWidget<QLineEdit>(b, "VWidth")->setText(QStringLiteral("0"));
    return loadI1Stack(b, files);
}

inline QStringList listedFiles(const SelectDataFiles *panel)
{
    QStringList names;
    for (int i = 0; i < panel->Selected->count(); ++i)
        names << panel->Selected->itemText(i);
    return names;
}

inline QStringList stackFiles(const QVector<TiffData *> &stack)
{
    QStringList names;
    for (const TiffData *d : stack)
        names << d->fileName;
    return names;
}

// The widget of the main-window form with this object name. The file-list panels and the
// spectrum pickers carry forms of their own whose object names repeat some of the main
// form's ("label_3", "line", "Select"), and so do the file dialogs the window opens ("frame",
// "page"), so only objects outside them count; the result is
// null unless exactly one object qualifies. "Panel/Child" looks for Child inside Panel.
inline QObject *formObject(QObject *root, const QString &path)
{
    QObject *at = root;
    for (const QString &name : path.split(QLatin1Char('/'))) {
        QObject *found = nullptr;
        int count = 0;
        for (QObject *o : at->findChildren<QObject *>(name)) {
            bool inner = false;
            for (QObject *p = o->parent(); p && p != at; p = p->parent()) {
                if (qobject_cast<SelectDataFiles *>(p) || qobject_cast<XafsFileSelect *>(p)
                    || qobject_cast<QFileDialog *>(p))
                    inner = true;
            }
            if (!inner) {
                found = o;
                ++count;
            }
        }
        if (count != 1)
            return nullptr;
        at = found;
    }
    return at;
}

} // namespace BodyTestKit

#endif
