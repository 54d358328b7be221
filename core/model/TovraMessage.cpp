// The message record: types and states, construction, sender resolution, lifetime and reading.

#include "core/model/TovraMessage.h"

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraMessageRow.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraUtil.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraError.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "proto/MessageBody.pb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace TovraCore {

namespace {

namespace M = TovraSchema::Message;

// "Today, " or "Yesterday, " plus the short time, else the short date and time.
QString relativeDateTime(qint64 seconds)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    const QDate today = QDate::currentDate();
    const QLocale locale = QLocale::system();
    // Both dates are in local time, so the label changes at midnight and not after 24 hours: a
    // message from 23:50 reads "Yesterday" at 00:10. Older dates, and future ones, take the full
    // format below.
    if (when.date() == today || when.date() == today.addDays(-1)) {
        const QString prefix = when.date() == today
            ? QCoreApplication::translate("TovraMessage", "Today, ")
            : QCoreApplication::translate("TovraMessage", "Yesterday, ");
        return prefix + locale.toString(when.time(), QLocale::ShortFormat).toLower();
    }
    QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    // "AP" makes Qt print an upper-case AM or PM and "ap" a lower-case one, so this matches the
    // toLower() of the branch above. Only a marker at the very end of the format is changed.
    if (format.endsWith(QLatin1String("AP")))
        format.replace(format.size() - 2, 2, QStringLiteral("ap"));
    return locale.toString(when, format);
}

} // namespace

TovraMessage::TovraMessage() = default;

// The record owns the error objects in errors and frees them here. convo, senderUser and senderApp
// are only borrowed and are left alone.
TovraMessage::~TovraMessage()
{
    qDeleteAll(errors);
}

// ---- Types and states ---------------------------------------------------------------------------

QString TovraMessage::messageTypeName(qint32 type)
{
    switch (type) {
    case 1000:
        return QStringLiteral("MsgType_Text");
    case 3000:
        return QStringLiteral("MsgClass_KeyVerification");
    case 4001:
        return QStringLiteral("MsgType_Ctrl_CreateRoom");
    case 4002:
        return QStringLiteral("MsgType_Ctrl_ModifyRoomMembers");
    case 4003:
        return QStringLiteral("MsgType_Ctrl_LeaveRoom");
    case 4004:
        return QStringLiteral("MsgType_Ctrl_ModifyRoomParams");
    case 4005:
        return QStringLiteral("MsgType_Ctrl_DeleteRoom");
    case 4006:
        return QStringLiteral("MsgType_Ctrl_RecoveryRequest");
    case 4007:
        return QStringLiteral("MsgType_Ctrl_RecoveryResponse");
    case 4008:
        return QStringLiteral("MsgType_Ctrl_HistoryRequest");
    case 4009:
        return QStringLiteral("MsgType_Ctrl_HistoryResponse");
    case 4011:
        return QStringLiteral("MsgType_Ctrl_DeleteMessage");
    case 4012:
        return QStringLiteral("MsgType_Ctrl_MessageAttributesMsg");
    case 4013:
        return QStringLiteral("MsgType_Ctrl_MessageAttribsSyncReq");
    case 6000:
        return QStringLiteral("MsgType_File_FileShare");
    case 7000:
        return QStringLiteral("MsgType_Call");
    default:
        return QStringLiteral("MsgType_Unsupported");
    }
}

// Exact match on the known numbers: 4009 gives ClassControl, while 4010 and 4014 give
// ClassUnsupported. A new type has to be added here as well as in messageTypeName.
qint32 TovraMessage::messageClassForType(qint32 type)
{
    if (type == 1000)
        return ClassText;
    if (type == 3000)
        return ClassKeyVerification;
    if (type >= 4001 && type <= 4013 && type != 4010)
        return ClassControl;
    if (type == 6000)
        return ClassFile;
    if (type == 7000)
        return ClassCall;
    return ClassUnsupported;
}

qint32 TovraMessage::messageClassForTypeString(const QString &type)
{
    // at(0) needs at least one character, so empty text is answered first.
    if (type.isEmpty())
        return ClassUnsupported;
    switch (type.at(0).unicode()) {
    case '1':
        return ClassText;
    case '3':
        return ClassKeyVerification;
    case '4':
        return ClassControl;
    case '6':
        return ClassFile;
    case '7':
        return ClassCall;
    default:
        return ClassUnsupported;
    }
}

// Converted (5) has no case here and prints as UNKNOWN.
QString TovraMessage::stateName(qint32 state)
{
    switch (state) {
    case 0:
        return QStringLiteral("UNDOWNLOADED");
    case 1:
        return QStringLiteral("DOWNLOADED");
    case 2:
        return QStringLiteral("UNSENT");
    case 3:
        return QStringLiteral("SENT ERROR");
    case 4:
        return QStringLiteral("SENT");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// The order of the tests sets the priority: a deleted record gives 3 even when it is also marked
// expired. kNeverExpires (0) counts as a known expiry and gives 1.
qint32 TovraMessage::expiryState() const
{
    if (deleted)
        return 3;
    if (destructTime == kExpired)
        return 2;
    return destructTime != kExpiryUnknown ? 1 : 0;
}

// ---- Construction -------------------------------------------------------------------------------

void TovraMessage::initDecoded(qint32 state_, const QString &msgID_, const QString &vGroupID_,
    qint32 type_, qint32 readTimestamp_, qint32 timestamp_, qint32 usec_,
    const QString &senderAppID_, const QString &senderUserID_, qint64 seqNumber_)
{
    state = state_;
    msgID = msgID_;
    vGroupID = vGroupID_;
    type = type_;
    // The class is derived from the type here, so the two cannot disagree after decoding.
    msgClass = messageClassForType(type_);
    readTimestamp = readTimestamp_;
    timestamp = timestamp_;
    usec = usec_;
    senderAppID = senderAppID_;
    senderUserID = senderUserID_;
    seqNumber = seqNumber_;
    ttl = 0;
    bor = 0;
    // The field's default of 0 would mean that the message never expires, so a freshly decoded one
    // is explicitly marked as not yet known.
    destructTime = kExpiryUnknown;
}

void TovraMessage::initFromStubRow(qint32 state_, const QSqlQuery &query)
{
    TovraMessageRow::loadStub(*this, state_, query);
}

bool TovraMessage::initFromRow(
    qint32 defaultState, const QSqlQuery &query, const MessageColumnIndexes &columns)
{
    return TovraMessageRow::load(*this, defaultState, query, columns);
}

// ---- Virtual operations -------------------------------------------------------------------------

void TovraMessage::setCleanupTime(qint32 time)
{
    lowerConvoCleanupTime(time);
}

void TovraMessage::lowerConvoCleanupTime(qint32 time)
{
    if (!convo)
        return;
    qint32 current = convo->nextCleanupTime.load();
    // A failed exchange reloads current, so the loop ends once this time is stored or another
    // thread has stored one that is no later. With 500 stored and time 300, a rival write of 200
    // makes the next test 300 < 200 and the 200 stays.
    while (time < current && !convo->nextCleanupTime.compare_exchange_weak(current, time)) { }
    // Announced even when the stored time was already early enough and nothing was lowered.
    emitChanged();
}

// Changes the id on the record and in its row only. The conversation's list is not re-keyed here;
// assignServerID does that with renameItem.
void TovraMessage::setMsgID(const QString &id_)
{
    msgID = id_;
    dirty = true;
    Save();
    emitChanged();
}

QString TovraMessage::getMsgID() const
{
    return msgID;
}

QString TovraMessage::getHeader()
{
    return relativeDateTime(timestamp);
}

QString TovraMessage::getTwoLineHeader()
{
    return QLocale::system().toString(
        QDateTime::fromSecsSinceEpoch(timestamp), QLocale::ShortFormat);
}

// ---- Sender -------------------------------------------------------------------------------------

void TovraMessage::setSender(const QString &userID, const QString &appID)
{
    // An empty user id leaves the present sender untouched.
    if (userID.isEmpty())
        return;
    senderUserID = userID;
    senderAppID = appID;
    senderUser = TovraUser::findInList(userID);
    // The ids are already kept at this point, so getSenderUser and getSenderApp can still resolve
    // the sender later, once the user is in the list.
    if (!senderUser)
        return;
    // A message from a hidden user brings that user back into view; the account's own user is left
    // as it is. The user is saved only when setHidden reports true.
    if (senderUser->isHidden && !TovraUser::isSelfUser(senderUser)) {
        if (senderUser->setHidden(false))
            senderUser->save();
    }
    if (!appID.isEmpty())
        senderApp = senderUser->findApp(appID);
}

// Looks the user up on demand and keeps the result. A miss is not remembered, so the next call
// searches again.
TovraUser *TovraMessage::getSenderUser()
{
    if (!senderUser && !senderUserID.isEmpty())
        senderUser = TovraUser::findInList(senderUserID);
    return senderUser;
}

TovraApp *TovraMessage::getSenderApp()
{
    if (!senderUser) {
        getSenderUser();
        if (!senderUser) {
            qCDebug(lcModel) << "getSenderApp, sender is null and sender app, being returned, is"
                             << senderApp;
            getSenderUser();
        }
    }
    // The app is looked up through its user, so without a user there is nothing to search. The
    // first successful lookup also saves the row, which means this getter can write to the
    // database; later calls return the kept pointer.
    if (senderUser && !senderApp && !senderAppID.isEmpty()) {
        senderApp = senderUser->findApp(senderAppID);
        if (senderApp) {
            dirty = true;
            Save();
        }
    }
    return senderApp;
}

// Tells whether the sender's app is known, looking it up if needed. Unlike getSenderApp it does
// not save the row.
bool TovraMessage::refreshSenderApp()
{
    if (senderApp)
        return true;
    if (!senderAppID.isEmpty() && getSenderUser()) {
        senderApp = senderUser->findApp(senderAppID);
        return senderApp != nullptr;
    }
    qCDebug(lcModel) << "TovraMessage::refreshSenderApp - NO SENDER APPID. Very Bad!!";
    return false;
}

// Gives "0" when the app is unknown or has an empty id, so the text is never empty. It goes
// through getSenderApp and can therefore save the row.
QString TovraMessage::senderAppIDText()
{
    TovraApp *app = getSenderApp();
    const QString text = app ? app->getAppID() : QString();
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString TovraMessage::senderUserIDText()
{
    TovraUser *user = getSenderUser();
    const QString text = user ? user->userId() : QString();
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// ---- Content setters ----------------------------------------------------------------------------

void TovraMessage::setBodyData(const QByteArray &data, bool announce, bool save)
{
    bodyData = data;
    // Parsing runs with saving off, so that the new data and the fields derived from it go out in
    // the single write below.
    parseBody(false);
    if (save) {
        dirty = true;
        Save();
    }
    if (announce)
        emitChanged();
}

void TovraMessage::setBodyText(const QString &text, bool announce, bool save)
{
    bodyText = text;
    if (save) {
        dirty = true;
        Save();
    }
    if (announce)
        emitChanged();
}

void TovraMessage::setMsgFileName(const QString &name, bool announce, bool save)
{
    // The name passes the same filter that parseBody applies to a name taken from the body.
    msgFileName = TovraUtil::filterIllegalCharacters(name);
    if (save) {
        dirty = true;
        Save();
    }
    if (announce)
        emitChanged();
}

void TovraMessage::setConvo(TovraConvo *convo_)
{
    convo = convo_;
    // Detaching with null keeps the old vGroupID and neither announces nor saves.
    if (!convo_)
        return;
    vGroupID = convo_->vGroupID;
    dirty = true;
    emitChanged();
    Save();
}

// ---- Lifetime and reading -----------------------------------------------------------------------

void TovraMessage::setDestructTime(qint32 time)
{
    // An earlier expiry of a message with a lifetime is kept.
    if (!(ttl > 0 && destructTime > 0 && destructTime < time))
        destructTime = time;
    // Also runs when the earlier expiry was kept. With ttl 60 and destructTime 1000, a new time of
    // 1200 leaves 1000, while 900 replaces it. The special values 0, -1 and -3 are not above zero,
    // so they are always replaced.
    dirty = true;
    Save();
}

void TovraMessage::markRead(qint32 time)
{
    isRead = true;
    // The first reading counts: a later call does not move readTimestamp.
    if (readTimestamp == 0)
        readTimestamp = time;
    const bool burnable = type == TypeText || type == TypeFile;
    if (burnable) {
        const qint32 maximum = TovraModel::maxMessageBOR();
        // The maximum also serves as the default. With a maximum of 3600, a bor of 0 or 7200
        // becomes 3600 and 600 stays; a maximum of 0 leaves bor alone.
        if (maximum > 0 && (bor < 1 || bor > maximum))
            bor = maximum;
    }
    // This path returns without saving, so isRead and readTimestamp have changed in memory only.
    if (bor <= 0 || !burnable)
        return;
    const qint32 burnTime = time + bor;
    // An earlier expiry of a message with a lifetime wins. Read at 1000 with bor 60, the burn time
    // is 1060: a destructTime of 1030 stays, while 2000 or 0 becomes 1060.
    if (!(ttl > 0 && destructTime > 0 && destructTime < burnTime)) {
        destructTime = burnTime;
        dirty = true;
        Save();
    }
    // Must follow the test above, which needs the old ttl. With ttl now above zero, a second
    // reading at 1100 finds 1060 earlier than 1160 and cannot prolong the message.
    ttl = bor;
    dirty = true;
    Save();
    if (convo) {
        // The same lowering loop as in lowerConvoCleanupTime, but without the change announcement.
        qint32 current = convo->nextCleanupTime.load();
        while (destructTime < current
            && !convo->nextCleanupTime.compare_exchange_weak(current, destructTime)) { }
    }
}

// Runs the burn calculation again from the stored reading time, so the expiry still counts from
// the first reading. Does nothing for an unread message.
void TovraMessage::reapplyRead()
{
    if (readTimestamp != 0)
        markRead(readTimestamp);
}

void TovraMessage::markExpired()
{
    TovraDecodeContext::closeDecodeCtx(getMsgID());
    // The real expiry has to be copied before kExpired overwrites it. A second call would store
    // kExpired here too.
    expiredDestructTime = destructTime;
    unlocked = false;
    destructTime = kExpired;
    dirty = true;
    Save();
}

// Gives -1 when the app clock is negative and otherwise never less than 0. kNeverExpires also
// yields 0, so a result of 0 alone does not prove that the message has expired.
qint32 TovraMessage::remainingSeconds() const
{
    const qint64 now = TovraModel::appClockNow();
    if (now < 0)
        return -1;
    return qint32(qMax<qint64>(0, qint64(destructTime) - now));
}

bool TovraMessage::isExpired() const
{
    if (deleted)
        return true;
    // An outgoing message that has only its temporary id, or is still Unsent, does not expire,
    // whatever its destructTime says.
    if (!isInbox() && ((msgID.isEmpty() && !tMsgID.isEmpty()) || state == Unsent))
        return false;
    if (destructTime == 0)
        return false;
    // The comparison is strict: a destructTime of 1000 is still alive at 1000 and expired at 1001.
    // kExpired (-3) lies below any clock reading from 0 up, so a marked message counts as expired.
    return qint64(destructTime) < TovraModel::appClockNow();
}

void TovraMessage::assignServerID(
    const QString &serverMsgID, qint32 serverTimestamp, qint32 serverUsec)
{
    timestamp = serverTimestamp;
    usec = serverUsec;
    // The time above is taken over in any case. The rest runs once, while the message has a
    // temporary id and no server id, so a repeated answer cannot re-key it.
    if (!msgID.isEmpty() || tMsgID.isEmpty() || deleted)
        return;
    // The list still holds the message under tMsgID, so the rename must come before tMsgID is
    // cleared.
    if (convo)
        convo->messageList.renameItem(tMsgID, serverMsgID);
    // The lifetime counts from the server's time: 1000 with ttl 60 expires at 1060. Without a ttl
    // the result is 0, which is kNeverExpires.
    destructTime = ttl != 0 ? serverTimestamp + ttl : 0;
    tMsgID.clear();
    msgID = serverMsgID;
    dirty = true;
    Save();
    emitChanged();
}

void TovraMessage::emitAdded()
{
    if (convo)
        convo->messageList.emitAddedItem(this);
}

void TovraMessage::emitChanged()
{
    if (convo)
        convo->messageList.emitChangedItem(this);
}

} // namespace TovraCore
