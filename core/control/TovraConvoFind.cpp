// The conversation finder: one-to-one conversations looked up by their member set, rooms and
// groups always created afresh.

#include "core/control/TovraConvoFind.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraDBAdapter.h"

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

namespace {

TovraUser *storedUser(const QString &name)
{
    return static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(name));
}

} // namespace

TovraConvoFind::TovraConvoFind(
    bool createIfMissing_, int ttl_, int bor_, const QString &title_, int convoType_)
    : createIfMissing(createIfMissing_)
    , ttl(ttl_)
    , bor(bor_)
    , convoType(convoType_)
    , title(title_)
{ }

bool TovraConvoFind::addPendingUser(const QString &userHash)
{
    int &count = pendingUsers[userHash];
    return count++ == 0;
}

QList<TovraUser *> TovraConvoFind::pendingUserList() const
{
    QList<TovraUser *> users;
    for (auto it = pendingUsers.cbegin(); it != pendingUsers.cend(); ++it) {
        if (TovraUser *user = storedUser(it.key()))
            users.append(user);
    }
    return users;
}

TovraConvo *TovraConvoFind::findOrCreateConvo()
{
    QList<TovraUser *> users;
    if (convoType == TovraConvo::OneToOne) {
        // Without a peer the core library would hand out a group's id.
        if (pendingUsers.isEmpty())
            return convo;
        // Every peer must be known: a member set with one left out would name another conversation.
        for (auto it = pendingUsers.cbegin(); it != pendingUsers.cend(); ++it) {
            TovraUser *user = storedUser(it.key());
            if (!user)
                return convo;
            users.append(user);
        }
    }
    const QString vGroupID = TovraConvo::computeVGroupID(users, convoType);
    // Without an id there is nothing to find, and a record under the empty key would be found
    // again by every later failure, whoever its peer.
    if (vGroupID.isEmpty())
        return convo;
    if (!createIfMissing) {
        convo = TovraConvo::findConvo(vGroupID);
        return convo;
    }
    convo = TovraConvo::findOrCreate(vGroupID, [&] {
        auto *made = new TovraConvo(vGroupID, QString(), users, ttl, convoType, true, bor);
        if (convoType == TovraConvo::Room)
            made->setVGroupTag(title);
        return made;
    });
    return convo;
}
