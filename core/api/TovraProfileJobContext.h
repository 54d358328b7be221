#pragma once

#include "core/api/TovraJobContext.h"

#include <QList>

namespace TovraCore {
class TovraUser;
}

// A list of users whose profiles are fetched again: the task service sends one profile request per
// user and the job reports once, through finish() and then signalJobCompleted. Made on any thread;
// once posted, only the task worker's thread touches it until it completes.
class TovraProfileJobContext : public TovraJobContext
{
    Q_OBJECT
public:
    static constexpr qint64 kRefetchSeconds = 1800;

    // Keeps the users whose profile is due (skipProfileFetch false); itemCount = number kept.
    TovraProfileJobContext(const QList<TovraCore::TovraUser *> &users, bool needsBackup);
    TovraProfileJobContext(TovraCore::TovraUser *user, bool needsBackup);

    // Released, hidden or blocked users, users without a signing key and users asked for within
    // the last 1800 s are skipped.
    static bool skipProfileFetch(TovraCore::TovraUser *user);
    // True when the user's lastProfileRequestTime lies at least 1800 s in the past (the runtime's
    // currentUnixTime).
    static bool profileFetchDue(TovraCore::TovraUser *user);

    // One profile request answered; the last one (or a failure) finishes the job.
    void profileRequestDone(bool ok, const QString &reason);

    const QList<TovraCore::TovraUser *> &users() const { return m_users; }
    const bool needsBackup;

signals:
    void signalJobCompleted(TovraProfileJobContext *job);

protected:
    void emitJobCompleted() override;

private:
    QList<TovraCore::TovraUser *> m_users; // not owned
};
