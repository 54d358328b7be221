/*
 * Runs one request over a web socket, from the handshake through certificate checks and silence
 * detection to a single report of failure. slotOpenSession starts an attempt, and the socket's
 * signals then move socketState on. slotDisconnected is where an attempt ends: it chooses between
 * a retry, a quiet end and processResponse purely from the state it finds, so code that closes the
 * socket must set the state first. Derived classes supply the handshake headers and the frame
 * handling; SessionOpened and SessionClosed are not set here, and the silence check does nothing
 * until the former is.
 */
#include "core/api/TovraSocketRequestContext.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraCertificatePins.h"
#include "core/runtime/PowerFlags.h"

#include <QDebug>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

TovraSocketRequestContext::TovraSocketRequestContext(const QString &serverUrl,
    TovraRequestType requestType, int requestId, const QString &clientVersion)
    : TovraRequestContext(requestType, requestId, RequestNone)
    , socketUrl(socketUrlFor(serverUrl))
    , platformVersion(QByteArrayLiteral("Win"))
    , clientVersion(clientVersion.toLocal8Bit())
{
    isSocketRequest = true;
    handshakeRequest.setUrl(QUrl(socketUrl));
    handshakeRequest.setRawHeader("tovra-platform-version", platformVersion);
    // this-> is needed because the QString parameter hides the member of the same name, and a raw
    // header takes the QByteArray.
    handshakeRequest.setRawHeader("tovra-client-version", this->clientVersion);
}

TovraSocketRequestContext::~TovraSocketRequestContext()
{
    delete m_statusTimer;
    if (m_webSocket) {
        // The signals are cut before abort(), which could otherwise call slotDisconnected on an
        // object already being destroyed. deleteLater keeps the socket valid should this
        // destructor run inside one of its own signals.
        m_webSocket->disconnect(this);
        m_webSocket->abort();
        m_webSocket->deleteLater();
    }
}

QString TovraSocketRequestContext::socketStateName(int state)
{
    switch (state) {
    case Connecting:
        return tr("Connecting");
    case Connected:
        return tr("Connected");
    case Disconnected:
        return tr("Disconnected");
    case SessionOpened:
        return tr("Session Opened");
    case SessionClosed:
        return tr("Session Closed");
    case SessionError:
        return tr("Session Error");
    default:
        return tr("Unknown");
    }
}

QString TovraSocketRequestContext::socketUrlFor(const QString &serverUrl)
{
    const QString lower = serverUrl.toLower();
    if (lower.startsWith(QLatin1String("http://")))
        return QStringLiteral("ws://") + serverUrl.mid(7);
    if (lower.startsWith(QLatin1String("https://")))
        return QStringLiteral("wss://") + serverUrl.mid(8);
    if (lower.startsWith(QLatin1String("ws://")) || lower.startsWith(QLatin1String("wss://")))
        return serverUrl;
    return QStringLiteral("wss://") + serverUrl;
}

void TovraSocketRequestContext::logState(const QString &tail)
{
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": ") + tail;
}

void TovraSocketRequestContext::slotOpenSession()
{
    if (QThread::currentThread() != thread()) {
        // The socket and its timer belong to the context's thread.
        QMetaObject::invokeMethod(
            this, &TovraSocketRequestContext::slotOpenSession, Qt::QueuedConnection);
        return;
    }
    // A queued call or the retry timer can arrive after the run has ended, and must not open a new
    // connection then.
    if (isFinished())
        return;
    // True at first and again after each disconnect, so every new attempt gets a fresh socket. The
    // old one is disconnected from this object first, so that its late signals cannot change the
    // state of the new attempt.
    if (needsSetup) {
        if (m_webSocket) {
            m_webSocket->disconnect(this);
            m_webSocket->abort();
            delete m_webSocket;
        }
        m_webSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr);
        connect(
            m_webSocket, &QWebSocket::sslErrors, this, &TovraSocketRequestContext::slotSslErrors);
        connect(
            m_webSocket, &QWebSocket::connected, this, &TovraSocketRequestContext::slotConnected);
        connect(m_webSocket, &QWebSocket::disconnected, this,
            &TovraSocketRequestContext::slotDisconnected);
        connect(
            m_webSocket, &QWebSocket::pong, this, &TovraSocketRequestContext::slotReceivedPongMsg);
        connect(m_webSocket, &QWebSocket::binaryMessageReceived, this,
            &TovraSocketRequestContext::slotReceivedMsg);
        // Made once and reused by later sockets. It has no parent, so the destructor deletes it.
        if (!m_statusTimer) {
            m_statusTimer = new QTimer;
            m_statusTimer->setTimerType(Qt::PreciseTimer);
            m_statusTimer->setInterval(statusIntervalMs);
            connect(
                m_statusTimer, &QTimer::timeout, this, &TovraSocketRequestContext::slotCheckStatus);
        }
        needsSetup = false;
    }
    // Only the idle states start an attempt. A repeated call while Connecting or Connected falls
    // through to default and changes nothing.
    switch (socketState) {
    case Unknown:
    case Disconnected:
    case SessionClosed:
        prepareHandshakeHeaders();
        socketState = Connecting;
        logState(socketStateName(Connecting));
        // The pins may have changed since the last attempt: take the current configuration.
        m_webSocket->setSslConfiguration(QSslConfiguration::defaultConfiguration());
        m_webSocket->open(handshakeRequest);
        logState(QStringLiteral("Connecting to ") + handshakeRequest.url().toDisplayString());
        // The first attempt is counted too. With 2, the first attempt leaves 1 and its failure
        // schedules another; the second leaves 0 and its failure ends the run. With 0 there is one
        // attempt, and a negative value is never counted down, so attempts go on until one
        // connects or the run ends.
        if (retriesRemaining > 0)
            --retriesRemaining;
        break;
    case SessionOpened:
        qCDebug(
            lcApi, "SWITCHBOARD THREAD: Session is already open, please check connection logic.");
        break;
    default:
        break;
    }
}

void TovraSocketRequestContext::slotConnected()
{
    if (!m_webSocket)
        return;
    if (!skipPinning
        && !TovraCertificatePins::validateChain(
            m_webSocket->sslConfiguration().peerCertificateChain())) {
        // Not a failed attempt but a refused peer: it ends as a lost session, never retried.
        socketState = SessionError;
        m_webSocket->close(
            QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Peer Validation Failed"));
        return;
    }
    // The timer runs from here, but slotCheckStatus ignores its ticks until the state is
    // SessionOpened.
    if (m_statusTimer)
        m_statusTimer->start();
    socketState = Connected;
    logState(socketStateName(Connected) + QLatin1Char('.'));
}

void TovraSocketRequestContext::slotDisconnected()
{
    needsSetup = true;
    if (m_statusTimer)
        m_statusTimer->stop();
    const int closeCode = m_webSocket ? int(m_webSocket->closeCode()) : 0;
    const QString closeReason = m_webSocket ? m_webSocket->closeReason() : QString();
    // Still Connecting means slotConnected never accepted the connection, so this was a failed
    // attempt and not a lost session. Only this branch can retry.
    if (socketState == Connecting) {
        socketState = Disconnected;
        logState(socketStateName(Disconnected) + QStringLiteral(". Connection attempt failed, ")
            + closeReason);
        if (isFinished())
            return;
        if (retriesRemaining != 0) {
            QTimer::singleShot(retryDelayMs, this, &TovraSocketRequestContext::slotOpenSession);
            return;
        }
        status = -1;
        errorText = tr("Network error, could not connect to server.");
        processResponse();
        return;
    }
    if (socketState == Disconnected)
        return; // already reported
    if (socketState == SessionClosed) {
        // The exchange already completed through processResponse; it completes only once.
        logState(socketStateName(Disconnected) + QStringLiteral(". Session closed by client."));
        socketState = Disconnected;
        return;
    }
    // A refused peer and a lost connection or session end up here and are reported without a
    // retry. The state is set before processResponse, so a further disconnect signal returns at
    // the Disconnected test above.
    socketState = Disconnected;
    logState(socketStateName(Disconnected) + QStringLiteral(". Close Code = %1, ").arg(closeCode)
        + closeReason);
    if (isFinished())
        return;
    status = -1;
    errorText = tr("Network error, session disconnected from server.");
    processResponse();
}

void TovraSocketRequestContext::slotSslErrors(const QList<QSslError> &errors)
{
    if (!m_webSocket)
        return;
    QString refusal;
    const QList<QSslError> tolerable = TovraCertificatePins::tolerableHandshakeErrors(
        m_webSocket->sslConfiguration(), errors, &refusal);
    // Returning without ignoreSslErrors leaves the errors in force, and Qt then drops the
    // connection. Otherwise just the listed errors are ignored.
    if (tolerable.isEmpty()) {
        logState(QStringLiteral("SSL ERRORS ") + refusal);
        return;
    }
    m_webSocket->ignoreSslErrors(tolerable);
}

void TovraSocketRequestContext::slotReceivedPongMsg(quint64 elapsedTime, const QByteArray &payload)
{
    Q_UNUSED(elapsedTime)
    Q_UNUSED(payload)
    activitySeen = false;
    // The ping has been answered, so the next silent tick sends a new one instead of closing.
    pingOutstanding = false;
}

void TovraSocketRequestContext::slotCheckStatus()
{
    // Ticks during system sleep leave both flags alone, so time asleep does not count as silence.
    if (systemSleeping.load() || socketState != SessionOpened || !m_webSocket)
        return;
    // Silence is measured in ticks. With the 10 s interval and a last frame at 4 s, the tick at 10
    // s clears the flag, the one at 20 s sends a ping, and the one at 30 s closes the socket if
    // neither a pong nor a frame came. The state is still SessionOpened at that close, so
    // slotDisconnected reports a lost session.
    if (activitySeen) {
        activitySeen = false;
        pingOutstanding = false;
    } else if (!pingOutstanding) {
        m_webSocket->ping(QByteArray());
        pingOutstanding = true;
    } else {
        m_webSocket->close(
            QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Inactivity Timeout"));
        activitySeen = false;
        pingOutstanding = false;
    }
}

void TovraSocketRequestContext::markActivity()
{
    // A frame proves the peer alive as well as a pong does, so it also settles an outstanding
    // ping. Nothing in this base calls it; without a call from the derived class, pongs alone keep
    // the session open.
    activitySeen = true;
    pingOutstanding = false;
}
