#pragma once

#include "core/api/TovraRequestContext.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QSslError>
#include <QString>

class QTimer;
class QWebSocket;

// A request made as a short web-socket session: open, wait for binary frames, close. The task
// worker only asks it to open (queued, so the socket, its timer and every slot live on the
// context's own thread); the context keeps itself alive, retries a failed connection attempt and
// reports through processResponse like every context (which ends the run with finish()). Once the
// run has ended, for instance aborted as its service went away, it opens nothing and reports
// nothing. Its pins are checked like every request's.
class TovraSocketRequestContext : public TovraRequestContext
{
    Q_OBJECT
public:
    enum SocketState {
        Unknown = 0,
        Connecting = 1,
        Connected = 2,
        Disconnected = 3,
        SessionOpened = 4,
        SessionClosed = 5,
        SessionError = 6
    };
    static constexpr int kStatusIntervalMs = 10000;
    static constexpr int kRetryDelayMs = 2500;

    TovraSocketRequestContext(const QString &serverUrl, TovraRequestType requestType, int requestId,
        const QString &clientVersion);
    ~TovraSocketRequestContext() override;

    // The translatable log text of a session state; "Unknown" for 0 and other values.
    static QString socketStateName(int state);
    // ws/wss URL of a server URL: http -> ws, https -> wss, ws/wss kept, anything else wss.
    static QString socketUrlFor(const QString &serverUrl);

    // The socket request builds no HTTP body.
    bool makeRequest() override { return false; }

    int socketState = Unknown;
    int statusIntervalMs = kStatusIntervalMs;
    QString socketUrl;
    QByteArray platformVersion;
    QByteArray clientVersion;
    int retriesRemaining = 0;
    QNetworkRequest handshakeRequest;
    bool needsSetup = true;
    bool activitySeen = false;
    bool pingOutstanding = false;
    // Delay of a retry after a failed attempt (2500 ms; tests shorten it).
    int retryDelayMs = kRetryDelayMs;

    QWebSocket *webSocket() const { return m_webSocket; }
    QTimer *statusTimer() const { return m_statusTimer; }

public slots:
    // Called by the task worker (queued) and by the retry timer.
    void slotOpenSession();
    virtual void slotReceivedMsg(const QByteArray &data) = 0;
    void slotConnected();
    void slotDisconnected();
    void slotSslErrors(const QList<QSslError> &errors);
    void slotReceivedPongMsg(quint64 elapsedTime, const QByteArray &payload);
    void slotCheckStatus();

protected:
    virtual void prepareHandshakeHeaders() = 0;
    virtual void clearHandshakeHeaders() = 0;
    virtual bool checkHandshakeHeaders() = 0;
    // A frame arrived: the connection is alive.
    void markActivity();

private:
    void logState(const QString &tail);

    QTimer *m_statusTimer = nullptr; // owned
    QWebSocket *m_webSocket = nullptr; // owned
};
