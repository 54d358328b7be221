#include "ui/models/ConvoModel.h"

#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraRuntimeSwitches.h"
#include "core/store/TovraNotifyList.h"
#include "ui/TovraUiLog.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/MessageModel.h"
#include "ui/models/TovraViewModelHost.h"

#include <QQmlContext>
#include <QSet>

#include <algorithm>

using TovraCore::TovraConvo;

QPointer<MessageModel> ConvoModel::s_currentMessageModel;

namespace {

const QString kConvoMessages = QStringLiteral("convoMessages");

TovraConvo *asConvo(TovraDBObject *object)
{
    return dynamic_cast<TovraConvo *>(object);
}

} // namespace

ConvoModel::ConvoModel(QObject *parent, bool roomsOnly, TovraViewModelHost *host)
    : QAbstractListModel(parent)
    , m_roomsOnly(roomsOnly)
    , m_host(host)
{
    qRegisterMetaType<ConvoItem *>();
    TovraNotifyList::registerTypes();
    connect(this, &ConvoModel::messageActivity, this, &ConvoModel::onMessageActivity,
        Qt::DirectConnection);
}

ConvoModel::~ConvoModel()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_listConnections))
        disconnect(connection);
    for (ConvoItem *item : qAsConst(m_items)) {
        if (MessageModel *messageModel = item->messageModel())
            messageModel->shutDown();
        delete item; // takes its message model along
    }
}

MessageModel *ConvoModel::currentMessageModel()
{
    return s_currentMessageModel.data();
}

int ConvoModel::rowCount(const QModelIndex &parent) const
{
    // A list: rows only under the root.
    return parent.isValid() ? 0 : m_items.size();
}

QHash<int, QByteArray> ConvoModel::roleNames() const
{
    return {
        { ConvoNameRole, "convoName" },
        { ConvoCreatorRole, "convoCreator" },
        { ConvoPurposeRole, "convoPurpose" },
        { ConvoUsersRole, "convoUsers" },
        { UnreadRole, "unread" },
        { IsRoomRole, "isRoom" },
        { VGroupIdRole, "vgroupID" },
        { TimestampRole, "timestamp" },
        { IconRole, "icon" },
        { IsMasterRole, "isMaster" },
        { ConvoMastersRole, "convoMasters" },
        { MembersValidRole, "membersValid" },
        { ConvoTTLRole, "convoTTL" },
        { IsStateSyncedRole, "isStateSynced" },
        { KeyVerStateRole, "keyVerState" },
        { ConvoBORRole, "convoBOR" },
    };
}

QVariant ConvoModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (index.parent().isValid() || row < 0 || row >= m_items.size())
        return {};
    const ConvoItem *item = m_items.at(row);
    switch (role) {
    case ConvoNameRole:
        return item->convoName();
    case ConvoCreatorRole:
        return item->convoCreator();
    case ConvoPurposeRole:
        return item->convoPurpose();
    case ConvoUsersRole:
        return item->convoUsers();
    case UnreadRole:
        return item->unread();
    case IsRoomRole:
        return item->isRoom();
    case VGroupIdRole:
        return item->vgroupID();
    case TimestampRole:
        return item->timestamp();
    case IconRole:
        return item->isRoom() ? QStringLiteral("qrc:///images/generic_room_positive.svg")
                              : QStringLiteral("qrc:///images/generic_avatar_positive.svg");
    case IsMasterRole:
        return item->isMaster();
    case ConvoMastersRole:
        return item->convoMasters();
    case MembersValidRole:
        return item->membersValid();
    case ConvoTTLRole:
        return item->convoTTL();
    case IsStateSyncedRole:
        return item->isStateSynced();
    case KeyVerStateRole:
        return item->keyVerState();
    case ConvoBORRole:
        return item->convoBOR();
    case SortKeyRole:
        return item->sortKey();
    default:
        return {};
    }
}

bool ConvoModel::admits(TovraConvo *convo) const
{
    if (!convo)
        return false;
    const QString vgroupId = convo->vGroupId();
    if (TovraCore::TovraSecureRoomMgr *rooms = runtimeSecureRoomMgr()) {
        if (rooms->isTombstoned(vgroupId))
            return false;
    }
    const bool isRoom = convo->convoType == TovraConvo::Room;
    if (isRoom != m_roomsOnly)
        return false;
    const bool showUnsynced = runtimeSwitches().debugSyncingConvos;
    if (m_roomsOnly)
        return showUnsynced || ConvoItem::isSynchronized(convo);
    QString title;
    if (convo->convoType == TovraConvo::OneToOne)
        title = ConvoItem::oneToOneConvoTitle(convo);
    else if (convo->convoType == TovraConvo::Group)
        title = ConvoItem::groupConvoTitle(convo);
    if (title.isEmpty()) {
        qCDebug(lcUi) << "no members in convo, vgroupId: " << vgroupId
                      << " was supressed from the UI";
        return false;
    }
    if (convo->convoType == TovraConvo::Group && !showUnsynced)
        return ConvoItem::isSynchronized(convo);
    return true;
}

void ConvoModel::indexItem(ConvoItem *item)
{
    m_byVGroupId.insert(item->vgroupID(), item);
    m_byConvo.insert(item->convo(), item);
}

void ConvoModel::unindexItem(ConvoItem *item)
{
    if (m_byVGroupId.value(item->vgroupID()) == item)
        m_byVGroupId.remove(item->vgroupID());
    if (m_byConvo.value(item->convo()) == item)
        m_byConvo.remove(item->convo());
}

void ConvoModel::insertItems(const QList<ConvoItem *> &items)
{
    if (items.isEmpty())
        return;
    const int first = m_items.size();
    beginInsertRows(QModelIndex(), first, first + items.size() - 1);
    for (ConvoItem *item : items) {
        m_items.append(item);
        indexItem(item);
        if (item->convo() && item->messageModel())
            item->messageModel()->setMessageList(&item->convo()->messageList);
    }
    endInsertRows();
}

void ConvoModel::announceAdded(const QList<ConvoItem *> &items)
{
    if (items.isEmpty())
        return;
    emit countChanged();
    for (ConvoItem *item : items) {
        emit itemAdded(item);
        if (item->convo() && item->convo()->convoType == TovraConvo::OneToOne)
            TovraConvo::convoBackupNeeded = true;
    }
}

void ConvoModel::moveToTop(ConvoItem *item, const QVector<int> &changedRoles)
{
    const int row = m_items.indexOf(item);
    if (row < 0)
        return;
    if (row > 0) {
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), 0);
        m_items.move(row, 0);
        endMoveRows();
    }
    if (!changedRoles.isEmpty())
        emit dataChanged(index(0), index(0), changedRoles);
}

void ConvoModel::setConvoList(TovraNotifyList *list)
{
    clear();
    for (const QMetaObject::Connection &connection : qAsConst(m_listConnections))
        disconnect(connection);
    m_listConnections.clear();
    ++m_generation;
    m_list = list;
    if (!list)
        return;
    m_state = Attached;

    // The lock stays held from the snapshot until the connections exist: nothing added meanwhile
    // is lost or seen twice. Queued even from this thread, so that no model code runs inside the
    // list's lock and every change arrives in the order the list made it.
    const QList<TovraDBObject *> objects = list->getItems(false);
    QList<ConvoItem *> fresh;
    QSet<QString> seen;
    for (TovraDBObject *object : objects) {
        TovraConvo *convo = asConvo(object);
        if (!admits(convo) || seen.contains(convo->vGroupId()))
            continue;
        seen.insert(convo->vGroupId());
        fresh.append(new ConvoItem(m_roomsOnly, convo, this));
    }
    const quint64 generation = m_generation;
    m_listConnections = {
        connect(
            list, &TovraNotifyList::addedItem, this,
            [this, generation](TovraDBObject *item) {
                if (generation == m_generation)
                    slotConvoAdded(item);
            },
            Qt::QueuedConnection),
        connect(
            list, &TovraNotifyList::changedItem, this,
            [this, generation](TovraDBObject *item) {
                if (generation == m_generation)
                    slotConvoChanged(item);
            },
            Qt::QueuedConnection),
        connect(
            list, &TovraNotifyList::deletedItem, this,
            [this, generation](TovraDBObject *item) {
                if (generation == m_generation)
                    slotConvoDeleted(item);
            },
            Qt::QueuedConnection),
    };
    std::stable_sort(fresh.begin(), fresh.end(),
        [](const ConvoItem *a, const ConvoItem *b) { return a->timestamp() > b->timestamp(); });
    insertItems(fresh);
    list->unlock();
    if (fresh.isEmpty())
        emit countChanged(); // attached, even with nothing to show
    announceAdded(fresh);
}

void ConvoModel::detachConvoList()
{
    m_state = ShuttingDown;
    for (ConvoItem *item : qAsConst(m_items)) {
        if (MessageModel *messageModel = item->messageModel())
            messageModel->markShuttingDown();
    }
    clear();
    for (const QMetaObject::Connection &connection : qAsConst(m_listConnections))
        disconnect(connection);
    m_listConnections.clear();
    ++m_generation;
    m_list = nullptr;
}

void ConvoModel::slotConvoAdded(TovraDBObject *object)
{
    if (m_state == ShuttingDown)
        return;
    TovraConvo *convo = asConvo(object);
    if (!admits(convo))
        return;
    ConvoItem *item = m_byVGroupId.value(convo->vGroupId());
    if (!item) {
        item = new ConvoItem(m_roomsOnly, convo, this);
        insertItems({ item });
        announceAdded({ item });
        moveToTop(item, {});
        return;
    }
    QVector<int> changed;
    if (!item->update(&changed))
        return;
    const int row = m_items.indexOf(item);
    if (!changed.isEmpty() && row >= 0)
        emit dataChanged(index(row), index(row), changed);
    if (m_host && m_host->currentItem() == item)
        m_host->refreshCurrentConvo();
    if (m_host)
        m_host->checkConvoVerificationState();
}

void ConvoModel::slotConvoChanged(TovraDBObject *object)
{
    if (m_state == ShuttingDown)
        return;
    if (m_host)
        m_host->showMessageNotification(false, nullptr);
    TovraConvo *convo = asConvo(object);
    if (!convo || (convo->convoType == TovraConvo::Room) != m_roomsOnly)
        return;
    // The list announces under its lock and the change arrives queued, in the list's order: the
    // record may have left the list since, its removal queued behind this change. One the list no
    // longer holds does not become a row only to go again; one it still holds may become a row
    // here (admitted only now).
    if (!m_byConvo.contains(object) && (!m_list || m_list->findItem(convo->vGroupId()) != object))
        return;
    slotConvoAdded(convo);
}

void ConvoModel::slotConvoDeleted(TovraDBObject *object)
{
    if (m_state == ShuttingDown || !object)
        return;
    ConvoItem *item = m_byConvo.value(object);
    const int row = m_items.indexOf(item);
    if (!item || row < 0)
        return;
    qCDebug(lcUi) << "removing convo " << row;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    unindexItem(item);
    endRemoveRows();
    emit countChanged();
    const bool isActiveConvo = m_host && m_host->currentItem() == item;
    if (isActiveConvo)
        m_host->clearCurrentConvo();
    emit signalConvoDeleted(item->convo(), isActiveConvo);
    disposeOf(item);
}

void ConvoModel::disposeOf(ConvoItem *item)
{
    if (MessageModel *messageModel = item->messageModel()) {
        if (s_currentMessageModel == messageModel)
            s_currentMessageModel = nullptr;
        // QML must not keep reading a model that is about to go.
        QQmlContext *context = m_host ? m_host->rootContext() : nullptr;
        if (context && context->contextProperty(kConvoMessages).value<QObject *>() == messageModel)
            context->setContextProperty(kConvoMessages, QVariant::fromValue<QObject *>(nullptr));
        messageModel->shutDown();
        messageModel->deleteLater();
    }
    item->deleteLater();
}

void ConvoModel::clear()
{
    if (m_items.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
    QList<ConvoItem *> removed;
    removed.reserve(m_items.size());
    while (!m_items.isEmpty())
        removed.append(m_items.takeLast());
    m_byVGroupId.clear();
    m_byConvo.clear();
    endRemoveRows();
    emit countChanged();
    for (ConvoItem *item : qAsConst(removed))
        disposeOf(item);
}

void ConvoModel::onMessageActivity(TovraCore::TovraMessage *message)
{
    if (m_host)
        m_host->refreshCurrentConvo();
    if (!message || !message->convo)
        return;
    ConvoItem *item = m_byVGroupId.value(message->convo->vGroupId());
    if (!item)
        return;
    QVector<int> changed;
    item->update(&changed);
    moveToTop(item, changed);
}

ConvoItem *ConvoModel::findItem(const QString &vgroupId) const
{
    if (vgroupId.isEmpty())
        return nullptr;
    return m_byVGroupId.value(vgroupId);
}

TovraCore::TovraConvo *ConvoModel::findConvo(
    std::initializer_list<const ConvoModel *> models, const QString &vgroupId)
{
    for (const ConvoModel *model : models) {
        if (ConvoItem *item = model ? model->findItem(vgroupId) : nullptr)
            return item->convo();
    }
    return nullptr;
}

QList<MessageModel *> ConvoModel::messageModels() const
{
    QList<MessageModel *> models;
    for (const ConvoItem *item : m_items) {
        if (MessageModel *messageModel = item->messageModel())
            models.append(messageModel);
    }
    return models;
}

ConvoItem *ConvoModel::mostRecentItem() const
{
    ConvoItem *best = nullptr;
    for (ConvoItem *item : m_items) {
        if (!best || item->timestamp() > best->timestamp())
            best = item;
    }
    return best;
}

int ConvoModel::totalUnread() const
{
    int total = 0;
    for (const ConvoItem *item : m_items)
        total += int(item->unread());
    return total;
}

void ConvoModel::publish(MessageModel *messageModel)
{
    s_currentMessageModel = messageModel;
    if (QQmlContext *context = m_host ? m_host->rootContext() : nullptr)
        context->setContextProperty(kConvoMessages, QVariant::fromValue<QObject *>(messageModel));
}

void ConvoModel::setCurrentItem(ConvoItem *item)
{
    if (!item)
        return;
    publish(item->messageModel());
    const int row = m_items.indexOf(item);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

bool ConvoModel::showMessages(const QString &vgroupid)
{
    if (m_items.isEmpty() || !m_host || !m_host->rootContext())
        return true;
    if (ConvoItem *item = findItem(vgroupid))
        publish(item->messageModel());
    return true;
}

QVariant ConvoModel::get(int index)
{
    if (index < 0 || index >= m_items.size())
        return QVariantList { QVariant(), QVariant() };
    const ConvoItem *item = m_items.at(index);
    return QVariantList { item->convoName(), item->vgroupID() };
}
