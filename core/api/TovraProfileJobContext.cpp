/*
 * Decides which users need their profile fetched again and counts the answers until the job can
 * end. The constructors filter through skipProfileFetch, and itemCount sets how many good answers
 * finish the job. The first failure ends it at once; later answers still raise finishedCount, but
 * finish() acts only once.
 */
#include "core/api/TovraProfileJobContext.h"

#include "core/model/TovraUser.h"
#include "core/runtime/TovraTime.h"
#include "platform/tovracore/TovraCoreStatus.h"

TovraProfileJobContext::TovraProfileJobContext(
    const QList<TovraCore::TovraUser *> &users, bool needsBackup)
    : TovraJobContext(ProfileJob, 0, 0)
    , needsBackup(needsBackup)
{
    for (TovraCore::TovraUser *user : users) {
        if (!skipProfileFetch(user))
            m_users.append(user);
    }
    itemCount = m_users.size();
}

TovraProfileJobContext::TovraProfileJobContext(TovraCore::TovraUser *user, bool needsBackup)
    : TovraJobContext(ProfileJob, 0, 1)
    , needsBackup(needsBackup)
{
    if (!skipProfileFetch(user))
        m_users.append(user);
}

bool TovraProfileJobContext::skipProfileFetch(TovraCore::TovraUser *user)
{
    // The cheap checks first: reading the signing key goes through the core library.
    if (!user || user->deleted || user->isHidden || user->isBlocked || !profileFetchDue(user))
        return true;
    int status = 0;
    return TovraCore::TovraUser::signingKeyFromCore(user, &status).isEmpty()
        || status != TOVRA_STATUS_OK;
}

bool TovraProfileJobContext::profileFetchDue(TovraCore::TovraUser *user)
{
    if (!user)
        return false;
    const qint64 last = user->lastProfileRequestTime.load();
    const qint64 now = currentUnixTime();
    // A last request time in the future counts as not due. With now at 10000, a last request at
    // 8200 is due (1800 s ago) and one at 8201 is not.
    return last <= now && now - last >= kRefetchSeconds;
}

void TovraProfileJobContext::emitJobCompleted()
{
    emit signalJobCompleted(this);
}

void TovraProfileJobContext::profileRequestDone(bool ok, const QString &reason)
{
    const int done = ++finishedCount;
    // A null reason would mean success to finish(), so a failure that comes without a text is
    // given a non-null one.
    if (!ok)
        finish(reason.isNull() ? QStringLiteral("") : reason);
    else if (done >= itemCount)
        finish(QString());
}
