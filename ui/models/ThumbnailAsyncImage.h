#pragma once

#include "ui/models/AsyncImage.h"

// The small preview of an attachment in the search results: the picture scaled to exactly
// maxWidth (smaller ones enlarged), a PDF shown as the document icon. maxHeight is only read by the
// screens for their layout. Lives on the GUI thread.
class ThumbnailAsyncImage : public AsyncImage
{
    Q_OBJECT
    Q_PROPERTY(int maxWidth READ maxWidth WRITE setMaxWidth NOTIFY maxWidthChanged)
    Q_PROPERTY(int maxHeight READ maxHeight WRITE setMaxHeight NOTIFY maxHeightChanged)
public:
    explicit ThumbnailAsyncImage(QQuickItem *parent = nullptr);

    int maxWidth() const { return m_maxWidth; }
    void setMaxWidth(int maxWidth);
    int maxHeight() const { return m_maxHeight; }
    void setMaxHeight(int maxHeight);

signals:
    void maxHeightChanged();
    void maxWidthChanged();

protected:
    PictureFit pictureFit(const QString &guid) const override;
    bool showsDocumentIcon() const override { return true; }

private:
    int m_maxHeight = 80;
    int m_maxWidth = 50;
};
