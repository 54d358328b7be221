/*
 * Keeps two sets of names for the room screens: the unverified members found by the last room
 * check, and a map from user name to readable name. The map is filled from the attached user list,
 * first by a snapshot and then by its added-user signals, and also by checkConvoUsers as it walks
 * the members it is given. Dismissed names are held apart and skipped by later checks until the
 * list is detached. Detaching also stops the list slots, and setUserList starts them again.
 */
#include "ui/models/UnverifiedUsersHelper.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraNotifyList.h"
#include "ui/TovraUiLog.h"
#include "ui/models/NotifyListLink.h"

#include <QDebug>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

UnverifiedUsersHelper::UnverifiedUsersHelper(QObject *parent)
    : QObject(parent)
{
    TovraNotifyList::registerTypes();
}

UnverifiedUsersHelper::~UnverifiedUsersHelper()
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
}

QVariant UnverifiedUsersHelper::unverified() const
{
    // QML gets a copy, so it sees a later change only by reading the property again after
    // unverifiedChanged.
    QVariantList list;
    for (const QString &name : m_unverified)
        list.append(name);
    return list;
}

void UnverifiedUsersHelper::setUserList(TovraNotifyList *list)
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    ++m_attachment;
    m_list = list;
    // Lowered before the loop below, because slotUserAdded returns at once while it is set.
    m_stopped = false;
    if (!list)
        return;
    // Snapshot and connections under the list's lock: every later change arrives queued after
    // the snapshot. The attachment number drops what was queued before a detach.
    const QList<TovraDBObject *> items = list->getItems(false);
    linkNotifyList(list, this, &m_attachment, &UnverifiedUsersHelper::slotUserAdded,
        &UnverifiedUsersHelper::slotUserChanged, &UnverifiedUsersHelper::slotUserDeleted);
    list->unlock();
    // Read after the unlock: decoding a name may wait for a thread that waits for the list.
    for (TovraDBObject *item : items)
        slotUserAdded(item);
}

void UnverifiedUsersHelper::detachUserList()
{
    m_stopped = true;
    ++m_attachment;
    // Both containers are emptied before either signal, so a directly connected reader finds no
    // old names.
    m_unverified.clear();
    m_names.clear();
    emit unverifiedChanged();
    emit modelChanged();
    m_ignored.clear();
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = nullptr;
}

void UnverifiedUsersHelper::clear()
{
    m_unverified.clear();
    m_names.clear();
    emit unverifiedChanged();
    emit modelChanged();
}

// Keeps a readable name only for a user marked kUnverified; with another state the entry is
// dropped. "Ann" and "Lee" give "Ann Lee"; with both parts empty the user name stands in.
void UnverifiedUsersHelper::slotUserAdded(TovraDBObject *item)
{
    auto *user = dynamic_cast<TovraUser *>(item);
    if (m_stopped || !user)
        return;
    const QString userName = user->getUserName();
    if (user->Verified != TovraUser::kUnverified) {
        m_names.remove(userName);
        return;
    }
    QString name = user->firstName;
    if (!user->lastName.isEmpty())
        name += QLatin1Char(' ') + user->lastName;
    m_names.insert(userName, name.isEmpty() ? userName : name);
}

void UnverifiedUsersHelper::slotUserDeleted(TovraDBObject *item)
{
    Q_UNUSED(item)
}

void UnverifiedUsersHelper::slotUserChanged(TovraDBObject *item)
{
    Q_UNUSED(item)
    if (!m_stopped)
        emit modelChanged();
}

// Lists a user when the room has a member for it, that member's signing key is empty and the name
// was not dismissed. The list is rebuilt on each call, while readable names from earlier checks
// stay in the map.
void UnverifiedUsersHelper::checkConvoUsers(
    TovraConvo *convo, const QList<TovraUser *> &users, bool masterOfRoom)
{
    m_unverified.clear();
    if (!masterOfRoom || !convo)
        return;
    for (TovraUser *user : users) {
        if (!user)
            continue;
        const TovraCore::TovraConvoMember *member = convo->findConvoUser(user);
        if (!member) {
            qCDebug(lcUi) << "UnverifiedUsersHelper::checkConvoUsers mv is null";
            continue;
        }
        const QString userName = user->getUserName();
        if (!member->userSigningKey().isEmpty() || m_ignored.contains(userName))
            continue;
        m_unverified.append(userName);
        if (user->Verified != TovraUser::kUnknown)
            user->setUnverified();
        const QString display = user->getDisplayName(false);
        m_names.insert(userName, display.isEmpty() ? userName : display);
    }
    emit unverifiedChanged();
    emit modelChanged();
}

void UnverifiedUsersHelper::ignoreUnverifiedUser(QString user)
{
    // Remembered even when the name is not listed now, so that a later checkConvoUsers skips it.
    if (!m_ignored.contains(user))
        m_ignored.append(user);
    m_unverified.removeAll(user);
    emit unverifiedChanged();
}

QString UnverifiedUsersHelper::getNameFromEmail(QString email) const
{
    return m_names.value(email);
}
