#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// The single-instance guard: holds the lock file and, while it does, listens on the local socket.
// Lives on the thread that created it; sending and receiving block that thread.
class QtLocalPeer : public QObject
{
    Q_OBJECT
public:
    // Largest message body accepted from another process.
    static constexpr quint32 kMaxMessageBytes = 64 * 1024;

    // The socket lives in the folder of lockFilePath; an empty path means no private folder was
    // found and the peer neither locks nor listens.
    QtLocalPeer(QObject *parent, const QString &appId, const QString &lockFilePath);
    ~QtLocalPeer() override;

    bool isPrimary() const { return m_isPrimary; }
    QString socketName() const { return m_socketName; }
    QString lockFilePath() const { return m_lockFilePath; }

    // Delivers the text to the primary instance; true only when it answered "ack".
    bool sendMessage(const QString &message, int timeout);

    // 32-bit big-endian length followed by the UTF-8 bytes.
    static QByteArray frameMessage(const QString &message);

    static bool isProcessRunningImage(qint64 pid, const QString &expectedName);

signals:
    void messageReceived(const QString &message);

public slots:
    void receiveConnection();

private:
    bool takeLock();
    void startListening();

    QString m_id;
    QString m_socketName;
    QString m_lockFilePath;
    QLockFile m_lockFile;
    QLocalServer *m_server = nullptr;
    bool m_isPrimary = false;
};
