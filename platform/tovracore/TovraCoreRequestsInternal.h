#pragma once
// The sign-in envelope and the additional data of replies and session bytes, shared by the core
// library and its test-only server half.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Additional data that binds a sealed reply or session bytes to the device and the direction.
QByteArray tovraReplyAad(const QString &appId);
QByteArray tovraBytesAad(const QString &appId, bool towardsServer);

// The sign-in text: Base64(16-byte nonce || GCM result) under HKDF-SHA-256(refresh key, nonce,
// "tovra-login-v1"), bound to the app id. Empty on failure.
QString tovraSealLogin(
    const QByteArray &refreshKey, const QString &appId, const QJsonObject &request);
bool tovraOpenLogin(const QByteArray &refreshKey, const QString &appId, const QString &jsonSecure,
    QJsonObject *request);

// The registration envelope key: HKDF-SHA-256 of the ECDH secret of own and peer ("tovra-reg-v1"),
// as a serialised cipher key. Public data = curve byte + point; own has its private part (DER).
QByteArray tovraRegistrationKey(const QByteArray &ownPrivateDer, const QByteArray &peerPublicData);
// "json_id" of a registration request: hex of the first 16 bytes of SHA-256(ephemeral key).
QString tovraRegistrationId(const QByteArray &ephemeralPublicData);
