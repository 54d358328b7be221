/*
 * Runs the media of a call as one long task on Qt's global thread pool, and lets other threads
 * steer it without touching the conferencing library. The slots only record requests under the
 * control or device lock; about every 100 ms the session loop copies them, compares them with what
 * it last applied and makes the library calls for the differences. In the other direction the loop
 * stores device lists for the queries and emits signals from its own thread. The state lock guards
 * running, stopping and the task's future. No method holds two of these three locks at once, so
 * they need no locking order.
 */
#include "calls/KaloProxyAdapter.h"

#include "calls/CallHost.h"
#include "calls/CallbackManager.h"
#include "calls/CallsLog.h"
#include "calls/KaloSessionCalls.h"
#include "core/runtime/CFBridge.h"
#include "platform/tovracore/TovraCore.h"

#include <QAbstractVideoSurface>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QVideoFrame>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// What one pass of the session loop works from, taken under the control lock.
struct ControlSnapshot
{
    bool audioMute = false;
    bool cameraMute = true;
    bool screenShare = false;
    bool hold = false;
    int sharedScreenId = 0;
    bool appSharing = false;
    QTime audioMuteCommandTime;
    // The applied fields hold what earlier passes already sent to the library. A request that
    // differs from its applied value leads to a call, except screen sharing, where a false applied
    // flag alone does.
    bool audioMuteApplied = false;
    bool cameraMuteApplied = false;
    bool screenShareApplied = false;
    bool holdApplied = false;
};

// The names of one direction without nameless entries (Qt lists one when no sound server runs),
// in the system's order.
QStringList namedDevices(const QStringList &names)
{
    QStringList named;
    for (const QString &name : names)
        if (!name.isEmpty())
            named.append(name);
    return named;
}

// Upper case sorts before lower case here: "hdmi", "USB", "USB" becomes "USB", "hdmi".
QStringList sortedUnique(QStringList names)
{
    names.sort(Qt::CaseSensitive);
    names.removeDuplicates();
    return names;
}

} // namespace

KaloProxyAdapter::KaloProxyAdapter(TrustProvider trust, QObject *parent)
    : KaloProxyAdapter(nullptr, std::move(trust), parent)
{ }

// A null calls object is replaced at once, so m_calls is set for the adapter's whole life and the
// loop uses it without a check.
KaloProxyAdapter::KaloProxyAdapter(
    std::unique_ptr<KaloSessionCalls> calls, TrustProvider trust, QObject *parent)
    : QObject(parent)
    , m_calls(calls ? std::move(calls) : std::make_unique<KaloProxyCalls>())
    , m_trustProvider(std::move(trust))
{ }

KaloProxyAdapter::~KaloProxyAdapter()
{
    qCDebug(lcCalls) << "KaloProxyAdapter::~KaloProxyAdapter: WAITING FOR THREAD TO TERMINATE";
    // Passing false does not cancel an end-call request made earlier, since stop only ever raises
    // that flag.
    stop(false);
    waitForFinished();
    // The loop's last lines run after it cleared the running flag: the members stay until the
    // task itself has returned.
    QFuture<void> future;
    {
        QMutexLocker lock(&m_stateMutex);
        future = m_future;
    }
    future.waitForFinished();
    qCDebug(lcCalls) << "KaloProxyAdapter::~KaloProxyAdapter: COMPLETED";
}

// ---- Session interface

bool KaloProxyAdapter::start(
    const QString &eventId, const QByteArray &callKey, const QString &serverAddress)
{
    qCDebug(lcCalls) << "KaloProxyAdapter::start called";
    // Without a key, or with one of another length, the stream crypto would encrypt nothing.
    if (callKey.isEmpty()) {
        qCWarning(lcCalls) << "KaloProxyAdapter::start refused: the call has no key";
        return false;
    }
    if (callKey.size() != TOVRA_CALL_KEY_LENGTH) {
        qCWarning(lcCalls) << "KaloProxyAdapter::start refused: the call key has" << callKey.size()
                           << "bytes, not" << int(TOVRA_CALL_KEY_LENGTH);
        return false;
    }
    // The lock is held until the task is queued. A very fast session therefore cannot clear
    // m_running before m_future holds its future, and whoever sees m_running true under this lock
    // also finds the matching future.
    QMutexLocker lock(&m_stateMutex);
    if (m_running) {
        qCDebug(lcCalls) << "KaloProxyAdapter::start detected QtConcurrent::run already called!!";
        return false;
    }
    m_stopCounter.store(0);
    m_joinFailureReported.store(false);
    // Set here and not in the task: the session counts as running even while it waits for a free
    // pool thread, so a waitForFinished right after start really waits.
    m_running = true;
    m_sendEndCall = false;
    m_future = QtConcurrent::run(QThreadPool::globalInstance(),
        [this, eventId, callKey, serverAddress] { runSession(eventId, callKey, serverAddress); });
    return true;
}

void KaloProxyAdapter::stop(bool sendEndCall)
{
    {
        // The requests return to how a call begins: microphone on, camera off, not on hold. This
        // happens even when no session runs. The device selections are left alone and carry over
        // to the next session.
        QMutexLocker lock(&m_controlMutex);
        m_audioMuteRequested = false;
        m_cameraMuteRequested = true;
        m_holdRequested = false;
    }
    QMutexLocker lock(&m_stateMutex);
    // The flag is only raised here and cleared by start, so stop(true) followed by stop(false)
    // still closes the session with an end-call.
    if (sendEndCall)
        m_sendEndCall = true;
    if (m_running) {
        // Counted and woken under the state lock, the same one runPasses holds when it checks the
        // counter before waiting. The loop thus either sees the count or is already waiting and
        // gets the wake.
        m_stopCounter.fetch_add(1);
        m_wake.wakeAll();
    }
}

// Must not be called from the session loop's own thread, for example in a directly connected
// handler of connectionError: that thread is the one that clears m_running, so it would wait for
// itself.
void KaloProxyAdapter::waitForFinished()
{
    QMutexLocker lock(&m_stateMutex);
    // The wait releases the lock while it sleeps, which lets runSession take it to clear the flag.
    // The loop checks the flag again after each wake-up, as the flag and not the wake is what
    // counts.
    while (m_running)
        m_finished.wait(&m_stateMutex);
}

// While a session runs, the callback comes later from the adapter's event loop, once the task
// itself has returned. With no session running it is called directly, on the caller's thread and
// before this method returns.
void KaloProxyAdapter::onFinished(std::function<void()> callback)
{
    if (!callback)
        return;
    {
        QMutexLocker lock(&m_stateMutex);
        if (m_running) {
            const QFuture<void> future = m_future;
            // The watcher is ours: one still waiting when the adapter goes goes with it. Made on
            // our thread, where a child of ours may be made.
            auto watch = [this, future, callback] {
                auto *watcher = new QFutureWatcher<void>(this);
                connect(watcher, &QFutureWatcher<void>::finished, this, [watcher, callback] {
                    watcher->deleteLater();
                    callback();
                });
                // A future that finished meanwhile still reports it.
                watcher->setFuture(future);
            };
            // A caller on another thread only queues the watcher's creation, so the adapter's
            // thread must be running its event loop for the callback to come.
            if (QThread::currentThread() == thread())
                watch();
            else
                QMetaObject::invokeMethod(this, watch, Qt::QueuedConnection);
            return;
        }
    }
    // After the lock: the callback may ask isRunning or start the next session.
    callback();
}

bool KaloProxyAdapter::isRunning() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_running;
}

QByteArray KaloProxyAdapter::generateSessionKey()
{
    return cfDataToQByteArray(tovraStreamCryptoGenKey(1), true);
}

// ---- Device queries

QPair<QStringList, QString> KaloProxyAdapter::audioInputDevices() const
{
    // List and default are read under one lock, so both come from the same refresh and the default
    // is found in the list, unless both are empty.
    QMutexLocker lock(&m_deviceMutex);
    return { m_microphones, m_defaultMicrophone };
}

QPair<QStringList, QString> KaloProxyAdapter::audioOutputDevices() const
{
    QMutexLocker lock(&m_deviceMutex);
    return { m_speakers, m_defaultSpeaker };
}

QPair<QStringList, QStringList> KaloProxyAdapter::cameraDevices() const
{
    QMutexLocker lock(&m_deviceMutex);
    return { m_cameraNames, m_cameraDescriptions };
}

QString KaloProxyAdapter::selectedMicrophone() const
{
    // Empty until something is selected; the session loop then follows the system's default
    // microphone.
    QMutexLocker lock(&m_deviceMutex);
    return m_selectedMicrophone;
}

QString KaloProxyAdapter::selectedSpeaker() const
{
    QMutexLocker lock(&m_deviceMutex);
    return m_selectedSpeaker;
}

QString KaloProxyAdapter::selectedCamera() const
{
    QMutexLocker lock(&m_deviceMutex);
    return m_selectedCamera;
}

// ---- Set-up

void KaloProxyAdapter::setConnectTimeoutMs(int ms)
{
    // runSessionBody copies the value once during its set-up, so a change after that counts from
    // the next session on.
    QMutexLocker lock(&m_controlMutex);
    m_connectTimeoutMs = ms;
}

// ---- Slots

void KaloProxyAdapter::muteAudio()
{
    QMutexLocker lock(&m_controlMutex);
    // The time serves only the log line that tells how long the request waited for a pass.
    m_audioMuteCommandTime = QTime::currentTime();
    m_audioMuteRequested = true;
}

void KaloProxyAdapter::unmuteAudio()
{
    QMutexLocker lock(&m_controlMutex);
    m_audioMuteCommandTime = QTime::currentTime();
    m_audioMuteRequested = false;
}

void KaloProxyAdapter::muteCamera()
{
    qCDebug(lcCalls) << "KaloProxyAdapter::muteCamera";
    QMutexLocker lock(&m_controlMutex);
    m_cameraMuteRequested = true;
}

void KaloProxyAdapter::unmuteCamera()
{
    qCDebug(lcCalls) << "KaloProxyAdapter::unmuteCamera";
    QMutexLocker lock(&m_controlMutex);
    m_cameraMuteRequested = false;
}

void KaloProxyAdapter::startScreenShare(int sharedScreenId, bool appSharingRequest)
{
    qCDebug(lcCalls) << "KaloProxyAdapter::startScreenShare";
    QMutexLocker lock(&m_controlMutex);
    m_sharedScreenId = sharedScreenId;
    m_screenShareRequested = true;
    m_appSharingRequest = appSharingRequest;
    // Clearing the flag, and not comparing on with on, makes the next pass call the library even
    // when sharing is already active. Moving from screen 1 to screen 2 without a stop between them
    // works this way.
    m_screenShareApplied = false;
}

void KaloProxyAdapter::stopScreenShare()
{
    qCDebug(lcCalls) << "KaloProxyAdapter::stopScreenShare";
    QMutexLocker lock(&m_controlMutex);
    // The screen id and the window flag keep their last values, so the call that ends sharing
    // carries those of the share it ends.
    m_screenShareRequested = false;
    m_screenShareApplied = false;
}

void KaloProxyAdapter::putCallOnHold(bool onHold)
{
    qCDebug(lcCalls) << "KaloProxyAdapter::putCallOnHold: onHold: " << onHold;
    QMutexLocker lock(&m_controlMutex);
    m_holdRequested = onHold;
}

void KaloProxyAdapter::selectMicrophone(QString deviceName)
{
    // The name is only recorded here. The next pass sees that it differs from the device in use
    // and switches; without a running session it waits for the next one.
    QMutexLocker lock(&m_deviceMutex);
    m_selectedMicrophone = deviceName;
}

void KaloProxyAdapter::selectSpeaker(QString deviceName)
{
    QMutexLocker lock(&m_deviceMutex);
    m_selectedSpeaker = deviceName;
}

void KaloProxyAdapter::selectCamera(QString deviceName)
{
    QMutexLocker lock(&m_deviceMutex);
    m_selectedCamera = deviceName;
}

// ---- The session loop

void KaloProxyAdapter::runSession(QString eventId, QByteArray callKey, QString serverAddress)
{
    {
        // The session's stream crypto goes before the session counts as ended: nothing of it
        // outlives what isRunning and waitForFinished report.
        std::unique_ptr<CallbackManager> callbacks;
        // The body fills the pointer, but this scope owns it, so the callback object outlives each
        // return path of the body, including the library's close.
        runSessionBody(eventId, callKey, serverAddress, &callbacks);
    }
    QMutexLocker lock(&m_stateMutex);
    m_running = false;
    // Every waiter: call control and the destructor may both wait.
    m_finished.wakeAll();
}

void KaloProxyAdapter::runSessionBody(const QString &eventId, const QByteArray &callKey,
    const QString &serverAddress, std::unique_ptr<CallbackManager> *callbacks)
{
    const CallUserInfo self = callHost() ? callHost()->selfUser() : CallUserInfo();
    qCDebug(lcCalls) << "kaloUsername:" << self.userName;
    if (serverAddress.isEmpty()) {
        qCWarning(lcCalls) << "*** AV Manager Failed; cannot proceed";
        reportJoinFailure();
        return;
    }
    // The byte arrays live in this object until the body returns, so the initialize and connect
    // calls below both draw their text pointers from the same storage.
    KaloSessionParams params;
    params.serverAddress = serverAddress.toUtf8();
    params.userName = self.userName.toUtf8();
    params.userId = self.userId.toUtf8();
    qCDebug(lcCalls) << "Kalo username: " << self.userName << " id: " << self.userId;

    // The clock starts before the library is initialized, so set-up eats into the connect time: if
    // it takes 3 s of the 10 s, about 7 s remain for the relay.
    QElapsedTimer sinceStart;
    sinceStart.start();
    std::function<QByteArray()> trustProvider;
    int connectTimeoutMs = kConnectTimeoutMs;
    {
        QMutexLocker lock(&m_controlMutex);
        trustProvider = m_trustProvider;
        connectTimeoutMs = m_connectTimeoutMs;
    }

    CallbackManager::removeAllRemoteVideoTiles(true);
    *callbacks = std::make_unique<CallbackManager>(callKey);
    // The provider runs on the session loop's thread with no lock held. A missing provider counts
    // as one that gives an empty array.
    m_calls->setTrustedCertificates(trustProvider ? trustProvider() : QByteArray());
    const int initResult = m_calls->initialize(callbacks->get(), params, eventId.toUtf8());
    if (initResult != 0) {
        qCWarning(lcCalls) << "KaloProxyIntialize error:" << initResult;
        reportJoinFailure();
        return;
    }

    QObject *previewSurface = nullptr;
    QVideoFrame *previewFrame = nullptr;
    CallbackManager::previewVideoSurface(&previewSurface, &previewFrame);
    if (!previewSurface || !previewFrame)
        qCDebug(lcCalls) << "Cannot get preview window rendering surface or frame - there will "
                            "be no preview video";
    QObject *activeSurface = nullptr;
    QVideoFrame *activeFrame = nullptr;
    CallbackManager::activeVideoSurface(&activeSurface, &activeFrame);
    if (!activeSurface)
        qCDebug(lcCalls)
            << "Cannot get active window rendering surface - there will be no active video";

    {
        QMutexLocker lock(&m_controlMutex);
        // These values decide what the first pass sends. The camera request is normally true, so
        // it differs from false and the first pass mutes the video; an unmuted microphone equals
        // false and causes no call. Screen sharing starts as applied and not requested, so nothing
        // is sent until a slot clears the flag.
        m_audioMuteApplied = false;
        m_cameraMuteApplied = false;
        m_screenShareApplied = true;
        m_holdApplied = false;
        m_screenShareRequested = false;
    }
    refreshDevices();
    SessionDevices current;
    {
        QMutexLocker lock(&m_deviceMutex);
        // Sound starts on the system's defaults even when another device is selected; the first
        // pass sees the difference and switches. The camera is different: initVideo gets the
        // selected one directly, so the first pass finds nothing to change.
        current.input = m_defaultMicrophone;
        current.output = m_defaultSpeaker;
        current.camera = m_selectedCamera;
    }
    qCDebug(lcCalls) << "currentInputAudioDevice: " << current.input;
    qCDebug(lcCalls) << "currentOutputAudioDevice: " << current.output;

    const int videoResult = m_calls->initVideo(360, 360, 10, "YUV420P", params.videoBitrate, true,
        previewSurface, previewFrame, current.camera.toUtf8());
    // A failed video or audio set-up is only logged and the session goes on. Only the address,
    // initialize and the relay connection can make joining fail.
    if (videoResult != 0)
        qCWarning(lcCalls) << "KaloProxyInitVideo error: " << videoResult;
    const int audioResult = m_calls->initAudio(48000, 16, 1, "PCM", params.audioBitrate, true);
    if (audioResult != 0)
        qCWarning(lcCalls) << "KaloProxyInitAudio error: " << audioResult;

    const int connectResult = m_calls->connectToPipit(params, eventId.toUtf8());
    if (connectResult != 0) {
        qCWarning(lcCalls) << "KaloProxyConnectToPipit error:" << connectResult;
        // The library must let go of this session's callback object before the loop frees it.
        m_calls->close(false);
        reportJoinFailure();
    } else {
        runPasses(sinceStart, connectTimeoutMs, &current);
        qCDebug(lcCalls) << "[Slave Processing Loop exitted]";
        bool sendEndCall = false;
        {
            // Read after the loop has ended, so an end-call request made at any time during set-up
            // or the passes still counts.
            QMutexLocker lock(&m_stateMutex);
            sendEndCall = m_sendEndCall;
        }
        m_calls->close(sendEndCall);
        qCDebug(lcCalls) << "[Slave KaloProxyClose completed]";
    }
    CallbackManager::removeAllRemoteVideoTiles(true);
    // The cast gives null for a null object too, so a missing preview surface needs no check of
    // its own.
    if (auto *surface = qobject_cast<QAbstractVideoSurface *>(previewSurface))
        surface->stop();
    qCDebug(lcCalls) << "[Slave finished]";
}

void KaloProxyAdapter::runPasses(
    const QElapsedTimer &sinceStart, int connectTimeoutMs, SessionDevices *current)
{
    bool connected = false;
    // The mute requests in force when a hold began, restored when it ends.
    bool savedAudioMute = false;
    bool savedCameraMute = true;

    // The counter is read only in this method. A stop that comes during set-up lets the set-up
    // finish, then the loop runs no pass and the session goes straight to close.
    while (m_stopCounter.load() == 0) {
        if (!connected) {
            // Asked before the failure and the time-out, so a connection that came up just as the
            // time ran out still counts. Once connected is true, none of the three is checked
            // again.
            if (m_calls->isConnected()) {
                connected = true;
            } else if (m_calls->connectFailed()) {
                qCWarning(lcCalls) << "The relay connection ended before the relay took us in";
                reportJoinFailure();
                m_stopCounter.fetch_add(1);
            } else if (sinceStart.elapsed() > connectTimeoutMs) {
                qCWarning(lcCalls) << "Server connection failed. Terminating...";
                reportJoinFailure();
                // Raising the counter does not leave the loop at once: the rest of this pass still
                // runs, then the wait is skipped and the loop condition ends it.
                m_stopCounter.fetch_add(1);
            }
        }

        ControlSnapshot c;
        {
            // Reading the requests and marking them applied is one step under the lock. A slot
            // that comes later is seen by the next pass, and the library calls below run without
            // the lock, so no slot waits for them. A mute and unmute that both fall between two
            // passes cancel out and cause no call.
            QMutexLocker lock(&m_controlMutex);
            c.audioMute = m_audioMuteRequested;
            c.cameraMute = m_cameraMuteRequested;
            c.screenShare = m_screenShareRequested;
            c.hold = m_holdRequested;
            c.sharedScreenId = m_sharedScreenId;
            c.appSharing = m_appSharingRequest;
            c.audioMuteCommandTime = m_audioMuteCommandTime;
            c.audioMuteApplied = m_audioMuteApplied;
            c.cameraMuteApplied = m_cameraMuteApplied;
            c.screenShareApplied = m_screenShareApplied;
            c.holdApplied = m_holdApplied;
            m_audioMuteApplied = c.audioMute;
            m_cameraMuteApplied = c.cameraMute;
            m_holdApplied = c.hold;
            m_screenShareApplied = true;
        }

        refreshDevices();
        QString wantedInput;
        QString wantedOutput;
        QString wantedCamera;
        {
            QMutexLocker lock(&m_deviceMutex);
            wantedInput
                = m_selectedMicrophone.isEmpty() ? m_defaultMicrophone : m_selectedMicrophone;
            wantedOutput = m_selectedSpeaker.isEmpty() ? m_defaultSpeaker : m_selectedSpeaker;
            wantedCamera = m_selectedCamera;
        }
        // One reset comes before either switch, even when microphone and speaker change in the
        // same pass.
        if (wantedInput != current->input || wantedOutput != current->output) {
            qCDebug(lcCalls) << "==== reset kalo audio devices";
            m_calls->audioDeviceReset();
        }
        if (wantedInput != current->input) {
            qCDebug(lcCalls) << "==== SWITCHING INPUT AUDIO DEVICE from " << current->input
                             << " to " << wantedInput;
            current->input = wantedInput;
            m_calls->setAudioInputDevice(wantedInput.toUtf8());
            // A microphone mute in force is applied again to the new device next pass.
            QMutexLocker lock(&m_controlMutex);
            m_audioMuteApplied = false;
        }
        if (wantedOutput != current->output) {
            qCDebug(lcCalls) << "==== SWITCHING OUTPUT AUDIO DEVICE from " << current->output
                             << " to " << wantedOutput;
            current->output = wantedOutput;
            m_calls->setAudioOutputDevice(wantedOutput.toUtf8());
        }
        if (wantedCamera != current->camera) {
            qCDebug(lcCalls) << "==== SWITCHING CAMERA DEVICE from " << current->camera << " to "
                             << wantedCamera;
            current->camera = wantedCamera;
            m_calls->setCameraDevice(wantedCamera.toUtf8());
            QMutexLocker lock(&m_controlMutex);
            // Same as for the microphone: if the camera is muted, the next pass finds true against
            // false and mutes the new device; if not, the values match and nothing is sent.
            m_cameraMuteApplied = false;
        }

        if (c.cameraMute != c.cameraMuteApplied) {
            qCDebug(lcCalls) << "camera mute state changed to " << c.cameraMute;
            m_calls->muteVideo(c.cameraMute);
        }
        if (!c.screenShareApplied) {
            qCDebug(lcCalls) << "screen share state changed to " << c.screenShare;
            m_calls->screenSharing(c.screenShare, c.cameraMute, c.sharedScreenId, c.appSharing);
        }
        if (c.audioMute != c.audioMuteApplied) {
            qCDebug(lcCalls) << "audio mute state changed to " << c.audioMute
                             << c.audioMuteCommandTime.msecsTo(QTime::currentTime())
                             << "msec after commanded";
            m_calls->muteAudio(c.audioMute);
        }
        if (c.hold != c.holdApplied) {
            qCDebug(lcCalls) << "call on hold state changed to " << c.hold;
            if (c.hold) {
                {
                    // The hold does not mute here but through the requests: with microphone on and
                    // camera off, it saves false and true, then requests true and true, and the
                    // next pass mutes the microphone. When the hold ends, the saved pair becomes
                    // the request again and the pass after that unmutes it.
                    QMutexLocker lock(&m_controlMutex);
                    savedAudioMute = c.audioMute;
                    savedCameraMute = c.cameraMute;
                    m_audioMuteRequested = true;
                    m_cameraMuteRequested = true;
                }
                m_calls->putCallOnHold(true);
                qCDebug(lcCalls) << "==== stop kalo audio devices";
                m_calls->audioDeviceStop();
            } else {
                {
                    QMutexLocker lock(&m_controlMutex);
                    m_audioMuteRequested = savedAudioMute;
                    m_cameraMuteRequested = savedCameraMute;
                }
                // The host is told after the control lock is released. That lock is not recursive,
                // so a host that answered by calling a mute slot on this thread would otherwise
                // block.
                if (CallHost *host = callHost()) {
                    host->updateAudioMuteState(savedAudioMute);
                    host->updateCameraMuteState(savedCameraMute);
                }
                m_calls->putCallOnHold(false);
                qCDebug(lcCalls) << "==== start kalo audio devices";
                m_calls->audioDeviceStart();
            }
        }

        // A stop wakes the wait, so the loop ends without sitting out the interval.
        QMutexLocker lock(&m_stateMutex);
        // The counter is checked again under the state lock because a stop may have come since the
        // loop condition was read. Its wake would then be over already, and the loop would sleep
        // the full interval.
        if (m_stopCounter.load() == 0)
            m_wake.wait(&m_stateMutex, kPassIntervalMs);
    }
}

void KaloProxyAdapter::reportJoinFailure()
{
    // exchange returns the old value, so the first caller gets false and emits while later ones
    // get true and return. start arms it again for the next session.
    if (m_joinFailureReported.exchange(true))
        return;
    emit connectionError(QStringLiteral("Error joining meeting"));
}

void KaloProxyAdapter::refreshDevices()
{
    const QStringList inputs = namedDevices(m_calls->audioDevices(QAudio::AudioInput));
    const QStringList outputs = namedDevices(m_calls->audioDevices(QAudio::AudioOutput));
    QStringList cameraNames;
    QStringList cameraDescriptions;
    // A failed listing empties both lists, so the snapshot shows no cameras rather than half a
    // list. The camera lists are not sorted, because a name and its description belong together by
    // position.
    if (!m_calls->cameras(&cameraNames, &cameraDescriptions)) {
        cameraNames.clear();
        cameraDescriptions.clear();
    }
    const QStringList microphones = sortedUnique(inputs);
    const QStringList speakers = sortedUnique(outputs);
    {
        QMutexLocker lock(&m_deviceMutex);
        // The defaults are compared as well, since sorting hides a change of order: when the
        // system's list goes from A, B to B, A, the sorted list stays the same but the default
        // moves from A to B. value(0) gives an empty name when there is no device.
        if (microphones == m_microphones && speakers == m_speakers
            && inputs.value(0) == m_defaultMicrophone && outputs.value(0) == m_defaultSpeaker
            && cameraNames == m_cameraNames && cameraDescriptions == m_cameraDescriptions)
            return;
        m_microphones = microphones;
        m_speakers = speakers;
        m_defaultMicrophone = inputs.value(0);
        m_defaultSpeaker = outputs.value(0);
        m_cameraNames = cameraNames;
        m_cameraDescriptions = cameraDescriptions;
    }
    // Every pass lists the devices: only a change is worth the menus' copying.
    emit devicesChanged();
}
