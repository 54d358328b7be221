// Core-library adapter of the room event log: the session's own device id hash for events it sends,
// and the message the library derives from a logged event.

#include "core/model/TovraModelCore.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

#include <QCryptographicHash>

namespace TovraCore::ModelCore {

// Gives the SHA-256 of the session's app id as 64 lowercase hex characters, or an empty string
// when the library reports an error or has no id.
QString sessionAppIdHash()
{
    int status = 0;
    const QString appId
        = cfStringToQString(activeSessionGetAppID(activeSessionContext(), &status), true);
    // An empty id has to stop here, because hashing empty input would still yield a normal-looking
    // 64-character digest.
    if (tovraIsError(status) || appId.isEmpty())
        return QString();
    return QString::fromLatin1(
        QCryptographicHash::hash(appId.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Returns true when the library made a record; meta may be null, and on failure it is left
// untouched. The type travels as decimal text both ways: 19 goes in as "19" and toInt() turns the
// record's text back into a number, or 0 if it is not one.
bool messageMetaFromEvent(const QString &vGroupID, const QString &msgID, qint32 msgType,
    const QByteArray &msgKey, const QString &senderUserIDHash, const QString &senderAppIDHash,
    qint64 timestamp, EventMessageMeta *meta)
{
    // These named holders live until the function returns, so the raw pointers taken with get()
    // stay valid during the call.
    const auto group = cfOwn(qStringToCFString(vGroupID));
    const auto id = cfOwn(qStringToCFString(msgID));
    const auto type = cfOwn(qStringToCFString(QString::number(msgType)));
    const auto key = cfOwn(qByteArrayToCFData(msgKey));
    const auto user = cfOwn(qStringToCFString(senderUserIDHash));
    const auto app = cfOwn(qStringToCFString(senderAppIDHash));
    const auto time = cfOwn(cfNumberFromLongLong(timestamp));
    TovraInboxMetaStorage *made = tovraMessageCreateFromTITF(activeSessionContext(), group.get(),
        id.get(), type.get(), key.get(), user.get(), app.get(), time.get());
    if (!made)
        return false;
    if (meta) {
        meta->msgID = cfStringToQString(made->msgID, false);
        meta->vGroupID = cfStringToQString(made->vGroupID, false);
        meta->type = cfStringToQString(made->type, false).toInt();
        meta->timestamp = qint32(made->timestamp);
        meta->usec = made->usec;
        meta->senderAppID = cfStringToQString(made->senderAppID, false);
        meta->senderUserID = cfStringToQString(made->senderUserID, false);
    }
    // The fields must be copied out before this, as the record is gone afterwards.
    freeInboxMetaStorage(made);
    return true;
}

} // namespace TovraCore::ModelCore
