#pragma once
// What the loopback deployment keeps of posted messages: one queue per recipient device (the
// plain download reply, sealed only when it is handed out, so that a device that signed in again
// meanwhile can still read it) and the opens its recipients acknowledged.

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace tovratest {

// The first open of a message by one reader device.
// How long the server keeps an opened message that does not expire (s).
constexpr qint64 kOpenedRetentionSecs = 30 * 24 * 3600;

struct TovraOpenAck
{
    QString msgId;
    QString readerUser;
    QString readerAppIdHash;
    qint64 readTime = 0; // s
    qint64 cleanup = 0; // s: the destruction time the reader gave, or read time + retention
};

class TovraDeploymentMailbox
{
public:
    // A posted message: downloads holds each recipient device's download reply (plain, with
    // "msgid", "sender", "packet" ...) by the device's app id hash.
    void post(const QString &msgId, const QString &senderUser,
        const QHash<QString, QJsonObject> &downloads);
    // The download replies waiting for the device, oldest first.
    QVector<QJsonObject> waiting(const QString &appIdHash) const;
    // Hands out the waiting message and takes it from the device's queue; false when it does not
    // wait there (never posted to it, or downloaded already).
    bool take(const QString &appIdHash, const QString &msgId, QJsonObject *download);
    // The message as posted, for a device it was not addressed to when one of the devices it was
    // addressed to passes sameAccount (a device of the same user: the room log of another member
    // names it with its key). False for a message never posted, or of no such account.
    bool copyFor(const QString &msgId,
        const std::function<bool(const QString &recipientAppIdHash)> &sameAccount,
        QJsonObject *download) const;
    bool addressedTo(const QString &msgId, const QString &appIdHash) const;
    // Records a reader device's open; a later one of the same device keeps the first. The
    // record as kept; false for a message not addressed to the device.
    bool recordOpen(const QString &msgId, const QString &readerUser, const QString &readerAppIdHash,
        qint64 readTime, qint64 destructTime, TovraOpenAck *out);
    // The first time a device of the user opened the message; 0 when none did.
    qint64 readTime(const QString &msgId, const QString &readerUser) const;
    QVector<TovraOpenAck> opensOfSender(const QString &senderUser) const;
    // Told of every download queued for a device, after it is queued (the push channel).
    void setQueuedListener(
        const std::function<void(const QString &appIdHash, const QJsonObject &download)> &listener)
    {
        m_queued = listener;
    }

private:
    struct Message
    {
        QString senderUser;
        QSet<QString> recipients; // app id hashes
        QJsonObject download; // the same for every recipient device: the packet is shared
        QVector<TovraOpenAck> opens;
    };
    QHash<QString, Message> m_messages; // by message id
    QStringList m_order; // message ids in posting order
    QHash<QString, QVector<QJsonObject>> m_queues; // by app id hash
    std::function<void(const QString &, const QJsonObject &)> m_queued;
};

} // namespace tovratest
