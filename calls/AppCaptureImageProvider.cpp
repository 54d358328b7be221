/*
 * Answers index queries from three parallel lists, where entry i of each belongs to the same
 * window, and leaves image requests to capturethumbnails.
 */
#include "calls/AppCaptureImageProvider.h"

#include "calls/CaptureThumbnails.h"

AppCaptureImageProvider::AppCaptureImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

void AppCaptureImageProvider::refresh()
{
    m_thumbnails.clear();
    m_windowIds.clear();
    m_names.clear();
    emit numImagesChanged();
}

qulonglong AppCaptureImageProvider::id(int i) const
{
    return i >= 0 && i < m_windowIds.size() ? m_windowIds.at(i) : 0;
}

QString AppCaptureImageProvider::name(int i) const
{
    // value() yields an empty string for an index out of range, negative ones included.
    return m_names.value(i);
}

QImage AppCaptureImageProvider::requestImage(
    const QString &id, QSize *size, const QSize &requestedSize)
{
    return capturethumbnails::request(m_thumbnails, id, size, requestedSize);
}
