#include "ui/models/TovraUserDirectoryModel.h"

#include "core/api/DirSearchEntry.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraNotifyList.h"
#include "ui/TovraUiLog.h"
#include "ui/models/NotifyListLink.h"
#include "ui/models/UserItem.h"

#include <QDebug>

using TovraCore::DirSearchEntry;
using TovraCore::TovraUser;

namespace {

// What a change of the search marks can change of a row.
const QVector<int> kSearchMarkRoles
    = { UserListModel::SortKeyRole, UserListModel::IsSearchResultRole };

// What changes when a search row becomes the row of a known user: all but the room flags.
QVector<int> attachedUserRoles()
{
    QVector<int> roles;
    for (int role = UserListModel::FirstNameRole; role <= UserListModel::TimeLastActiveRole; ++role)
        if (role != UserListModel::IsRoomParticipantRole && role != UserListModel::IsRoomMasterRole)
            roles.append(role);
    return roles;
}

void releaseEntries(const QMap<QString, TovraSearchResult *> &entries)
{
    for (TovraSearchResult *entry : entries)
        if (entry)
            entry->deleteLater();
}

} // namespace

TovraUserDirectoryModel::TovraUserDirectoryModel(QObject *parent)
    : UserListModel(parent)
{
    TovraNotifyList::registerTypes();
    qRegisterMetaType<TovraCore::TovraUser *>("TovraCore::TovraUser*");
}

TovraUserDirectoryModel::~TovraUserDirectoryModel()
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
}

void TovraUserDirectoryModel::setUserList(TovraNotifyList *list)
{
    if (TovraUser *self = TovraUser::getSelfUser()) {
        self->setHidden(false);
        self->setVerified();
    }
    if (!list)
        return;
    detachUserList();
    m_list = list;
    const quint64 attachment = m_attachment;
    // The snapshot and the connections are made under the list's lock, so every later change
    // arrives queued after the rows. The rows are built after the unlock: building one reads the
    // user's picture from the database, and a thread holding the database mutex may be waiting
    // for the list's lock.
    const QList<TovraDBObject *> items = list->getItems(false);
    linkNotifyList(list, this, &m_attachment, &TovraUserDirectoryModel::slotUserAdded,
        &TovraUserDirectoryModel::slotUserChanged, &TovraUserDirectoryModel::slotUserDeleted);
    connect(
        list, &TovraNotifyList::searchItems, this,
        [this, attachment](QMap<QString, TovraSearchResult *> results) {
            if (attachment == m_attachment)
                slotSearchItems(results);
            else
                releaseEntries(results); // they are ours either way
        },
        Qt::QueuedConnection);
    list->unlock();
    for (TovraDBObject *item : items)
        if (dynamic_cast<TovraUser *>(item))
            addOrUpdateUser(item, false);
}

void TovraUserDirectoryModel::detachUserList()
{
    ++m_attachment;
    removeAll();
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = nullptr;
}

void TovraUserDirectoryModel::addOrUpdateUser(TovraDBObject *object, bool known)
{
    auto *user = dynamic_cast<TovraUser *>(object);
    if (!user)
        return;
    if (user->isHidden || user->deleted) {
        slotUserDeleted(user);
        return;
    }
    if (user->getUserName().isEmpty()) {
        qCDebug(lcUi) << "error, user ID is empty so won't add to or update in the directory model";
        return;
    }
    emit signalUserChanged(user);
    if (!known) {
        addItem(new UserItem(user));
        return;
    }
    const int row = firstRowOfName(user->getUserName());
    if (row < 0)
        return;
    UserItem *item = itemAt(row);
    if (!item->localUser() && item->searchEntry()) {
        const QString oldName = item->userName();
        item->attachUser(user);
        reindexItem(item, oldName, nullptr);
        emit item->itemChanged();
        announceRow(row, attachedUserRoles());
        return;
    }
    // A known user's record changed: which values changed is not known here.
    emit item->itemChanged();
    announceRow(row, {});
}

void TovraUserDirectoryModel::slotUserAdded(TovraDBObject *item)
{
    auto *user = dynamic_cast<TovraUser *>(item);
    if (!user)
        return;
    addOrUpdateUser(user, findItem(user->getUserName()) != nullptr);
}

void TovraUserDirectoryModel::slotUserChanged(TovraDBObject *item)
{
    auto *user = dynamic_cast<TovraUser *>(item);
    if (!user)
        return;
    // Changes are announced outside the list's lock, so one can arrive after another thread took
    // the user off the list: it must neither bring the row back nor attach the user to a search
    // row of the same name. A user the list still holds may become a row here (shown again).
    if (firstRowOfUser(user) < 0 && (!m_list || m_list->findItem(user->userIDHash) != item))
        return;
    addOrUpdateUser(user, findItem(user->getUserName()) != nullptr);
}

void TovraUserDirectoryModel::slotUserDeleted(TovraDBObject *item)
{
    auto *user = dynamic_cast<TovraUser *>(item);
    if (!user)
        return;
    removeItemAt(firstRowOfUser(user));
}

void TovraUserDirectoryModel::clearPreviousSearch()
{
    int serverContacts = 0;
    int databaseContacts = 0;
    int row = 0;
    while (row < count()) {
        UserItem *item = itemAt(row);
        if (!item->localUser() && item->searchEntry()) {
            removeItemAt(row);
            ++serverContacts;
            continue;
        }
        if (item->isSearchResult()) {
            item->setSearchMarks(false, -1, UserItem::kNotSearched);
            ++databaseContacts;
            // The proxies re-filter and re-sort the row only when told.
            announceRow(row, kSearchMarkRoles);
        }
        ++row;
    }
    qCDebug(lcUi).nospace() << "PREVIOUS SEARCH RESULTS (Server Contacts)  : " << serverContacts
                            << " items cleared.";
    qCDebug(lcUi).nospace() << "PREVIOUS SEARCH RESULTS (Database Contacts): " << databaseContacts
                            << " items cleared.";
}

void TovraUserDirectoryModel::slotSearchItems(QMap<QString, TovraSearchResult *> sortedResults)
{
    clearPreviousSearch();
    qCDebug(lcUi).nospace() << "NEW SEARCH RESULTS : " << sortedResults.size()
                            << " items received.";
    for (auto it = sortedResults.cbegin(); it != sortedResults.cend(); ++it) {
        auto *entry = qobject_cast<DirSearchEntry *>(it.value());
        if (!entry) {
            if (it.value())
                it.value()->deleteLater();
            continue;
        }
        if (!entry->localUser) {
            addItem(new UserItem(entry));
            continue;
        }
        const int row = firstRowOfName(entry->username);
        UserItem *item = itemAt(row);
        if (item && item->searchSource() == UserItem::kNotSearched) {
            item->setSearchMarks(true, entry->index,
                entry->kind != 0 ? UserItem::kFoundOnServer : UserItem::kFoundLocally);
            announceRow(row, kSearchMarkRoles);
        }
        entry->deleteLater();
    }
}
