// The calls client's tile type `KaloVideoWindow` (module KaloVideoWindow 1.0), registered as the
// program registers it, and `CallTiles` (singleton of TovraTest 1.0): the real tile registry as
// the call window's tests see it. They read which user ids have a registered tile, drive the
// registry's own removal and hold paths, name the users the calls client's host knows, and give a
// tile a test pattern as its video surface shows a decoded frame; the gallery keeps pictures of
// call windows.
#include "calls/CallQmlTypes.h"
#include "calls/CallbackManager.h"
#include "calls/KaloVideoSurface.h"
#include "calls/KaloVideoWindow.h"
#include "calls/RecordingCallHost.h"
#include "ui/models/TovraImageProvider.h"

#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>
#include <QtQml>

#include <memory>

class CallTiles : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A user the calls client's host knows by user name, as the program's user list would: a
    // tile's video item takes its display name from there. The host lives as long as this object
    // (one per test file's engine).
    Q_INVOKABLE void addKnownUser(const QString &userName, const QString &displayName)
    {
        if (!m_host)
            m_host = std::make_unique<RecordingCallHost>();
        m_host->addUser({ userName, userName, displayName });
    }

    // The user ids that have a tile in the registry, sorted.
    Q_INVOKABLE QStringList registeredUserIds() const { return CallbackManager::tiles().keys(); }
    Q_INVOKABLE QObject *tileOf(const QString &userId) const
    {
        return CallbackManager::tiles().value(userId);
    }
    // The participant left: the registry stops the surface and asks the item to remove itself.
    Q_INVOKABLE void removeTile(const QString &userId) { CallbackManager::removeVideoTile(userId); }
    Q_INVOKABLE void setUserOnHold(const QString &userId, bool onHold)
    {
        CallbackManager::setUserOnHold(userId, onHold);
    }
    // Shows a colour-bar test pattern of the given size on a video item, as a decoded frame of
    // that size would show; false when it is no video item.
    Q_INVOKABLE bool showTestPattern(QObject *item, int width, int height) const
    {
        auto *window = qobject_cast<KaloVideoWindow *>(item);
        if (!window || width <= 0 || height <= 0)
            return false;
        QImage image(width, height, QImage::Format_RGB32);
        static const QRgb bars[] = { 0xffc0c0c0, 0xffc0c000, 0xff00c0c0, 0xff00c000, 0xffc000c0,
            0xffc00000, 0xff0000c0 };
        const int count = int(sizeof bars / sizeof bars[0]);
        QPainter painter(&image);
        for (int i = 0; i < count; ++i) {
            const int left = width * i / count;
            painter.fillRect(left, 0, width * (i + 1) / count - left, height * 3 / 4, bars[i]);
        }
        painter.fillRect(
            0, height * 3 / 4, width, height - height * 3 / 4, QColor(0x1d, 0x1d, 0x1d));
        painter.end();
        KaloVideoSurface *surface = window->videoSurface();
        const QVideoSurfaceFormat format(image.size(), QVideoFrame::Format_RGB32);
        if (surface->surfaceFormat() != format && !surface->start(format))
            return false;
        return surface->present(QVideoFrame(image));
    }

    // For the gallery: draws `window` (a call window) and keeps the picture in its engine's
    // "imageserver" under `id`, so that an image item of another window can show it.
    Q_INVOKABLE bool grabWindowInto(QObject *window, const QString &id) const
    {
        auto *quickWindow = qobject_cast<QQuickWindow *>(window);
        QQmlEngine *engine = qmlEngine(window);
        auto *server = engine ? dynamic_cast<TovraImageProvider *>(
                           engine->imageProvider(QStringLiteral("imageserver")))
                              : nullptr;
        if (!quickWindow || !server)
            return false;
        const QImage picture = quickWindow->grabWindow();
        if (picture.isNull())
            return false;
        server->addImage(id, picture);
        return true;
    }

private:
    std::unique_ptr<RecordingCallHost> m_host;
};

static void registerKaloVideoWindowType()
{
    registerCallQmlTypes();
    qmlRegisterSingletonType<CallTiles>("TovraTest", 1, 0, "CallTiles",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new CallTiles; });
}
Q_COREAPP_STARTUP_FUNCTION(registerKaloVideoWindowType)

#include "KaloVideoWindowType.moc"
