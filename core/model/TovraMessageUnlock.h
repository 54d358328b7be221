#pragma once

#include "core/model/DecodeResult.h"

#include <QByteArray>
#include <QString>

namespace TovraCore {

class TovraInbox;
class TovraKeyPair;
class TovraMessage;
class TovraOutbox;
class TovraUser;

// The unlock of one downloaded message through the core library: its key looked up, its payload
// opened, the sender and the conversation it names checked, and for a copy of the account's own
// message its outbox made. Works on the record it is given for the length of one unlock, on the
// commit worker or a download job's thread; the record is not shared meanwhile.
class TovraMessageUnlock
{
public:
    explicit TovraMessageUnlock(TovraInbox &inbox)
        : m_inbox(inbox)
    { }

    // The whole unlock: key lookup, unlock, sender and conversation checks, and for a copy of an
    // own message its outbox (the record's convertedOutbox).
    DecodeResult unlockAndResolve(const QByteArray &payload);
    DecodeResult unlock(const QByteArray &payload);

    // tovraMsgDownloadErrorCheck on downloaded bytes; 0 = no error.
    static int checkDownloadError(const QByteArray &downloaded);
    // The user with that name: by alias hash, else created through the core library.
    static TovraUser *findOrCreateUser(const QString &userName);
    // Ids and public keys of a failed unlock; never message text or private keys.
    static void dumpDecodeError(TovraMessage *message, const DecodeResult &result);

private:
    DecodeResult unlockPayload(TovraKeyPair *keyPair);
    DecodeResult resolveOneToOne();
    DecodeResult resolveGroup();
    TovraOutbox *convertSyncedOutbox(int *status);

    TovraInbox &m_inbox;
};

} // namespace TovraCore
