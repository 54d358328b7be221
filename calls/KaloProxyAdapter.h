#pragma once

#include "core/control/TovraAudioVideoSessionManager.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class CallbackManager;
class KaloSessionCalls;

// The media side of a call: one per process, made by the application controller and driven by call
// control through the session interface. A session is one long task on Qt's global thread pool
// (the session loop) that starts the conferencing library, connects to the relay and then applies,
// every 100 ms, what the slots recorded. Slots and device queries never call the library: they
// record under a lock and return. Lives on the GUI thread; the session interface may be called
// from call control's thread, the slots and queries from the GUI thread.
class KaloProxyAdapter : public QObject, public TovraCore::TovraAudioVideoSessionManager
{
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kPassIntervalMs = 100;

    // The certificates (PEM) the relay's TLS link trusts, asked at each session start; the
    // system's when the provider is empty or gives nothing.
    using TrustProvider = std::function<QByteArray()>;

    explicit KaloProxyAdapter(TrustProvider trust = {}, QObject *parent = nullptr);
    // calls: the library calls the session loop makes (tests record them); the proxy functions
    // when null.
    KaloProxyAdapter(std::unique_ptr<KaloSessionCalls> calls, TrustProvider trust, QObject *parent);
    // Stops a running session and waits for its loop.
    ~KaloProxyAdapter() override;

    // ---- Session interface (call control) ----
    // False when a session runs, or when callKey is not the stream cipher's TOVRA_CALL_KEY_LENGTH
    // bytes (empty included): the media would go out unencrypted.
    bool start(
        const QString &eventId, const QByteArray &callKey, const QString &serverAddress) override;
    void stop(bool sendEndCall) override;
    void waitForFinished() override;
    void onFinished(std::function<void()> callback) override;
    bool isRunning() const override;
    QByteArray generateSessionKey() override;

    // ---- Device queries (copies, any thread); empty until a session has enumerated ----
    // (names sorted without duplicates, name of the system's default)
    QPair<QStringList, QString> audioInputDevices() const;
    QPair<QStringList, QString> audioOutputDevices() const;
    // (camera names in the library's order, their descriptions at the same positions)
    QPair<QStringList, QStringList> cameraDevices() const;
    QString selectedMicrophone() const;
    QString selectedSpeaker() const;
    QString selectedCamera() const;

    // ---- Set-up ----
    // How long the relay connection may take to come up; kConnectTimeoutMs unless a test
    // shortens it. Read at each session start.
    void setConnectTimeoutMs(int ms);

signals:
    // Joining failed ("Error joining meeting"): the relay address, the library's start or the
    // relay connection failed, at once or before the relay took us in, or the connection did not
    // come up in time. Once per session, emitted from the session loop's thread.
    void connectionError(QString errMsg);
    // The device snapshot differs from the last one: a session listed the devices for the first
    // time, or one came or went. Emitted from the session loop's thread.
    void devicesChanged();

public slots:
    void muteAudio();
    void unmuteAudio();
    void muteCamera();
    void unmuteCamera();
    void startScreenShare(int sharedScreenId, bool appSharingRequest);
    void stopScreenShare();
    void putCallOnHold(bool onHold);
    void selectMicrophone(QString deviceName);
    void selectSpeaker(QString deviceName);
    void selectCamera(QString deviceName);

private:
    // The devices the running session uses.
    struct SessionDevices
    {
        QString input;
        QString output;
        QString camera;
    };

    void runSession(QString eventId, QByteArray callKey, QString serverAddress);
    void runSessionBody(const QString &eventId, const QByteArray &callKey,
        const QString &serverAddress, std::unique_ptr<CallbackManager> *callbacks);
    // The passes of a connected session, until a stop request (or the connect time-out).
    void runPasses(const QElapsedTimer &sinceStart, int connectTimeoutMs, SessionDevices *current);
    void refreshDevices();
    // connectionError, at most once per session.
    void reportJoinFailure();

    std::unique_ptr<KaloSessionCalls> m_calls;

    std::atomic<int> m_stopCounter { 0 };
    std::atomic<bool> m_joinFailureReported { false };
    mutable QMutex m_stateMutex;
    QWaitCondition m_finished;
    // Woken by a stop request, so that the loop does not sit out its interval.
    QWaitCondition m_wake;
    bool m_running = false;
    bool m_sendEndCall = false;
    QFuture<void> m_future;

    mutable QMutex m_controlMutex;
    bool m_audioMuteRequested = false;
    bool m_cameraMuteRequested = true; // a call starts with the camera off
    bool m_screenShareRequested = false;
    bool m_holdRequested = false;
    int m_sharedScreenId = 0;
    bool m_appSharingRequest = false;
    bool m_audioMuteApplied = false;
    bool m_cameraMuteApplied = false;
    bool m_screenShareApplied = false;
    bool m_holdApplied = false;
    QTime m_audioMuteCommandTime;
    std::function<QByteArray()> m_trustProvider;
    int m_connectTimeoutMs = kConnectTimeoutMs;

    mutable QMutex m_deviceMutex;
    QString m_selectedMicrophone;
    QString m_selectedSpeaker;
    QString m_selectedCamera;
    QStringList m_microphones;
    QStringList m_speakers;
    QStringList m_cameraNames;
    QStringList m_cameraDescriptions;
    QString m_defaultMicrophone;
    QString m_defaultSpeaker;
};
