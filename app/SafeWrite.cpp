#include "app/SafeWrite.h"

#include "app/Log.h"

#include <QByteArray>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

SafeWrite::SafeWrite(const QString &path)
    : path(path)
{
}

SafeWrite::~SafeWrite()
{
    // QSaveFile removes its temporary file when it is destroyed without a commit.
    if (isDirect)
        direct.close();
}

bool SafeWrite::open(QIODevice::OpenMode mode)
{
    const QFileInfo existing(path);
    // A device or a pipe: replacing it by a regular file would be wrong, and it keeps no
    // contents to protect.
    isDirect = existing.exists() && !existing.isFile() && !existing.isDir();
    if (isDirect) {
        direct.setFileName(path);
        return direct.open(QIODevice::WriteOnly | QIODevice::Truncate | mode);
    }
    saveFile.setFileName(path);
    return saveFile.open(QIODevice::WriteOnly | mode);
}

QFileDevice &SafeWrite::device()
{
    if (isDirect)
        return direct;
    return saveFile;
}

QString SafeWrite::errorString() const
{
    if (!failure.isEmpty())
        return failure;
    return isDirect ? direct.errorString() : saveFile.errorString();
}

bool SafeWrite::commit()
{
    if (isDirect) {
        if (!direct.isOpen())
            return false;
        bool ok = direct.flush() && direct.error() == QFileDevice::NoError;
        if (!ok)
            failure = direct.errorString();
        direct.close();
        if (ok && direct.error() != QFileDevice::NoError) {
            failure = direct.errorString();
            ok = false;
        }
        return ok;
    }
    if (!saveFile.isOpen())
        return false;
    // QSaveFile::commit does not look at the outcome of its own final flush: a buffered tail
    // that does not fit would be committed short. Flushed here, it is checked.
    if (!saveFile.flush()) {
        failure = saveFile.errorString();
        saveFile.cancelWriting();
        saveFile.commit();
        return false;
    }
    if (saveFile.commit())
        return true;
    failure = saveFile.errorString();
    return false;
}

void SafeWrite::cancel()
{
    if (isDirect) {
        direct.close();
        return;
    }
    if (saveFile.isOpen()) {
        saveFile.cancelWriting();
        saveFile.commit(); // removes the temporary file; the old one is not touched
    }
}

void reportWriteFailure(const QString &file, const QString &reason)
{
    if (reason.isEmpty())
        logFailure().noquote() << "Can't write" << file;
    else
        logFailure().noquote() << QStringLiteral("Can't write %1: %2").arg(file, reason);
}

bool writeFileSafely(const QString &file, QIODevice::OpenMode mode,
                     const std::function<bool(QIODevice &device, QString *reason)> &produce)
{
    SafeWrite out(file);
    if (!out.open(mode)) {
        reportWriteFailure(file, out.errorString());
        return false;
    }
    QString reason;
    if (!produce(out.device(), &reason)) {
        if (reason.isEmpty())
            reason = out.device().errorString();
        out.cancel();
        reportWriteFailure(file, reason);
        return false;
    }
    if (!out.commit()) {
        reportWriteFailure(file, out.errorString());
        return false;
    }
    return true;
}

bool saveImageSafely(const QImage &image, const QString &file)
{
    // QImage::save(file) takes the format from the lower-case suffix; a device has no name to
    // take it from, so it is named here.
    const QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
    return writeFileSafely(file, QIODevice::NotOpen, [&](QIODevice &device, QString *reason) {
        QImageWriter writer(&device, format);
        if (writer.write(image))
            return true;
        // An unknown error is the device's own, which the caller then names.
        if (writer.error() != QImageWriter::UnknownError)
            *reason = writer.errorString();
        return false;
    });
}
