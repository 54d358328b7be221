/*
 * Stands in for the application when the call client looks up users or reports what happened. The
 * test fills in the answers and the client's lookups read them back, while each notice method
 * turns its arguments into a line of text and adds it to one list. A single mutex guards both the
 * answers and the lines, and the getters hand out copies, so the test may change or read them
 * while other threads call in. Notices change no answer.
 */
#pragma once

// A call host for the call client's tests: users and answers the test sets, and every notice
// recorded as one line ("callConnectionEnded true lost", "updateAudioMuteState false", ...).
// Safe from any thread; installs itself for its lifetime and puts back the host it replaced.

#include "calls/CallHost.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

class RecordingCallHost : public CallHost
{
public:
    // The host in place is noted before this one takes over. Hosts nest: with A made first and B
    // second, B must be destroyed first, because its destructor installs A again.
    RecordingCallHost()
        : m_previous(CallHost::current())
    {
        // The members are built by now, so a call from another thread can be answered at once.
        CallHost::install(this);
    }
    ~RecordingCallHost() override { CallHost::install(m_previous); }
    RecordingCallHost(const RecordingCallHost &) = delete;
    RecordingCallHost &operator=(const RecordingCallHost &) = delete;

    // ---- What the test sets ----
    void setSelf(const CallUserInfo &self)
    {
        QMutexLocker lock(&m_mutex);
        m_self = self;
    }
    // A user of the user list (found by id and by name).
    void addUser(const CallUserInfo &user)
    {
        QMutexLocker lock(&m_mutex);
        // Adding the same id again replaces the entry here, but a former name stays findable in
        // the name table.
        m_usersById.insert(user.userId, user);
        m_usersByName.insert(user.userName, user);
    }
    // A user only the store holds (found by storedUserById).
    void addStoredUser(const CallUserInfo &user)
    {
        QMutexLocker lock(&m_mutex);
        m_storedById.insert(user.userId, user);
    }
    void setNetworkId(const QString &id)
    {
        QMutexLocker lock(&m_mutex);
        m_networkId = id;
    }
    void setOwnPicture(const QByteArray &jpeg)
    {
        QMutexLocker lock(&m_mutex);
        m_picture = jpeg;
    }

    // ---- What the call client did ----
    QStringList notices() const
    {
        QMutexLocker lock(&m_mutex);
        return m_notices;
    }
    // Counts whole lines: "callConnectionEnded true" does not match "callConnectionEnded true
    // lost". It must not lock here, since notices() does and the mutex is not recursive.
    int count(const QString &notice) const { return notices().count(notice); }
    void clearNotices()
    {
        QMutexLocker lock(&m_mutex);
        m_notices.clear();
    }

    // ---- CallHost ----
    CallUserInfo selfUser() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_self;
    }
    CallUserInfo userById(const QString &userId) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_usersById.value(userId);
    }
    CallUserInfo storedUserById(const QString &userId) const override
    {
        QMutexLocker lock(&m_mutex);
        // A stored entry wins over the user list; an id in neither gives a default CallUserInfo.
        return m_storedById.value(userId, m_usersById.value(userId));
    }
    CallUserInfo userByName(const QString &userName) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_usersByName.value(userName);
    }
    QString networkId() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_networkId;
    }
    QByteArray ownPicture(int maxBytes) const override
    {
        QMutexLocker lock(&m_mutex);
        // All or nothing: a picture of 100 bytes is returned whole for a limit of 100, and an
        // empty array for 99.
        return m_picture.size() <= maxBytes ? m_picture : QByteArray();
    }
    void callConnectionEnded(bool connectionLost, const QString &error) override
    {
        // Without an error text the line would end in a space; trimmed() leaves
        // "callConnectionEnded false".
        record(QStringLiteral("callConnectionEnded %1 %2")
                   .arg(connectionLost ? QStringLiteral("true") : QStringLiteral("false"), error)
                   .trimmed());
    }
    void callUserJoined() override { record(QStringLiteral("callUserJoined")); }
    void callUserLeft() override { record(QStringLiteral("callUserLeft")); }
    void updateAudioMuteState(bool mute) override
    {
        record(QStringLiteral("updateAudioMuteState ") + boolText(mute));
    }
    void updateCameraMuteState(bool mute) override
    {
        record(QStringLiteral("updateCameraMuteState ") + boolText(mute));
    }
    void showCallInviteNotificationToast(
        const QString &inviter, const QStringList &invitees) override
    {
        // Inviter "ann" with invitees "bob" and "cid" gives "showCallInviteNotificationToast ann
        // (bob, cid)"; an empty list gives "()".
        record(QStringLiteral("showCallInviteNotificationToast %1 (%2)")
                   .arg(inviter, invitees.join(QStringLiteral(", "))));
    }
    void acceptIncomingCall() override { record(QStringLiteral("acceptIncomingCall")); }
    void declineIncomingCall() override { record(QStringLiteral("declineIncomingCall")); }

private:
    static QString boolText(bool value)
    {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    }
    void record(const QString &notice)
    {
        QMutexLocker lock(&m_mutex);
        m_notices << notice;
    }

    CallHost *m_previous;
    mutable QMutex m_mutex;
    CallUserInfo m_self;
    QHash<QString, CallUserInfo> m_usersById;
    QHash<QString, CallUserInfo> m_usersByName;
    QHash<QString, CallUserInfo> m_storedById;
    QString m_networkId;
    QByteArray m_picture;
    QStringList m_notices;
};
