#pragma once
// The payload objects of the account and device requests: value holders that give the JSON the
// server keeps for a user, a device and a device's first fallback key.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class TovraRegistrationContext;

// A device's first fallback key: "eccid", "eccpub", "eccsig". Empty when the device has none.
class TovraRegistrationECKey : public QObject
{
    Q_OBJECT
public:
    explicit TovraRegistrationECKey(
        const TovraRegistrationContext &registration, QObject *parent = nullptr);
    bool isEmpty() const { return publicKey.isEmpty(); }
    QJsonObject toJson() const;

    qint64 identifier = 0;
    QByteArray publicKey;
    QByteArray signature;
};

// A device: identifiers, signing key and signature, refresh key and its name sealed for the own
// devices. The name is read when the JSON is built.
class TovraRegistrationDevice : public QObject
{
    Q_OBJECT
public:
    // registration must outlive the object (the name is sealed with its key set).
    explicit TovraRegistrationDevice(
        const TovraRegistrationContext &registration, QObject *parent = nullptr);
    QJsonObject toJson() const;

    QString serverCommId; // lower-case hex
    QString messageProtocolId; // lower-case hex
    QString appId;
    QByteArray signingPublicKey;
    QByteArray signature;
    QByteArray refreshKey; // secret: only ever inside the sealed request
    TovraRegistrationECKey *initialFallbackKey = nullptr; // owned (child); null without one

private:
    const TovraRegistrationContext &m_registration;
};

// A user: name, its digest, the signing key, the product and the recovery data.
class TovraRegistrationUser : public QObject
{
    Q_OBJECT
public:
    explicit TovraRegistrationUser(
        const TovraRegistrationContext &registration, QObject *parent = nullptr);
    QJsonObject toJson() const;

    QString userHash;
    QString userName;
    QByteArray signingPublicKey;
    int product = 0;
    QByteArray recoveryData; // secret: only ever inside the sealed request
};
