#ifndef SORBENTINE_SAFEWRITEIMAGE_H
#define SORBENTINE_SAFEWRITEIMAGE_H

#include <QString>

class QImage;

// QImage::save through writeBytesSafely (app/SafeWrite.h): the format named by the suffix,
// default quality. The picture is encoded in memory first, so that no image writer's own view
// of a failed write can let a short file through.
bool saveImageSafely(const QImage &image, const QString &file);

#endif
