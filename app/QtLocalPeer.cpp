/*
 * Lets the first instance of the program own a lock and a local socket, and lets later ones pass
 * it a message. The constructor tries the lock; whoever gets it becomes primary and listens.
 * Another instance calls sendMessage, which writes a length-prefixed frame and waits for the
 * acknowledgement. The primary reads that frame in receiveConnection, acknowledges it and emits
 * messageReceived. The waits block the calling thread, so each has a time limit.
 */
#include "app/QtLocalPeer.h"

#include "app/InstanceNames.h"
#include "app/TovraAppLog.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsSession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include <memory>

namespace {

constexpr int kLockWaitMs = 100;
constexpr int kRetryPauseMs = 250;
constexpr int kLengthWaitMs = 1000;
constexpr int kBodyWaitMs = 2000;
constexpr int kAckWaitMs = 1000;
// The array also holds a terminating zero, which is not sent: both sides count three bytes.
const char kAck[] = "ack";

// Looked up once per process, like the system call it stands for.
std::optional<quint32> cachedLogonNumber()
{
    static const std::optional<quint32> number = os::currentLogonSessionId();
    return number;
}

} // namespace

QtLocalPeer::QtLocalPeer(QObject *parent, const QString &appId, const QString &lockFilePath)
    : QObject(parent)
    , m_id(instanceEffectiveId(appId, QCoreApplication::applicationFilePath()))
    , m_lockFilePath(lockFilePath)
    , m_lockFile(lockFilePath)
{
    if (!m_lockFilePath.isEmpty()) {
        // The socket sits in the same folder as the lock file, so both share that folder's access
        // rights.
        m_socketName = QFileInfo(m_lockFilePath).absolutePath() + QLatin1Char('/')
            + instanceSocketName(
                appId, QCoreApplication::applicationFilePath(), cachedLogonNumber());
    }
    m_server = new QLocalServer(this);
    if (m_lockFilePath.isEmpty()) {
        qCWarning(lcApp, "SINGLE INSTANCE: no private runtime folder, cannot guard the instance.");
        return;
    }

    // Zero turns off expiry by age; otherwise a long-running first instance could lose its lock
    // just for being old.
    m_lockFile.setStaleLockTime(0);
    if (takeLock())
        return;

    qint64 pid = 0;
    QString host;
    QString appName;
    m_lockFile.getLockInfo(&pid, &host, &appName);
    // A process id can be reused after a crash, so the lock is respected only if that process runs
    // under the recorded name. Otherwise the file is removed and the lock tried once more; if that
    // fails too, this instance stays secondary.
    if (!isProcessRunningImage(pid, appName + os::programImageSuffix())) {
        m_lockFile.removeStaleLockFile();
        takeLock();
    }
}

QtLocalPeer::~QtLocalPeer()
{
    // The server closes before the lock is released, so the next holder does not meet a socket
    // still in use.
    if (m_isPrimary)
        m_server->close();
    m_lockFile.unlock();
}

bool QtLocalPeer::takeLock()
{
    if (!m_lockFile.tryLock(kLockWaitMs))
        return false;
    m_isPrimary = true;
    startListening();
    return true;
}

void QtLocalPeer::startListening()
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketName)
        && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // A socket file left by a crashed instance: holding the lock proves nobody serves it.
        QLocalServer::removeServer(m_socketName);
        // Retried only for an address in use; removing the file would not help with other errors.
        m_server->listen(m_socketName);
    }
    connect(m_server, &QLocalServer::newConnection, this, &QtLocalPeer::receiveConnection,
        Qt::UniqueConnection);
}

bool QtLocalPeer::isProcessRunningImage(qint64 pid, const QString &expectedName)
{
    return os::processImageName(pid) == expectedName;
}

// The length counts UTF-8 bytes, not characters, in big-endian order: "hi" becomes 00 00 00 02 68
// 69.
QByteArray QtLocalPeer::frameMessage(const QString &message)
{
    const QByteArray body = message.toUtf8();
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    return frame + body;
}

// True only when the primary has acknowledged the whole frame. The primary itself, and an instance
// without a socket name, get false.
bool QtLocalPeer::sendMessage(const QString &message, int timeout)
{
    if (m_isPrimary || m_socketName.isEmpty())
        return false;
    const QByteArray frame = frameMessage(message);
    if (quint32(frame.size() - 4) > kMaxMessageBytes)
        return false;

    QLocalSocket socket;
    bool connected = false;
    for (int attempt = 0; attempt < 2 && !connected; ++attempt) {
        if (attempt > 0)
            QThread::msleep(kRetryPauseMs); // the first instance may still be starting up
        socket.connectToServer(m_socketName, QIODevice::ReadWrite);
        // Two attempts share the timeout: 5000 gives each 2500 ms, with a 250 ms pause between
        // them. The later waits get the full timeout again.
        connected = socket.waitForConnected(timeout / 2);
    }
    if (!connected)
        return false;

    socket.write(frame);
    if (!socket.waitForBytesWritten(timeout))
        return false;
    // The reply may arrive in pieces, so it is read only once all three bytes are there.
    while (socket.bytesAvailable() < 3) {
        if (!socket.waitForReadyRead(timeout))
            return false;
    }
    return socket.read(3) == QByteArray(kAck);
}

void QtLocalPeer::receiveConnection()
{
    std::unique_ptr<QLocalSocket> socket(m_server->nextPendingConnection());
    if (!socket)
        return;

    // Only processes of this user may talk to the instance.
    uint peerUid = 0;
    // If the peer's user cannot be determined, the connection is refused as well.
    if (!os::peerUserId(socket->socketDescriptor(), &peerUid) || peerUid != os::currentUserId()) {
        qCWarning(lcApp, "SINGLE INSTANCE: connection from another user refused.");
        socket->abort();
        return;
    }

    // A silent or vanished sender must not hold the GUI thread: one wait without news ends it.
    while (socket->bytesAvailable() < 4) {
        if (socket->state() != QLocalSocket::ConnectedState
            || !socket->waitForReadyRead(kLengthWaitMs))
            return;
    }
    char lengthBytes[4];
    socket->read(lengthBytes, 4);
    const quint32 length = qFromBigEndian<quint32>(lengthBytes);
    // Checked before the reserve below, so that a declared length alone cannot claim a large
    // amount of memory.
    if (length > kMaxMessageBytes) {
        qCWarning(lcApp, "SINGLE INSTANCE: oversized message refused.");
        socket->abort();
        return;
    }

    QByteArray body;
    body.reserve(int(length));
    // Reads no more than the declared length. With length 0 the loop is skipped and an empty
    // message is acknowledged and passed on.
    while (quint32(body.size()) < length) {
        if (socket->bytesAvailable() > 0) {
            const QByteArray chunk = socket->read(qint64(length) - body.size());
            if (chunk.isEmpty())
                break; // read error
            body += chunk;
        } else if (!socket->waitForReadyRead(kBodyWaitMs)) {
            break;
        }
    }
    // A broken-off message is not passed on as if it were whole.
    if (quint32(body.size()) != length) {
        socket->abort();
        return;
    }

    const QString message = QString::fromUtf8(body);
    // Acknowledges receipt, not handling: the sender is released before any slot sees the message.
    socket->write(kAck, 3);
    socket->waitForBytesWritten(kAckWaitMs);
    if (socket->state() == QLocalSocket::ConnectedState)
        socket->waitForDisconnected(kAckWaitMs);
    // The connection is gone before the signal goes out, so a slow slot does not keep it open.
    socket.reset();
    emit messageReceived(message);
}
