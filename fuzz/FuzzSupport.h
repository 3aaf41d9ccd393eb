#ifndef SORBENTINE_FUZZSUPPORT_H
#define SORBENTINE_FUZZSUPPORT_H

// What the file-reading fuzz targets share: a scratch file per process, written with each input
// and removed after it, a message handler that keeps the readers' debug output quiet, and the
// offscreen application the targets with widgets need.

#include "app/Globals.h"
#include "batch/CmdLine.h"
#include "widgets/ColorTables.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

// The window or panel a target keeps to the process end: a plain pointer, which no exit
// handler destroys before endInOrder reads it.
inline QObject *&keptObject()
{
    static QObject *kept = nullptr;
    return kept;
}

// At exit, before the libraries' own statics go: the kept object. A file dialog's model reads
// its folder on a thread of its own, and that thread still running while Qt's statics are
// destroyed crashes the process after the last input. The application stays, reachable to the
// end: destroyed, it leaves the offscreen platform's screens behind, which the leak check at
// exit would report.
inline void endInOrder()
{
    delete keptObject();
    keptObject() = nullptr;
}

// Keeps `object` (a top-level widget) until the process ends, and deletes it then in order.
template<class T> T *keepToEnd(T *object)
{
    keptObject() = object;
    return object;
}

// The program's globals and an offscreen application named `name` (kept to the process end),
// with settings in the test location; the readers' debug output is quiet from then on.
inline void startOffscreenApp(const char *name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    initGlobals();
    buildColorTables();
    initBatchWords();
    static int argc = 1;
    static QByteArray appName(name);
    static char *argv[] = {appName.data(), nullptr};
    new QApplication(argc, argv);
    // The exit handlers run in the reverse order of their registration, the destructors of
    // Qt's statics among them, which are made on first use. A file dialog made and destroyed
    // here makes those a window's file dialogs read as they go (their last folder, the
    // settings' paths and files), so that they are still there when endInOrder runs.
    {
        QFileDialog first;
        first.setOption(QFileDialog::DontUseNativeDialog);
    }
    std::atexit(endInOrder);
    qInstallMessageHandler(quiet);
}

// A file in the temporary folder named after the target and the process.
inline QString scratchPath(const char *target, const char *suffix = "bin")
{
    return QDir::temp().filePath(
        QStringLiteral("%1_%2.%3").arg(QLatin1String(target)).arg(getpid()).arg(QLatin1String(suffix)));
}

inline bool writeScratch(const QString &path, const char *data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data, qint64(size)) == qint64(size);
}

inline bool writeScratch(const QString &path, const uint8_t *data, size_t size)
{
    return writeScratch(path, reinterpret_cast<const char *>(data), size);
}

} // namespace fuzz

#endif
