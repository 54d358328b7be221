/*
 * Sizes a preview by width: a changed limit is stored and announced before loadIfReady runs, so
 * pictureFit sees the new value.
 */
#include "ui/models/ThumbnailAsyncImage.h"

ThumbnailAsyncImage::ThumbnailAsyncImage(QQuickItem *parent)
    : AsyncImage(parent)
{ }

void ThumbnailAsyncImage::setMaxWidth(int maxWidth)
{
    if (m_maxWidth == maxWidth)
        return;
    m_maxWidth = maxWidth;
    emit maxWidthChanged();
    loadIfReady();
}

void ThumbnailAsyncImage::setMaxHeight(int maxHeight)
{
    if (m_maxHeight == maxHeight)
        return;
    m_maxHeight = maxHeight;
    emit maxHeightChanged();
    loadIfReady();
}

PictureFit ThumbnailAsyncImage::pictureFit(const QString &guid) const
{
    PictureFit fit;
    // The width is part of the id: guid "ab" gives "ab_50" at width 50 and "ab_80" at 80.
    fit.id = QStringLiteral("%1_%2").arg(guid).arg(m_maxWidth);
    fit.thumbnail = true;
    fit.width = m_maxWidth;
    return fit;
}
