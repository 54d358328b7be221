#pragma once

#include "core/api/TovraApiHost.h"

// The server API client's host in the program: the session's core-library context, the data
// model's lists behind the backup gates, the member check of a conversation backup and the key
// verification manager. Any thread.
class TovraProgramApiHost : public TovraApiHost
{
public:
    TovraRequestContext *makeProfileRequest(
        TovraCore::TovraUser *user, TovraProfileJobContext *job) override;
    QList<TovraCore::TovraUser *> usersNeedingValidation() override;
    TovraRequestContext *makeBackupValidation(const QList<TovraCore::TovraUser *> &users) override;
    bool contactBackupPending() override;
    bool handleRequest(TovraTaskThread *worker, TovraRequestContext *context) override;
    bool openSocketSession(TovraTaskThread *worker, TovraRequestContext *context) override;
    bool hasActiveSession() override;
    bool encryptServerSessionBytes(const QByteArray &plain, QByteArray *cipher) override;
    bool decryptServerSessionBytes(const QByteArray &cipher, QByteArray *plain) override;
    QString userNameHash() override;
    QString contextAppId() override;
    QString contextDevId() override;
    QString sessionAppId() override;
    bool networkIsOnline(QNetworkConfigurationManager *&manager, QObject *parent) override;
    bool postponeVerification(TovraNotNowVerificationContext *context) override;
    void updateRoomSigningKeys(const QString &userIdHash) override;
};
