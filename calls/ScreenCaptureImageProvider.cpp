#include "calls/ScreenCaptureImageProvider.h"

#include "calls/CaptureThumbnails.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

namespace {

class LibraryDesktops : public DesktopEnumerator
{
public:
    int enumerate(KaloAVDesktopRecord **records, int *count) override
    {
        return KaloAVDesktopEnumerate(records, count, 0);
    }
    void release(KaloAVDesktopRecord **records, int *count) override
    {
        KaloAVDesktopEnumerateFree(records, count);
    }
};

// The record's picture fitted into the chooser's box; null when the record holds none.
QImage thumbnailOf(const KaloAVDesktopRecord &record)
{
    // Sides past this are no screen; the bound keeps 4 × width × height well inside int.
    constexpr int kMaxSide = 16384;
    if (!record.pixels || record.width <= 0 || record.height <= 0 || record.width > kMaxSide
        || record.height > kMaxSide)
        return {};
    // Wraps the library's buffer without a copy; the scaled result owns its own pixels.
    const QImage picture(
        record.pixels, record.width, record.height, record.width * 4, QImage::Format_RGB32);
    return picture.scaled(capturethumbnails::kMaxWidth, capturethumbnails::kMaxHeight,
        Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

ScreenCaptureImageProvider::ScreenCaptureImageProvider(
    std::unique_ptr<DesktopEnumerator> enumerator)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_enumerator(enumerator ? std::move(enumerator) : std::make_unique<LibraryDesktops>())
{ }

ScreenCaptureImageProvider::~ScreenCaptureImageProvider() = default;

bool ScreenCaptureImageProvider::desktopId(int index, quint64 *id) const
{
    if (index < 0 || index >= m_desktopIds.size())
        return false;
    if (id)
        *id = m_desktopIds.at(index);
    return true;
}

void ScreenCaptureImageProvider::refresh()
{
    m_thumbnails.clear();
    m_desktopIds.clear();
    emit numImagesChanged();

    KaloAVDesktopRecord *records = nullptr;
    int count = 0;
    const int result = m_enumerator->enumerate(&records, &count);
    if (result != 0) {
        qDebug() << "KaloAVScreenEnumerate returned error:" << result;
        return;
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int matched = records ? qMin(count, screens.size()) : 0;
    for (int i = 0; i < matched; ++i) {
        const QImage thumbnail = thumbnailOf(records[i]);
        // A screen without a picture gets no entry; the id stays beside its thumbnail.
        if (thumbnail.isNull())
            continue;
        m_thumbnails.append(thumbnail);
        m_desktopIds.append(quint64(quint32(records[i].identifier)));
    }
    m_enumerator->release(&records, &count);
    emit numImagesChanged();
}

QImage ScreenCaptureImageProvider::requestImage(
    const QString &id, QSize *size, const QSize &requestedSize)
{
    return capturethumbnails::request(m_thumbnails, id, size, requestedSize);
}
