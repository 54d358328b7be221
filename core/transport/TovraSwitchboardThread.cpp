/*
 * Keeps one WebSocket connection to the message server through login, keep-alive, loss and
 * recovery, as a state machine around m_state. slotLogin fills m_request and opens a socket,
 * slotConnected checks the certificate and starts the login timer, and the server's answer in
 * logonResponse makes the session live. When the connection ends, slotDisconnected tells the cause
 * from the previous state and the close reason, so the state has to be set before a socket is
 * opened or closed. After a lost connection slotLoginRecover opens a new socket with the headers
 * still held in m_request.
 */
#include "core/transport/TovraSwitchboardThread.h"

#include "core/api/TovraCertificatePins.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraModelHost.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraStoreHost.h"
#include "core/transport/TovraTransportLog.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace {

// Headers of the WebSocket opening request. setHeaders writes all eight; slotLoginRecover reads
// the first three back to see whether credentials are present.
const char kUserHeader[] = "tovra-user";
const char kAppIdHeader[] = "tovra-appid";
const char kAuthTokenHeader[] = "tovra-auth-token";
const char kPlatformHeader[] = "tovra-platform";
const char kNetworkIdHeader[] = "tovra-network-id";
const char kApiVersionHeader[] = "tovra-api-version";
const char kLastMsgIdHeader[] = "tovra-last-msg-id";
const char kLegacyHeader[] = "legacy-download";

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// The timers are not created here: the constructor runs on the creator's thread, and a QTimer
// belongs to the thread that makes it. The headless choice is fixed for the worker's lifetime.
TovraSwitchboardThread::TovraSwitchboardThread(
    const TovraSwitchboardTimings &timings, int apiVersion)
    : TovraWorkerBase(QStringLiteral("tovraSwitchboardThread"), NoSessionHold)
    , m_timings(timings)
    , m_apiVersion(apiVersion)
    , m_headless(runtimeMode == 0)
{ }

TovraSwitchboardThread::~TovraSwitchboardThread()
{
    releaseTickets();
    releaseNetworkInfoRequests();
    delete m_loginTimer;
    delete m_statusTimer;
    if (m_socket) {
        // Disconnected before the abort, or the socket's closing signals would run
        // slotDisconnected on a worker that is being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
    qCDebug(lcTransport, "SWITCHBOARD THREAD: Worker Destroyed.");
}

QString TovraSwitchboardThread::socketUrl(const QString &serverAddress)
{
    const QString lower = serverAddress.toLower();
    QString rest = serverAddress;
    bool plain = false;
    if (lower.startsWith(QLatin1String("http://"))) {
        rest = serverAddress.mid(7);
        plain = true;
    } else if (lower.startsWith(QLatin1String("https://"))) {
        rest = serverAddress.mid(8);
    } else if (lower.startsWith(QLatin1String("ws://"))) {
        rest = serverAddress.mid(5);
        plain = true;
    } else if (lower.startsWith(QLatin1String("wss://"))) {
        rest = serverAddress.mid(6);
    }
    // Only a channel that never leaves the machine may go without TLS: the frames are sealed, but
    // the login headers carry the session's token in clear.
    if (plain && isLoopbackHost(QUrl(QStringLiteral("ws://") + rest).host()))
        return QStringLiteral("ws://") + rest;
    return QStringLiteral("wss://") + rest;
}

// ---- Socket and request
// ------------------------------------------------------------------------

void TovraSwitchboardThread::createSocket()
{
    // The old socket is silenced first, so that its abort is not taken for the loss of the new
    // connection.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, nullptr);
    connect(m_socket, &QWebSocket::sslErrors, this, &TovraSwitchboardThread::slotSslErrors);
    connect(m_socket, &QWebSocket::connected, this, &TovraSwitchboardThread::slotConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &TovraSwitchboardThread::slotDisconnected);
    connect(m_socket, &QWebSocket::pong, this, &TovraSwitchboardThread::slotReceivedPongMsg);
    // A connection that never opens (refused, unreachable) reports an error but no disconnection.
    QWebSocket *socket = m_socket;
    // Errors on a socket that is still connected are left to its disconnected signal. If both
    // signals arrive, slotDisconnected finds SB_DISCONNECTED the second time and reports nothing.
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
        [this, socket](QAbstractSocket::SocketError) {
            if (socket == m_socket && socket->state() == QAbstractSocket::UnconnectedState)
                slotDisconnected();
        });
    // Headless frames are parsed as they arrive; the others pass through decryption first.
    if (m_headless) {
        connect(m_socket, &QWebSocket::binaryMessageReceived, this,
            &TovraSwitchboardThread::slotReceivedProtobufMsg);
    } else {
        connect(m_socket, &QWebSocket::binaryMessageReceived, this,
            &TovraSwitchboardThread::slotReceiveAndDecrypt);
    }
    // The pins may have changed since the last connection: the current configuration.
    m_socket->setSslConfiguration(QSslConfiguration::defaultConfiguration());
}

void TovraSwitchboardThread::closeSocket(int code, const QString &reason)
{
    if (m_socket)
        m_socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

bool TovraSwitchboardThread::legacyMode() const
{
    TovraStoreHost *host = storeHost();
    return host && host->legacyDownload();
}

qint64 TovraSwitchboardThread::storedLastMsn() const
{
    TovraModelHost *host = modelHost();
    TovraCore::TovraAccount *account = host ? host->account() : nullptr;
    if (!account)
        return 0;
    // lastMsgId is read under the database mutex, so the caller gets a copy that later changes to
    // the account do not touch.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex()); // the account changes under it
    return account->lastMsgId;
}

// Gives the last message number to announce at login: a stored 57 is sent as "57", a stored 1 as
// "0". Legacy mode announces "0" whatever is stored. Whenever the legacy or fresh-account case
// applies, the model host's number is set to 0 as well, so this call writes as well as reads.
QString TovraSwitchboardThread::announcedMsn()
{
    const bool legacy = legacyMode();
    const qint64 stored = storedLastMsn();
    // The server counts from 1: a stored 1 stands for a fresh account, announced as 0.
    if (legacy || stored == 1) {
        if (TovraModelHost *host = modelHost())
            host->setLastMsgId(0);
        return QStringLiteral("0");
    }
    return QString::number(stored);
}

void TovraSwitchboardThread::setHeaders(const QString &userIdHash, const QString &appIdHash,
    const QString &authToken, const QString &networkId, const QString &msn, const QString &legacy)
{
    // The legacy argument has three values: "true" and "false" for a login, and "0" from
    // slotLogout, which marks the headers as those of nobody signed in.
    const bool loggedOut = legacy == QLatin1String("0");
    m_request.setRawHeader(kUserHeader, userIdHash.toLocal8Bit());
    m_request.setRawHeader(kAppIdHeader, appIdHash.toLocal8Bit());
    m_request.setRawHeader(kAuthTokenHeader, authToken.toLocal8Bit());
    m_request.setRawHeader(kPlatformHeader, loggedOut ? "Unknown" : "Win");
    m_request.setRawHeader(kNetworkIdHeader, networkId.toLocal8Bit());
    m_request.setRawHeader(
        kApiVersionHeader, loggedOut ? QByteArray() : QByteArray::number(m_apiVersion));
    m_request.setRawHeader(kLastMsgIdHeader, msn.toLocal8Bit());
    m_request.setRawHeader(kLegacyHeader, legacy.toLocal8Bit());
}

// Leaves neither traffic nor an unanswered ping on record, so the next status tick sends a fresh
// ping.
void TovraSwitchboardThread::clearKeepAlive()
{
    m_activity = false;
    m_pingPending = false;
}

void TovraSwitchboardThread::markActivity()
{
    m_activity = true;
    m_pingPending = false;
}

// Hands a message or a validation to the commit worker, which owns both once runtimeCommitMessage
// returns true. On false they are freed here, so a caller must not touch either after this call.
// Both may be null when only the reason matters, as at the end of a sync.
void TovraSwitchboardThread::commit(
    int reason, TovraCore::TovraInbox *inbox, TovraUserValidateUpdate *validation)
{
    if (runtimeCommitMessage(reason, inbox, validation))
        return;
    // Not taken over: nobody else will free them.
    qCDebug(lcTransport, "SWITCHBOARD THREAD: no commit worker for reason %d.", reason);
    delete inbox;
    if (validation)
        validation->deleteLater();
}

// Tells the commit worker that the connection is gone. With SyncOnFlushWithAck the reconnect
// normally waits for the completed flush, which comes back through the service to
// slotDownloadFlushComplete.
void TovraSwitchboardThread::flush(int reason, bool forceClose, const QString &closeText)
{
    m_pendingValidations.clear();
    const bool taken = runtimeCommitMessage(reason, nullptr, nullptr);
    if (forceClose) {
        closeSocket(QWebSocketProtocol::CloseCodeNormal, closeText);
        clearKeepAlive();
    }
    // Without a commit worker nobody holds messages and nobody will acknowledge: recover at once.
    if (reason == SyncOnFlushWithAck && (m_headless || !taken))
        slotDownloadFlushComplete();
}

// ---- Login, logout, recovery
// -------------------------------------------------------------------

void TovraSwitchboardThread::slotLogin(const QString &serverAddress, const QString &userIdHash,
    const QString &appIdHash, const QString &authToken, const QString &networkId, bool relogin)
{
    // Created on the first login because this slot runs on the worker's thread, where the timers
    // have to live and fire.
    if (m_firstUse) {
        m_loginTimer = new QTimer;
        m_loginTimer->setTimerType(Qt::PreciseTimer);
        m_loginTimer->setSingleShot(true);
        m_loginTimer->setInterval(m_timings.loginTimeoutMs);
        connect(m_loginTimer, &QTimer::timeout, this, &TovraSwitchboardThread::slotLoginTimeout);
        m_statusTimer = new QTimer;
        m_statusTimer->setTimerType(Qt::PreciseTimer);
        m_statusTimer->setInterval(m_timings.statusIntervalMs);
        connect(m_statusTimer, &QTimer::timeout, this, &TovraSwitchboardThread::slotCheckStatus);
        m_firstUse = false;
    }
    // Taken before the state is looked at, since both the new connection and the updated request
    // need it.
    const QString msn = announcedMsn();
    const QString url = m_headless ? QStringLiteral("ws://127.0.0.1:%1").arg(m_timings.headlessPort)
                                   : socketUrl(serverAddress);
    const int state = m_state.load();
    switch (state) {
    case SB_IDLE:
    case SB_LOGGED_OUT:
    case SB_DISCONNECTED:
        m_pendingValidations.clear();
        m_request.setUrl(QUrl(url));
        setHeaders(userIdHash, appIdHash, authToken, networkId, msn,
            legacyMode() ? QStringLiteral("true") : QStringLiteral("false"));
        // Set before the socket opens: slotConnected closes a connection it finds in any other
        // state.
        m_state.store(SB_LOGGING_IN);
        m_reportUnknownConvos = true;
        // Kept for what the login brings in: a legacy message check passes it on, while the first
        // pushed message replaces it with SyncOnLoginSyncStart.
        m_syncReason = relogin ? SyncOnWake : SyncOnLogin;
        createSocket(); // a closed socket is never reopened: its old signals stay with it
        qCDebug(lcTransport).noquote()
            << QStringLiteral("SWITCHBOARD THREAD: Logging in to ") + m_request.url().host();
        m_socket->open(m_request);
        break;
    case SB_LOGGED_IN:
        // New credentials for the next connection; the open one is kept.
        m_request.setUrl(QUrl(url));
        setHeaders(userIdHash, appIdHash, authToken, networkId, msn,
            legacyMode() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    // In the remaining states, such as SB_LOGGING_IN or SB_CONNECTED, the attempt in progress goes
    // on and m_request keeps its earlier credentials.
    default:
        break;
    }
}

// Reopens the connection with the headers of the last login. It runs after a delay, so the state
// is checked afresh: if a login or another recovery has started meanwhile, this one does nothing.
void TovraSwitchboardThread::slotLoginRecover()
{
    const int state = m_state.load();
    if (state != SB_DISCONNECTED && state != SB_IDLE)
        return;
    // slotLogout empties these headers, so outside headless mode a recovery still pending at
    // sign-out does not log the user in again.
    const bool configured = m_headless
        || (!m_request.rawHeader(kUserHeader).isEmpty()
            && !m_request.rawHeader(kAppIdHeader).isEmpty()
            && !m_request.rawHeader(kAuthTokenHeader).isEmpty());
    if (!configured)
        return;
    m_state.store(SB_LOGGING_IN);
    m_syncReason = SyncOnRecovery;
    createSocket();
    // Only this header is renewed. If the login announced 40 and the account has since reached 57,
    // the server is told 57.
    m_request.setRawHeader(kLastMsgIdHeader, announcedMsn().toLocal8Bit());
    qCDebug(lcTransport, "SWITCHBOARD THREAD: Recovering the connection.");
    m_socket->open(m_request);
}

void TovraSwitchboardThread::slotLogout()
{
    if (m_state.load() == SB_LOGGED_OUT)
        return;
    // Set before the close, so that slotDisconnected sees a logout and not a lost connection,
    // which it would recover.
    m_state.store(SB_LOGGED_OUT);
    setLoginState(LoggedOut, 0, "SWITCHBOARD THREAD");
    setHeaders(QString(), QString(), QString(), QString(), QString(), QStringLiteral("0"));
    // A socket that is still opening is not valid yet and is left alone here; slotConnected closes
    // it if it does open.
    if (m_socket && m_socket->isValid())
        closeSocket(QWebSocketProtocol::CloseCodeNormal, QString());
    if (m_statusTimer)
        m_statusTimer->stop();
}

void TovraSwitchboardThread::slotDownloadFlushComplete()
{
    // Bound to this object, so a pending recovery is dropped if the worker is destroyed first.
    // Several may be pending; the first to run moves the state on and the others return.
    QTimer::singleShot(m_timings.recoveryDelayMs, this, &TovraSwitchboardThread::slotLoginRecover);
}

// ---- Socket events
// -----------------------------------------------------------------------------

void TovraSwitchboardThread::slotSslErrors(const QList<QSslError> &errors)
{
    if (!m_socket)
        return;
    QString refusal;
    // Only the errors in this list are ignored on the socket. One outside it still ends the
    // handshake, even when others were tolerated.
    const QList<QSslError> tolerable = TovraCertificatePins::tolerableHandshakeErrors(
        m_socket->sslConfiguration(), errors, &refusal);
    if (tolerable.isEmpty()) {
        qCDebug(lcTransport).noquote()
            << QStringLiteral("SWITCHBOARD THREAD: SSL errors ") + refusal;
        return; // the handshake fails and ends in slotDisconnected
    }
    m_socket->ignoreSslErrors(tolerable);
}

void TovraSwitchboardThread::slotConnected()
{
    if (!m_socket)
        return;
    if (m_state.load() != SB_LOGGING_IN) {
        // Logged out while the socket was opening: the connection is not wanted any more.
        closeSocket(QWebSocketProtocol::CloseCodeNormal, QString());
        return;
    }
    // A plain loopback channel has no certificate to check; an encrypted one must show a pin.
    const bool encrypted = m_request.url().scheme() == QLatin1String("wss");
    if (encrypted
        && !TovraCertificatePins::validateChain(
            m_socket->sslConfiguration().peerCertificateChain())) {
        qCDebug(lcTransport, "SWITCHBOARD THREAD: certificate pin check failed.");
        closeSocket(
            QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Peer Validation Failed"));
        return;
    }
    // The channel is open but the login is unanswered: logonResponse accepts an answer in this
    // state alone, and stops the timer started here.
    m_state.store(SB_CONNECTED);
    m_loginTimer->start();
}

void TovraSwitchboardThread::slotReceivedPongMsg(quint64 elapsedTime, const QByteArray &payload)
{
    Q_UNUSED(elapsedTime)
    Q_UNUSED(payload)
    clearKeepAlive();
}

void TovraSwitchboardThread::slotLoginTimeout()
{
    // The answer or a logout may have come just before the timer fired; then there is nothing left
    // to time out.
    if (m_state.load() != SB_CONNECTED)
        return;
    // slotDisconnected recognises this case by the exact text, so the two literals must stay the
    // same.
    closeSocket(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Login Timeout"));
    clearKeepAlive();
}

// Runs once per status interval and needs two quiet ticks before it gives up. With an interval of
// 10 s and the last frame at 3 s, the tick at 10 s clears the activity, the one at 20 s sends a
// ping, and the one at 30 s closes the socket unless a pong or a frame came in between.
void TovraSwitchboardThread::slotCheckStatus()
{
    // Nothing is judged while the system sleeps, so silence during sleep does not count against
    // the connection.
    if (systemSleeping.load() || m_state.load() != SB_LOGGED_IN || !m_socket)
        return;
    if (m_activity) {
        clearKeepAlive();
    } else if (m_pingPending) {
        closeSocket(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Inactivity Timeout"));
        clearKeepAlive();
    } else {
        m_socket->ping(QByteArray());
        m_pingPending = true;
    }
}

void TovraSwitchboardThread::slotDisconnected()
{
    if (m_loginTimer)
        m_loginTimer->stop();
    if (m_statusTimer)
        m_statusTimer->stop();
    // Zero lets the first message check of the next session run at once instead of waiting out the
    // spacing.
    m_lastCheckTime = 0;
    m_sessionStamp = 0;
    // Reads the old state and sets the new one in one step. The old one tells a refused login and
    // a logout from a loss, and stops a second report.
    const int previous = m_state.exchange(SB_DISCONNECTED);
    if (previous == SB_DISCONNECTED)
        return; // already reported
    setLoginState(LoggedOut, 0, "SWITCHBOARD THREAD");
    // A refused login is neither flushed nor recovered here; the next slotLogin starts afresh.
    if (previous == SB_LOGIN_FAILURE) {
        emit stateReported(ServiceLoggedOut, SB_STATUS_LOGIN_FAILED, QString());
        return;
    }
    if (previous == SB_LOGGED_OUT) {
        emit stateReported(ServiceLoggedOut, SB_STATUS_USER_LOGOUT, QString());
        // No acknowledgement is asked for, so this flush does not lead back to a recovery.
        flush(SyncOnFlushNoAck, false, QString());
        return;
    }
    // The close reason is the text given by whichever side closed. A connection that never opened
    // has none, and the socket's error text takes its place.
    QString reason = m_socket ? m_socket->closeReason() : QString();
    if (reason.isEmpty() && m_socket)
        reason = m_socket->errorString();
    qCDebug(lcTransport).noquote() << QStringLiteral("SWITCHBOARD THREAD: Disconnected (%1), ")
                                          .arg(m_socket ? int(m_socket->closeCode()) : 0)
            + reason;
    if (reason == QLatin1String("Login Timeout")) {
        emit stateReported(ServiceLoggedOut, SB_STATUS_LOGIN_TIMEOUT, QString());
        return;
    }
    if (reason == QLatin1String("Validation Failure")) {
        emit stateReported(ServiceLoggedOut, SB_STATUS_VALIDATION_FAILURE, QString());
        return;
    }
    emit stateReported(ServiceLoggedOut, SB_STATUS_CONNECTION_LOST, reason);
    // Legacy mode takes no pushed messages that would need flushing, so it goes straight to the
    // delayed recovery. Otherwise the flush comes first. "Inactivity Timeout" also ends up here,
    // so a silent connection is replaced by a new one.
    if (legacyMode())
        slotDownloadFlushComplete();
    else
        flush(SyncOnFlushWithAck, false, QString());
}
