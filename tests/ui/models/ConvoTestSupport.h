#pragma once

// Conversations of a signed-in account on a temporary encrypted store, made the way the services
// make them, for the conversation list model tests.

#include "WorkerSupport.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraRoomEventLog.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraGlobalLists.h"

#include <QThread>

#include <functional>
#include <memory>

namespace ConvoTest {

using TovraCore::DbMsgEvent;
using TovraCore::TovraConvo;
using TovraCore::TovraUser;

using ModelThreads::onWorker;

inline TovraUser *contact(const QString &name)
{
    int status = 0;
    return TovraUser::createUserWithUsername(name, &status);
}

// A user whose name is not known (yet).
inline TovraUser *nameless(const QString &seed)
{
    TovraUser *user = contact(seed);
    if (user) {
        user->userName.clear();
        user->nameDecoded = true;
    }
    return user;
}

inline TovraConvo *oneToOne(TovraUser *peer)
{
    const QString id = TovraConvo::computeVGroupID({ peer }, TovraConvo::OneToOne);
    return new TovraConvo(id, QString(), { peer }, 3600, TovraConvo::OneToOne, true, 0);
}

inline TovraConvo *groupOrRoom(
    const QString &id, int type, const QString &title, const QList<TovraUser *> &users)
{
    return new TovraConvo(id, title, users, 3600, type, true, 0);
}

// Gives a room or group the first event of its control log: it now counts as synchronized.
inline bool synchronize(TovraConvo *convo)
{
    const QString msgId = QStringLiteral("m").repeated(20) + convo->vGroupId().left(12)
        + QStringLiteral("0123456789ab");
    auto *event = new DbMsgEvent(msgId, QByteArray(32, 'k'), QStringLiteral("h").repeated(32),
        QStringLiteral("a").repeated(32), 4001, 1, 1700000000);
    if (convo->addMsgEvent(event))
        return true;
    delete event;
    return false;
}

} // namespace ConvoTest
