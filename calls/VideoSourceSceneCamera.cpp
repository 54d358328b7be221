/*
 * Runs the call's local video as a media scene: InitCamera and InitScreenCapture each build a
 * chain of nodes, and the Switch methods connect the output node to the tail of one of them.
 * Camera pictures also reach previewCallback, which draws them into the preview frame and queues
 * the showing to the GUI thread. The scene and its chains are guarded by _lock, which methods take
 * again while their caller holds it, so it must stay recursive. SetOutputNode has to come before a
 * switch, and Stop waits for the push thread before it takes _lock.
 */
#include "calls/VideoSourceSceneCamera.h"

#include "calls/KaloLockHolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QVideoFrame>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <libyuv.h>

namespace {

// The scenes' diagnostics go to the standard output, a line each.
void writeLine(const char *text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

constexpr int32_t kNoExcludedWindow = 0x7FFFFFFF;

// A property list alternates a name with the address of its value and ends with a null pair; text
// is passed directly. With sized false the width and height are left out, so those arguments are
// ignored.
KaloAVFormat *videoFormat(int width, int height, bool sized)
{
    int32_t type = 1;
    const void *sizedList[] = { "type", &type, "subtype", "YUV420P", "width", &width, "height",
        &height, nullptr, nullptr };
    const void *plainList[] = { "type", &type, "subtype", "YUV420P", nullptr, nullptr };
    return KaloAVFormatCreate(sized ? sizedList : plainList);
}

} // namespace

VideoSourceSceneCamera::VideoSourceSceneCamera(QObject *previewSurface, QVideoFrame *previewFrame)
    : _lock(KaloLockCreate())
    , _readyLock(KaloLockCreate())
    , _queue("VideoSourceSceneCamera",
          [this](KaloAVPacket *packet) {
              // Runs on the push thread. The tail is looked up under the lock for each packet,
              // because another thread may have emptied the chain since the packet was queued;
              // such a packet is dropped.
              KaloLockHolder guard(_lock);
              if (!_cameraChain.empty() && _cameraChain.back())
                  KaloAVSourcePushPacket(_cameraChain.back(), packet);
          })
    , _previewSurface(previewSurface)
    , _previewFrame(previewFrame)
{
    // The preview is presented by a queued call that carries the frame.
    qRegisterMetaType<QVideoFrame>();
}

VideoSourceSceneCamera::~VideoSourceSceneCamera()
{
    // Stop must come first: it ends the push thread, which takes _lock for each packet, before the
    // locks are destroyed. The members, _queue among them, are destroyed only after this body.
    Stop();
    KaloLockDestroy(_readyLock);
    KaloLockDestroy(_lock);
}

void VideoSourceSceneCamera::ensureScene()
{
    KaloLockHolder guard(_lock);
    if (_scene)
        return;
    _scene = KaloSceneCreate();
    if (!_scene)
        return;
    _queue.start(); // may still run from the scene before
}

void VideoSourceSceneCamera::setReady(bool ready)
{
    KaloLockHolder guard(_readyLock);
    _ready = ready;
}

// Takes a chain's nodes out of the scene but keeps the scene for the other chain. Whichever chain
// goes, the ready flag falls and no chain is active until an Init method sets both again. Nodes
// are not released here, since the method that created them has already given up its reference.
void VideoSourceSceneCamera::removeChain(std::vector<KaloNode *> &chain, KaloNode *&head)
{
    KaloLockHolder guard(_lock);
    setReady(false);
    if (_scene) {
        for (KaloNode *node : chain) {
            if (node)
                KaloSceneRemoveNode(_scene, node);
        }
    }
    chain.clear();
    head = nullptr;
    _activeChain = NoChain;
}

void VideoSourceSceneCamera::destroyScene()
{
    KaloLockHolder guard(_lock);
    if (_scene)
        KaloSceneDestroy(_scene);
    _scene = nullptr;
    _cameraNode = nullptr;
    // The scene took its nodes along: no chain may hand one out any more.
    _cameraChain.clear();
    _screenChain.clear();
    _screenCaptureNode = nullptr;
    _activeChain = NoChain;
    setReady(false);
}

void VideoSourceSceneCamera::InitCamera(int width, int height, int fps, const char *cameraName)
{
    KaloLockHolder guard(_lock);
    if (!_cameraChain.empty())
        removeChain(_cameraChain, _cameraNode);
    ensureScene();
    _width = width;
    _height = height;
    const bool named = cameraName && *cameraName;
    _cameraNode = KaloAVCameraCreate(named ? cameraName : nullptr, "YUV420P", width, height, fps);
    if (_cameraNode) {
        _cameraChain.push_back(_cameraNode);
        const int added = KaloSceneAddNode(_scene, _cameraNode);
        // The creation reference is given up whether or not the add worked; after a success the
        // scene keeps the node alive, and the chain and _cameraNode only borrow it.
        KaloNodeRelease(_cameraNode);
        if (added != KALO_OK) {
            writeLine("Error: camera cannot be added to scene");
            // A failed add or node creation in this branch tears down the whole scene, so no
            // half-built chain can be used; a screen chain in the same scene goes with it.
            destroyScene();
            return;
        }

        // The crop sits in the scene between camera and converter but is not listed in the chain.
        const void *cropList[] = { "width", &width, "height", &height, nullptr, nullptr };
        KaloNode *crop = KaloNodeCreate("Crop", 0, cropList);
        if (!crop) {
            writeLine("Error: crop creation failed");
            destroyScene();
            return;
        }
        const int cropAdded = KaloSceneAppendNode(_scene, crop, 0);
        KaloNodeRelease(crop);
        if (cropAdded != KALO_OK) {
            writeLine("Error: crop cannot be added to scene");
            destroyScene();
            return;
        }

        KaloAVFormat *format = videoFormat(width, height, true);
        const void *converterList[] = { "outputFormat", &format, nullptr, nullptr };
        KaloNode *converter = KaloNodeCreate("VideoConverter", 0, converterList);
        KaloAVFormatDestroy(format);
        if (!converter) {
            writeLine("Error: video converter creation failed");
            destroyScene();
            return;
        }
        _cameraChain.push_back(converter);
        const int converterAdded = KaloSceneAppendNode(_scene, converter, 0);
        KaloNodeRelease(converter);
        if (converterAdded != KALO_OK) {
            writeLine("Error: video converter cannot be added to scene");
            destroyScene();
            return;
        }

        KaloAVMonitorCallback callback = &VideoSourceSceneCamera::previewCallback;
        void *self = this;
        const void *previewList[] = { "callback", &callback, "userData", &self, nullptr, nullptr };
        KaloNode *preview = KaloNodeCreate("PacketMonitor", 0, previewList);
        if (!preview) {
            writeLine("Error: preview creation failed");
            destroyScene();
            return;
        }
        // The monitor becomes the tail: the output connects behind it, so pictures for the call
        // pass the preview first.
        _cameraChain.push_back(preview);
        const int previewAdded = KaloSceneAppendNode(_scene, preview, 0);
        KaloNodeRelease(preview);
        if (previewAdded != KALO_OK) {
            writeLine("Error: preview cannot be added to scene");
            destroyScene();
            return;
        }
    } else {
        writeLine("Error: camera creation failed");
        // A plain source stands in: the scene can be published, though no picture comes.
        _cameraNode = KaloAVSourceCreate();
        _cameraChain.push_back(_cameraNode);
        if (_cameraNode) {
            KaloAVFormat *format = videoFormat(width, height, true);
            KaloAVSourceSetFormat(_cameraNode, format);
            KaloAVFormatDestroy(format);
        }
        const int added = KaloSceneAddNode(_scene, _cameraNode);
        if (_cameraNode)
            KaloNodeRelease(_cameraNode); // the scene holds it
        if (added != KALO_OK) {
            writeLine("Error: source cannot be added to scene");
            destroyScene();
            return;
        }
    }
    _activeChain = CameraChain;
    if (_scene && !_cameraChain.empty() && _cameraChain.back())
        setReady(true);
}

void VideoSourceSceneCamera::InitScreenCapture(
    int fps, int id, bool isWindow, QWindow *excludedWindow)
{
    KaloLockHolder guard(_lock);
    if (!_screenChain.empty())
        removeChain(_screenChain, _screenCaptureNode);
    ensureScene();
    if (!_scene) {
        writeLine("Error: Scene is not ready");
        return;
    }
    // Only a window that already has its native window has an id; asking for one would create it
    // here, off the GUI thread.
    int32_t excluded = kNoExcludedWindow;
    if (excludedWindow && excludedWindow->handle())
        excluded = int32_t(excludedWindow->winId());
    int32_t target = id;
    const void *windowList[] = { "windowID", &target, nullptr, nullptr };
    const void *screenList[]
        = { "screenID", &target, "excludedWindowID", &excluded, nullptr, nullptr };
    KaloNode *capture = KaloNodeCreate("ScreenCapture", 0, isWindow ? windowList : screenList);
    if (!capture) {
        // Nothing to pull from: the chain stays empty and the switch to it is refused.
        writeLine("Error: screen capture creation failed");
        return;
    }
    _screenChain.push_back(capture);
    KaloSceneAddNode(_scene, capture);
    KaloNodeRelease(capture);
    _screenCaptureNode = capture;

    // A rate below one frame a second would divide by zero.
    int32_t period = 1000 / std::max(1, fps);
    // At 30 frames a second the period is 33, rounded down; at 0 or less it is 1000.
    const void *pullerList[] = { "period", &period, nullptr, nullptr };
    KaloNode *puller = KaloNodeCreate("Puller", 0, pullerList);
    KaloSceneAppendNode(_scene, puller, 0);
    _screenChain.push_back(puller);
    KaloNodeRelease(puller);

    KaloAVFormat *format = videoFormat(0, 0, false);
    const void *converterList[] = { "outputFormat", &format, nullptr, nullptr };
    KaloNode *converter = KaloNodeCreate("VideoConverter", 0, converterList);
    _screenChain.push_back(converter);
    KaloSceneAppendNode(_scene, converter, 0);
    KaloNodeRelease(converter);
    int32_t maxWidth = 2050, maxHeight = 1550;
    const void *resizerList[] = { "outputFormat", &format, "maxWidth", &maxWidth, "maxHeight",
        &maxHeight, nullptr, nullptr };
    KaloNode *resizer = KaloNodeCreate("VideoResizer", 0, resizerList);
    _screenChain.push_back(resizer);
    KaloSceneAppendNode(_scene, resizer, 0);
    KaloNodeRelease(resizer);
    // Converter and resizer are both given this format, so it lives until both were created.
    KaloAVFormatDestroy(format);

    _activeChain = ScreenChain;
    if (_scene && _screenChain.back())
        setReady(true);
}

// Does nothing until a camera chain exists and SetOutputNode has given a node; unlike
// SwitchToScreen it refuses without a message.
void VideoSourceSceneCamera::SwitchToCamera()
{
    KaloLockHolder guard(_lock);
    if (_cameraChain.empty() || !_cameraChain.back() || !_outputNode)
        return;
    // The output is connected first, then the events go out: 0 to the head of the chain that now
    // feeds it, 1 to the head of the other. SwitchToScreen does the same with the roles exchanged.
    KaloSceneConnectNodes(_scene, _outputNode, _cameraChain.back());
    KaloNodeRaiseEvent(_cameraChain.front(), 0, 0);
    if (!_screenChain.empty())
        KaloNodeRaiseEvent(_screenChain.front(), 1, 0);
    _activeChain = CameraChain;
}

void VideoSourceSceneCamera::SwitchToScreen()
{
    KaloLockHolder guard(_lock);
    if (_screenChain.empty() || !_screenChain.back() || !_outputNode) {
        writeLine("Error: screen sharing nodes are not ready");
        return;
    }
    KaloSceneConnectNodes(_scene, _outputNode, _screenChain.back());
    KaloNodeRaiseEvent(_screenChain.front(), 0, 0);
    if (!_cameraChain.empty())
        KaloNodeRaiseEvent(_cameraChain.front(), 1, 0);
    _activeChain = ScreenChain;
}

// The node is borrowed: no reference is taken, so it may be used only while its chain stands. A
// rebuild, a failed InitCamera or Stop ends it.
KaloNode *VideoSourceSceneCamera::VideoSourceNode() const
{
    KaloLockHolder guard(_lock);
    if (_activeChain == CameraChain && !_cameraChain.empty())
        return _cameraChain.back();
    if (_activeChain == ScreenChain && !_screenChain.empty())
        return _screenChain.back();
    return nullptr;
}

// Only stores the pointer, without taking a reference; the connection is made by the next switch.
void VideoSourceSceneCamera::SetOutputNode(KaloNode *node)
{
    KaloLockHolder guard(_lock);
    _outputNode = node;
}

// Uses its own lock, so a caller need not wait while an Init method holds _lock to build a chain.
bool VideoSourceSceneCamera::IsReady() const
{
    KaloLockHolder guard(_readyLock);
    return _ready;
}

void VideoSourceSceneCamera::Mute(bool mute)
{
    KaloLockHolder guard(_lock);
    // The camera first: setting it waits for a picture on its way to the preview, whose present
    // is then queued before the clear rather than after it.
    if (_cameraNode) {
        const uint8_t flag = mute ? 1 : 0;
        KaloNodeSetProperty(_cameraNode, "mute", &flag, 1);
    }
    toSurface("clear", nullptr);
}

// The slot name is captured as a pointer and read later on the GUI thread, so it must be a literal
// or otherwise outlive the queued call. A null or invalid frame calls the slot without an
// argument.
void VideoSourceSceneCamera::toSurface(const char *slot, const QVideoFrame *frame)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || _previewSurface.isNull())
        return;
    // Tested there, not here: the tile may be destroyed on the GUI thread at any moment.
    QMetaObject::invokeMethod(
        app,
        [surface = _previewSurface, slot, picture = frame ? *frame : QVideoFrame()] {
            // This runs on the application's thread, where the surface lives too, so it cannot
            // vanish between this test and the call.
            if (!surface)
                return;
            if (picture.isValid())
                QMetaObject::invokeMethod(surface.data(), slot, Q_ARG(QVideoFrame, picture));
            else
                QMetaObject::invokeMethod(surface.data(), slot);
        },
        Qt::QueuedConnection);
}

// The screen capture takes precedence: while its node exists the camera is not touched, whichever
// chain is active.
void VideoSourceSceneCamera::Unpause()
{
    KaloLockHolder guard(_lock);
    if (_screenCaptureNode)
        KaloNodeUnpause(_screenCaptureNode);
    else if (_cameraNode)
        KaloNodeUnpause(_cameraNode);
}

void VideoSourceSceneCamera::StartPublishing()
{
    _queue.startPublishing();
}

void VideoSourceSceneCamera::StopPublishing()
{
    _queue.stopPublishing();
}

bool VideoSourceSceneCamera::IsPublishing() const
{
    return _queue.isPublishing();
}

void VideoSourceSceneCamera::Stop()
{
    // Comes before _lock is taken: stop waits for the push thread, and that thread may itself be
    // waiting for _lock to push a packet, so holding it here would deadlock.
    _queue.stop();
    setReady(false);
    KaloLockHolder guard(_lock);
    removeChain(_cameraChain, _cameraNode);
    removeChain(_screenChain, _screenCaptureNode);
    destroyScene();
}

VideoSourceSceneCamera::Chain VideoSourceSceneCamera::activeChain() const
{
    KaloLockHolder guard(_lock);
    return Chain(_activeChain);
}

std::vector<KaloNode *> VideoSourceSceneCamera::cameraChain() const
{
    KaloLockHolder guard(_lock);
    return _cameraChain;
}

std::vector<KaloNode *> VideoSourceSceneCamera::screenChain() const
{
    KaloLockHolder guard(_lock);
    return _screenChain;
}

// Takes no _lock: Mute holds it while it waits for a picture that is being delivered here, so
// taking it could deadlock. The kind decides what data points to, a format or a packet.
void VideoSourceSceneCamera::previewCallback(void *data, uint32_t, void *userData, int kind)
{
    auto *self = static_cast<VideoSourceSceneCamera *>(userData);
    if (!self)
        return;
    if (kind == KALO_AV_KIND_FORMAT) {
        KaloVideoFormatInfo info {};
        if (KaloAVFormatGetVideoFormatInfo(data, &info) == KALO_OK) {
            self->_activeWidth = info.width;
            self->_activeHeight = info.height;
        }
    } else if (kind == KALO_AV_KIND_DATA) {
        self->writePreview(static_cast<KaloAVPacket *>(data));
    }
}

// Draws one picture into the preview frame and queues its showing. If the frame cannot be mapped
// or the packet has no bytes, nothing is shown.
void VideoSourceSceneCamera::writePreview(KaloAVPacket *packet)
{
    if (!_previewFrame || !packet || !_previewFrame->map(QAbstractVideoBuffer::WriteOnly))
        return;
    uint8_t *data = nullptr;
    size_t size = 0;
    KaloAVPacketGetBuffer(packet, 0, &data, &size);
    if (size != 0) {
        KaloAVPacketDescriptor descriptor {};
        KaloAVPacketGetDescriptor(packet, &descriptor);
        const int frameWidth = _previewFrame->width();
        const int frameHeight = _previewFrame->height();
        // In a 640 × 480 frame a 480 × 360 format gives left 80 and top 60. A format at least as
        // large as the frame starts at 0, and what goes beyond the frame is cut off.
        int width = frameWidth, height = frameHeight, left = 0, top = 0;
        // A picture narrower (or lower) than the frame is centred in it.
        if (_activeWidth >= 1 && _activeWidth <= frameWidth - 1) {
            width = _activeWidth;
            left = (frameWidth - _activeWidth) / 2;
        }
        if (_activeHeight >= 1 && _activeHeight <= frameHeight - 1) {
            height = _activeHeight;
            top = (frameHeight - _activeHeight) / 2;
        }
        // Never read past the picture, whatever the frame's size.
        width = std::min(width, int(descriptor.width));
        height = std::min(height, int(descriptor.height));
        const QVideoFrame::PixelFormat pixels = _previewFrame->pixelFormat();
        const bool fourBytes = pixels == QVideoFrame::Format_RGB32
            || pixels == QVideoFrame::Format_ARGB32
            || pixels == QVideoFrame::Format_ARGB32_Premultiplied;
        if (fourBytes && width > 0 && height > 0 && descriptor.planes[0] && descriptor.planes[1]
            && descriptor.planes[2]) {
            const int stride = _previewFrame->bytesPerLine();
            // With a stride of 2560 and the offsets 80 and 60 this starts at byte 60 × 2560 + 80 ×
            // 4 = 153920. The factor 4 holds only for the four-byte formats tested above.
            uint8_t *target = _previewFrame->bits() + size_t(top) * stride + size_t(left) * 4;
            libyuv::I420ToARGB(descriptor.planes[0], descriptor.strides[0], descriptor.planes[1],
                descriptor.strides[1], descriptor.planes[2], descriptor.strides[2], target, stride,
                width, height);
        }
    }
    // Each path after a successful map ends here, and the frame is released before it is queued,
    // so that the surface can map it for reading.
    _previewFrame->unmap();
    if (size != 0)
        toSurface("present", _previewFrame);
}
