#include "core/store/TovraDBObject.h"

#include "core/store/TovraStoreHost.h"
#include "core/store/TovraStoreLog.h"

#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace {

constexpr qint64 kReapDelaySeconds = 60;

struct ReaperState
{
    QMutex reapMutex; // non-recursive: the destructors run under it and must not reap
    QList<TovraDBObject *> pending;
    qint64 nextSweepTime = 0;
};

// Never destroyed: records still pending at exit stay reachable and are not deleted, because
// their destructors could otherwise run after the statics they use are gone.
ReaperState &reaper()
{
    static ReaperState *state = new ReaperState;
    return *state;
}

qint64 reapNow()
{
    TovraStoreHost *host = storeHost();
    return host ? host->reapClockSeconds() : QDateTime::currentSecsSinceEpoch();
}

} // namespace

TovraDBObject::~TovraDBObject() = default;

bool TovraDBObject::Save()
{
    return !deleted && (id == -1 || dirty);
}

void TovraDBObject::reap()
{
    ReaperState &state = reaper();
    QMutexLocker locker(&state.reapMutex);
    if (reapTime != 0)
        return;
    deleted = true;
    const qint64 now = reapNow();
    reapTime = now + kReapDelaySeconds;

    int reaped = 0;
    if (now > state.nextSweepTime) {
        for (int i = state.pending.size() - 1; i >= 0; --i) {
            TovraDBObject *object = state.pending.at(i);
            if (object->reapTime < now) {
                state.pending.removeAt(i);
                delete object;
                ++reaped;
            }
        }
        state.nextSweepTime = now + kReapDelaySeconds;
    }
    state.pending.append(this);
    if (reaped > 0)
        qCDebug(lcStore) << reaped << "DB Objects reaped";
}

int TovraDBObject::pendingReapCount()
{
    ReaperState &state = reaper();
    QMutexLocker locker(&state.reapMutex);
    return state.pending.size();
}
