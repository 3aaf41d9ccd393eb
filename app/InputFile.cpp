#include "app/InputFile.h"

#include "app/Log.h"
#include "app/SafeWrite.h"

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
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(systemReason(errno));
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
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

bool refusedAsNotRegular(const QString &file, const QString &reason)
{
    const QFileInfo info(file);
    if (!info.exists() || info.isFile())
        return false;
    reportOpenFailure(file, reason);
    return true;
}
