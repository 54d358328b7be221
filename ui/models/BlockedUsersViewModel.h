#pragma once

#include <QIdentityProxyModel>
#include <QSet>
#include <QString>

// The blocked-users drawer's view of a user list: every role comes from the source except
// isBlocked, which shows the user's pending choice (a toggled row reads as not blocked). Applying
// unblocks the toggled users in one step. GUI thread.
class BlockedUsersViewModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit BlockedUsersViewModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;

    bool isPending(const QString &hash) const { return m_pending.contains(hash); }
    int pendingCount() const { return m_pending.size(); }

public slots:
    // Drops the pending choices.
    void reset();
    // hash is a row's hashKey (the user's clear-text id).
    void toggleBlockedUser(const QString &hash);
    // Unblocks every toggled user but the signed-in one, then drops the choices.
    void unblockPendingUsers();

private:
    void resetModel();

    QSet<QString> m_pending;
};
