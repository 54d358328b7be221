#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class TovraCryptoContextGenResult;
class TovraCryptoDeviceInfo;
class TovraCryptoECKey;
class TovraCryptoRootKeys;
class tovraDBEvent;

// The key material of an account or device that comes to be without a password registration
// (single sign-on: a new user, a reset account, a further device, a password account moved over):
// makes the key set, gives the values the account and device requests send, writes the
// storage-key cache and, once the server has accepted, creates the local account. A plain object
// owned by the work flow; used on one thread at a time.
class TovraRegistrationContext : public QObject
{
    Q_OBJECT
public:
    // userName is kept as the account's name (trimmed, lower case).
    TovraRegistrationContext(
        const QString &userName, const QString &transactionId, QObject *parent = nullptr);
    ~TovraRegistrationContext() override;

    // The device information of this device; replaces the previous one. An empty salt makes a new
    // one (deviceSettingsBytes then gives it, for "ds.tvr").
    bool createDeviceInfo(const QString &deviceIdentifier, const QByteArray &deviceSalt);
    // Builds the key set from the inputs set (recovery key, device link, moved password account,
    // or new keys); with newDeviceKeys also a refresh key and the first fallback key.
    bool generateKeys(bool newDeviceKeys);
    // Writes "skc.tvr"/"skd.tvr" and returns the database key they give; empty on failure.
    QString writeStorageKeyFiles();
    // Opens the database with that key and saves the new account (and the fallback key pair).
    bool initAccount(tovraDBEvent *event);

    QByteArray deviceSettingsBytes() const;
    // The recovery key as the user writes it down (base32 text).
    QByteArray recoveryKeyBytes() const;
    QByteArray recoveryDataBytes() const;
    QByteArray signingPublicKey() const;
    QByteArray serverCommId() const;
    QByteArray messageProtocolId() const;
    QByteArray deviceSigningPublicKey() const;
    QString appIdText() const;
    bool hasKeys() const;

    QString userName;
    QString userHash;
    QString transactionId;
    QByteArray recoveryData;
    QString recoveryKey; // secret: never logged
    QByteArray passwordData;
    QString password; // secret: never logged
    const TovraCryptoRootKeys *deviceLinkData = nullptr; // not owned
    QByteArray signature;
    QByteArray newRefreshKey;
    std::unique_ptr<TovraCryptoECKey> fallbackKey;
    std::unique_ptr<TovraCryptoDeviceInfo> deviceInfo;
    std::unique_ptr<TovraCryptoContextGenResult> keySet;

private:
    QString m_deviceIdentifier;
};
