/*
 * Opens and reads input files under a type check and a size limit, and words the failures.
 * readInputFile turns the step and reason reported by readWholeInputFile into a message, and that
 * function goes through openInputFile for paths on disk. Callers of openInputFile that word their
 * own failures pass its reason on to refusedAsNotRegular, which logs a line only for things that
 * are no regular file.
 */
#include "app/InputFile.h"

#include "app/Log.h"
#include "app/SafeWrite.h"
#include "app/TextUtils.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool openInputFile(QFile &file, QIODevice::OpenMode mode, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QByteArray path = QFile::encodeName(file.fileName());
    if (path.isEmpty())
        return fail(systemReason(ENOENT));
    // O_NONBLOCK lets the open of a pipe without a writer return at once, so that fstat can tell
    // what it is. O_NOCTTY keeps a terminal device from becoming the controlling terminal.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(systemReason(errno));
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    // Kept before close(), which may overwrite errno.
    const int statError = errno;
    if (!statted || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (!statted)
            return fail(systemReason(statError));
        return fail(S_ISDIR(st.st_mode) ? systemReason(EISDIR) : ownReason("not a regular file"));
    }
    ::close(fd);
    if (!file.open(QIODevice::ReadOnly | mode))
        return fail(file.errorString());
    return true;
}

QString openFailureText(const QString &file, const QString &reason)
{
    return QCoreApplication::translate("Failure", "Can't open %1: %2").arg(QFileInfo(file).absoluteFilePath(), reason);
}

QString notRegularRefusal(const QString &file, const QString &reason)
{
    const QFileInfo info(file);
    // A missing file, or a regular one that could not be opened (no permission, say), gives the
    // empty text that leaves the message to the reader.
    if (!info.exists() || info.isFile())
        return QString();
    return openFailureText(file, reason);
}

bool refusedAsNotRegular(const QString &file, const QString &reason)
{
    const QString line = notRegularRefusal(file, reason);
    if (line.isEmpty())
        return false;
    logFailure(line);
    return true;
}

bool readWholeInputFile(const QString &file, qint64 limit, QByteArray &out, InputFileStep *failed, QString *reason)
{
    const auto fail = [&](InputFileStep step, const QString &why) {
        *failed = step;
        *reason = why;
        return false;
    };
    QFile f(file);
    QString why;
    const bool resource = file.startsWith(QLatin1Char(':'));
    // A resource path exists only inside Qt, so the system's open() in openInputFile would not
    // find it.
    if (resource ? !f.open(QIODevice::ReadOnly) : !openInputFile(f, QIODevice::ReadOnly, &why))
        return fail(InputFileStep::Open, resource ? f.errorString() : why);
    if (f.size() > limit)
        return fail(InputFileStep::Size, QString());
    // A file that grows after its size was taken is read no further than the limit.
    QByteArray text = f.read(limit + 1);
    // read() returns an empty array on an error as well as for an empty file; only error() tells
    // them apart.
    if (f.error() != QFile::NoError)
        return fail(InputFileStep::Read, f.errorString());
    // With a limit of 10 the read asks for 11 bytes: 10 or fewer are accepted, and an 11th shows
    // that the file is too large.
    if (text.size() > limit)
        return fail(InputFileStep::Size, QString());
    out = std::move(text);
    return true;
}

bool readInputFile(const QString &file, qint64 limit, QByteArray &out, QString *error)
{
    InputFileStep failed = InputFileStep::Open;
    QString reason;
    if (readWholeInputFile(file, limit, out, &failed, &reason))
        return true;
    switch (failed) {
    case InputFileStep::Open:
        *error = QCoreApplication::translate("Failure", "Can't open %1 : %2").arg(escapeControls(file), reason);
        break;
    case InputFileStep::Size:
        *error = QCoreApplication::translate("Failure", "File too large : %1").arg(escapeControls(file));
        break;
    case InputFileStep::Read:
        *error = QCoreApplication::translate("Failure", "Error on reading %1 : %2").arg(escapeControls(file), reason);
        break;
    }
    return false;
}
