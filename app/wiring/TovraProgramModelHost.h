#pragma once

#include "core/model/TovraModelHost.h"

// The data model's host in the program: the signed-in session, its account and contact manager,
// the environment manager and the requests of the server API. Any thread.
class TovraProgramModelHost : public TovraModelHost
{
public:
    qint64 appClockNow() override;
    bool defaultLifetime(qint32 *lifetime) override;
    qint32 maxMessageTTL() override;
    qint32 maxMessageBOR() override;
    TovraCore::TovraAccount *account() override;
    void contactBackupNeeded() override;
    void clearContactBackupNeeded() override;
    qint32 accountBackupVersion() override;
    void setLastMsgId(qint64 sequenceNumber) override;
    void getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup) override;
    bool postContactBackup(TovraCore::TovraContactMan *manager) override;
    bool postContactRestore(TovraCore::TovraContactMan *manager) override;
    bool postRotateKeys(int number, bool fallback) override;
    bool postStateAck(
        const QString &msgID, const QString &ackText, const QString &vGroupID) override;
};
