#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class TovraDBObject;
class TovraNotifyList;

namespace TovraCore {
class TovraConvo;
class TovraUser;
} // namespace TovraCore

// Tells the room screens which members of the open room have no verified signing key yet (only
// a moderator is told), lets the user dismiss each one until sign-out, and keeps readable names
// for user names. GUI thread; the user list's changes arrive queued.
class UnverifiedUsersHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant unverified READ unverified NOTIFY unverifiedChanged)

public:
    explicit UnverifiedUsersHelper(QObject *parent = nullptr);
    ~UnverifiedUsersHelper() override;

    QVariant unverified() const;

    Q_INVOKABLE void ignoreUnverifiedUser(QString user);
    // The readable name kept for a user name; empty when there is none.
    Q_INVOKABLE QString getNameFromEmail(QString email) const;

    void setUserList(TovraNotifyList *list);
    void detachUserList();
    // Forgets the last check and the names; the dismissed users stay.
    void clear();
    // Lists the members without a member signing key, when the signed-in user is a moderator.
    void checkConvoUsers(TovraCore::TovraConvo *convo, const QList<TovraCore::TovraUser *> &users,
        bool masterOfRoom);

public slots:
    void slotUserAdded(TovraDBObject *item);
    void slotUserDeleted(TovraDBObject *item);
    void slotUserChanged(TovraDBObject *item);

signals:
    void unverifiedChanged();
    void modelChanged();

private:
    bool m_stopped = false;
    TovraNotifyList *m_list = nullptr; // not owned
    QMap<QString, QString> m_names;
    QStringList m_unverified;
    QStringList m_ignored;
    // Raised on every attach and detach: a signal queued for an earlier attachment is dropped.
    quint64 m_attachment = 0;
};
