// Unlocking a downloaded message through the core library and checking the users it names.

#include "core/model/TovraConvo.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPair.h"
#include "core/model/TovraModelCore.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "proto/MessageBody.pb.h"

#include <QDebug>

#include <memory>

namespace TovraCore {

namespace {

DecodeResult failure(qint32 status, qint32 errorType)
{
    return DecodeResult { status, 0, errorType };
}

bool isOneToOneId(const QString &vGroupID)
{
    return !vGroupID.startsWith(QLatin1Char('S')) && !vGroupID.startsWith(QLatin1Char('G'));
}

bool isSelfName(const QString &name)
{
    TovraUser *self = TovraUser::getSelfUser();
    if (!self || name.isEmpty())
        return false;
    return name == self->userId() || name.compare(self->getUserName(), Qt::CaseInsensitive) == 0;
}

// The users a room-state body lists as active members, without the signed-in user.
QList<TovraUser *> activeMembersOfBody(const MessageBody *body)
{
    QList<TovraUser *> users;
    if (!body || !body->has_control() || !body->control().has_update())
        return users;
    TovraUser *self = TovraUser::getSelfUser();
    for (const auto &member : body->control().update().activemembers()) {
        const QString userId = QString::fromStdString(member.name());
        if (userId.isEmpty())
            continue;
        TovraUser *user = TovraUser::findByUserID(userId);
        if (!user) {
            int status = 0;
            user = TovraUser::createUserWithUsername(userId, &status);
            if (status != TOVRA_STATUS_OK)
                user = nullptr;
        }
        if (user && user != self && !users.contains(user))
            users.append(user);
    }
    return users;
}

void requestProfile(TovraUser *user)
{
    if (user)
        TovraModel::getProfile({ user }, true);
}

} // namespace

DecodeResult TovraInbox::unlockAndResolve(const QByteArray &payload_)
{
    const DecodeResult result = unlock(payload_);
    if (!result.isSuccess())
        return result;
    if (!synced) {
        convertedOutbox = nullptr;
        dirty = true;
        return result;
    }
    int status = 0;
    convertedOutbox = convertSyncedOutbox(&status);
    if (!convertedOutbox)
        return failure(status, DecodeConvertOutbox);
    return DecodeResult { status, 0, 0 };
}

DecodeResult TovraInbox::unlock(const QByteArray &payload_)
{
    if (unlocked)
        return failure(unlockStatus, DecodePreviousUnlock);
    // A message already stored as downloaded is a duplicate download, whatever the download path:
    // unlocking it again would store it twice.
    if (TovraDBAdapter::messageExists(getMsgID(), true)) {
        qCDebug(lcModel)
            << "UNLOCK DUPLICATE MESSAGE DOWNLOAD: Duplicate message downloaded, will be ignored.";
        return failure(-1, DecodeDuplicateMessage);
    }
    const int opened = openDecodeCtx(payload_);
    if (opened != TOVRA_STATUS_OK)
        return failure(opened, DecodeOpenContext);
    // A failed unlock leaves no decode context behind.
    auto fail = [this](const DecodeResult &r) {
        TovraDecodeContext::closeDecodeCtx(getMsgID());
        return r;
    };

    DecodeResult result;
    std::unique_ptr<TovraKeyPair> keyPair;
    if (!bodyKey.isEmpty()) {
        qCDebug(lcModel)
            << "UNLOCK WARNING: We already have key, attempting unlock with null private key";
        keyPair = std::make_unique<TovraKeyPair>(false, 0, 0, QByteArray(), QByteArray(), 0);
        result = unlockPayload(keyPair.get());
        if (!result.isSuccess())
            return fail(result);
    } else {
        int status = 0;
        const qint64 keyId = TovraDecodeContext::getKeyID(getMsgID(), &status);
        if (status != TOVRA_STATUS_OK)
            return fail(failure(status, DecodeKeyIdFailed));
        if (keyId == 0 || keyId == -2) {
            qCDebug(lcModel) << "UNLOCK FAIL: Invalid key id found: " << keyId;
            return fail(failure(TOVRA_STATUS_DECRYPT, DecodeKeyInvalid));
        }
        if (keyId < 0) {
            qCDebug(lcModel) << "UNLOCK FAIL: No Key.";
            return fail(failure(TOVRA_STATUS_KEY_MISSING, DecodeKeyNotFound));
        }
        QList<TovraKeyPair *> keys = TovraKeyPair::keysWithIdentifier(qint32(keyId));
        if (keys.isEmpty()) {
            qCDebug(lcModel) << "UNLOCK FAIL: Key not found";
            TovraKeyPair::dumpKeyTable();
            return fail(failure(TOVRA_STATUS_KEY_MISSING, DecodeKeyNotFound));
        }
        keyPair.reset(keys.takeFirst());
        qDeleteAll(keys);
        // An ordinary key pair that unlocked a message before; the message itself is new (checked
        // above), so it is still accepted.
        if (!keyPair->dnd && keyPair->expireTime != 0)
            qCDebug(lcModel) << "UNLOCK DUPLICATE KEY USE: Expiration = " << keyPair->expireTime;
        result = unlockPayload(keyPair.get());
        if (!result.isSuccess())
            return fail(result);
        keyPair->markUsed();
    }

    if (convo && destructTime > 0) {
        qint32 current = convo->nextCleanupTime.load();
        while (destructTime < current
            && !convo->nextCleanupTime.compare_exchange_weak(current, destructTime)) { }
    }
    unlockStatus = result.status;
    unlocked = true;
    dirty = true;
    Save();
    return result;
}

DecodeResult TovraInbox::unlockPayload(TovraKeyPair *keyPair)
{
    const ModelCore::UnlockedMessage decoded
        = ModelCore::unlockMessage(getMsgID(), keyPair ? keyPair->privateKey : QByteArray());
    if (!decoded.unlocked)
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeUnlockRefused);
    bodyKey = decoded.messageKey;
    if (!decoded.hasBody)
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeNoPayload);

    type = decoded.type;
    msgClass = messageClassForType(type);
    ttl = qint32(decoded.ttl);
    bor = qint32(decoded.bor);
    destructTime = ttl != 0 ? timestamp + ttl : 0;
    vGroupID = decoded.vGroupID;
    bodyData = decoded.body;
    TovraUser *self = TovraUser::getSelfUser();
    synced = self && senderUserID == self->userIdHash();
    parseBody(true);

    if (vGroupID.isEmpty())
        return failure(TOVRA_STATUS_CORRUPT_MESSAGE, DecodeNoVGroupId);
    const DecodeResult resolved = isOneToOneId(vGroupID) ? resolveOneToOne() : resolveGroup();
    if (!resolved.isSuccess() || synced)
        return resolved;

    // The sender's current user name, unless that name belongs to another known user. A one-to-one
    // message resolved to its sender has had this very name checked against that sender already.
    const QString name = body ? QString::fromStdString(body->senderusername()) : QString();
    TovraUser *sender = getSenderUser();
    if (sender && !name.isEmpty()) {
        const bool checked
            = isOneToOneId(vGroupID) && groupUsers.size() == 1 && groupUsers.first() == sender;
        auto *named = checked ? nullptr
                              : static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(name));
        if (!named || named == sender)
            sender->updateUserName(name);
    }
    return resolved;
}

DecodeResult TovraInbox::resolveOneToOne()
{
    QString name;
    if (!synced) {
        name = body ? QString::fromStdString(body->senderusername()) : QString();
    } else if (body && body->targetusers_size() > 0) {
        name = QString::fromStdString(body->targetusers(0));
    } else {
        qCCritical(lcModel) << "CRITICAL ERROR: NO TARGET USERS, sender = " << senderUserID
                            << vGroupID;
    }
    if (name.isEmpty())
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeEmptyUserName);
    if (isSelfName(name))
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeInvalidUsers);

    TovraUser *user = synced ? nullptr : getSenderUser();
    if (!user)
        user = findOrCreateUser(name);
    if (!user) {
        qCDebug(lcModel) << "SPOOKY MESSAGE DUMP: No contra user found for 1:1" << type << msgClass
                         << synced << vGroupID << senderUserID << name;
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeNoUsers);
    }
    if (!synced) {
        // The other party of a message from someone else is the sender the server reported, its
        // name is not another known user's, and the conversation is the one of that sender: a
        // message that claims otherwise is refused, not taken for a new contact.
        if (user->userIdHash() != senderUserID)
            return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeInvalidUsers);
        // The sender's own stored name needs no look-up: it is the usual case, once per message.
        const QString alias = TovraDBAdapter::userAliasHash(name);
        if (alias.isEmpty() || alias != user->userAliasHash) {
            auto *named = static_cast<TovraUser *>(TovraDBAdapter::findUserByAlias(alias));
            if (named && named != user)
                return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeInvalidUsers);
        }
        if (TovraConvo::computeVGroupID({ user }, TovraConvo::OneToOne) != vGroupID)
            return failure(TOVRA_STATUS_CORRUPT_MESSAGE, DecodeNoVGroupId);
    }

    if (!groupUsers.contains(user))
        groupUsers.append(user);
    if (groupUsers.size() >= 2)
        return failure(TOVRA_STATUS_CORRUPT_MESSAGE, DecodeTooManyUsers);
    if (newSender) {
        if (user->setHidden(false))
            user->save();
        requestProfile(user);
    }
    return DecodeResult();
}

DecodeResult TovraInbox::resolveGroup()
{
    TovraUser *sender = nullptr;
    if (!synced) {
        sender = getSenderUser();
        if (!sender)
            return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeNoUsers);
        if (sender->getUserName().isEmpty() && body)
            sender->setUserName(QString::fromStdString(body->senderusername()), false);
        const QString name = sender->getUserName();
        if (name.isEmpty())
            return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeEmptyUserName);
        if (isSelfName(name))
            return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeInvalidUsers);
        if (newSender)
            requestProfile(sender);
    }
    groupUsers = activeMembersOfBody(body.get());
    if (groupUsers.isEmpty()) {
        if (synced)
            return DecodeResult();
        if (!TovraConvo::findConvo(vGroupID))
            groupUsers.append(sender);
    }
    return DecodeResult();
}

TovraOutbox *TovraInbox::convertSyncedOutbox(int *status)
{
    ModelCore::ConvertedOutbox record;
    if (!ModelCore::convertToOutbox(getMsgID(), timestamp, type, status, &record))
        return nullptr;
    auto *outbox = new TovraOutbox(Converted, record.timestamp, 0, record.type, record.messageKey,
        record.msgID, record.ttl, record.bor, record.senderUserID, record.senderAppID, seqNumber);
    outbox->saveEnabled = false;
    outbox->notifyEnabled = false;
    outbox->synced = true;
    // The copy belongs to the same conversation as the message it was made from.
    outbox->vGroupID = vGroupID;
    outbox->convo = convo;
    outbox->assignServerID(getMsgID(), timestamp, usec);
    outbox->bodyKey = bodyKey;
    outbox->setBodyText(bodyText, false, true);
    outbox->bodyData = bodyData;
    if (body)
        outbox->body = std::make_unique<MessageBody>(*body);
    if (type == TypeFile) {
        outbox->files = files;
        outbox->msgFileName = msgFileName;
    }
    return outbox;
}

int TovraInbox::checkDownloadError(const QByteArray &downloaded)
{
    return ModelCore::downloadErrorCheck(downloaded);
}

TovraUser *TovraInbox::findOrCreateUser(const QString &userName)
{
    if (auto *found = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(userName)))
        return found;
    int status = 0;
    TovraUser *created = TovraUser::createUserWithUsername(userName, &status);
    return status == TOVRA_STATUS_OK ? created : nullptr;
}

void TovraInbox::dumpDecodeError(TovraMessage *message, const DecodeResult &result)
{
    if (!message || result.errorType == DecodeDuplicateMessage)
        return;
    // Ids and public keys only; never message text or private keys.
    TovraUser *sender = message->getSenderUser();
    qCDebug(lcModel) << "DECODE ERROR:" << decodeErrorText(result.errorType);
    if (sender) {
        qCDebug(lcModel) << "  sender" << sender->userId() << "signing key"
                         << sender->userSigningKey.toHex();
        qCDebug(lcModel) << "  valid devices" << sender->appIdHashes();
    }
    qCDebug(lcModel) << "  sender device" << message->senderAppID << "vGroupID" << message->vGroupID
                     << "type" << messageTypeName(message->type) << "msgID" << message->getMsgID()
                     << "timestamp" << message->timestamp << "status" << result.status << "api code"
                     << result.apiCode;
}

} // namespace TovraCore
