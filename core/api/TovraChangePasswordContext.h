#pragma once

#include "core/api/TovraRequestContext.h"
#include "core/runtime/TovraSecretText.h"

#include <QByteArray>
#include <QString>

// Changes the account password on the server ("/doChangePw.php"). Created after a registration
// check proved the old password (materials A and B come from it) and after the local key file was
// sealed again with the new password; posted to the task service, deleted later by its creator.
class TovraChangePasswordContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraChangePasswordContext(const QString &oldPassword, const QString &newPassword,
        const QByteArray &keyBlobA, const QByteArray &keyBlobB, int requestId = 0);
    ~TovraChangePasswordContext() override;

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    TovraSecretText oldPassword;
    TovraSecretText newPassword;
    QByteArray keyBlobA;
    QByteArray keyBlobB;

signals:
    void signalRequestCompleted(TovraChangePasswordContext *context);
};
