#ifndef SORBENTINE_FUZZSUPPORT_H
#define SORBENTINE_FUZZSUPPORT_H

// What the file-reading fuzz targets share: a scratch file per process, written with each input
// and removed after it, and a message handler that keeps the readers' debug output quiet.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace fuzz {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

// A file in the temporary folder named after the target and the process.
inline QString scratchPath(const char *target, const char *suffix = "bin")
{
    return QDir::temp().filePath(QStringLiteral("%1_%2.%3").arg(QLatin1String(target)).arg(getpid()).arg(QLatin1String(suffix)));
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
