#pragma once

#include "core/runtime/SceneContract.h"
#include "platform/kalo/Kalo.h"
#include "platform/tovracore/TovraCore.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

#include <atomic>

class KaloVideoWindow;
class QObject;

// The conferencing layer's video format record, as KaloAVFormatGetVideoFormatInfo fills it.
using VideoFormatInfo = KaloVideoFormatInfo;

// Two things in one class, as the call client uses them:
//  - one object per media session: the stream crypto of that session's call key (every media
//    packet encrypted and decrypted in place, per stream) and the coding of participant names;
//  - the process-wide tile registry (static): which tile shows which participant and stream, a
//    frame buffer per tile, each participant's hold state and stream format, and the calls to the
//    call window's root that create, remove and highlight tiles.
//
// Threads: the crypto members and the stream callbacks run on the conferencing layer's threads
// (several streams at once; the crypto manager needs no lock of ours); the registry functions may
// be called from any thread. The registry touches its maps only under its locks and reaches the
// call window, the tiles and their surfaces only through queued invocations or work posted to the
// GUI thread. Lock order: the tile lock before the hold-state lock; the stream-user lock is never
// held with another.
class CallbackManager
{
public:
    // Local tiles, kept when the remote ones are cleared.
    static const QString kPreviewUserId; // ":preview"
    static const QString kOtherCallUserBadgeId; // ":otherCallUserBadge"
    // Stream ids of the two local windows.
    static const QString kPreviewStreamId; // ":preview"
    static const QString kActiveSpeakerStreamId; // ":activeSpeaker"

    // ---- Per session: stream crypto ----
    // callKey may be empty: outgoing packets are then zeroed and names cannot be coded.
    explicit CallbackManager(const QByteArray &callKey);
    ~CallbackManager();
    CallbackManager(const CallbackManager &) = delete;
    CallbackManager &operator=(const CallbackManager &) = delete;

    // direction: 0 a stream we publish (encoded), 1 a stream we subscribe to (decoded).
    void addStreamKey(const char *streamKey, int direction);
    // Each packet is changed in place; one that cannot be processed becomes all zeros.
    void encryptVideoFrame(const char *streamKey, KaloAVPacket *packet);
    void decryptFrame(const char *streamKey, KaloAVPacket *packet);
    // Empty on failure and without a call key.
    QByteArray encodeContactData(const QByteArray &plain);
    QByteArray decodeContactData(const QByteArray &encoded);
    // Frames the hub's replay window refused on an ending subscription: they never reach the
    // stream crypto's count, yet belong in the session's line of refused replays. Any thread.
    void countHubRefusedFrames(int64_t frames);

    // ---- Stream callbacks (KaloAVStreamCallback) ----
    static void onStreamEvent(
        const char *streamKey, KaloAVPacket *packet, void *userData, int type);
    static void onAudioStreamEvent(
        const char *streamKey, KaloAVPacket *packet, void *userData, int type);
    static void onVideoStreamEvent(
        const char *streamKey, KaloAVPacket *packet, void *userData, int type);
    // The relay connection has ended: tells call control (connection lost) through the host.
    static void ConnectionEnded(const QString &error);

    // ---- Tile registry (any thread) ----
    static void createCallTile(const QString &userId);
    static void registerVideoWindow(KaloVideoWindow *window, const QString &userId);
    static void removeVideoTile(const QString &userId);
    // Removes every remote tile (not the local ones); returns how many.
    static int removeAllRemoteVideoTiles(bool notifyUi);
    // Empty userId: the local user.
    static void setActiveSpeaker(const QString &userId);
    // Empty userId: nobody shares.
    static void setScreenSharer(const QString &userId);
    static void clearActiveSpeakerVideo();
    // The large view takes a new size; called with the tile lock held.
    static void changeActiveFormat(int width, int height);
    // The preview's and the large view's surface and frame buffer (null when the window does not
    // exist yet); both surfaces are started with their formats, the preview shown black.
    static void previewVideoSurface(QObject **surface, QVideoFrame **frame);
    static void activeVideoSurface(QObject **surface, QVideoFrame **frame);
    static void setUserInfoForStreamId(const QString &streamKey, const QString &userId);
    static QString userIdForStream(const QString &streamKey);
    // Records the flag only when none is recorded for the user.
    static void addUserHoldState(const QString &userId, bool onHold);
    // Replaces the flag only when one is recorded.
    static void updateUserHoldState(const QString &userId, bool onHold);
    static void removeUserHoldState(const QString &userId);
    static void setUserOnHold(const QString &userId, bool onHold);

    // The call window's root object (the front-end controller sets it when it creates the scene,
    // and null when the scene goes); root functions are invoked on it by name, queued.
    // A root that is destroyed leaves the registry by itself.
    static void setCallWindowRoot(QObject *root);
    static QObject *callWindowRoot();
    // A root function of the call window's scene, queued; nothing without a call window. One the
    // root cannot take is reported.
    static void invokeOnCallWindow(const SceneFunction &function, const QVariantList &args);

    // For KaloVideoWindow: its streamId became ":preview" or ":activeSpeaker"; it is destroyed.
    static void setPreviewWindow(KaloVideoWindow *window);
    static void setActiveWindow(KaloVideoWindow *window);
    static void forgetWindow(KaloVideoWindow *window);

    // Read access for tests and diagnostics: copies taken under the registry's locks.
    static QMap<QString, KaloVideoWindow *> tiles();
    static QMap<QString, QVideoFrame> frameBuffers();
    static KaloVideoWindow *previewWindow();
    static KaloVideoWindow *activeWindow();
    static QVideoSurfaceFormat activeFormat();
    static QVideoSurfaceFormat tileFormat();
    static QString screenSharer();
    static bool hasStreamFormat(const QString &streamKey);
    static QMap<QString, bool> holdStates();

private:
    static QString streamKeyText(const char *streamKey);
    // The 4-byte payload of an event packet; false for any other length.
    static bool eventPayload(KaloAVPacket *packet, int32_t *value);
    // The participant's tile for a frame or event, under _tileMutex.
    static void copyFrameInto(QVideoFrame *target, const KaloAVPacketDescriptor &descriptor,
        const VideoFormatInfo &format);
    static void orientTile(KaloVideoWindow *window, const VideoFormatInfo &format);
    // The tile shows the stream whose first pictures came: its id, its orientation, no avatar.
    // With _tileMutex held.
    static void showFirstPictures(KaloVideoWindow *window, const QString &key);
    // setUserOnHold with _tileMutex held.
    static void applyUserOnHold(const QString &userId, bool onHold);

    TovraStreamCryptoManager *_cryptoManager;
    QByteArray _callKey;
    std::atomic<int64_t> _hubRefusedFrames { 0 };

    // The registry: one set per process, made before main runs.
    static QMutex _tileMutex;
    static QMap<QString, KaloVideoWindow *> _tiles;
    static QMap<QString, QVideoFrame> _frameBuffers;
    static QMap<QString, VideoFormatInfo> _streamFormats;
    // Users whose first pictures came before their tile, with the stream: the tile takes them
    // when it registers.
    static QMap<QString, QString> _earlyFirstFrames;
    static KaloVideoWindow *_previewWindow;
    static KaloVideoWindow *_activeWindow;
    static QVideoFrame *_previewFrame; // never freed: the library keeps its address
    static QVideoFrame *_activeFrame; // never freed
    static QVideoSurfaceFormat _activeFormat;
    static const QVideoSurfaceFormat _tileFormat;
    static QString _screenSharer;
    static QObject *_callWindowRoot;
    static QMutex _streamUsersMutex;
    static QMap<QString, QString> _streamUsers;
    static QMutex _holdStatesMutex;
    static QMap<QString, bool> _holdStates;
};
