// The conversation record: construction, load, save, deletion, deferred notifications and the load
// of all conversations when the database opens.

#include "core/model/TovraConvo.h"

#include "core/model/TovraConvoMember.h"
#include "core/model/TovraConvoRow.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraModelCore.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace C = TovraSchema::Convo;

namespace TovraCore {

std::atomic<bool> TovraConvo::convoBackupNeeded { false };

namespace {

// The signed-in user's entry in the user list, found by the alias of the session's user name.
TovraUser *lookUpSelfUser()
{
    QString name;
    if (!ModelCore::sessionUserName(&name))
        return nullptr;
    return static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(name));
}

} // namespace

void TovraConvo::initCommon()
{
    selfUser = lookUpSelfUser();
}

TovraConvo::TovraConvo(qint32 rowId)
{
    initCommon();
    if (rowId == -1)
        return;
    qint32 lifetime = -1;
    destructTime = TovraModel::defaultLifetime(&lifetime) ? lifetime : -1;
    bor = 0;
    load(rowId);
    loadMemberKeys();
}

TovraConvo::TovraConvo(const QString &vGroupID_, const QString &title,
    const QList<TovraUser *> &users_, qint32 lifetime, qint32 type, bool announce, qint32 bor_)
{
    initCommon();
    vGroupID = vGroupID_;
    m_users = users_;
    convoType = type;
    bor = bor_;
    lastTimestamp = TovraModel::appClockNow();
    saveEnabled = announce;
    if (!announce)
        notifyEnabled = false;
    qint32 chosen = lifetime;
    if (!passesMinimumLifetime(chosen)) {
        qCDebug(lcModel) << "CONVO CREATE WARNING: Attempting to create convo with invalid "
                            "expiration, using environment "
                            "default instead."
                         << title << vGroupID;
        chosen = TovraModel::maxMessageTTL();
    }
    if (passesMinimumLifetime(chosen)) {
        destructTime = chosen;
        dirty = true;
        Save();
        getConvoList()->emitChangedItem(this);
    } else {
        destructTime = -1; // none set
    }
    setVGroupTag(title);
    storeOnce();
}

TovraConvo::TovraConvo(const QString &vGroupID_, TovraMessage *firstMessage,
    const QList<TovraUser *> &users_, qint32 type, bool announce)
{
    initCommon();
    vGroupID = vGroupID_;
    m_users = users_;
    convoType = type;
    lastTimestamp = TovraModel::appClockNow();
    saveEnabled = announce;
    if (!announce)
        notifyEnabled = false;
    destructTime = TovraModel::maxMessageTTL();
    bor = TovraModel::maxMessageBOR();
    if (type == OneToOne) {
        if (m_users.isEmpty()) {
            qCDebug(lcModel) << "TovraConvo constructor for 1:1, users.count == 0!";
        } else if (m_users.size() == 1) {
            const QString computed = computeVGroupID(m_users, OneToOne);
            if (computed != vGroupID)
                qCDebug(lcModel)
                    << "TovraConvo constructor for 1:1, vGroupID is NOT equal to input vGroupID!"
                    << computed << vGroupID;
        } else {
            qCDebug(lcModel) << "TovraConvo constructor for 1:1, users.count ==" << m_users.size();
        }
    }
    if (firstMessage)
        updateFromMessage(firstMessage);
    storeOnce();
    // The fold saved the message while this conversation had no row yet, so its row names no
    // conversation and would never be loaded again; store it once more with the row id.
    if (firstMessage && firstMessage->convo == this && firstMessage->id != -1 && id != -1) {
        firstMessage->dirty = true;
        firstMessage->Save();
    }
}

TovraConvo::~TovraConvo()
{
    qDeleteAll(memberRecords);
    memberRecords.clear();
    // A conversation let go through the delayed reaping (a closed database, a cleared cache) is
    // the last holder of the messages still listed in it; they go with it. Records already on
    // their own way to the reaping stay with it.
    if (reapTime != 0) {
        const QList<TovraDBObject *> messages = messageList.getItems(true);
        messageList.clear();
        for (TovraDBObject *message : messages) {
            if (message && message->reapTime == 0)
                delete message;
        }
    }
}

void TovraConvo::storeOnce()
{
    dirty = true;
    if (saveEnabled) {
        Save();
        loadMemberKeys();
    } else {
        saveEnabled = true;
        Save();
        loadMemberKeys();
        saveEnabled = false;
    }
}

void TovraConvo::load(qint32 rowId)
{
    TovraConvoRow::load(*this, rowId);
}

bool TovraConvo::Save()
{
    if (!saveEnabled || !TovraDBObject::Save())
        return false;
    return TovraConvoRow::save(*this);
}

void TovraConvo::deleteFromDatabase(qint32 reason, bool silent)
{
    deleteReason = reason;
    deleteSilently = silent;
    // Each message removes its own rows, thumbnails, error records, local file copies and decode
    // context. The objects may still be held by queued receivers, so they go to the delayed
    // reaping.
    const QList<TovraDBObject *> messages = messageList.getItems(true);
    for (TovraDBObject *item : messages)
        static_cast<TovraMessage *>(item)->deleteRows();
    messageList.clear();
    for (TovraDBObject *item : messages)
        item->reap();
    TovraConvoRow::deleteUnlistedMessageRows(id);

    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    if (!vGroupID.isEmpty() && getConvoList()->findItem(vGroupID) == this)
        getConvoList()->removeItem(vGroupID);
    if (id != -1)
        TovraConvoRow::deleteRows(id);
    deleted = true;
}

void TovraConvo::flushPendingNotification(TovraConvo *convo)
{
    if (!convo)
        return;
    switch (convo->pendingNotification.load()) {
    case 1:
        convo->saveEnabled = true;
        convo->notifyEnabled = true;
        convo->Save();
        getConvoList()->emitAddedItem(convo);
        convo->pendingNotification = 0;
        convoBackupNeeded = true;
        break;
    case 2:
        convo->saveEnabled = true;
        convo->notifyEnabled = true;
        convo->Save();
        getConvoList()->emitChangedItem(convo);
        convo->pendingNotification = 0;
        break;
    case 3:
        convo->pendingNotification = 0;
        convoBackupNeeded = true;
        break;
    default:
        break;
    }
}

void TovraConvo::flushAllPendingNotifications()
{
    const QStringList keys = getConvoList()->getKeys();
    for (const QString &key : keys)
        flushPendingNotification(findConvo(key));
}

bool TovraConvo::isValid()
{
    if (vGroupID.isEmpty()) {
        qCDebug(lcModel) << "TovraConvo::isValid: vgroupID is empty!";
        return false;
    }
    switch (convoType) {
    case Room:
        return !m_masters.isEmpty() && !getVGroupTag().isEmpty();
    case OneToOne:
        return !m_users.isEmpty();
    default:
        return true;
    }
}

TovraConvoList *TovraConvo::getConvoList()
{
    return ::getConvoList();
}

TovraConvo *TovraConvo::findConvo(const QString &key)
{
    if (key.isEmpty())
        return nullptr;
    return static_cast<TovraConvo *>(getConvoList()->findItem(key));
}

TovraConvo *TovraConvo::findOrCreate(
    const QString &vGroupID, const std::function<TovraConvo *()> &create)
{
    // The database mutex is the one every store takes already: holding it from the look-up to the
    // first store adds no new lock order. A copy made beside the listed one would fail to store,
    // stay unlisted, and whatever is filed in it would be shown nowhere.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    if (TovraConvo *convo = findConvo(vGroupID))
        return convo;
    return create ? create() : nullptr;
}

void TovraConvo::takeCreatorFrom(TovraMessage *message)
{
    createdBy = message->getSenderUser();
    createdDate = QLocale::c().toString(
        QDateTime::fromSecsSinceEpoch(message->timestamp).toLocalTime().date(),
        QStringLiteral("ddd, MMM d, yyyy"));
    dirty = true;
}

TovraConvo *TovraConvo::findConvoById(qint32 rowId)
{
    const QStringList keys = getConvoList()->getKeys();
    for (const QString &key : keys) {
        TovraConvo *convo = findConvo(key);
        if (convo && convo->id == rowId)
            return convo;
    }
    return nullptr;
}

TovraMessage *TovraConvo::findMessage(const QString &msgId)
{
    // The list's keys are the messages' ids, so the direct lookup finds what a walk would.
    return static_cast<TovraMessage *>(messageList.findItem(msgId));
}

bool TovraConvo::addMsgEvent(DbMsgEvent *event)
{
    if (convoType != Room && convoType != Group)
        return syncLog.processCtlMessageEvent(event);
    const bool hadEvents = syncLog.hasMsgEvents();
    const bool accepted = syncLog.processCtlMessageEvent(event);
    // The room has just become synchronized.
    if (!hadEvents && accepted)
        getConvoList()->emitChangedItem(this);
    return accepted;
}

void TovraConvo::deleteAllConvos()
{
    TovraConvoList *list = getConvoList();
    const QStringList keys = list->getKeys();
    for (const QString &key : keys) {
        // Queued receivers of deletedItem may still hold the object.
        if (TovraDBObject *convo = list->removeItem(key))
            convo->reap();
    }
}

void TovraConvo::setMuted(bool muted)
{
    const qint64 flags = muted ? (convoFlags | 1) : (convoFlags & ~qint64(1));
    if (flags == convoFlags)
        return;
    convoFlags = flags;
    dirty = true;
    Save();
    getConvoList()->emitChangedItem(this);
}

void TovraConvo::setKeyVerState(qint32 state)
{
    guiVerificationState = state;
    dirty = true;
    Save();
    getConvoList()->emitChangedItem(this);
}

void TovraConvo::dumpInfo(bool withMessages)
{
    qCDebug(lcModel) << "CONVO id:" << id << "vGroupID:" << vGroupID << "title:" << getVGroupTag()
                     << "lifetime:" << destructTime << "type:" << convoType;
    for (TovraUser *user : qAsConst(m_users)) {
        TovraConvoMember *record = findConvoUser(user);
        qCDebug(lcModel) << "  member" << user->getUserName() << "key matches:"
                         << (record && record->userSigningKey() == user->userSigningKey);
    }
    for (TovraUser *user : qAsConst(m_masters))
        qCDebug(lcModel) << "  moderator" << user->getUserName();
    if (withMessages) {
        const QStringList keys = messageList.getKeys();
        for (const QString &key : keys)
            if (TovraMessage *message = findMessage(key))
                message->dumpMessage();
    }
}

void TovraConvo::loadAllConvos(bool dump)
{
    if (getConvoList()->count() != 0)
        return;
    const QList<qint32> ids = TovraConvoRow::allRowIds();
    for (qint32 rowId : ids) {
        auto *convo = new TovraConvo(rowId);
        if (dump)
            convo->dumpInfo(false);
        if (convo->bor == -1) {
            qCDebug(lcModel) << "Convo" << convo->vGroupID << " has BOR of -1! Setting to 0";
            convo->bor = 0;
            convo->dirty = true;
            convo->Save();
            getConvoList()->emitChangedItem(convo);
        }
        if (convo->convoType == Group) {
            const QList<TovraUser *> members = convo->getMemberUsers();
            if (convo->m_masters.size() != members.size()) {
                qCDebug(lcModel) << "WARNING: master count != members count!";
                convo->replaceMasters(members);
            }
        }
        if (!convo->vGroupID.isEmpty()) {
            getConvoList()->addItem(convo->vGroupID, convo);
            convo->getMessages();
        } else {
            qCDebug(lcModel) << "REMOVING INVALID CONVO FROM DB: No VGroupID";
            convo->id = rowId;
            convo->deleteFromDatabase(1, true);
            delete convo; // never listed, never shared
        }
    }
}

} // namespace TovraCore
