/*
 * Keeps each posted message twice: as a record by message id, which stays, and as a waiting
 * download in the queue of each recipient device, which goes when the device takes it. Posting
 * fills both and then tells the listener. Opens are added to the record, so read times and a
 * sender's acknowledgements can still be looked up after the queues are empty. A message must be
 * posted before it can be taken, copied or opened.
 */
#include "support/deployment/TovraDeploymentMailbox.h"

namespace tovratest {

void TovraDeploymentMailbox::post(
    const QString &msgId, const QString &senderUser, const QHash<QString, QJsonObject> &downloads)
{
    // operator[] makes the record on first use. An empty sender marks it as new, so an id posted
    // again, for further devices, enters m_order only once.
    Message &message = m_messages[msgId];
    if (message.senderUser.isEmpty())
        m_order.append(msgId);
    message.senderUser = senderUser;
    for (auto it = downloads.constBegin(); it != downloads.constEnd(); ++it) {
        message.recipients.insert(it.key());
        message.download = it.value();
        // Queued before the listener runs, so that a listener asking waiting() already finds the
        // message.
        m_queues[it.key()].append(it.value());
        if (m_queued)
            m_queued(it.key(), it.value());
    }
}

QVector<QJsonObject> TovraDeploymentMailbox::waiting(const QString &appIdHash) const
{
    return m_queues.value(appIdHash);
}

bool TovraDeploymentMailbox::take(
    const QString &appIdHash, const QString &msgId, QJsonObject *download)
{
    const auto queue = m_queues.find(appIdHash);
    if (queue == m_queues.end())
        return false;
    for (int i = 0; i < queue->size(); ++i) {
        if (queue->at(i).value(QStringLiteral("msgid")).toString() == msgId) {
            *download = queue->takeAt(i);
            return true;
        }
    }
    return false;
}

bool TovraDeploymentMailbox::copyFor(const QString &msgId,
    const std::function<bool(const QString &recipientAppIdHash)> &sameAccount,
    QJsonObject *download) const
{
    const auto it = m_messages.constFind(msgId);
    if (it == m_messages.constEnd() || it->download.isEmpty())
        return false;
    for (const QString &recipient : it->recipients) {
        if (sameAccount(recipient)) {
            *download = it->download;
            return true;
        }
    }
    return false;
}

bool TovraDeploymentMailbox::addressedTo(const QString &msgId, const QString &appIdHash) const
{
    const auto it = m_messages.constFind(msgId);
    return it != m_messages.constEnd() && it->recipients.contains(appIdHash);
}

bool TovraDeploymentMailbox::recordOpen(const QString &msgId, const QString &readerUser,
    const QString &readerAppIdHash, qint64 readTime, qint64 destructTime, TovraOpenAck *out)
{
    const auto it = m_messages.find(msgId);
    if (it == m_messages.end() || !it->recipients.contains(readerAppIdHash))
        return false;
    // Looked up by device, not by user: two devices of one user each get their own record.
    for (const TovraOpenAck &open : qAsConst(it->opens)) {
        if (open.readerAppIdHash == readerAppIdHash) {
            *out = open; // acknowledgements are sent again after each sign-in
            return true;
        }
    }
    // A message without expiry is kept for the server's retention period after it was opened.
    const qint64 cleanup = destructTime > 0 ? destructTime : readTime + kOpenedRetentionSecs;
    const TovraOpenAck open { msgId, readerUser, readerAppIdHash, readTime, cleanup };
    it->opens.append(open);
    *out = open;
    return true;
}

qint64 TovraDeploymentMailbox::readTime(const QString &msgId, const QString &readerUser) const
{
    qint64 first = 0;
    for (const TovraOpenAck &open : m_messages.value(msgId).opens) {
        // Zero stands for "none yet": opens at 50 and then 40 give 40.
        if (open.readerUser == readerUser && (first == 0 || open.readTime < first))
            first = open.readTime;
    }
    return first;
}

QVector<TovraOpenAck> TovraDeploymentMailbox::opensOfSender(const QString &senderUser) const
{
    QVector<TovraOpenAck> out;
    // The hash has no order of its own, so m_order makes the result follow the order of posting.
    for (const QString &msgId : m_order) {
        const Message message = m_messages.value(msgId);
        if (message.senderUser == senderUser)
            out += message.opens;
    }
    return out;
}

} // namespace tovratest
