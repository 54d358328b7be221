/*
 * Fills a test store with a fixed set of people and drives the user directory model over it.
 * Changes go through TovraUser objects, and deliver() then runs the queued calls at once, so their
 * effects have arrived when the method returns. reset() rebuilds the state in a strict order:
 * detach the model, flush pending work, close and reopen the store, create the people, attach the
 * list. Search hits go to the model directly, and the ids of those without a local user are kept
 * in m_hitIds for hashOf().
 */
#include "PeopleFixture.h"

#include "core/api/DirSearchEntry.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraGlobalLists.h"
#include "ui/models/TovraUserDirectoryModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMap>
#include <QPointer>

using TovraCore::DirSearchEntry;
using TovraCore::TovraUser;

namespace {

constexpr qint64 kDay = 86400;

// The users' "new" and "recent" marks are judged against the wall clock.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

struct Person
{
    const char *userName;
    const char *firstName;
    const char *lastName;
    bool favorite;
    bool blocked;
    bool recent;
    bool isNew;
    qint32 verified;
};

// The dozen; the header lists them.
const Person kPeople[] = {
    { "anna", "Anna", "Berg", true, false, true, false, TovraUser::kVerified },
    { "bruno", "Bruno", "Costa", true, false, true, false, TovraUser::kPending },
    { "carla", "Carla", "Diaz", true, false, false, false, TovraUser::kUnverified },
    { "dmitri", "Dmitri", "Egorov", false, false, true, false, TovraUser::kVerified },
    { "elif", "Elif", "Fidan", false, false, false, true, TovraUser::kUnverified },
    { "frank", "Frank", "Gallo", false, true, false, false, TovraUser::kVerified },
    { "greta", "Greta", "Hahn", false, true, false, false, TovraUser::kUnverified },
    { "hiro", "Hiro", "Ito", false, false, false, false, TovraUser::kUnknown },
    { "ines", "", "", false, false, false, false, TovraUser::kVerified },
    { "jonas", "Jonas", "Klein", false, false, false, false, TovraUser::kVerified },
    { "8ball", "", "", false, false, false, false, TovraUser::kVerified },
    { "kemal", "Kemal", "Lind", false, false, false, false, TovraUser::kPending },
};

// A QPointer turns null by itself when the application deletes its child, so a later shared()
// makes a fresh fixture instead of returning a dead one.
QPointer<PeopleFixture> s_shared;

} // namespace

PeopleFixture *PeopleFixture::shared()
{
    if (!s_shared) {
        s_shared = new PeopleFixture;
        // Gone before the application, while the store can still be closed in order.
        s_shared->setParent(QCoreApplication::instance());
    }
    return s_shared;
}

PeopleFixture::PeopleFixture()
    : m_store(new ModelTest::Fixture)
    , m_directory(new TovraUserDirectoryModel(this))
{
    if (!m_store->setUp()) {
        m_error = QStringLiteral("the signed-in account could not be made");
        return;
    }
    m_ready = reset();
}

PeopleFixture::~PeopleFixture()
{
    // The directory is a child of this object and outlives this body, so it must let go of the
    // user list before the store closes. Queued calls run before deferred deletions, while their
    // receivers still exist, and objects awaiting deletion go while the database is still open.
    m_directory->detachUserList();
    deliver();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_store->closeDatabase();
    m_store->tearDown();
}

QObject *PeopleFixture::directoryModelObject() const
{
    return m_directory;
}

QString PeopleFixture::myUserId() const
{
    return m_store->alice.userName;
}

void PeopleFixture::deliver()
{
    // Delivers only queued slot and method calls, to all receivers living in this thread. Deferred
    // deletions are not included, hence the separate call for them in reset() and the destructor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

bool PeopleFixture::reset()
{
    // A failure after this point returns with the directory still detached and the reason in
    // m_error.
    m_directory->detachUserList();
    m_hitIds.clear();
    deliver();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_store->closeDatabase();
    if (!m_store->openDatabase()) {
        m_error = QStringLiteral("the store could not be opened");
        return false;
    }
    if (!populate())
        return false;
    m_directory->setUserList(tovraUserList());
    deliver();
    return true;
}

bool PeopleFixture::populate()
{
    // One clock reading serves the whole table, so the gaps between people's times are exact even
    // if the loop crosses a second.
    const qint64 at = now();
    int order = 0;
    for (const Person &p : kPeople) {
        int status = 0;
        TovraUser *user = TovraUser::createUserWithUsername(QString::fromUtf8(p.userName), &status);
        if (!user) {
            m_error
                = QStringLiteral("user %1 could not be made").arg(QString::fromUtf8(p.userName));
            return false;
        }
        user->setFirstName(QString::fromUtf8(p.firstName));
        user->setLastName(QString::fromUtf8(p.lastName));
        user->isStarred = p.favorite;
        user->isBlocked = p.blocked;
        user->Verified = p.verified;
        // Found long ago unless new; the recent ones were active in the last days, each an hour
        // apart so that their order is fixed (anna most recently).
        user->timeFound = p.isNew ? at - 3600 : at - 30 * kDay;
        // order counts every person, not just the recent ones: anna (0) was active 172800 seconds
        // ago, bruno (1) 176400 and dmitri (3) 183600. The others get 60 days.
        user->timeLastActive = p.recent ? at - 2 * kDay - 3600 * order : at - 60 * kDay;
        user->dirty = true;
        user->save();
        ++order;
    }
    return true;
}

// With count 2 and prefix bulk this makes bulk0001 and bulk0002, with first name Bulk and last
// names 0001 and 0002. A user that cannot be made is skipped, so the result may be below count; a
// count of zero or less makes none.
int PeopleFixture::addContacts(int count, const QString &prefix)
{
    QString upper = prefix;
    if (!upper.isEmpty())
        upper[0] = upper.at(0).toUpper();
    int made = 0;
    for (int i = 1; i <= count; ++i) {
        // Padding to four digits keeps the names in numeric order when sorted as text, up to 9999.
        const QString number = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        int status = 0;
        TovraUser *user = TovraUser::createUserWithUsername(prefix + number, &status);
        if (!user)
            continue;
        user->setFirstName(upper);
        user->setLastName(number);
        user->timeFound = now() - 30 * kDay;
        user->dirty = true;
        user->save();
        ++made;
    }
    deliver();
    return made;
}

bool PeopleFixture::addContact(
    const QString &userName, const QString &firstName, const QString &lastName)
{
    int status = 0;
    TovraUser *user = TovraUser::createUserWithUsername(userName, &status);
    if (!user)
        return false;
    user->setFirstName(firstName);
    user->setLastName(lastName);
    user->saveAndNotify(false);
    deliver();
    return true;
}

QString PeopleFixture::hashOf(const QString &userName) const
{
    if (TovraUser *user = TovraUser::findByName(userName))
        return user->userId();
    // After the default hits, and with no local user of that name, zoe.remote gives id-zoe.remote.
    // A hit that came with an explicit id is found here only if that id has the same form.
    for (const QString &id : m_hitIds)
        if (id == QStringLiteral("id-") + userName)
            return id;
    return QString();
}

bool PeopleFixture::setNames(
    const QString &userName, const QString &firstName, const QString &lastName)
{
    TovraUser *user = TovraUser::findByName(userName);
    if (!user)
        return false;
    user->setFirstName(firstName);
    user->setLastName(lastName);
    user->saveAndNotify(false);
    deliver();
    return true;
}

bool PeopleFixture::setLastActive(const QString &userName, int secondsAgo)
{
    TovraUser *user = TovraUser::findByName(userName);
    if (!user)
        return false;
    // 0 gives the present moment and 3600 an hour ago; a negative value stores 0 instead of a
    // time.
    user->timeLastActive = secondsAgo < 0 ? 0 : now() - secondsAgo;
    user->saveAndNotify(false);
    deliver();
    return true;
}

bool PeopleFixture::setFavorite(const QString &userName, bool favorite)
{
    TovraUser *user = TovraUser::findByName(userName);
    if (!user)
        return false;
    user->setStarred(favorite);
    deliver();
    return true;
}

bool PeopleFixture::setBlocked(const QString &userName, bool blocked)
{
    TovraUser *user = TovraUser::findByName(userName);
    if (!user)
        return false;
    user->setBlocked(blocked);
    deliver();
    return true;
}

bool PeopleFixture::setVerification(const QString &userName, const QString &state)
{
    TovraUser *user = TovraUser::findByName(userName);
    if (!user)
        return false;
    if (state == QLatin1String("verified"))
        user->setVerified();
    else if (state == QLatin1String("pending"))
        user->setVerificationPending();
    else if (state == QLatin1String("unverified"))
        user->setUnverified();
    else if (state == QLatin1String("failed")) {
        // This state is written straight to the field, so the save and the notification have to be
        // done here.
        user->Verified = TovraUser::kUnknown;
        user->saveAndNotify(false);
    } else {
        return false;
    }
    deliver();
    return true;
}

void PeopleFixture::setSearchHits(const QVariantList &hits)
{
    // QMap sorts its keys as text, so the zero-padded position keeps the hits in the order given:
    // 0002 comes before 0010, whereas 2 would come after 10.
    QMap<QString, TovraSearchResult *> results;
    m_hitIds.clear();
    int index = 0;
    for (const QVariant &hit : hits) {
        const QVariantMap entry = hit.toMap();
        const QString name = entry.value(QStringLiteral("userName")).toString();
        TovraUser *local = TovraUser::findByName(name);
        QString id = entry.value(QStringLiteral("id")).toString();
        // An explicit id wins; failing that, a known user's own id is used, and for a stranger id-
        // plus the name. Only strangers' ids are remembered, since hashOf() finds the others
        // through TovraUser.
        if (id.isEmpty())
            id = local ? local->userId() : QStringLiteral("id-") + name;
        if (!local)
            m_hitIds << id;
        // Keyed as the search service keys them: by position.
        results.insert(QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0')),
            new DirSearchEntry(DirSearchEntry::kServerResult, index, name, id,
                entry.value(QStringLiteral("fullName")).toString(), true, local));
        ++index;
    }
    m_directory->slotSearchItems(results);
    deliver();
}

void PeopleFixture::setDefaultSearchHits()
{
    setSearchHits({ QVariantMap { { QStringLiteral("userName"), QStringLiteral("zoe.remote") },
                        { QStringLiteral("fullName"), QStringLiteral("Zoe Remote") } },
        QVariantMap { { QStringLiteral("userName"), QStringLiteral("yara.remote") },
            { QStringLiteral("fullName"), QStringLiteral("Yara Remote") } } });
}

void PeopleFixture::clearSearchHits()
{
    m_hitIds.clear();
    m_directory->clearPreviousSearch();
    deliver();
}

QStringList PeopleFixture::userNames() const
{
    // Lists the table, not the store, so contacts added by a test are left out.
    QStringList names;
    for (const Person &p : kPeople)
        names << QString::fromUtf8(p.userName);
    return names;
}
