#pragma once

#include "core/api/TovraRequestContext.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>

// One step of the self-provisioning of a company account: the step's values (and an optional
// verification video) sealed by the core library, posted to the provisioning endpoint, and the
// reply decoded into the map from which the caller reads the next step. Created and deleted by
// the caller; built and answered on the task worker's thread.
class TovraProvisionUserContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraProvisionUserContext(
        const QVariantMap &values, const QByteArray &verificationData, int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    bool invalidEmailDomain = false; // server code 29
    bool wrongCode = false; // server code 30
    bool emailExists = false; // server code 6
    int nextStep = -1;
    QVariantMap values;
    QVariantMap reply;
    QByteArray verificationData;
    QMap<QString, QString> requestParts; // "json_secure", "json_id", "json", "key"

signals:
    void signalRequestCompleted(TovraProvisionUserContext *context);
};
