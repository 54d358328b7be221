/*
 * Tracks which conversation is open and copies its settings into members that bound screens read,
 * signalling a copied value only when it changes. activateConvo looks an id up in the conversation
 * list, then in the room list; a hit becomes current, a miss shows the landing page and waits
 * until either model's itemAdded brings the id in. refreshValues copies from the open item and
 * falls back to clearValues when nothing is open. setModels has to come first, and
 * activateLastActiveConvo does nothing before setListsReady(true). Drafts are kept by conversation
 * id, so they survive switching.
 */
#include "ui/front/ActiveConvoController.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "ui/TovraUiLog.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/MessageModel.h"

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

namespace {

// m_convoState is empty until a conversation is first refreshed, then holds one of these two.
const QString kSynced = QStringLiteral("synced");
const QString kNotSynced = QStringLiteral("notsynced");

// Stores the value and emits the signal only when it changed.
template <class T, class Signal>
void assign(ActiveConvoController *self, T &field, const T &value, Signal signal)
{
    // T is deduced from field and value alike, so a value of another type needs a cast at the
    // call, as with int(item->unread()).
    if (field == value)
        return;
    // Stored before the signal, so a handler that reads the property back gets the new value.
    field = value;
    emit(self->*signal)();
}

// An invalid variant may compare equal to a valid empty one; a list appearing still counts.
void assignVariant(ActiveConvoController *self, QVariant &field, const QVariant &value,
    void (ActiveConvoController::*signal)())
{
    if (field.isValid() == value.isValid() && field == value)
        return;
    field = value;
    emit(self->*signal)();
}

} // namespace

ActiveConvoController::ActiveConvoController(QObject *parent)
    : QObject(parent)
{ }

ActiveConvoController::~ActiveConvoController() = default;

void ActiveConvoController::setModels(ConvoModel *convoModel, ConvoModel *roomModel)
{
    // A replaced model may live on; with its connection left in place, a row it adds could still
    // open a pending conversation here.
    for (const QMetaObject::Connection &connection : qAsConst(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    // An id asked for under the old lists must not open by itself when the new ones fill.
    m_pendingVGroupId.clear();
    m_convoModel = convoModel;
    m_roomModel = roomModel;
    for (ConvoModel *model : { convoModel, roomModel }) {
        if (!model)
            continue;
        m_modelConnections.append(
            connect(model, &ConvoModel::itemAdded, this, [this](ConvoItem *item) {
                // activateConvo searches the lists again instead of taking this item, so findItem
                // must already know the row when itemAdded is emitted; otherwise the id just stays
                // pending.
                if (item && !m_pendingVGroupId.isEmpty() && item->vgroupID() == m_pendingVGroupId)
                    activateConvo(m_pendingVGroupId);
            }));
    }
}

ConvoModel *ActiveConvoController::convoModel() const
{
    return m_convoModel;
}

ConvoModel *ActiveConvoController::roomModel() const
{
    return m_roomModel;
}

ConvoItem *ActiveConvoController::currentItem() const
{
    return m_current;
}

QString ActiveConvoController::vgroupID() const
{
    // Nothing open reads as an empty id, and so does a row that was deleted, because the QPointer
    // is then null.
    return m_current ? m_current->vgroupID() : QString();
}

void ActiveConvoController::activateConvo(const QString &vgroupid)
{
    // While an id is pending, m_current is null and vgroupID() empty, so asking for the same id
    // again still runs the lookup.
    if (vgroupid == vgroupID())
        return;
    if (!vgroupid.isEmpty()) {
        ConvoItem *item = m_convoModel ? m_convoModel->findItem(vgroupid) : nullptr;
        ConvoModel *owner = m_convoModel;
        CONVO_TYPE type = CONVERSATION;
        // The room list is searched only after a miss, so an id present in both opens from the
        // conversation list.
        if (!item) {
            item = m_roomModel ? m_roomModel->findItem(vgroupid) : nullptr;
            owner = m_roomModel;
            type = SECURE_ROOM;
        }
        // vgroupid can be a reference to m_pendingVGroupId itself, passed by the lambda in
        // setModels. This assignment may empty it, so nothing below may read vgroupid.
        m_pendingVGroupId = item ? QString() : vgroupid;
        if (item) {
            owner->setCurrentItem(item);
            // Not reset when the conversation closes: currentType() then still tells the kind last
            // opened.
            m_currentType = type;
            m_current = item;
            m_displayLanding = false;
        } else {
            m_current = nullptr;
            clearValues();
            m_displayLanding = true;
        }
        // Sent before refreshValues, so after a hit a landingChanged handler can still read the
        // previous conversation's title and settings.
        emit landingChanged();
    }
    refreshValues();
    // Sent last, so that its handlers read values already refreshed.
    emit currentConvoChanged();
}

void ActiveConvoController::activateLastActiveConvo()
{
    if (!m_convoModel || !m_roomModel || !m_listsReady)
        return;
    const bool haveConvos = m_convoModel->count() > 0;
    const bool haveRooms = m_roomModel->count() > 0;
    if (!haveConvos && !haveRooms) {
        activateLandingPage();
        return;
    }
    // Only a list with rows is asked, yet the result may still be null and is tested before use.
    ConvoItem *convo = haveConvos ? m_convoModel->mostRecentItem() : nullptr;
    ConvoItem *room = haveRooms ? m_roomModel->mostRecentItem() : nullptr;
    ConvoItem *pick = nullptr;
    // With both lists filled the later timestamp wins: a convo at 200 is picked over a room at
    // 150.
    if (haveConvos && haveRooms) {
        if (!convo || !room) {
            qCWarning(lcUi) << "ERROR: No valid recent secure room or 1-to-1 convo.";
        } else {
            // A tie opens the room.
            pick = convo->timestamp() > room->timestamp() ? convo : room;
        }
    } else if (haveRooms) {
        if (!room)
            qCWarning(lcUi) << "ERROR: No valid recent secure room.";
        pick = room;
    } else {
        if (!convo)
            qCWarning(lcUi) << "ERROR: No valid recent 1-to-1 convo.";
        pick = convo;
    }
    if (!pick) {
        m_current = nullptr;
        clearValues();
        return;
    }
    // Returns at once when the pick is already open, so a repeated call sends no signals.
    activateConvo(pick->vgroupID());
}

// Dropping the pending id keeps a conversation that arrives late from pulling the user off the
// landing page. currentConvoChanged goes out only if a conversation was open, landingChanged every
// time.
void ActiveConvoController::activateLandingPage()
{
    m_pendingVGroupId.clear();
    clearValues();
    if (m_current) {
        m_current = nullptr;
        emit currentConvoChanged();
    }
    m_displayLanding = true;
    emit landingChanged();
}

// Leaves displayLanding as it is, unlike activateLandingPage. Call it while the row still exists:
// once the row is deleted the QPointer is already null and currentConvoChanged is not sent.
void ActiveConvoController::deactivateAllConvos()
{
    m_pendingVGroupId.clear();
    clearValues();
    if (m_current) {
        m_current = nullptr;
        emit currentConvoChanged();
    }
}

void ActiveConvoController::refreshCurrentConvo()
{
    refreshValues();
}

// draftCleared is sent even when no draft was stored.
void ActiveConvoController::clearCurrentDraft()
{
    m_drafts.remove(vgroupID());
    emit draftCleared();
}

void ActiveConvoController::refreshValues()
{
    ConvoItem *item = m_current;
    if (!item) {
        clearValues();
        return;
    }
    TovraConvo *convo = item->convo();
    QString state = kNotSynced;
    // A one-to-one conversation counts as synced without asking; another kind has to pass
    // isSynchronized, and an item without a convo stays at kNotSynced.
    if (convo && (convo->convoType == TovraConvo::OneToOne || ConvoItem::isSynchronized(convo)))
        state = kSynced;
    assign(this, m_convoTTL, item->convoTTL(), &ActiveConvoController::convoTTLChanged);
    assign(this, m_convoBOR, item->convoBOR(), &ActiveConvoController::convoBORChanged);
    assign(this, m_convoTitle, item->convoName(), &ActiveConvoController::convoTitleChanged);
    assign(this, m_convoPurpose, item->convoPurpose(), &ActiveConvoController::convoPurposeChanged);
    assignVariant(
        this, m_convoMasters, item->convoMasters(), &ActiveConvoController::convoMastersChanged);
    assignVariant(
        this, m_convoUsers, item->convoUsers(), &ActiveConvoController::convoUsersChanged);
    assign(this, m_convoIsMaster, item->isMaster(), &ActiveConvoController::convoIsMasterChanged);
    // Judged by the model that holds the row, not by convoType.
    assign(this, m_isSecureRoom, bool(item->model() == m_roomModel),
        &ActiveConvoController::isSecureRoomChanged);
    assign(this, m_isConvoRoom, item->isGroup(), &ActiveConvoController::isConvoRoomChanged);
    assign(this, m_convoState, state, &ActiveConvoController::convoStateChanged);
    assign(
        this, m_unreadMessages, int(item->unread()), &ActiveConvoController::unreadMessagesChanged);
    assign(this, m_convoNotifyMe, item->isMuted(), &ActiveConvoController::convoNotifyMeChanged);
}

// The state and unread count keep the last conversation's values: the screens fade them out.
void ActiveConvoController::clearValues()
{
    // A second call in a row sends nothing, since the defaults are already stored. A miss in
    // activateConvo does run this twice, the second time through refreshValues.
    assign(this, m_convoTTL, 0, &ActiveConvoController::convoTTLChanged);
    assign(this, m_convoBOR, 0, &ActiveConvoController::convoBORChanged);
    assign(this, m_convoTitle, QString(), &ActiveConvoController::convoTitleChanged);
    assign(this, m_convoPurpose, QString(), &ActiveConvoController::convoPurposeChanged);
    assignVariant(this, m_convoMasters, QVariant(), &ActiveConvoController::convoMastersChanged);
    assignVariant(this, m_convoUsers, QVariant(), &ActiveConvoController::convoUsersChanged);
    assign(this, m_convoIsMaster, false, &ActiveConvoController::convoIsMasterChanged);
    assign(this, m_isSecureRoom, false, &ActiveConvoController::isSecureRoomChanged);
    assign(this, m_isConvoRoom, false, &ActiveConvoController::isConvoRoomChanged);
    assign(this, m_convoNotifyMe, false, &ActiveConvoController::convoNotifyMeChanged);
}

// Asked from the convo at each read instead of being mirrored by refreshValues.
QStringList ActiveConvoController::convoNotifyList() const
{
    if (!m_current) {
        qCDebug(lcUi) << "convoNotifyList: current convo not set!";
        return {};
    }
    TovraConvo *convo = m_current->convo();
    return convo ? convo->getMentionNames() : QStringList();
}

QString ActiveConvoController::getCurrentConvoName() const
{
    if (!m_current || !m_current->convo())
        return {};
    TovraConvo *convo = m_current->convo();
    switch (convo->convoType) {
    case TovraConvo::Room:
        return convo->getVGroupTag();
    case TovraConvo::OneToOne: {
        const QList<TovraUser *> users = convo->users();
        // An empty user list and a null first entry both end as a null peer, so one test covers
        // them.
        TovraUser *peer = users.isEmpty() ? nullptr : users.first();
        if (!peer)
            return {};
        // The first name alone decides: without it the user name is returned, even if a last name
        // is set.
        if (!peer->firstName.isEmpty())
            return peer->firstName + QLatin1Char(' ') + peer->lastName;
        return peer->getUserName();
    }
    default:
        return ConvoItem::groupConvoTitle(convo);
    }
}

int ActiveConvoController::firstRowContaining(int role, const QString &text) const
{
    MessageModel *messages = ConvoModel::currentMessageModel();
    if (!messages)
        return -1;
    const int rows = messages->rowCount();
    for (int row = 0; row < rows; ++row) {
        // The text is matched as one run of characters, so "red car" misses "car, red". An empty
        // text is contained in any string and gives row 0 when there are rows.
        if (messages->data(messages->index(row), role)
                .toString()
                .contains(text, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

int ActiveConvoController::getMessageFromId(const QString &msgId) const
{
    // A whole id: a part of one ("msg-1" in "msg-12") would jump to the wrong message.
    MessageModel *messages = ConvoModel::currentMessageModel();
    // An empty id would equal that of a row without one, so it is refused before the search.
    if (!messages || msgId.isEmpty())
        return -1;
    const int rows = messages->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QString id = messages->data(messages->index(row), MessageModel::MsgIdRole).toString();
        if (id.compare(msgId, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

int ActiveConvoController::getFirstHit(const QString &keywords) const
{
    return firstRowContaining(MessageModel::MsgRole, keywords);
}

QString ActiveConvoController::getDraftMessage() const
{
    if (!m_current) {
        qCDebug(lcUi) << "error, getDraftMessage index is empty!";
        return {};
    }
    // A missing draft and an empty one both come back as an empty string.
    return m_drafts.value(m_current->vgroupID());
}

void ActiveConvoController::setDraftMessage(const QString &msg)
{
    if (!m_current) {
        qCDebug(lcUi) << "error, setDraftMessage index is empty!";
        return;
    }
    // Replaces the earlier draft. An emptied text is stored as an empty entry, not removed, and no
    // signal is sent.
    m_drafts.insert(m_current->vgroupID(), msg);
}

QVariantMap ActiveConvoController::activeCallInfo() const
{
    if (!m_current || !m_current->messageModel())
        return {};
    return m_current->latestCallInfo();
}

// Does not itself touch the mirrored unreadMessages; refreshValues copies that count.
void ActiveConvoController::markCurrentConversationReadLocally()
{
    if (m_current)
        m_current->markReadLocally();
}

// Joins seconds and microseconds into one microsecond count. The cast comes before the
// multiplication because the product soon passes the int range: 3000 and 7 give 3000000007.
void ActiveConvoController::messageUnlock(const QString &vgroupId, int timestamp, int usecs)
{
    // A cover of another conversation (a row of a model being replaced) must not move this
    // conversation's read mark.
    if (m_current && vgroupId == m_current->vgroupID())
        m_current->messageUnlock(qint64(timestamp) * 1000000 + usecs);
}
