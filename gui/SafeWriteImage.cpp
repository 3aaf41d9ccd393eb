// Pictures through writeBytesSafely: encoded in memory, then written whole.
#include "gui/SafeWriteImage.h"

#include "app/SafeWrite.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

bool saveImageSafely(const QImage &image, const QString &file)
{
    // QImage::save(file) takes the format from the lower-case suffix; a device has no name to
    // take it from, so it is named here.
    const QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (!writer.write(image)) {
            reportWriteFailure(file, writer.errorString());
            return false;
        }
    }
    QString reason;
    if (writeBytesSafely(file, encoded, &reason))
        return true;
    reportWriteFailure(file, reason);
    return false;
}
