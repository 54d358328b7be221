/*
 * Copies the state given by a control message onto a conversation. apply writes the settings
 * first, then the members, then the moderators, and saves once more at the end to cover the last
 * two. Ids and names that match no known user are skipped, and the rest still takes effect.
 */
#include "core/control/TovraRoomState.h"

#include "core/api/EnvironmentMgr.h"
#include "core/control/TovraSecureRoomSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"

namespace TovraCore {

using namespace RoomSupport;

void TovraRoomState::apply(TovraConvo *convo, const QStringList &masterIds,
    const QList<TovraGroupControlMember> &memberRecords, int ttl, const QString &title,
    const QString &description, int bor)
{
    if (!convo)
        return;
    applySettings(convo, title, ttl, bor, description);
    applyMemberRecords(convo, memberRecords);
    for (const QString &id : masterIds)
        if (TovraUser *user = TovraUser::findByUserID(id))
            convo->addRoomMaster(user, false);
    convo->dirty = true;
    convo->Save();
}

void TovraRoomState::applySettings(
    TovraConvo *convo, const QString &title, int ttl, int bor, const QString &description)
{
    convo->setVGroupTag(title);
    convo->setDestructTime(ttl);
    // Compared first, so an unchanged value costs no extra save; the description below is written
    // and announced in any case.
    if (convo->bor != bor) {
        convo->bor = bor;
        saveAndAnnounce(convo);
    }
    convo->roomPurpose = description;
    saveAndAnnounce(convo);
}

bool TovraRoomState::applyMemberRecords(
    TovraConvo *convo, const QList<TovraGroupControlMember> &memberRecords)
{
    if (!convo)
        return false;
    // An unknown name lowers the result but does not stop the loop, so the other members are still
    // applied.
    bool allResolved = true;
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    const bool transitiveTrust = environment && environment->requireTransitiveTrust();
    const QString self = selfUserName();
    for (const TovraGroupControlMember &record : memberRecords) {
        auto *user = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(record.name()));
        if (!user) {
            allResolved = false;
            continue;
        }
        // Another member's word about a key is not proof of it: only a key that is the one
        // the core library holds for the user now counts as verified.
        const QByteArray key = record.pubkey();
        // Without the check for an empty key, two missing keys would compare equal and mark the
        // user verified.
        if (!transitiveTrust && !key.isEmpty() && key == user->signingKey()) {
            user->setVerifiedState(true);
            user->setAppsVerified();
        }
        // This account is left out of the user list, yet its signing key is recorded below like
        // the others'.
        if (user->getUserName() != self)
            convo->addUser(user);
        convo->setUserSigningKeyByID(user->userId(), key);
    }
    return allResolved;
}

void TovraRoomState::replaceMasters(TovraConvo *convo, const QStringList &masterIds)
{
    // Unknown ids drop out, so a list without a known user leaves no moderators. The conversation
    // must not be null.
    QList<TovraUser *> users;
    for (const QString &id : masterIds)
        if (TovraUser *user = TovraUser::findByUserID(id))
            users.append(user);
    convo->setRoomMasters(users);
}

} // namespace TovraCore
