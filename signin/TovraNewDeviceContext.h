#pragma once

#include "core/api/TovraSocketRequestContext.h"
#include "crypto/TovraCryptoHolders.h"

#include <QByteArray>
#include <QPair>
#include <QString>

class DeviceLinkCrypto;

// The wait of a device being added from another, signed-in device: a socket session of the
// message server, opened with the user hash and the transaction id, that receives the one key
// payload the other device pushed. Completes with signalRequestCompleted once the payload (or a
// failure) is in; the caller then decodes the root keys with its device-link object.
class TovraRequestNewDeviceContext : public TovraSocketRequestContext
{
    Q_OBJECT
public:
    // deviceLink is not owned and must outlive the context.
    TovraRequestNewDeviceContext(const QString &serverUrl, const QString &userName,
        qint64 transactionId, const QString &clientVersion, DeviceLinkCrypto *deviceLink);

    bool processResponse() override;
    void emitCompleted() override { emit signalRequestCompleted(this); }

    // The device-link object's last result code and its text.
    QPair<qint32, QString> linkResult() const;
    // The root keys the other device sent, or null (linkResult then says why).
    TovraRootKeysPtr decodeRootKeys();

    DeviceLinkCrypto *deviceLink; // not owned
    QString userName;
    QString userHash;
    qint64 transactionId;
    QByteArray cipherText;
    QByteArray publicKey;

signals:
    void signalRequestCompleted(TovraRequestNewDeviceContext *context);

public slots:
    void slotReceivedMsg(const QByteArray &data) override;

protected:
    void prepareHandshakeHeaders() override;
    void clearHandshakeHeaders() override;
    bool checkHandshakeHeaders() override;
};
