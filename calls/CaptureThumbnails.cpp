/*
 * Serves one chooser thumbnail by the decimal index in its URL.
 */
#include "calls/CaptureThumbnails.h"

namespace capturethumbnails {

QImage request(
    const QList<QImage> &thumbnails, const QString &id, QSize *size, const QSize &requestedSize)
{
    bool ok = false;
    const int index = id.toInt(&ok, 10);
    // With three thumbnails "2" gives the last, while "3", "-1" and "x" give a null image.
    if (!ok || index < 0 || index >= thumbnails.size())
        return {};
    const QImage &thumbnail = thumbnails.at(index);
    if (size)
        *size = thumbnail.size();
    if (requestedSize.isValid())
        return thumbnail.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return thumbnail;
}

} // namespace capturethumbnails
