#pragma once

#include "platform/kalo/Kalo.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QQuickImageProvider>

#include <memory>

// The library's desktop pictures, behind an interface so that a test can hand records the
// library would not give (an error, fewer desktops than screens).
class DesktopEnumerator
{
public:
    virtual ~DesktopEnumerator() = default;
    // 0 and the records on success, else an error code and nothing filled in.
    virtual int enumerate(KaloAVDesktopRecord **records, int *count) = 0;
    // Releases what a successful enumerate gave.
    virtual void release(KaloAVDesktopRecord **records, int *count) = 0;
};

// The screen-share chooser's thumbnails, one per screen, served as "image://screencapture/<i>".
// Record i of the library is screen i of QGuiApplication::screens(), so a thumbnail's index, the
// desktop id kept beside it and the index an overlay outlines all name the same screen.
// Lives on the GUI thread; the chooser loads synchronously, so requestImage runs there too.
class ScreenCaptureImageProvider : public QObject, public QQuickImageProvider
{
    Q_OBJECT
    Q_PROPERTY(int numImages READ numImages NOTIFY numImagesChanged)

public:
    // enumerator: null for the library's own enumeration.
    explicit ScreenCaptureImageProvider(std::unique_ptr<DesktopEnumerator> enumerator = {});
    ~ScreenCaptureImageProvider() override;

    int numImages() const { return m_thumbnails.size(); }
    // The library's desktop id of thumbnail index, what a share of that screen names; false when
    // index is not one of the thumbnails.
    bool desktopId(int index, quint64 *id) const;

    Q_INVOKABLE void refresh();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

signals:
    void numImagesChanged();

private:
    std::unique_ptr<DesktopEnumerator> m_enumerator;
    QList<QImage> m_thumbnails;
    QList<quint64> m_desktopIds; // in step with m_thumbnails
};
