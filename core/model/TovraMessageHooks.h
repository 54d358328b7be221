#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

namespace TovraCore {
class TovraUser;
}

// What the message records need of the signed-in session's account and contact manager, which live
// in the layers above the data model. Installed by the session layer on the GUI thread; read from
// any thread. An empty hook does nothing.
struct TovraMessageHooks
{
    // Stores the highest sequence number of a stored download batch in the account (lastMsgId;
    // the account refuses a value that is not newer) and saves the account.
    std::function<void(qint64 sequenceNumber)> setLastMsgId;
    // The contact manager's signalGetProfile: fetch the profiles of these users.
    std::function<void(const QList<TovraCore::TovraUser *> &users, bool needsBackup)> getProfile;
};

void setMessageHooks(const TovraMessageHooks &hooks);
TovraMessageHooks messageHooks();
