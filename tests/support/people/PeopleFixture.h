#pragma once

// The people of the contact screens' tests and bench: a signed-in account on a temporary
// encrypted store holding a dozen users of every kind (favourite, recent, new, blocked, verified,
// pending, failed, unverified, nameless, starting with a digit) and the hits of a directory
// search, shown by the program's own user directory model. One per process, since the signed-in
// session is process-wide. GUI thread.
//
// The dozen, by user name (the signed-in user is "alice"):
//   anna     Anna Berg      favourite, recent, verified
//   bruno    Bruno Costa    favourite, recent, pending
//   carla    Carla Diaz     favourite, unverified
//   dmitri   Dmitri Egorov  recent, verified
//   elif     Elif Fidan     new (found within the day), unverified
//   frank    Frank Gallo    blocked, verified
//   greta    Greta Hahn     blocked, unverified
//   hiro     Hiro Ito       verification failed
//   ines     (no names)     verified; shown by her user name
//   jonas    Jonas Klein    verified
//   8ball    (no names)     verified; sorted last, under "Other"
//   kemal    Kemal Lind     pending
// Directory hits (after setSearchHits()): server users "zoe.remote" and "yara.remote", not local.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TovraUserDirectoryModel;

namespace ModelTest {
class Fixture;
} // namespace ModelTest

class PeopleFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *directoryModel READ directoryModelObject CONSTANT)
    Q_PROPERTY(QString myUserId READ myUserId CONSTANT)
    Q_PROPERTY(bool ready READ isReady CONSTANT)
    Q_PROPERTY(QString errorText READ errorText CONSTANT)

public:
    // The process's one fixture, made on first use and destroyed with the application.
    static PeopleFixture *shared();
    ~PeopleFixture() override;

    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }
    QString myUserId() const;
    TovraUserDirectoryModel *directory() const { return m_directory; }
    QObject *directoryModelObject() const;

    // Back to the dozen people above on a fresh store, without search hits. False on failure.
    Q_INVOKABLE bool reset();
    // Adds `count` plain contacts "<prefix>0001", ... named "<Prefix> 0001"; returns how many
    // were made. For the bench's large directories.
    Q_INVOKABLE int addContacts(int count, const QString &prefix = QStringLiteral("user"));
    // A contact of that user name (with the given names), as a look-up that found the user makes
    // it; false when it cannot be made.
    Q_INVOKABLE bool addContact(const QString &userName, const QString &firstName = QString(),
        const QString &lastName = QString());
    // The user id (the rows' hash key) of a listed user or a current search hit; empty when none.
    Q_INVOKABLE QString hashOf(const QString &userName) const;
    Q_INVOKABLE bool setNames(
        const QString &userName, const QString &firstName, const QString &lastName);
    // Active that long ago (within a week: a recent contact); -1: never.
    Q_INVOKABLE bool setLastActive(const QString &userName, int secondsAgo);
    Q_INVOKABLE bool setFavorite(const QString &userName, bool favorite);
    Q_INVOKABLE bool setBlocked(const QString &userName, bool blocked);
    // "verified", "pending", "unverified" or "failed".
    Q_INVOKABLE bool setVerification(const QString &userName, const QString &state);
    // Replaces the directory hits: each entry a map of userName, fullName and, optionally, id;
    // a hit whose user name is a local contact marks that contact's row instead.
    Q_INVOKABLE void setSearchHits(const QVariantList &hits);
    // The default hits: two server users that are no local contacts.
    Q_INVOKABLE void setDefaultSearchHits();
    Q_INVOKABLE void clearSearchHits();
    Q_INVOKABLE QStringList userNames() const;

private:
    PeopleFixture();
    bool populate();
    // Hands the user list's queued notices to the directory, so a change is visible on return.
    static void deliver();

    std::unique_ptr<ModelTest::Fixture> m_store;
    TovraUserDirectoryModel *m_directory = nullptr; // child
    QStringList m_hitIds;
    bool m_ready = false;
    QString m_error;
};
