// Core-library adapter of decoding and unlocking: the per-message decode contexts, the unlocked
// payload, the synced copy and the other per-message strings.

#include "core/model/TovraDecodeContext.h"

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraModelCore.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QSqlQuery>

namespace TovraCore {

namespace {

// Null when there is no active session. The status is dropped here, so callers see only whether a
// context came back.
TovraContext *activeContext()
{
    int status = 0;
    TovraSessionCtx *session = activeSessionContext();
    return session ? activeSessionGetActiveContext(session, &status) : nullptr;
}

// Wraps the message's fields as Core Foundation values that are held until this function returns.
// The caller has to release the result with freeInboxMetaStorage, and gets null if the library
// sets none.
TovraInboxMetaStorage *createMeta(TovraInbox *message)
{
    const auto notUsed = cfOwn(qStringToCFString(QStringLiteral("not-used")));
    const auto msgID = cfOwn(qStringToCFString(message->getMsgID()));
    const auto vGroupID = cfOwn(qStringToCFString(message->vGroupID));
    const auto timestamp = cfOwn(cfNumberFromLong(long(message->timestamp)));
    const auto usec = cfOwn(cfNumberFromInt(message->usec));
    // The type goes over as decimal text, so type 7 becomes "7".
    const auto type = cfOwn(qStringToCFString(QString::number(message->type)));
    const auto senderUser = cfOwn(qStringToCFString(message->senderUserID));
    const auto senderApp = cfOwn(qStringToCFString(message->senderAppID));
    const auto bodyKey = cfOwn(qByteArrayToCFData(message->bodyKey));
    const auto readTimestamp = cfOwn(cfNumberFromLong(long(message->readTimestamp)));
    TovraInboxMetaStorage *meta = nullptr;
    initTovraInboxMetaStorage(notUsed.get(), msgID.get(), vGroupID.get(), timestamp.get(),
        usec.get(), type.get(), nullptr, senderUser.get(), senderApp.get(), nullptr, nullptr,
        activeContext(), nullptr, bodyKey.get(), readTimestamp.get(), &meta);
    return meta;
}

} // namespace

// One permit for the whole process, created on first use. Opening and closing a decode context
// both take it, so they never overlap; reading the key id and unlocking do not.
QSemaphore &TovraDecodeContext::decodeSemaphore()
{
    static QSemaphore semaphore(1);
    return semaphore;
}

int TovraInbox::openDecodeCtx(const QByteArray &payload_)
{
    return TovraDecodeContext::open(this, payload_);
}

// Returns -1 for a null message or an empty payload, before anything is created. Otherwise it
// returns the library's status from the last attempt; there is no early exit after this point, so
// the storages built below are always freed at the end.
int TovraDecodeContext::open(TovraInbox *message, const QByteArray &payload)
{
    if (!message || payload.isEmpty())
        return -1;
    TovraInboxMetaStorage *meta = createMeta(message);
    TovraUser *sender = message->getSenderUser();
    TovraUserStorage *userStorage = TovraUser::exportUserStorage(sender, false);
    // The app record is built with the exported user's owner, so the user storage has to exist
    // first; without one the owner is passed as null.
    TovraAppStorage *appStorage
        = TovraUser::toCoreApp(message->getSenderApp(), userStorage ? userStorage->owner : nullptr);

    // A room names the signing key under which the sender was admitted; when that differs from the
    // sender's current key, the current key gets one more try.
    QByteArray key1;
    // Outside a room both keys stay empty, so there is one attempt with empty key data and no
    // second one.
    QByteArray key2;
    // A message not yet attached to a conversation is matched through its group id, so the room's
    // key can still be found.
    TovraConvo *convo = message->convo ? message->convo : TovraConvo::findConvo(message->vGroupID);
    if (convo && convo->convoType == TovraConvo::Room && sender) {
        const QByteArray current = sender->signingKey();
        // Say the sender's current key is B. Admitted under A, the tries are A, then B; admitted
        // under B, only B is tried, because a second try would be the same. A sender who is not a
        // member gets an empty key first, then B.
        if (TovraConvoMember *member = convo->findConvoUser(sender)) {
            key1 = member->userSigningKey();
            if (key1 != current)
                key2 = current;
        } else {
            key2 = current;
        }
    }

    int status = 0;
    {
        const auto payloadData = cfOwn(qByteArrayToCFData(payload));
        // The permit is held across both attempts, so no other open or close can come between
        // them. The releaser gives it back when the block ends.
        decodeSemaphore().acquire();
        const QSemaphoreReleaser releaser(decodeSemaphore());
        auto key = cfOwn(qByteArrayToCFData(key1));
        status = activeSessionOpenDecodeCtx(
            activeContext(), meta, userStorage, appStorage, payloadData.get(), key.get());
        key.reset();
        // Any status other than OK leads to the second attempt, whatever the reason for the
        // failure, and the second status then replaces the first.
        if (status != TOVRA_STATUS_OK && !key2.isEmpty()) {
            key.reset(qByteArrayToCFData(key2));
            status = activeSessionOpenDecodeCtx(
                activeContext(), meta, userStorage, appStorage, payloadData.get(), key.get());
        }
    }
    freeInboxMetaStorage(meta);
    freeTovraAppStorage(appStorage);
    TovraUserStorageFree(&userStorage);
    return status;
}

// The context is found by message id alone. There is no return between taking and giving back the
// permit; one added there would block every later open and close.
int TovraDecodeContext::closeDecodeCtx(const QString &msgID)
{
    const auto id = cfOwn(qStringToCFString(msgID));
    decodeSemaphore().acquire();
    const int status = activeSessionCloseDecodeCtx(activeContext(), id.get());
    decodeSemaphore().release();
    return status;
}

// The status pointer may be null. Callers that need to tell a real id from a failed lookup have to
// pass one, since the number alone does not say.
qint64 TovraDecodeContext::getKeyID(const QString &msgID, int *status)
{
    const auto id = cfOwn(qStringToCFString(msgID));
    int st = 0;
    CFNumberRef number = activeSessionDecodeCtxGetKeyID(activeContext(), id.get(), &st);
    if (status)
        *status = st;
    return cfNumberToLongLong(number, true);
}

const TovraContextDecode *TovraDecodeContext::unlockCtx(
    const QString &msgID, const QByteArray &privateKey)
{
    const auto id = cfOwn(qStringToCFString(msgID));
    // An empty private key is passed to the library as null, not as empty data.
    const auto key = cfOwn(privateKey.isEmpty() ? nullptr : qByteArrayToCFData(privateKey));
    const TovraContextDecode *decoded
        = activeSessionDecodeCtxUnlock(activeContext(), id.get(), key.get());
    if (!decoded)
        qCDebug(lcModel)
            << "ERROR: activeSessionDecodeCtxUnlock(), returned invalid TovraContextDecode.";
    return decoded;
}

// Works on the session itself, as downloadMsgString does, whereas the decode calls above work on
// the session's active context.
QString TovraDecodeContext::ackMsgOpenString(const QString &msgID, int number, int *status)
{
    const auto id = cfOwn(qStringToCFString(msgID));
    const auto value = cfOwn(cfNumberFromInt(number));
    int st = 0;
    CFStringRef text
        = activeSessionAckMsgOpenString(activeSessionContext(), id.get(), value.get(), &st);
    if (status)
        *status = st;
    return cfStringToQString(text, true);
}

QString TovraDecodeContext::downloadMsgString(const QString &msgID, int *status)
{
    const auto id = cfOwn(qStringToCFString(msgID));
    int st = 0;
    CFStringRef text = activeSessionDownloadMsgString(activeSessionContext(), &st, id.get());
    if (status)
        *status = st;
    return cfStringToQString(text, true);
}

namespace ModelCore {

// There are two levels of success. With unlocked set but hasBody false, only the message key is
// filled, and type, ttl, bor, group id and body keep their defaults, so check both flags before
// using them.
UnlockedMessage unlockMessage(const QString &msgID, const QByteArray &privateKey)
{
    UnlockedMessage unlocked;
    const TovraContextDecode *decoded = TovraDecodeContext::unlockCtx(msgID, privateKey);
    if (!decoded)
        return unlocked;
    unlocked.unlocked = true;
    // The fields are copied into Qt values here, so the result does not depend on how long the
    // library keeps its decode structure.
    unlocked.messageKey = cfDataToQByteArray(decoded->messageKey, false);
    if (!decoded->payload.body)
        return unlocked;
    unlocked.hasBody = true;
    unlocked.type = decoded->payload.type;
    unlocked.ttl = decoded->payload.ttl;
    unlocked.bor = decoded->payload.bor;
    unlocked.vGroupID = cfStringToQString(decoded->payload.vGroupID, false);
    unlocked.body = cfDataToQByteArray(decoded->payload.body, false);
    return unlocked;
}

// Status is written on failure too, while converted is filled only on success. Passing null for
// converted still runs the conversion and reports whether it worked.
bool convertToOutbox(
    const QString &msgID, qint64 timestamp, qint32 type, int *status, ConvertedOutbox *converted)
{
    int st = 0;
    const auto id = cfOwn(qStringToCFString(msgID));
    const auto time = cfOwn(cfNumberFromLong(long(timestamp)));
    const auto typeText = cfOwn(qStringToCFString(QString::number(type)));
    TovraOutboxRecord *record = activeSessionDecodeConvertOutbox(
        activeContext(), id.get(), time.get(), typeText.get(), &st);
    if (status)
        *status = st;
    // A record can come back together with an error status; it is freed here as well, so no path
    // leaks it.
    if (!record || st != TOVRA_STATUS_OK) {
        if (record)
            freeTovraOutbox(record);
        return false;
    }
    if (converted) {
        converted->timestamp = qint32(record->timestamp);
        converted->type = cfStringToQString(record->type, false).toInt();
        converted->messageKey = cfDataToQByteArray(record->messageKey, false);
        converted->msgID = cfStringToQString(record->msgID, false);
        converted->ttl = qint32(record->ttl);
        converted->bor = qint32(record->bor);
        converted->senderUserID = cfStringToQString(record->senderUserID, false);
        converted->senderAppID = cfStringToQString(record->senderAppID, false);
    }
    // Must come after the copying above, because those fields are read straight from the record.
    freeTovraOutbox(record);
    return true;
}

int downloadErrorCheck(const QByteArray &downloaded)
{
    // The temporary data object lives until the end of the full expression, so it is still valid
    // during the call.
    return tovraMsgDownloadErrorCheck(cfOwn(qByteArrayToCFData(downloaded)).get());
}

} // namespace ModelCore

// Builds a record for each stub row and keeps only those whose expiry is still unknown. The caller
// takes over the returned records. No query text or a failed query gives an empty list, the same
// as nothing pending.
QList<TovraInbox *> TovraDecodeContext::loadPendingInboxStubs()
{
    QList<TovraInbox *> pending;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    const QString sql = TovraDBAdapter::inboxStubQuery();
    if (sql.isEmpty())
        return pending;
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.exec(sql))
        return pending;
    while (query.next()) {
        auto *stub = new TovraInbox(TovraMessage::Undownloaded, true, query);
        if (stub->destructTime == TovraMessage::kExpiryUnknown)
            pending.append(stub);
        else
            delete stub; // never shared
    }
    return pending;
}

} // namespace TovraCore
