#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace TovraCore {
class TovraConvo;
class TovraUser;
} // namespace TovraCore

// Finds the conversation of a set of users, or creates it. Built on the caller's stack, fed with
// the peers' user names, asked once and thrown away; used on one thread at a time. One-to-one
// conversations are found again by their members (the core library derives the same id from the
// same member set); rooms and groups always get a fresh id, so every request creates one.
class TovraConvoFind : public QObject
{
    Q_OBJECT
public:
    TovraConvoFind(bool createIfMissing, int ttl, int bor, const QString &title, int convoType);

    // True when the name was not pending before; a second add only counts it again.
    bool addPendingUser(const QString &userHash);
    // The pending names that resolve to a stored user, in name order; the others are skipped.
    QList<TovraCore::TovraUser *> pendingUserList() const;
    // The found or created conversation; null when a pending name is unknown, when the core
    // library gives no id, or when nothing was found and creation is off.
    TovraCore::TovraConvo *findOrCreateConvo();

    TovraCore::TovraConvo *convo = nullptr; // not owned: the conversation list holds it
    bool createIfMissing = false;
    int ttl = 0; // lifetime (seconds) of a conversation created here
    int bor = 0; // burn-on-read (seconds) of a conversation created here
    int convoType = 0; // 0 one-to-one, 1 room, 2 group
    QString title; // of a room created here
    QMap<QString, int> pendingUsers; // user name -> times added, in key order
};
