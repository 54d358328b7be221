#pragma once

// Provisioning of company accounts and the device link.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>

class TovraRootKeysSource;

// The four parts of a provisioning step ("json_secure", "json_id", "json" with every value
// redacted, "key" that opens the reply); empty for an empty map or when the request cannot be
// sealed. Text, int and 64-bit integer values are sent; others are left out.
QMap<QString, QString> tovraProvisionUserRequestJson(
    const QVariantMap &fields, const QByteArray &verificationData);
// The reply of a provisioning step opened with key: texts as QString, bytes as QByteArray,
// numbers as qint64. *status gets the core status, *apiCode the server code.
QVariantMap tovraProvisionUserResult(
    const QByteArray &reply, const QString &key, int *status, int *apiCode);
// The verification data of a provisioning step encrypted for the "blob" part; empty on failure.
QByteArray tovraProvisionEncodeVerificationData(const QByteArray &data);
// The open session as the source of the signed-in account's root keys for a device link: asks
// the active session when the keys are needed (none without one). GUI thread.
const TovraRootKeysSource *tovraOpenSessionRootKeys();
