#pragma once

#include "core/control/TovraGroupControlCreateSecureRoom.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace TovraCore {

class TovraConvo;

// Writes the state a control message describes onto the room's conversation: its settings (title,
// description, expiry, burn-on-read), its members with their signing keys, and its moderators.
// Holds no state; runs on the thread of the message being applied, like the conversation's own
// operations it calls.
class TovraRoomState
{
public:
    TovraRoomState() = delete;

    // A room's whole state, as a create message or a room this device first hears of gives it.
    // Moderators are added to the ones the conversation has.
    static void apply(TovraConvo *convo, const QStringList &masterIds,
        const QList<TovraGroupControlMember> &memberRecords, int ttl, const QString &title,
        const QString &description, int bor);
    // Title, expiry, burn-on-read and description, each change saved and announced.
    static void applySettings(
        TovraConvo *convo, const QString &title, int ttl, int bor, const QString &description);
    // True when every record named a known user. A member is marked verified only when the
    // record's key is the core library's current signing key for that user.
    static bool applyMemberRecords(
        TovraConvo *convo, const QList<TovraGroupControlMember> &memberRecords);
    // The moderators become exactly the known users among the ids.
    static void replaceMasters(TovraConvo *convo, const QStringList &masterIds);
};

} // namespace TovraCore
