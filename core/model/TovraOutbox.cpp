/*
 * Builds messages written on this account, either from separate values or from a stored row, and
 * supplies their id, header and expiry. The remaining behaviour comes from TovraMessage.
 */
#include "core/model/TovraOutbox.h"

namespace TovraCore {

TovraOutbox::TovraOutbox(qint32 state_, qint32 timestamp_, qint32 usec_, qint32 type_,
    const QByteArray &bodyKey_, const QString &tMsgID_, qint32 ttl_, qint32 bor_,
    const QString &senderUserID_, const QString &senderAppID_, qint64 seqNumber_)
{
    state = state_;
    timestamp = timestamp_;
    usec = usec_;
    type = type_;
    msgClass = messageClassForType(type_);
    bodyKey = bodyKey_;
    tMsgID = tMsgID_;
    ttl = ttl_;
    bor = bor_;
    senderUserID = senderUserID_;
    senderAppID = senderAppID_;
    seqNumber = seqNumber_;
    destructTime = ttl_ != 0 ? timestamp_ + ttl_ : 0;
}

TovraOutbox::TovraOutbox(
    qint32 defaultState, const QSqlQuery &query, const MessageColumnIndexes &columns)
{
    // The body is parsed only once the row has filled the fields; a row that fails to load skips
    // it.
    if (initFromRow(defaultState, query, columns))
        parseBody(false);
}

TovraOutbox::~TovraOutbox() = default;

void TovraOutbox::setCleanupTime(qint32 time)
{
    // The time and the dirty flag are set before Save(), so the save sees both.
    destructTime = time;
    dirty = true;
    Save();
    lowerConvoCleanupTime(time);
}

QString TovraOutbox::getMsgID() const
{
    // Until the server's id is set, the temporary one identifies the message; with both empty the
    // result is empty.
    if (msgID.isEmpty() && !tMsgID.isEmpty())
        return tMsgID;
    return msgID;
}

QString TovraOutbox::getHeader()
{
    return QStringLiteral("You - ") + TovraMessage::getHeader();
}

} // namespace TovraCore
