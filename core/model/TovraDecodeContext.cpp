#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraModelLog.h"

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QSqlQuery>

namespace TovraCore {

namespace {

void releaseIfSet(CFTypeRef value)
{
    if (value)
        CFRelease(value);
}

TovraContext *activeContext()
{
    int status = 0;
    TovraSessionCtx *session = activeSessionContext();
    return session ? activeSessionGetActiveContext(session, &status) : nullptr;
}

TovraInboxMetaStorage *createMeta(TovraInbox *message)
{
    CFStringRef notUsed = qStringToCFString(QStringLiteral("not-used"));
    CFStringRef msgID = qStringToCFString(message->getMsgID());
    CFStringRef vGroupID = qStringToCFString(message->vGroupID);
    CFNumberRef timestamp = cfNumberFromLong(long(message->timestamp));
    CFNumberRef usec = cfNumberFromInt(message->usec);
    CFStringRef type = qStringToCFString(QString::number(message->type));
    CFStringRef senderUser = qStringToCFString(message->senderUserID);
    CFStringRef senderApp = qStringToCFString(message->senderAppID);
    CFDataRef bodyKey = qByteArrayToCFData(message->bodyKey);
    CFNumberRef readTimestamp = cfNumberFromLong(long(message->readTimestamp));
    TovraInboxMetaStorage *meta = nullptr;
    initTovraInboxMetaStorage(notUsed, msgID, vGroupID, timestamp, usec, type, nullptr, senderUser, senderApp, nullptr,
                              nullptr, activeContext(), nullptr, bodyKey, readTimestamp, &meta);
    for (CFTypeRef value : { CFTypeRef(notUsed), CFTypeRef(msgID), CFTypeRef(vGroupID), CFTypeRef(timestamp),
                             CFTypeRef(usec), CFTypeRef(type), CFTypeRef(senderUser), CFTypeRef(senderApp),
                             CFTypeRef(bodyKey), CFTypeRef(readTimestamp) })
        releaseIfSet(value);
    return meta;
}

} // namespace

QSemaphore &TovraDecodeContext::decodeSemaphore()
{
    static QSemaphore semaphore(1);
    return semaphore;
}

int TovraInbox::openDecodeCtx(const QByteArray &payload_)
{
    return TovraDecodeContext::open(this, payload_);
}

int TovraDecodeContext::open(TovraInbox *message, const QByteArray &payload)
{
    if (!message || payload.isEmpty())
        return -1;
    TovraInboxMetaStorage *meta = createMeta(message);
    TovraUser *sender = message->getSenderUser();
    TovraUserStorage *userStorage = TovraUser::exportUserStorage(sender, false);
    TovraAppStorage *appStorage =
        TovraUser::toCoreApp(message->getSenderApp(), userStorage ? userStorage->owner : nullptr);

    // A room names the signing key under which the sender was admitted; when that differs from the
    // sender's current key, the current key gets one more try.
    QByteArray key1;
    QByteArray key2;
    TovraConvo *convo = message->convo ? message->convo : TovraConvo::findConvo(message->vGroupID);
    if (convo && convo->convoType == TovraConvo::Room && sender) {
        const QByteArray current = sender->signingKey();
        if (TovraConvoMember *member = convo->findConvoUser(sender)) {
            key1 = member->userSigningKey();
            if (key1 != current)
                key2 = current;
        } else {
            key2 = current;
        }
    }

    CFDataRef payloadData = qByteArrayToCFData(payload);
    int status = 0;
    {
        decodeSemaphore().acquire();
        const QSemaphoreReleaser releaser(decodeSemaphore());
        CFDataRef key = qByteArrayToCFData(key1);
        status = activeSessionOpenDecodeCtx(activeContext(), meta, userStorage, appStorage, payloadData, key);
        releaseIfSet(key);
        if (status != 1 && !key2.isEmpty()) {
            key = qByteArrayToCFData(key2);
            status = activeSessionOpenDecodeCtx(activeContext(), meta, userStorage, appStorage, payloadData, key);
            releaseIfSet(key);
        }
    }
    releaseIfSet(payloadData);
    freeInboxMetaStorage(meta);
    freeTovraAppStorage(appStorage);
    TovraUserStorageFree(&userStorage);
    return status;
}

int TovraDecodeContext::closeDecodeCtx(const QString &msgID)
{
    CFStringRef id = qStringToCFString(msgID);
    decodeSemaphore().acquire();
    const int status = activeSessionCloseDecodeCtx(activeContext(), id);
    decodeSemaphore().release();
    releaseIfSet(id);
    return status;
}

qint64 TovraDecodeContext::getKeyID(const QString &msgID, int *status)
{
    CFStringRef id = qStringToCFString(msgID);
    int st = 0;
    CFNumberRef number = activeSessionDecodeCtxGetKeyID(activeContext(), id, &st);
    releaseIfSet(id);
    if (status)
        *status = st;
    return cfNumberToLongLong(number, true);
}

const TovraContextDecode *TovraDecodeContext::unlockCtx(const QString &msgID, const QByteArray &privateKey)
{
    CFStringRef id = qStringToCFString(msgID);
    CFDataRef key = privateKey.isEmpty() ? nullptr : qByteArrayToCFData(privateKey);
    const TovraContextDecode *decoded = activeSessionDecodeCtxUnlock(activeContext(), id, key);
    releaseIfSet(id);
    releaseIfSet(key);
    if (!decoded)
        qCDebug(lcModel) << "ERROR: activeSessionDecodeCtxUnlock(), returned invalid TovraContextDecode.";
    return decoded;
}

QString TovraDecodeContext::ackMsgOpenString(const QString &msgID, int number, int *status)
{
    CFStringRef id = qStringToCFString(msgID);
    CFNumberRef value = cfNumberFromInt(number);
    int st = 0;
    CFStringRef text = activeSessionAckMsgOpenString(activeSessionContext(), id, value, &st);
    releaseIfSet(id);
    releaseIfSet(value);
    if (status)
        *status = st;
    return cfStringToQString(text, true);
}

QString TovraDecodeContext::downloadMsgString(const QString &msgID, int *status)
{
    CFStringRef id = qStringToCFString(msgID);
    int st = 0;
    CFStringRef text = activeSessionDownloadMsgString(activeSessionContext(), &st, id);
    releaseIfSet(id);
    if (status)
        *status = st;
    return cfStringToQString(text, true);
}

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
