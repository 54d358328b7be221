// The tile registry of CallbackManager and the video callback that feeds it.
#include "calls/CallWindowScene.h"
#include "calls/CallbackManager.h"
#include "calls/CallsLog.h"
#include "calls/KaloVideoSurface.h"
#include "calls/KaloVideoWindow.h"

#include <QDebug>
#include <QImage>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <cstring>

// Keeps the process-wide record of which window shows which participant and turns video callbacks
// into queued work on those windows. A stream key is first tied to a user. A format event then
// stores the stream's size and angle, and data events copy pictures into that user's frame buffer
// and queue it for presentation. Data is dropped until the tile, its buffer and the stream's
// format are all present, while first-frame events and hold flags that come before the tile are
// kept and applied when it registers. Windows, buffers and formats share one lock; the
// stream-to-user map and the hold flags have one each.
const QString CallbackManager::kPreviewUserId = QStringLiteral(":preview");
const QString CallbackManager::kOtherCallUserBadgeId = QStringLiteral(":otherCallUserBadge");
const QString CallbackManager::kPreviewStreamId = QStringLiteral(":preview");
const QString CallbackManager::kActiveSpeakerStreamId = QStringLiteral(":activeSpeaker");

namespace {

QVideoSurfaceFormat rgb32Format(int width, int height)
{
    return QVideoSurfaceFormat(
        QSize(width, height), QVideoFrame::Format_RGB32, QAbstractVideoBuffer::QPixmapHandle);
}

QVideoFrame blackFrame(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // An image built from a size alone has uninitialised pixels, so the fill must come before the
    // frame is made from it.
    image.fill(Qt::black);
    return QVideoFrame(image);
}

// Work on a GUI object, posted to its thread (and dropped when the object is gone by then). Also
// from the GUI thread itself while a registry lock is held: the item's change signals run QML
// handlers, which may call back into the registry.
template <class F> void postToItem(QObject *object, F work)
{
    // The tile lock is not recursive: a handler that ran here directly and called back into the
    // registry would deadlock on it. The queued connection lets the caller release the lock first.
    QMetaObject::invokeMethod(object, std::move(work), Qt::QueuedConnection);
}

// A native invokable of ours (a tile's or a surface's), queued.
void invokeQueued(QObject *object, const char *function)
{
    // The function is looked up by name at run time, so renaming it in the tile or surface class
    // breaks this call without a compile error.
    if (object)
        QMetaObject::invokeMethod(object, function, Qt::QueuedConnection);
}

// A function of the call window's scene (its root's or a tile's), queued; nothing without the
// object. One the object cannot take (absent, or another argument count) is reported.
void invokeScene(QObject *object, const SceneFunction &function, const QVariantList &args = {})
{
    if (!object)
        return;
    // Calls with no argument or one argument are made, and only when the count equals the declared
    // arity. An arity of 1 with an empty list matches neither branch and ends in the warning. A
    // true result means that the call was queued, not that it has run.
    bool invoked = false;
    if (args.size() == function.arity && args.isEmpty())
        invoked = QMetaObject::invokeMethod(object, function.name, Qt::QueuedConnection);
    else if (args.size() == function.arity && args.size() == 1)
        invoked = QMetaObject::invokeMethod(
            object, function.name, Qt::QueuedConnection, Q_ARG(QVariant, args.at(0)));
    if (!invoked)
        qCWarning(lcCalls).nospace()
            << "call window function " << function.name << " with " << args.size()
            << " arguments not taken by " << object->metaObject()->className();
}

void presentQueued(KaloVideoWindow *window, const QVideoFrame &frame)
{
    QMetaObject::invokeMethod(
        window->videoSurface(), "present", Qt::QueuedConnection, Q_ARG(QVideoFrame, frame));
}

void startSurface(KaloVideoSurface *surface, const QVideoSurfaceFormat &format)
{
    // The format is captured by value, so the surface starts with the one current at this call
    // even if _activeFormat changes before the work runs.
    postToItem(surface, [surface, format] { surface->start(format); });
}

void stopSurface(KaloVideoSurface *surface)
{
    postToItem(surface, [surface] { surface->stop(); });
}

// The registry and the scenes present frames by queued invocation: the type must be known to the
// meta-object system before the first frame, whoever registers the QML types.
[[maybe_unused]] const int s_videoFrameType = qRegisterMetaType<QVideoFrame>();

} // namespace

QMutex CallbackManager::_tileMutex;
QMap<QString, KaloVideoWindow *> CallbackManager::_tiles;
QMap<QString, QVideoFrame> CallbackManager::_frameBuffers;
QMap<QString, VideoFormatInfo> CallbackManager::_streamFormats;
QMap<QString, QString> CallbackManager::_earlyFirstFrames;
KaloVideoWindow *CallbackManager::_previewWindow = nullptr;
KaloVideoWindow *CallbackManager::_activeWindow = nullptr;
QVideoFrame *CallbackManager::_previewFrame = nullptr;
QVideoFrame *CallbackManager::_activeFrame = nullptr;
// The size of the large view until changeActiveFormat replaces it; activeVideoSurface also uses it
// for the first frame buffer.
QVideoSurfaceFormat CallbackManager::_activeFormat = rgb32Format(1920, 1200);
// Tile surfaces start with this format, and it sizes the black buffers: 360 pixels of 4 bytes make
// 1440 bytes per row. The first picture of another size replaces a tile's buffer in
// onVideoStreamEvent.
const QVideoSurfaceFormat CallbackManager::_tileFormat = rgb32Format(360, 360);
QString CallbackManager::_screenSharer;
QObject *CallbackManager::_callWindowRoot = nullptr;
QMutex CallbackManager::_streamUsersMutex;
QMap<QString, QString> CallbackManager::_streamUsers;
QMutex CallbackManager::_holdStatesMutex;
QMap<QString, bool> CallbackManager::_holdStates;

// ---- Call window --------------------------------------------------------------------------------

void CallbackManager::setCallWindowRoot(QObject *root)
{
    // Holds the one live connection to the current root, guarded by the tile lock. Dropping the
    // old connection first keeps a replaced root from running its handler later; disconnecting an
    // empty connection does nothing.
    static QMetaObject::Connection s_rootGone;
    QMutexLocker lock(&_tileMutex);
    QObject::disconnect(s_rootGone);
    _callWindowRoot = root;
    if (!root)
        return;
    // Whoever deletes the scene, the root leaves the registry before its memory goes: the
    // invocations are made under the tile lock, so none is posted to it after this.
    s_rootGone = QObject::connect(
        root, &QObject::destroyed, root,
        [root] {
            // Runs directly on the thread that deletes the root, so that thread must not hold the
            // tile lock, or it waits for itself.
            QMutexLocker gone(&_tileMutex);
            // The handler of an old root may already be waiting for the lock while a new root is
            // being set. The comparison keeps it from clearing the new one.
            if (_callWindowRoot == root)
                _callWindowRoot = nullptr;
        },
        Qt::DirectConnection);
}

void CallbackManager::invokeOnCallWindow(const SceneFunction &function, const QVariantList &args)
{
    QMutexLocker lock(&_tileMutex);
    invokeScene(_callWindowRoot, function, args);
}

QObject *CallbackManager::callWindowRoot()
{
    QMutexLocker lock(&_tileMutex);
    return _callWindowRoot;
}

void CallbackManager::createCallTile(const QString &userId)
{
    qDebug() << userId;
    qDebug() << "VV_UI_USER_ADD: userId:" << userId;
    QMutexLocker lock(&_tileMutex);
    // This only asks the scene for a tile. The user enters _tiles when registerVideoWindow is
    // called, and a first-frame event before that is remembered in _earlyFirstFrames.
    invokeScene(_callWindowRoot, CallWindowScene::fn::createCallTile, { userId });
}

void CallbackManager::setActiveSpeaker(const QString &userId)
{
    if (userId.isEmpty())
        qDebug() << "VV_UI_USER_ACTIVE_SPEAKER: userId: myself";
    else
        qDebug() << "VV_UI_USER_ACTIVE_SPEAKER: userId:" << userId;
    QMutexLocker lock(&_tileMutex);
    invokeScene(_callWindowRoot, CallWindowScene::fn::setActiveSpeaker, { userId });
}

void CallbackManager::setScreenSharer(const QString &userId)
{
    if (!userId.isEmpty())
        qDebug() << "VV_UI_USER_SCREEN_SHARE: userId:" << userId;
    QMutexLocker lock(&_tileMutex);
    invokeScene(_callWindowRoot, CallWindowScene::fn::setScreenSharer, { userId });
    // Set under the lock that onVideoStreamEvent holds when it compares the user of a picture with
    // this id, so the next picture handled goes to the large view or stays out of it accordingly.
    _screenSharer = userId;
}

// ---- Windows ------------------------------------------------------------------------------------

void CallbackManager::setPreviewWindow(KaloVideoWindow *window)
{
    QMutexLocker lock(&_tileMutex);
    _previewWindow = window;
}

void CallbackManager::setActiveWindow(KaloVideoWindow *window)
{
    QMutexLocker lock(&_tileMutex);
    _activeWindow = window;
}

void CallbackManager::forgetWindow(KaloVideoWindow *window)
{
    QMutexLocker lock(&_tileMutex);
    // The pointer is only compared, never dereferenced, so this can run while the window is being
    // destroyed.
    if (_previewWindow == window)
        _previewWindow = nullptr;
    if (_activeWindow == window)
        _activeWindow = nullptr;
    // The map is keyed by user, so finding a window means walking it all. The walk does not stop
    // at the first match, because one window may stand under several ids. The buffer is removed
    // before the erase, which invalidates the iterator and its key.
    for (auto it = _tiles.begin(); it != _tiles.end();) {
        if (it.value() == window) {
            _frameBuffers.remove(it.key());
            it = _tiles.erase(it);
        } else {
            ++it;
        }
    }
}

void CallbackManager::showFirstPictures(KaloVideoWindow *window, const QString &key)
{
    postToItem(window, [window, key] { window->setStreamId(key); });
    // The format may come before or after the first picture. If it is already known the tile is
    // turned now; otherwise the later format event turns it.
    if (_streamFormats.contains(key))
        orientTile(window, _streamFormats.value(key));
    // A tile starts with the avatar: the video shows once its pictures come.
    invokeScene(window, CallWindowScene::tile::hideAvatar);
}

void CallbackManager::registerVideoWindow(KaloVideoWindow *window, const QString &userId)
{
    if (!window || !window->videoSurface())
        return;
    // Outside the locks: on the GUI thread (the tile's own invokable) it starts at once.
    KaloVideoSurface *surface = window->videoSurface();
    if (QThread::currentThread() == surface->thread())
        surface->start(_tileFormat);
    else
        startSurface(surface, _tileFormat);
    qDebug().noquote() << "Added user id '" + userId + "' to video surfaces map";
    QMutexLocker lock(&_tileMutex);
    // Registering a user again replaces the window and gives it a fresh black buffer. From here on
    // data events can reach the tile, provided that the stream's format is known.
    _tiles[userId] = window;
    _frameBuffers[userId] = blackFrame(_tileFormat.frameSize());
    // Pictures that came before the tile (a slow machine makes tiles late): out of the avatar now.
    const QString early = _earlyFirstFrames.take(userId);
    if (!early.isEmpty())
        showFirstPictures(window, early);
    // Taken while the tile lock is held, which is the required order. The flag is applied through
    // applyUserOnHold because setUserOnHold would lock _tileMutex a second time and deadlock.
    QMutexLocker holdLock(&_holdStatesMutex);
    const auto hold = _holdStates.constFind(userId);
    if (hold != _holdStates.constEnd())
        applyUserOnHold(userId, hold.value());
}

void CallbackManager::removeVideoTile(const QString &userId)
{
    QMutexLocker lock(&_tileMutex);
    if (!_tiles.contains(userId))
        return;
    KaloVideoWindow *window = _tiles.value(userId);
    if (window && window->videoSurface()) {
        // Queued ahead of removeVideoWindow, so the surface stops before the tile is told to go,
        // as long as both live on the same thread.
        stopSurface(window->videoSurface());
        if (_tiles.remove(userId) == 0)
            qDebug().noquote() << "Could not remove user id '" + userId
                    + "' from video surfaces map";
        qDebug() << "VV_UI_USER_REMOVE: userId:" << userId;
        invokeQueued(window, "removeVideoWindow");
    }
    // An invalid frame takes the buffer's place and releases the registry's reference to the
    // pixels. The key stays, and registerVideoWindow overwrites it if the user returns.
    _frameBuffers[userId] = QVideoFrame();
}

// With notifyUi false the registry forgets the tiles but the scene is not told to remove them.
// With tiles for ":preview", "a" and "b" the result is 2 and ":preview" stays.
int CallbackManager::removeAllRemoteVideoTiles(bool notifyUi)
{
    qDebug() << "Removing all remote video tiles";
    {
        // The inner scope releases the stream-user lock before the tile lock is taken, since the
        // two are never held together.
        QMutexLocker lock(&_streamUsersMutex);
        _streamUsers.clear();
    }
    QMutexLocker lock(&_tileMutex);
    // The formats of all streams go, as did their users above. A stream that continues must be
    // tied to its user again and announce its format again before its pictures are copied.
    _streamFormats.clear();
    _earlyFirstFrames.clear();
    int removed = 0;
    for (auto it = _tiles.begin(); it != _tiles.end();) {
        // A copy, not a reference: the key is still needed for _frameBuffers after the erase has
        // destroyed the map node.
        const QString userId = it.key();
        if (!it.value() || userId == kPreviewUserId || userId == kOtherCallUserBadgeId) {
            ++it;
            continue;
        }
        if (notifyUi) {
            qDebug() << "VV_UI_USER_REMOVE: userId:" << userId;
            invokeQueued(it.value(), "removeVideoWindow");
        }
        it = _tiles.erase(it);
        _frameBuffers.remove(userId);
        ++removed;
    }
    return removed;
}

void CallbackManager::clearActiveSpeakerVideo()
{
    QMutexLocker lock(&_tileMutex);
    if (_activeWindow && _activeWindow->videoSurface())
        invokeQueued(_activeWindow->videoSurface(), "clear");
}

void CallbackManager::changeActiveFormat(int width, int height)
{
    qDebug() << "CallbackManager::changeActiveFormat width = " << width << "height = " << height;
    // No lock is taken here because onVideoStreamEvent calls this with the tile lock already held,
    // and locking it again would deadlock.
    _activeFormat = rgb32Format(width, height);
    if (_activeWindow)
        startSurface(_activeWindow->videoSurface(), _activeFormat);
}

void CallbackManager::previewVideoSurface(QObject **surface, QVideoFrame **frame)
{
    KaloVideoSurface *previewSurface = nullptr;
    QVideoFrame previewFrame;
    {
        QMutexLocker lock(&_tileMutex);
        *surface = nullptr;
        *frame = nullptr;
        if (_previewWindow) {
            previewSurface = _previewWindow->videoSurface();
            // Made once, on the first call that finds a preview window, and reused for later
            // windows, so the address handed out stays valid.
            if (!_previewFrame)
                _previewFrame = new QVideoFrame(blackFrame(_tileFormat.frameSize()));
            *surface = previewSurface;
            *frame = _previewFrame;
            previewFrame = *_previewFrame;
        }
        // Posted while the lock is held: the window cannot leave the registry (and go) before
        // the work is queued to its surface, and queued work dies with the surface.
        if (previewSurface) {
            // Both calls go to the same object and run in posting order, so the surface has its
            // format before the frame arrives.
            startSurface(previewSurface, _tileFormat);
            QMetaObject::invokeMethod(
                previewSurface, "present", Qt::QueuedConnection, Q_ARG(QVideoFrame, previewFrame));
        }
    }
}

void CallbackManager::activeVideoSurface(QObject **surface, QVideoFrame **frame)
{
    QMutexLocker lock(&_tileMutex);
    *surface = nullptr;
    *frame = nullptr;
    if (!_activeWindow)
        return;
    // Until this has run once with a window present there is no large frame, and
    // onVideoStreamEvent skips the large view. Later size changes assign a new frame through this
    // pointer, so the address handed out does not change.
    if (!_activeFrame)
        _activeFrame = new QVideoFrame(blackFrame(_activeFormat.frameSize()));
    *surface = _activeWindow->videoSurface();
    *frame = _activeFrame;
    startSurface(_activeWindow->videoSurface(), _activeFormat);
}

// ---- Streams and hold states --------------------------------------------------------------------

void CallbackManager::setUserInfoForStreamId(const QString &streamKey, const QString &userId)
{
    qDebug().noquote() << QStringLiteral("CallbackManager::setUserInfoForStreamId: streamId=%1 "
                                         "userId=%2")
                              .arg(streamKey, userId);
    QMutexLocker lock(&_streamUsersMutex);
    _streamUsers[streamKey] = userId;
}

QString CallbackManager::userIdForStream(const QString &streamKey)
{
    QMutexLocker lock(&_streamUsersMutex);
    // A stream that was never tied to a user gives an empty id, which callers must expect.
    return _streamUsers.value(streamKey);
}

// The three functions for hold states only change the record and do not reach a tile. The recorded
// flag is applied when the tile registers; a tile that already exists needs setUserOnHold.
void CallbackManager::addUserHoldState(const QString &userId, bool onHold)
{
    QMutexLocker lock(&_holdStatesMutex);
    if (!_holdStates.contains(userId))
        _holdStates.insert(userId, onHold);
}

void CallbackManager::updateUserHoldState(const QString &userId, bool onHold)
{
    QMutexLocker lock(&_holdStatesMutex);
    auto it = _holdStates.find(userId);
    if (it != _holdStates.end())
        it.value() = onHold;
}

void CallbackManager::removeUserHoldState(const QString &userId)
{
    QMutexLocker lock(&_holdStatesMutex);
    _holdStates.remove(userId);
}

void CallbackManager::setUserOnHold(const QString &userId, bool onHold)
{
    QMutexLocker lock(&_tileMutex);
    // The flag is not recorded here. Without a tile the call is only logged, so a state that must
    // survive until the tile comes has to go through addUserHoldState or updateUserHoldState.
    applyUserOnHold(userId, onHold);
}

void CallbackManager::applyUserOnHold(const QString &userId, bool onHold)
{
    if (!userId.isEmpty())
        qDebug() << "VV_UI_USER_ON_HOLD: userId:" << userId << "; onHold: " << onHold;
    KaloVideoWindow *window = _tiles.value(userId);
    if (window) {
        postToItem(window, [window, onHold] { window->setOnHold(onHold); });
    } else {
        qDebug().noquote() << "CallbackManager::setUserOnHold - video tile for userid " + userId
                + " is not available";
    }
}

// ---- Video callback -----------------------------------------------------------------------------

void CallbackManager::orientTile(KaloVideoWindow *window, const VideoFormatInfo &format)
{
    // Angle and source are copied out because the work runs later, when the caller's format may be
    // gone. The length is bounded by the array, so a name that fills it without a terminator is
    // not read past its end.
    const int angle = format.angle;
    const QString source
        = QString::fromUtf8(format.source, int(strnlen(format.source, sizeof format.source)));
    postToItem(
        window, [window, angle, source] { window->sourceOrientationChanged(angle, source); });
}

void CallbackManager::copyFrameInto(
    QVideoFrame *target, const KaloAVPacketDescriptor &descriptor, const VideoFormatInfo &format)
{
    const uint8_t *source = descriptor.planes[0];
    const int stride = descriptor.strides[0];
    if (!source || stride <= 0)
        return;
    // Never past the decoded picture, whatever the announced format says.
    const int sourceWidth = std::min(format.width, descriptor.width > 0 ? descriptor.width : 0);
    // The smaller height wins: 720 announced rows with 480 decoded ones give 480, and a decoded
    // height of zero or less gives 0 and ends the copy below.
    const int sourceHeight = std::min(format.height, descriptor.height > 0 ? descriptor.height : 0);
    // Pixels take 4 bytes, so a width of 640 needs a stride of at least 2560; with less, reading a
    // row would run into the next one.
    if (sourceWidth <= 0 || sourceHeight <= 0 || stride < 4 * sourceWidth)
        return;
    // The caller must have mapped the target for writing, as both calls in onVideoStreamEvent do;
    // bits() gives no memory for an unmapped frame.
    uchar *bits = target->bits();
    const int bytesPerLine = target->bytesPerLine();
    if (bytesPerLine == stride && target->width() == sourceWidth
        && target->height() == sourceHeight) {
        // With equal layouts the picture is one block, row padding included: a stride of 2560 and
        // 480 rows make 1,228,800 bytes.
        std::memcpy(bits, source, size_t(stride) * size_t(sourceHeight));
        return;
    }
    // Otherwise rows are copied one by one, clipped to the smaller picture. A source 640 pixels
    // wide with a stride of 2688, going into rows of 2560 bytes, has 2560 bytes of each row copied
    // and its 128 bytes of padding skipped.
    const int rows = std::min(sourceHeight, target->height());
    const size_t rowBytes = size_t(4) * size_t(std::min(sourceWidth, target->width()));
    for (int row = 0; row < rows; ++row)
        std::memcpy(bits + size_t(row) * size_t(bytesPerLine),
            source + size_t(row) * size_t(stride), rowBytes);
}

namespace {

// A frame buffer of the stream's size for the descriptor's rows.
QVideoFrame newFrameBuffer(
    const VideoFormatInfo &format, int stride, QVideoFrame::PixelFormat pixelFormat)
{
    // Taking over the descriptor's stride gives the buffer the decoder's layout, so copyFrameInto
    // can use its single block copy. For 1280x720 with a stride of 5120 this allocates 3,686,400
    // bytes.
    return QVideoFrame(
        format.height * stride, QSize(format.width, format.height), stride, pixelFormat);
}

} // namespace

void CallbackManager::onVideoStreamEvent(
    const char *streamKey, KaloAVPacket *packet, void * /*userData*/, int type)
{
    const QString key = streamKeyText(streamKey);
    // Looked up before any branch takes the tile lock, because the stream-user lock must not be
    // held together with it.
    const QString userId = userIdForStream(key);

    if (type == KALO_AV_KIND_DATA) {
        if (!packet)
            return;
        QMutexLocker lock(&_tileMutex);
        if (!_tiles.contains(userId) || !_frameBuffers.contains(userId)
            || !_streamFormats.contains(key))
            return;
        const VideoFormatInfo format = _streamFormats.value(key);
        if (format.width <= 0 || format.height <= 0)
            return;
        uint8_t *data = nullptr;
        // Also serves as the flag for a usable picture: each failure below sets it to 0, and then
        // nothing is copied or presented.
        size_t length = 0;
        if (KaloAVPacketGetBuffer(packet, 0, &data, &length) != 0)
            length = 0;
        KaloAVPacketDescriptor descriptor {};
        if (length > 0 && KaloAVPacketGetDescriptor(packet, &descriptor) != 0)
            length = 0;
        // A picture without rows of the stream's width is not copied anywhere.
        if (!descriptor.planes[0] || descriptor.strides[0] < 4 * format.width)
            length = 0;

        // The shared screen also goes to the large view, which takes the stream's size.
        if (_activeWindow && _activeFrame && _screenSharer == userId
            && _activeFrame->map(QAbstractVideoBuffer::WriteOnly)) {
            // The condition above has already mapped the frame. A change of size has to unmap it,
            // replace it through the same pointer and map it again; if that last step fails the
            // picture is dropped for the tile too.
            bool mapped = true;
            if (length > 0
                && (_activeFrame->width() != format.width
                    || _activeFrame->height() != format.height)) {
                // Queues the restart of the large surface with the new size before the frame of
                // that size is queued to it further down.
                changeActiveFormat(format.width, format.height);
                _activeFrame->unmap();
                *_activeFrame
                    = newFrameBuffer(format, descriptor.strides[0], _activeFormat.pixelFormat());
                mapped = _activeFrame->map(QAbstractVideoBuffer::WriteOnly);
                if (!mapped)
                    return;
            }
            if (length > 0)
                copyFrameInto(_activeFrame, descriptor, format);
            // The copy passed to present shares this frame's mapping state, so the write mapping
            // must end first or the receiver could not map it for reading.
            _activeFrame->unmap();
            if (length > 0)
                presentQueued(_activeWindow, *_activeFrame);
        }

        KaloVideoWindow *window = _tiles.value(userId);
        // The reference stays valid because the tile lock is held and nothing is inserted or
        // removed meanwhile; the check above ensures that the entry exists.
        QVideoFrame &buffer = _frameBuffers[userId];
        if (!window || !buffer.map(QAbstractVideoBuffer::WriteOnly))
            return;
        // A tile's buffer starts at 360x360, so a first picture of 640x480 replaces it. Later
        // pictures of that size reuse the new buffer.
        if (length > 0 && (buffer.width() != format.width || buffer.height() != format.height)) {
            buffer.unmap();
            buffer = newFrameBuffer(format, descriptor.strides[0], _tileFormat.pixelFormat());
            if (!buffer.map(QAbstractVideoBuffer::WriteOnly))
                return;
        }
        if (length > 0)
            copyFrameInto(&buffer, descriptor, format);
        buffer.unmap();
        if (length > 0)
            presentQueued(window, buffer);
        return;
    }

    if (type == KALO_AV_KIND_EVENT) {
        int32_t payload = 0;
        if (!eventPayload(packet, &payload)) {
            qDebug() << "Error! Illegal video event received";
            return;
        }
        // The event id is the payload's first byte.
        uint8_t first = 0;
        std::memcpy(&first, &payload, 1);
        // The byte is read as signed, so 0x05 gives 5 and 0xFF gives -1. Ids without a case below
        // are ignored.
        const int eventId = int(static_cast<int8_t>(first));
        qDebug().noquote() << "Video event received, stream: " << key << ", id: " << eventId;
        switch (eventId) {
        case KALO_AV_EVENT_FIRST_FRAME: {
            QMutexLocker lock(&_tileMutex);
            KaloVideoWindow *window = _tiles.value(userId);
            if (!window) {
                // Kept for registerVideoWindow to take. A later stream of the same user overwrites
                // the entry, and a stream with no known user is not kept.
                if (!userId.isEmpty())
                    _earlyFirstFrames.insert(userId, key);
                return;
            }
            qDebug() << "VV_UI_USER_VIDEO_SHOW: userId:" << userId;
            showFirstPictures(window, key);
            return;
        }
        case KALO_AV_EVENT_ENDED: {
            QMutexLocker lock(&_tileMutex);
            _streamFormats.remove(key);
            // The entry goes only if it names this stream: if the user's newer stream has already
            // sent its first picture, that one must still reach the tile.
            if (_earlyFirstFrames.value(userId) == key)
                _earlyFirstFrames.remove(userId);
            return;
        }
        case KALO_AV_EVENT_PAUSED: {
            QMutexLocker lock(&_tileMutex);
            // A paused stream must not take a tile out of its avatar when the tile registers
            // later. The format is kept, unlike at the end of a stream, so that resuming can
            // orient the tile.
            if (_earlyFirstFrames.value(userId) == key)
                _earlyFirstFrames.remove(userId);
            if (KaloVideoWindow *window = _tiles.value(userId)) {
                qDebug() << "VV_UI_USER_VIDEO_HIDE: userId:" << userId;
                invokeScene(window, CallWindowScene::tile::showAvatar);
            }
            return;
        }
        case KALO_AV_EVENT_RESUMED: {
            QMutexLocker lock(&_tileMutex);
            if (!_tiles.contains(userId))
                return;
            // Looking up a missing key yields a default record, so this flag is what keeps an
            // unannounced stream from resetting the orientation.
            const bool known = _streamFormats.contains(key);
            const VideoFormatInfo format = _streamFormats.value(key);
            if (_activeWindow) {
                invokeScene(_activeWindow, CallWindowScene::tile::hideAvatar);
                if (known)
                    orientTile(_activeWindow, format);
            }
            if (KaloVideoWindow *window = _tiles.value(userId)) {
                qDebug() << "VV_UI_USER_VIDEO_SHOW: userId:" << userId;
                invokeScene(window, CallWindowScene::tile::hideAvatar);
                if (known)
                    orientTile(window, format);
            }
            return;
        }
        case KALO_AV_EVENT_STALLED:
        case KALO_AV_EVENT_CLEAN: {
            QMutexLocker lock(&_tileMutex);
            // One scene function serves both events: true when the stream stalls, false when it is
            // clean again. It concerns the whole window, so no tile is needed.
            invokeScene(_callWindowRoot, CallWindowScene::fn::networkUnstable,
                { eventId == KALO_AV_EVENT_STALLED });
            return;
        }
        default:
            return;
        }
    }

    if (type == KALO_AV_KIND_FORMAT) {
        VideoFormatInfo info {};
        if (!packet || KaloAVFormatGetVideoFormatInfo(packet, &info) != 0) {
            qDebug() << "Error! Cannot parse video format";
            return;
        }
        // The text is logged as a C string, so the last byte is forced to a terminator whatever
        // the packet held.
        info.source[sizeof info.source - 1] = '\0';
        qDebug().noquote() << "Video format change received, stream: " << key
                           << ", resolution: " << info.width << "x" << info.height
                           << ", angle: " << info.angle << ", source: " << info.source;
        QMutexLocker lock(&_tileMutex);
        // Stored even without a tile, so that showFirstPictures can orient a late one. The size is
        // not checked here; the data branch refuses a width or height of zero or less.
        _streamFormats[key] = info;
        if (KaloVideoWindow *window = _tiles.value(userId))
            orientTile(window, info);
    }
}

// ---- Read access --------------------------------------------------------------------------------

QMap<QString, KaloVideoWindow *> CallbackManager::tiles()
{
    // The copied map does not keep the windows alive: a pointer in it may go stale once the lock
    // is released and the window is destroyed.
    QMutexLocker lock(&_tileMutex);
    return _tiles;
}

QMap<QString, QVideoFrame> CallbackManager::frameBuffers()
{
    QMutexLocker lock(&_tileMutex);
    return _frameBuffers;
}

KaloVideoWindow *CallbackManager::previewWindow()
{
    QMutexLocker lock(&_tileMutex);
    return _previewWindow;
}

KaloVideoWindow *CallbackManager::activeWindow()
{
    QMutexLocker lock(&_tileMutex);
    return _activeWindow;
}

QVideoSurfaceFormat CallbackManager::activeFormat()
{
    QMutexLocker lock(&_tileMutex);
    return _activeFormat;
}

QVideoSurfaceFormat CallbackManager::tileFormat()
{
    // Needs no lock, since the format is constant.
    return _tileFormat;
}

QString CallbackManager::screenSharer()
{
    QMutexLocker lock(&_tileMutex);
    return _screenSharer;
}

bool CallbackManager::hasStreamFormat(const QString &streamKey)
{
    QMutexLocker lock(&_tileMutex);
    return _streamFormats.contains(streamKey);
}

QMap<QString, bool> CallbackManager::holdStates()
{
    QMutexLocker lock(&_holdStatesMutex);
    return _holdStates;
}
