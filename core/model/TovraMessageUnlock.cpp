/*
 * Unlocks a downloaded message and works out which users it belongs to. The unlock step refuses
 * duplicates, opens a decode context, picks a key and has the payload decoded into the inbox
 * message. The decoded group id then selects the one-to-one or the group rules for finding users.
 * A message sent by the signed-in user counts as synced and is also copied into an outbox record.
 * The steps share the inbox message, so its body, synced flag and group id must be set before
 * users are resolved.
 */
#include "core/model/TovraMessageUnlock.h"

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

// Several checks share one status, so the error type is what tells which of them refused the
// message.
DecodeResult failure(qint32 status, qint32 errorType)
{
    return DecodeResult { status, 0, errorType };
}

// An empty id would pass as one-to-one here, which is why unlockPayload rejects empty ids before
// asking.
bool isOneToOneId(const QString &vGroupID)
{
    return !vGroupID.startsWith(QLatin1Char('S')) && !vGroupID.startsWith(QLatin1Char('G'));
}

// The name may be a user id, compared exactly, or a user name, compared without regard to case. An
// empty name is never the user's own.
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
    // A body that is not a room update gives an empty list, which resolveGroup treats as no member
    // information.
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
        // Members that could not be created are left out, and a member listed twice is added once.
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

DecodeResult TovraMessageUnlock::unlockAndResolve(const QByteArray &payload_)
{
    const DecodeResult result = unlock(payload_);
    if (!result.isSuccess())
        return result;
    if (!m_inbox.synced) {
        m_inbox.convertedOutbox = nullptr;
        m_inbox.dirty = true;
        return result;
    }
    int status = 0;
    // Runs only after a successful unlock, because the copy takes its key, body and files from the
    // inbox message.
    m_inbox.convertedOutbox = convertSyncedOutbox(&status);
    if (!m_inbox.convertedOutbox)
        return failure(status, DecodeConvertOutbox);
    return DecodeResult { status, 0, 0 };
}

DecodeResult TovraMessageUnlock::unlock(const QByteArray &payload_)
{
    // A second unlock is refused but carries the status of the first one, so the caller can still
    // see how that ended.
    if (m_inbox.unlocked)
        return failure(m_inbox.unlockStatus, DecodePreviousUnlock);
    // A message already stored as downloaded is a duplicate download, whatever the download path:
    // unlocking it again would store it twice.
    if (TovraDBAdapter::messageExists(m_inbox.getMsgID(), true)) {
        qCDebug(lcModel)
            << "UNLOCK DUPLICATE MESSAGE DOWNLOAD: Duplicate message downloaded, will be ignored.";
        return failure(-1, DecodeDuplicateMessage);
    }
    // Has to come before the key id is read and the payload unlocked, since both find the message
    // by its id alone.
    const int opened = m_inbox.openDecodeCtx(payload_);
    if (opened != TOVRA_STATUS_OK)
        return failure(opened, DecodeOpenContext);
    // A failed unlock leaves no decode context behind.
    auto fail = [this](const DecodeResult &r) {
        TovraDecodeContext::closeDecodeCtx(m_inbox.getMsgID());
        return r;
    };

    DecodeResult result;
    std::unique_ptr<TovraKeyPair> keyPair;
    // The message key is already known, so no private key is looked up. The stand-alone key pair
    // only carries an empty private key and is never marked as used.
    if (!m_inbox.bodyKey.isEmpty()) {
        qCDebug(lcModel)
            << "UNLOCK WARNING: We already have key, attempting unlock with null private key";
        keyPair = std::make_unique<TovraKeyPair>(false, 0, 0, QByteArray(), QByteArray(), 0);
        result = unlockPayload(keyPair.get());
        if (!result.isSuccess())
            return fail(result);
    } else {
        int status = 0;
        const qint64 keyId = TovraDecodeContext::getKeyID(m_inbox.getMsgID(), &status);
        if (status != TOVRA_STATUS_OK)
            return fail(failure(status, DecodeKeyIdFailed));
        // Tested before the general negative case, because -2 is negative too but means an invalid
        // key rather than a missing one.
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
        // The look-up hands over several heap objects. The first is kept by the smart pointer and
        // the others are deleted at once.
        keyPair.reset(keys.takeFirst());
        qDeleteAll(keys);
        // An ordinary key pair that m_inbox.unlocked a message before; the message itself is new
        // (checked above), so it is still accepted.
        if (!keyPair->dnd && keyPair->expireTime != 0)
            qCDebug(lcModel) << "UNLOCK DUPLICATE KEY USE: Expiration = " << keyPair->expireTime;
        result = unlockPayload(keyPair.get());
        if (!result.isSuccess())
            return fail(result);
        // Only a successful unlock marks the key, so a failed attempt does not use it up.
        keyPair->markUsed();
    }

    // Moves the conversation's next clean-up forward without a lock. With 500 stored and an expiry
    // of 300, 300 is written. If another thread stores 200 first, the exchange fails, current
    // becomes 200 and the loop ends with the earlier time kept.
    if (m_inbox.convo && m_inbox.destructTime > 0) {
        qint32 current = m_inbox.convo->nextCleanupTime.load();
        while (m_inbox.destructTime < current
            && !m_inbox.convo->nextCleanupTime.compare_exchange_weak(
                current, m_inbox.destructTime)) { }
    }
    m_inbox.unlockStatus = result.status;
    m_inbox.unlocked = true;
    // Set before saving, since a successful save clears it; if the write fails, the message stays
    // marked as unsaved.
    m_inbox.dirty = true;
    m_inbox.Save();
    return result;
}

DecodeResult TovraMessageUnlock::unlockPayload(TovraKeyPair *keyPair)
{
    const ModelCore::UnlockedMessage decoded = ModelCore::unlockMessage(
        m_inbox.getMsgID(), keyPair ? keyPair->privateKey : QByteArray());
    if (!decoded.unlocked)
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeUnlockRefused);
    // Kept even if the body turns out to be missing, so that a later attempt can use this key
    // instead of a private one.
    m_inbox.bodyKey = decoded.messageKey;
    if (!decoded.hasBody)
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeNoPayload);

    m_inbox.type = decoded.type;
    m_inbox.msgClass = TovraMessage::messageClassForType(m_inbox.type);
    m_inbox.ttl = qint32(decoded.ttl);
    m_inbox.bor = qint32(decoded.bor);
    // Expiry counts from the message's own timestamp: 1000 with a lifetime of 60 gives 1060. A
    // lifetime of 0 gives 0, which means no expiry.
    m_inbox.destructTime = m_inbox.ttl != 0 ? m_inbox.timestamp + m_inbox.ttl : 0;
    m_inbox.vGroupID = decoded.vGroupID;
    m_inbox.bodyData = decoded.body;
    TovraUser *self = TovraUser::getSelfUser();
    // Must be known before the users are resolved, as it decides whether the other party is the
    // sender or the target.
    m_inbox.synced = self && m_inbox.senderUserID == self->userIdHash();
    m_inbox.parseBody(true);

    if (m_inbox.vGroupID.isEmpty())
        return failure(TOVRA_STATUS_CORRUPT_MESSAGE, DecodeNoVGroupId);
    const DecodeResult resolved
        = isOneToOneId(m_inbox.vGroupID) ? resolveOneToOne() : resolveGroup();
    // The sender of a synced message is the signed-in user, whose own name is not updated from a
    // message body.
    if (!resolved.isSuccess() || m_inbox.synced)
        return resolved;

    // The sender's current user name, unless that name belongs to another known user. A one-to-one
    // message resolved to its sender has had this very name checked against that sender already.
    const QString name
        = m_inbox.body ? QString::fromStdString(m_inbox.body->senderusername()) : QString();
    TovraUser *sender = m_inbox.getSenderUser();
    if (sender && !name.isEmpty()) {
        // True only when the one-to-one rules settled on this very sender, which spares a second
        // look-up of the same name.
        const bool checked = isOneToOneId(m_inbox.vGroupID) && m_inbox.groupUsers.size() == 1
            && m_inbox.groupUsers.first() == sender;
        auto *named = checked ? nullptr
                              : static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(name));
        if (!named || named == sender)
            sender->updateUserName(name);
    }
    return resolved;
}

DecodeResult TovraMessageUnlock::resolveOneToOne()
{
    QString name;
    // The partner's name is the sender's for a message from someone else, and the first target's
    // for a synced one. Without a target the name stays empty and is refused below.
    if (!m_inbox.synced) {
        name = m_inbox.body ? QString::fromStdString(m_inbox.body->senderusername()) : QString();
    } else if (m_inbox.body && m_inbox.body->targetusers_size() > 0) {
        name = QString::fromStdString(m_inbox.body->targetusers(0));
    } else {
        qCCritical(lcModel) << "CRITICAL ERROR: NO TARGET USERS, sender = " << m_inbox.senderUserID
                            << m_inbox.vGroupID;
    }
    if (name.isEmpty())
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeEmptyUserName);
    if (isSelfName(name))
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeInvalidUsers);

    // For a synced message the sender is the signed-in user, so the partner has to be found by
    // name instead.
    TovraUser *user = m_inbox.synced ? nullptr : m_inbox.getSenderUser();
    if (!user)
        user = findOrCreateUser(name);
    if (!user) {
        qCDebug(lcModel) << "SPOOKY MESSAGE DUMP: No contra user found for 1:1" << m_inbox.type
                         << m_inbox.msgClass << m_inbox.synced << m_inbox.vGroupID
                         << m_inbox.senderUserID << name;
        return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeNoUsers);
    }
    if (!m_inbox.synced) {
        // The other party of a message from someone else is the sender the server reported, its
        // name is not another known user's, and the conversation is the one of that sender: a
        // message that claims otherwise is refused, not taken for a new contact.
        if (user->userIdHash() != m_inbox.senderUserID)
            return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeInvalidUsers);
        // The sender's own stored name needs no look-up: it is the usual case, once per message.
        const QString alias = TovraDBAdapter::userAliasHash(name);
        // An empty alias forces the look-up, so that two missing values do not pass as a match.
        if (alias.isEmpty() || alias != user->userAliasHash) {
            auto *named = static_cast<TovraUser *>(TovraDBAdapter::findUserByAlias(alias));
            if (named && named != user)
                return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeInvalidUsers);
        }
        // The id is computed again from the resolved user, so a message cannot place itself in a
        // conversation with someone else.
        if (TovraConvo::computeVGroupID({ user }, TovraConvo::OneToOne) != m_inbox.vGroupID)
            return failure(TOVRA_STATUS_CORRUPT_MESSAGE, DecodeNoVGroupId);
    }

    if (!m_inbox.groupUsers.contains(user))
        m_inbox.groupUsers.append(user);
    // The list may already have held a different user. Adding the resolved one then makes two,
    // which a one-to-one conversation cannot have.
    if (m_inbox.groupUsers.size() >= 2)
        return failure(TOVRA_STATUS_CORRUPT_MESSAGE, DecodeTooManyUsers);
    if (m_inbox.newSender) {
        if (user->setHidden(false))
            user->save();
        requestProfile(user);
    }
    return DecodeResult();
}

DecodeResult TovraMessageUnlock::resolveGroup()
{
    TovraUser *sender = nullptr;
    if (!m_inbox.synced) {
        sender = m_inbox.getSenderUser();
        if (!sender)
            return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeNoUsers);
        // The name from the body only fills a gap here; a sender that already has a name keeps it
        // at this point.
        if (sender->getUserName().isEmpty() && m_inbox.body)
            sender->setUserName(QString::fromStdString(m_inbox.body->senderusername()), false);
        const QString name = sender->getUserName();
        if (name.isEmpty())
            return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeEmptyUserName);
        if (isSelfName(name))
            return failure(TOVRA_STATUS_UNLOCK_FAILED, DecodeInvalidUsers);
        if (m_inbox.newSender)
            requestProfile(sender);
    }
    m_inbox.groupUsers = activeMembersOfBody(m_inbox.body.get());
    // Without a member list, a synced message leaves the users empty. For a message from someone
    // else the sender is added only if the conversation is unknown, since a known one already
    // exists to take the message.
    if (m_inbox.groupUsers.isEmpty()) {
        if (m_inbox.synced)
            return DecodeResult();
        if (!TovraConvo::findConvo(m_inbox.vGroupID))
            m_inbox.groupUsers.append(sender);
    }
    return DecodeResult();
}

TovraOutbox *TovraMessageUnlock::convertSyncedOutbox(int *status)
{
    ModelCore::ConvertedOutbox record;
    // On failure the status has been handed to the conversion call and no outbox record is
    // created.
    if (!ModelCore::convertToOutbox(
            m_inbox.getMsgID(), m_inbox.timestamp, m_inbox.type, status, &record))
        return nullptr;
    auto *outbox = new TovraOutbox(TovraMessage::Converted, record.timestamp, 0, record.type,
        record.messageKey, record.msgID, record.ttl, record.bor, record.senderUserID,
        record.senderAppID, m_inbox.seqNumber);
    // Switched off before the fields are filled, so that Save on the copy returns without writing.
    // Both flags are still off when the record is returned.
    outbox->saveEnabled = false;
    outbox->notifyEnabled = false;
    outbox->synced = true;
    // The copy belongs to the same conversation as the message it was made from.
    outbox->vGroupID = m_inbox.vGroupID;
    outbox->convo = m_inbox.convo;
    outbox->assignServerID(m_inbox.getMsgID(), m_inbox.timestamp, m_inbox.usec);
    outbox->bodyKey = m_inbox.bodyKey;
    outbox->setBodyText(m_inbox.bodyText, false, true);
    outbox->bodyData = m_inbox.bodyData;
    // The body is copied, not shared, because each message owns its own and may outlive the other.
    if (m_inbox.body)
        outbox->body = std::make_unique<MessageBody>(*m_inbox.body);
    if (m_inbox.type == TovraMessage::TypeFile) {
        outbox->files = m_inbox.files;
        outbox->msgFileName = m_inbox.msgFileName;
    }
    return outbox;
}

int TovraMessageUnlock::checkDownloadError(const QByteArray &downloaded)
{
    return ModelCore::downloadErrorCheck(downloaded);
}

// Looks for an existing user first so that a known contact is not created again. A creation that
// reports any status but OK gives null, which callers treat as no user.
TovraUser *TovraMessageUnlock::findOrCreateUser(const QString &userName)
{
    if (auto *found = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(userName)))
        return found;
    int status = 0;
    TovraUser *created = TovraUser::createUserWithUsername(userName, &status);
    return status == TOVRA_STATUS_OK ? created : nullptr;
}

void TovraMessageUnlock::dumpDecodeError(TovraMessage *message, const DecodeResult &result)
{
    // Duplicate downloads are already logged where they are detected and are not decoding errors,
    // so they produce no dump.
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
                     << "type" << TovraMessage::messageTypeName(message->type) << "msgID"
                     << message->getMsgID() << "timestamp" << message->timestamp << "status"
                     << result.status << "api code" << result.apiCode;
}

} // namespace TovraCore
