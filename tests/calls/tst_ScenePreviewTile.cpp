// The local preview end to end on our side: the video scene draws the camera into the preview
// frame the tile registry hands out, and the preview tile's surface shows it; mute shows black.

#include "calls/CallbackManager.h"
#include "calls/KaloVideoSurface.h"
#include "calls/KaloVideoWindow.h"
#include "calls/VideoSourceSceneCamera.h"
#include "platform/kalo/KaloTestMonitor.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QVideoFrame>
#include <QtTest/QtTest>

namespace {

// The middle pixel of what the tile shows now, 0 when it shows nothing.
uint32_t shownCentre(KaloVideoWindow &tile)
{
    QVideoFrame frame = tile.videoSurface()->currentFrame();
    if (!frame.isValid() || !frame.map(QAbstractVideoBuffer::ReadOnly))
        return 0;
    const uint32_t centre = *reinterpret_cast<const uint32_t *>(
        frame.bits() + (frame.height() / 2) * frame.bytesPerLine() + (frame.width() / 2) * 4);
    frame.unmap();
    return centre;
}

} // namespace

class tst_ScenePreviewTile : public QObject
{
    Q_OBJECT
private slots:
    void previewShowsTheCamera();
};

void tst_ScenePreviewTile::previewShowsTheCamera()
{
    QCOMPARE(KaloAVSetDevices("camera:Front red"), KALO_OK);
    KaloVideoWindow tile;
    tile.setStreamId(CallbackManager::kPreviewStreamId);
    QObject *surface = nullptr;
    QVideoFrame *frame = nullptr;
    CallbackManager::previewVideoSurface(&surface, &frame);
    QCOMPARE(surface, tile.videoSurface());
    QVERIFY(frame);
    const int waitMs = tovratest::scaledMs(10000);
    QVERIFY(tovratest::waitUntil([&] { return shownCentre(tile) == 0xff000000u; }, waitMs));

    VideoSourceSceneCamera scene(surface, frame);
    scene.InitCamera(640, 480, 30, "");
    QVERIFY(tovratest::waitUntil(
        [&] { return closeColour(shownCentre(tile), 0xffff0000u, 40); }, waitMs));
    QCOMPARE(tile.videoSurface()->currentFrame().size(), QSize(360, 360));

    // Muted, the camera stops and the preview is cleared to black.
    scene.Mute(true);
    QVERIFY(tovratest::waitUntil([&] { return shownCentre(tile) == 0xff000000u; }, waitMs));
    scene.Stop();
    KaloAVSetDevices(nullptr);
}

QTEST_MAIN(tst_ScenePreviewTile)
#include "tst_ScenePreviewTile.moc"
