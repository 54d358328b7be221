/*
 * Holds the values a conversation list shows for one conversation, together with its message
 * model. update() copies them from the conversation, compares each with the cached one and
 * collects the roles that differ, so that the caller can announce just those. The static helpers
 * build the titles and the sort key that update() uses. Marking messages as read goes the other
 * way: the conversation is changed first, then the device sync and the conversation model are
 * told.
 */
#include "ui/models/ConvoItem.h"

#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/MessageModel.h"
#include "ui/models/TovraViewModelHost.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

namespace {

// A null user becomes an empty name, so the list keeps the length and order of the users.
QVariant userNames(const QList<TovraUser *> &users)
{
    QVariantList names;
    names.reserve(users.size());
    for (TovraUser *user : users)
        names.append(user ? user->getUserName() : QString());
    return names;
}

// Member and value must have the same type for T to be deduced, which is why callers convert
// values such as destructTime to int.
template <typename T> void assign(T &member, const T &value, int role, QVector<int> *changed)
{
    if (member == value)
        return;
    member = value;
    if (changed)
        changed->append(role);
}

} // namespace

ConvoItem::ConvoItem(bool isRoom, TovraConvo *convo, ConvoModel *model)
    : m_isRoom(isRoom)
    , m_isGroup(convo && convo->convoType == TovraConvo::Group)
    , m_convo(convo)
    , m_model(model)
{
    // A starting value only: update() below replaces it with the conversation's own bor if there
    // is a conversation.
    if (EnvironmentMgr *environment = runtimeEnvironmentMgr())
        m_convoBOR = environment->maxMessageBOR().toInt();
    m_messageModel = new MessageModel(model, this, nullptr);
    m_messageModel->setState(MessageModel::Running);
    update();
}

ConvoItem::~ConvoItem()
{
    // Normally already shut down and scheduled for deletion by the conversation model; deleting
    // it here drops that pending deletion.
    delete m_messageModel.data();
}

MessageModel *ConvoItem::messageModel() const
{
    return m_messageModel.data();
}

uint ConvoItem::unread() const
{
    return m_convo ? uint(m_convo->getUnreadMessages()) : 0;
}

QVariantMap ConvoItem::latestCallInfo() const
{
    return m_messageModel ? m_messageModel->latestCallInfo() : QVariantMap();
}

// A room or group counts as synchronized once its sync log holds message events; other types have
// nothing to wait for.
bool ConvoItem::isSynchronized(TovraConvo *convo)
{
    if (!convo)
        return false;
    if (convo->convoType == TovraConvo::Room || convo->convoType == TovraConvo::Group)
        return convo->syncLog.hasMsgEvents();
    return true;
}

QString ConvoItem::oneToOneConvoTitle(TovraConvo *convo)
{
    if (!convo)
        return {};
    QList<TovraUser *> others = convo->users();
    others.removeAll(TovraUser::getSelfUser());
    // Exactly one other member with a user name is needed. Otherwise the title is empty, and
    // update() shows its no-members text and returns false.
    if (others.size() != 1 || !others.first() || others.first()->getUserName().isEmpty())
        return {};
    return others.first()->getDisplayName(true);
}

QString ConvoItem::groupConvoTitle(TovraConvo *convo)
{
    if (!convo)
        return {};
    // Ordered by user name (ordinal); a later user with the same name replaces an earlier one.
    QMap<QString, TovraUser *> byName;
    // If users() contains the signed-in user too, both entries share one key, so the name is
    // listed once. The order follows user names although display names are shown.
    if (TovraUser *self = TovraUser::getSelfUser())
        byName.insert(self->getUserName(), self);
    for (TovraUser *user : convo->users()) {
        if (user)
            byName.insert(user->getUserName(), user);
    }
    QStringList names;
    for (TovraUser *user : qAsConst(byName))
        names.append(user->getDisplayName(true));
    return names.join(QStringLiteral(", "));
}

// The first digit puts titles starting with a to z ahead of others, the second puts those without
// a comma ahead of lists. Anna Lee gives 11annalee, Bob, Carl gives 12bob,carl, and 42 Club gives
// 2142club.
QString ConvoItem::sortKeyFor(const QString &title)
{
    QString text = title;
    text.remove(QLatin1Char(' '));
    text = text.toLower();
    const bool letterFirst
        = !text.isEmpty() && text.at(0) >= QLatin1Char('a') && text.at(0) <= QLatin1Char('z');
    const bool noComma = !text.contains(QLatin1Char(','));
    return QLatin1String(letterFirst ? "1" : "2") + QLatin1String(noComma ? "1" : "2") + text;
}

// Returns whether the conversation has a title of its own. Changed roles are appended to
// changedRoles, so entries already there stay; a null pointer skips the report but not the update.
bool ConvoItem::update(QVector<int> *changedRoles)
{
    if (!m_convo)
        return false;
    TovraConvo *c = m_convo;
    QVector<int> changed;
    QVector<int> *ch = &changed;

    assign(m_vgroupID, c->vGroupId(), ConvoModel::VGroupIdRole, ch);
    // The sorting timestamp wins when set; 0 means it is unset, and the last timestamp is used.
    assign(m_timestamp, c->lastSortingTimestamp != 0 ? c->lastSortingTimestamp : c->lastTimestamp,
        int(ConvoModel::TimestampRole), ch);
    assign(m_isMaster, c->masterOfRoom, ConvoModel::IsMasterRole, ch);
    assign(m_convoTTL, int(c->destructTime), ConvoModel::ConvoTTLRole, ch);
    assign(m_convoBOR, int(c->bor), ConvoModel::ConvoBORRole, ch);
    assign(m_isStateSynced, isSynchronized(c), ConvoModel::IsStateSyncedRole, ch);
    m_isMuted = c->isMuted();
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    const bool transitiveTrust = environment && environment->requireTransitiveTrust();
    assign(m_keyVerState, transitiveTrust ? int(c->guiVerificationState) : 4,
        ConvoModel::KeyVerStateRole, ch);
    if (m_isRoom || m_isGroup) {
        assign(m_convoMasters, userNames(c->masters()), ConvoModel::ConvoMastersRole, ch);
        // The signed-in user, then every member with a member record.
        assign(m_membersValid, userNames(c->getMemberUsers()), ConvoModel::MembersValidRole, ch);
    }

    QString title = m_convoName;
    if (m_isRoom) {
        title = c->getVGroupTag();
        if (title.isEmpty())
            title = QStringLiteral("<restoring room>");
        assign(m_convoPurpose, c->roomPurpose, ConvoModel::ConvoPurposeRole, ch);
    } else if (c->convoType == TovraConvo::OneToOne) {
        title = oneToOneConvoTitle(c);
    } else if (c->convoType == TovraConvo::Group) {
        title = groupConvoTitle(c);
    }
    const bool hasTitle = !title.isEmpty();
    if (!hasTitle)
        title = QStringLiteral("<no members>");
    // The sort key derives from the name alone, so the two change together and both roles are
    // reported.
    if (m_convoName != title) {
        m_convoName = title;
        m_sortKey = sortKeyFor(title);
        if (ch)
            ch->append({ ConvoModel::ConvoNameRole, ConvoModel::SortKeyRole });
    }

    assign(m_convoUsers, userNames(c->users()), ConvoModel::ConvoUsersRole, ch);

    QString creator = QStringLiteral("<unknown>");
    if (TovraUser *by = c->createdBy) {
        creator = by->firstName.isEmpty() ? by->getUserName()
                                          : by->firstName + QLatin1Char(' ') + by->lastName;
    }
    // Both values go into a single arg() call, which replaces them in one pass; a %1 inside a name
    // is therefore not filled in again.
    assign(m_convoCreator,
        QCoreApplication::translate("QCoreApplication", "Created on %1 by %2.")
            .arg(c->createdDate, creator),
        ConvoModel::ConvoCreatorRole, ch);

    // Kept only to notice a change between updates; unread() itself asks the conversation each
    // time.
    assign(m_unreadSeen, unread(), ConvoModel::UnreadRole, ch);

    // The open conversation's message rows copy the room-creation values from this item; they
    // are re-read once those values are in place.
    TovraViewModelHost *host = m_model ? m_model->viewModelHost() : nullptr;
    const bool creationValuesChanged = changed.contains(ConvoModel::ConvoNameRole)
        || changed.contains(ConvoModel::ConvoPurposeRole)
        || changed.contains(ConvoModel::ConvoCreatorRole);
    if (creationValuesChanged && m_messageModel && host && host->currentItem() == this)
        m_messageModel->refreshAll();

    // hasTitle is tested first, so an untitled conversation keeps its flag for a later update.
    // exchange() reads and clears in one step, so a mark set just afterwards is not lost and shows
    // at the next update.
    if (hasTitle && c->readMarksChanged.exchange(false) && m_messageModel)
        m_messageModel->refreshReadStates();
    if (changedRoles)
        *changedRoles += changed;
    return hasTitle;
}

// Uses m_convo unchecked; both callers have tested it. They also call this only if the
// conversation reported a change, so repeated reads send no further sync.
void ConvoItem::reportReadChange()
{
    runtimeReportDeviceSync(m_convo->vGroupId(), m_convo->lastViewTimestamp,
        m_convo->lastReadTimestamp, QStringLiteral("UPDATE"));
    if (m_model)
        m_model->slotConvoChanged(m_convo);
}

void ConvoItem::markReadLocally()
{
    TovraViewModelHost *host = m_model ? m_model->viewModelHost() : nullptr;
    // Without automatic unlocking, opening the conversation must not mark anything as read; that
    // is left to messageUnlock(), which does not depend on the setting.
    if (!m_convo || !host || !host->isAutoUnlockMessages())
        return;
    if (m_convo->markAllRead())
        reportReadChange();
}

void ConvoItem::messageUnlock(qint64 readTimestamp)
{
    if (m_convo && m_convo->markReadUpTo(readTimestamp))
        reportReadChange();
}
