#pragma once

#include "core/api/TovraServiceState.h"
#include "core/api/TovraWorkerBase.h"
#include "core/transport/TovraSwitchboardTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QSet>
#include <QSslError>
#include <QString>

#include <atomic>

class QTimer;
class QWebSocket;
class SwitchboardMessage;
class TovraNetworkInfoGetContext;
class TovraUserValidateUpdate;
namespace TovraCore {
class TovraInbox;
class TovraUser;
} // namespace TovraCore

// The switchboard worker: keeps the push channel to the message server open (the login headers,
// the login and keep-alive timers, certificate checks, reconnection after a lost connection),
// opens and dispatches each frame the server sends, hands downloaded messages and the login-sync
// and flush markers to the commit worker (runtimeCommitMessage) and validates unknown senders
// before their messages are trusted.
//
// Lives on the thread "tovraSwitchboardThread"; every slot runs there, reached by the service's
// queued signals. What the service needs to know comes back by signal. connectionState() and
// duplicateCount() may be read from any thread; its login state is that of the connection.
class TovraSwitchboardThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    // The reasons handed with each message or marker to the commit worker.
    enum SyncReason : int {
        SyncOnNormal = 0,
        SyncOnLogin = 1,
        SyncOnLoginSyncStart = 2,
        SyncOnLoginSyncEnd = 3,
        SyncOnWake = 4,
        SyncOnRecovery = 5,
        SyncOnFlushWithAck = 6,
        SyncOnFlushNoAck = 7,
        SyncOnSenderValidation = 8,
    };
    static constexpr int kMaxValidationRetry = 10;

    TovraSwitchboardThread(const TovraSwitchboardTimings &timings, int apiVersion);
    ~TovraSwitchboardThread() override;

    SBConnectionState connectionState() const { return SBConnectionState(m_state.load()); }
    int duplicateCount() const { return m_duplicates.load(); } // any thread

    // The WebSocket URL of a server address: "https://" and a bare address give "wss://"; "http://"
    // and "ws://" give "ws://" for a loopback host only, otherwise "wss://"; "wss://" is kept.
    static QString socketUrl(const QString &serverAddress);
    // Randomised Fibonacci back-off: between 1 % and 100 % of F(retry) × baseMs, F(0..1) = 1.
    static int senderValidationBackoff(int retry, int baseMs);
    static int fibonacci(int retry);

signals:
    // The service's state as this worker's connection changed.
    void stateReported(TovraServiceState state, SBSessionStatus status, const QString &text);
    void userVideoUpdate(const QString &vinfo);
    void adminUserSuspend(SBSessionError code, const QString &reason);
    void adminDeviceSuspend();
    void pushNotification(const QString &text);
    void networkInfoUpdate();
    void downloadAtLoginStart(int totalSyncMsgCount);

public slots:
    void slotLogin(const QString &serverAddress, const QString &userIdHash,
        const QString &appIdHash, const QString &authToken, const QString &networkId, bool relogin);
    void slotLoginRecover();
    void slotLogout();
    void slotDownloadFlushComplete();
    void slotReportDeviceSync(const QString &vgroupID, qlonglong lastViewTime,
        qlonglong lastReadTime, const QString &reportLabel);
    void slotConnected();
    void slotReceiveAndDecrypt(const QByteArray &data);
    void slotReceivedProtobufMsg(const QByteArray &data);
    void slotReceivedPongMsg(quint64 elapsedTime, const QByteArray &payload);
    void slotDisconnected();
    void slotLoginTimeout();
    void slotCheckStatus();
    void slotSslErrors(const QList<QSslError> &errors);
    void slotValidationComplete(TovraUserValidateUpdate *context);
    // The network info request a network update started has ended.
    void slotNetworkInfoComplete(TovraNetworkInfoGetContext *context);

private:
    // What a sender validation in flight stands for, by value: the sender's messages may be
    // freed by a flush while it runs.
    struct ValidationTicket
    {
        QString senderUserId;
        QString msgId; // the message whose arrival issued the request
        bool keyMismatch = false;
        int retry = 0;
        qint64 sessionStamp = 0;
    };

    void createSocket();
    void closeSocket(int code, const QString &reason);
    // The announced MSN of the next open; resets the account's to 0 where the server restarts.
    QString announcedMsn();
    // The eight login headers; legacy "0" marks the logged-out values.
    void setHeaders(const QString &userIdHash, const QString &appIdHash, const QString &authToken,
        const QString &networkId, const QString &msn, const QString &legacy);
    void clearKeepAlive();
    void markActivity();
    bool legacyMode() const;
    qint64 storedLastMsn() const;
    // Hands the commit worker the flush marker; with forceClose also closes the connection.
    void flush(int reason, bool forceClose, const QString &closeText);
    void commit(int reason, TovraCore::TovraInbox *inbox, TovraUserValidateUpdate *validation);

    // Frames.
    void dispatch(const SwitchboardMessage &message);
    void logonResponse(bool response, quint64 apiVersion);
    void downloadMessage(const SwitchboardMessage &message);
    void headlessDownload(const SwitchboardMessage &message);
    void syncEnd();
    void headlessSyncEnd();
    // Counts the login sync; false for a duplicate or old MSN (counted, logged).
    bool acceptSequence(qint64 seqNumber);
    void newMessageNotification();
    void deviceSync(const SwitchboardMessage &message);
    void userSettings(const QString &base64);
    void directoryUpdate();
    void contactBackup(const QByteArray &blob);
    void networkInfoRefresh();
    // At the worker's end: frees the network info requests still in flight, as releaseTickets.
    void releaseNetworkInfoRequests();

    // Sender validation.
    void checkSenderValidation(TovraCore::TovraInbox *message);
    void requestSenderValidation(TovraCore::TovraUser *user, const ValidationTicket &ticket);
    static bool signingKeyDiffers(TovraCore::TovraInbox *message, TovraCore::TovraUser *user);
    // At the worker's end: frees the validations it still owns, now or once they are answered.
    void releaseTickets();

    std::atomic<int> m_state { SB_IDLE }; // written on the worker thread
    const TovraSwitchboardTimings m_timings;
    const int m_apiVersion;
    QTimer *m_loginTimer = nullptr;
    QTimer *m_statusTimer = nullptr;
    QWebSocket *m_socket = nullptr;
    QNetworkRequest m_request;
    bool m_firstUse = true;
    bool m_activity = false;
    bool m_pingPending = false;
    bool m_reportUnknownConvos = false;
    qint64 m_sessionStamp = 0; // ms since 1970 at the accepted login; 0 while disconnected
    qint64 m_lastCheckTime = 0; // ms since 1970 of the last requested message check
    bool m_checkDeferred = false;
    qint64 m_lastMsn = 0;
    int m_syncReason = SyncOnLogin;
    qint64 m_loginSyncCount = 0;
    // Pending sender validations: sender user id → the sender app id of the issuing message.
    QHash<QString, QString> m_pendingValidations;
    QHash<TovraUserValidateUpdate *, ValidationTicket> m_tickets; // requests in flight (owned)
    QSet<TovraNetworkInfoGetContext *> m_networkInfoRequests; // in flight (owned)
    const bool m_headless;
    std::atomic<int> m_duplicates { 0 };
};
