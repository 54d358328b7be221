#pragma once
// The local video's media scene of a call: a camera chain and a screen-capture chain, one of which
// feeds the hub's publish node (the output node), and the local preview drawn from the camera
// chain. A packet queue with its push thread "VideoSourceSceneCamera". Owned by the call's
// ConnectionManager, which calls it from the network poller thread and the session loop thread;
// the preview callback runs on a library thread and only queues work to the preview surface.

#include "calls/ScenePushQueue.h"
#include "platform/kalo/Kalo.h"

#include <QPointer>

#include <vector>

class QObject;
class QVideoFrame;
class QWindow;

class VideoSourceSceneCamera
{
public:
    enum Chain { NoChain = 0, CameraChain = 1, ScreenChain = 2 };

    // surface: a QObject with the slots present(const QVideoFrame &) and clear(), living on the
    // GUI thread; it may go before the scene (the preview tile closes), and is then left alone.
    // frame: the preview's frame buffer, not owned; it must outlive the scene.
    VideoSourceSceneCamera(QObject *previewSurface, QVideoFrame *previewFrame);
    ~VideoSourceSceneCamera();
    VideoSourceSceneCamera(const VideoSourceSceneCamera &) = delete;
    VideoSourceSceneCamera &operator=(const VideoSourceSceneCamera &) = delete;

    // Builds the camera chain; an empty name takes the first camera. Without a camera a plain
    // source stands in.
    void InitCamera(int width, int height, int fps, const char *cameraName);
    // Builds the screen-capture chain for a screen (isWindow false) or a window; excludedWindow
    // is left out of a screen's capture.
    void InitScreenCapture(int fps, int id, bool isWindow, QWindow *excludedWindow);
    void SwitchToCamera();
    void SwitchToScreen();
    // The last node of the active chain, or null.
    KaloNode *VideoSourceNode() const;
    void SetOutputNode(KaloNode *node);
    bool IsReady() const;
    // Clears the preview and pauses (true) or resumes the camera.
    void Mute(bool mute);
    void Unpause();
    void StartPublishing();
    // Also drops the queued packets.
    void StopPublishing();
    bool IsPublishing() const;
    // Ends the push thread, removes both chains and destroys the scene.
    void Stop();

    // What the scene holds now, for the call client's diagnostics and tests.
    Chain activeChain() const;
    std::vector<KaloNode *> cameraChain() const;
    std::vector<KaloNode *> screenChain() const;

private:
    static void previewCallback(void *data, uint32_t value, void *userData, int kind);
    void ensureScene();
    void removeChain(std::vector<KaloNode *> &chain, KaloNode *&head);
    void destroyScene();
    void setReady(bool ready);
    void writePreview(KaloAVPacket *packet);
    // Invokes a slot of the surface on the GUI thread, where a gone surface is seen as gone.
    void toSurface(const char *slot, const QVideoFrame *frame);

    KaloLock *_lock;
    std::vector<KaloNode *> _cameraChain;
    std::vector<KaloNode *> _screenChain;
    KaloScene *_scene = nullptr;
    KaloNode *_outputNode = nullptr;
    int _activeChain = NoChain;
    KaloNode *_cameraNode = nullptr;
    KaloNode *_screenCaptureNode = nullptr;
    KaloLock *_readyLock;
    bool _ready = false;
    int _width = 0;
    int _height = 0;
    ScenePushQueue _queue;
    QPointer<QObject> _previewSurface;
    QVideoFrame *_previewFrame;
    int _activeWidth = 0;
    int _activeHeight = 0;
};
