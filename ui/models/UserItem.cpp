/*
 * Answers what QML reads of a row from the attached user if there is one, else from the search
 * entry or the texts stored at construction. Most user values are read through at each call, but
 * the user name is a copy taken when the user is set. Search and room marks are the item's own
 * state, and their setters emit itemChanged only on a real change. Edits go to the user instead
 * and emit nothing here; the directory model emits itemChanged when the list reports that user as
 * changed.
 */
#include "ui/models/UserItem.h"

#include "core/api/DirSearchEntry.h"
#include "core/model/TovraUser.h"
#include "ui/TovraUiLog.h"
#include "ui/models/TovraImageProvider.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>

using TovraCore::DirSearchEntry;
using TovraCore::TovraUser;

namespace {

// Upper-case first letters A-Z, compared by code unit; anything else (and nothing) is not one.
bool startsWithLatinCapital(const QString &text)
{
    return !text.isEmpty() && text.at(0) >= QLatin1Char('A') && text.at(0) <= QLatin1Char('Z');
}

} // namespace

UserItem::UserItem(TovraUser *user)
    : m_userName(user ? user->getUserName() : QString())
    , m_user(user)
{ }

// The entry's full name is stored as the custom name, which fullName, customName and displayName
// return while no user is attached. A kind other than 0 means found on the server; a null entry
// counts as found locally with index -1.
UserItem::UserItem(DirSearchEntry *entry)
    : m_userName(entry ? entry->username : QString())
    , m_customName(entry ? entry->fullName : QString())
    , m_entry(entry)
    , m_isSearchResult(true)
    , m_searchIndex(entry ? entry->index : -1)
    , m_searchSource(entry && entry->kind != 0 ? kFoundOnServer : kFoundLocally)
{ }

UserItem::UserItem(const QString &userName, const QString &customName)
    : m_userName(userName)
    , m_customName(customName)
{ }

UserItem::~UserItem()
{
    // The entry may have come from the search thread; it goes on its own thread.
    if (m_entry)
        m_entry->deleteLater();
}

QString UserItem::lastName() const
{
    return m_user ? m_user->lastName : QString();
}

QString UserItem::firstName() const
{
    return m_user ? m_user->firstName : QString();
}

QString UserItem::middleName() const
{
    return m_user ? m_user->middleName : QString();
}

QString UserItem::fullName() const
{
    return m_user ? m_user->fullName() : m_customName;
}

QString UserItem::customName() const
{
    return m_user ? m_user->userCustomName : m_customName;
}

QString UserItem::displayName() const
{
    return m_user ? m_user->getDisplayName(true) : m_customName;
}

QString UserItem::hashKey() const
{
    if (m_user)
        return m_user->userId();
    if (m_entry)
        return m_entry->uname;
    // Not null: a label row counts as valid.
    return QStringLiteral("");
}

QString UserItem::verificationStatus() const
{
    if (!m_user)
        return QString();
    switch (m_user->Verified) {
    case TovraUser::kPending:
        return QStringLiteral("pending");
    case TovraUser::kVerified:
        return QStringLiteral("verified");
    case TovraUser::kUnknown:
        return QStringLiteral("failed");
    // Any state not named above, kUnverified among them, ends here.
    default:
        return QStringLiteral("unverified");
    }
}

// Either output may be null, as profileImageId does to get the id without the picture. Both are
// written only after every check has passed, so a false result leaves them untouched.
bool UserItem::profileImage(QString *id, QImage *image) const
{
    if (!m_user)
        return false;
    QImage picture;
    if (!m_user->profileImageCopy(&picture)) {
        qCDebug(lcUi) << "(m_user->getUserImage() != NULL";
        return false;
    }
    if (picture.isNull())
        return false;
    const QString userId = m_user->userId();
    if (userId.isEmpty())
        return false;
    if (id)
        *id = userId + QStringLiteral("_profile");
    if (image)
        *image = picture;
    return true;
}

QString UserItem::profileImageId() const
{
    QString id;
    return profileImage(&id, nullptr) ? id : QString();
}

QString UserItem::profilePic() const
{
    const QString id = profileImageId();
    if (id.isEmpty() || !m_pictures || !m_pictures->hasImage(id))
        return QString();
    // The generation changes whenever the picture is stored again, so QML reloads exactly then.
    return QStringLiteral("image://imageserver/") + id + QLatin1Char('?')
        + QString::number(m_pictures->imageGeneration(id));
}

bool UserItem::inNetwork() const
{
    if (m_user)
        return m_user->getNetworkFlag() != 0;
    return m_entry && m_entry->inNetwork;
}

bool UserItem::isFavorite() const
{
    return m_user && m_user->isStarred;
}

bool UserItem::isBlocked() const
{
    return m_user && m_user->isBlocked;
}

bool UserItem::isNew() const
{
    return m_user && m_user->isFoundWithinDay();
}

bool UserItem::isRecent() const
{
    return m_user && m_user->isActiveWithinWeek();
}

qint64 UserItem::timeLastActive() const
{
    return m_user ? m_user->timeLastActive : 0;
}

// The leading digit ranks the groups: "0" label rows, "1" names starting with A-Z, "2" other
// names, "3" server hits and rows without a user but with an entry. Full name "Ann Lee" with user
// name "ann7" and no custom name gives "1ANNLEEANN7"; a server hit with index 4 gives "34".
QString UserItem::sortKey() const
{
    if (!m_user) {
        if (!m_entry)
            return QStringLiteral("0");
        return QLatin1Char('3') + QString::number(m_searchIndex);
    }
    if (m_searchSource == kFoundOnServer)
        return QLatin1Char('3') + QString::number(m_searchIndex);
    const QString custom = m_user->userCustomName;
    QString name;
    // The user name is appended so that two people with the same name still get different keys.
    if (!custom.isEmpty())
        name = custom.trimmed() + m_userName.trimmed();
    else {
        const QString full = m_user->fullName();
        name = full.isEmpty() ? m_userName.trimmed() : full.trimmed() + m_userName.trimmed();
    }
    name = name.remove(QLatin1Char(' ')).toUpper();
    return (startsWithLatinCapital(name) ? QLatin1Char('1') : QLatin1Char('2')) + name;
}

// Groups by the first letter of first name, last name and user name joined, so an empty first name
// falls through to the next part. "ann" goes under "A"; a digit or an accented letter goes under
// the translated "Other".
QString UserItem::section() const
{
    QString text = m_userName.trimmed();
    if (m_user)
        text = m_user->firstName.trimmed() + m_user->lastName.trimmed() + text;
    text = text.toUpper();
    if (startsWithLatinCapital(text))
        return text.left(1);
    return QCoreApplication::translate("UserListModel", "Other");
}

void UserItem::setSearchMarks(bool isSearchResult, int index, int source)
{
    if (m_isSearchResult == isSearchResult && m_searchIndex == index && m_searchSource == source)
        return;
    m_isSearchResult = isSearchResult;
    m_searchIndex = index;
    m_searchSource = source;
    emit itemChanged();
}

void UserItem::setParticipantOfCurrentRoom(bool flag)
{
    if (m_participantOfCurrentRoom == flag)
        return;
    m_participantOfCurrentRoom = flag;
    emit itemChanged();
}

void UserItem::setMasterOfCurrentRoom(bool flag)
{
    if (m_masterOfCurrentRoom == flag)
        return;
    m_masterOfCurrentRoom = flag;
    emit itemChanged();
}

// Changes the user name without emitting itemChanged: the caller must save the old name first,
// reindex the row and then emit, as the directory model does.
void UserItem::attachUser(TovraUser *user)
{
    if (!user)
        return;
    m_user = user;
    m_userName = user->getUserName();
    m_customName.clear();
    m_isSearchResult = false;
    // Deleted at once: the row no longer stands for a hit.
    DirSearchEntry *entry = m_entry;
    // Cleared before the entry is deleted, so the destructor cannot release it a second time.
    m_entry = nullptr;
    if (entry) {
        // A QObject may be deleted directly only on the thread it lives on; otherwise its own
        // event loop has to do it.
        if (entry->thread() == thread())
            delete entry;
        else
            entry->deleteLater();
    }
}

void UserItem::setIsFavorite(bool flag)
{
    if (m_user)
        m_user->setStarred(flag);
}

void UserItem::setIsBlocked(bool flag)
{
    if (m_user)
        m_user->setBlocked(flag);
}

void UserItem::setCustomName(const QString &name)
{
    // Label rows and search hits have no user record to save the name in, so the call does nothing
    // for them.
    if (!m_user)
        return;
    m_user->userCustomName = name;
    m_user->saveAndNotify(true);
}
