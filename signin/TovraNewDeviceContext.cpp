/*
 * Waits on a socket for one key payload pushed by another device and keeps it for decoding. The
 * handshake request carries the user hash and the transaction id as raw headers. slotReceivedMsg
 * stores the cipher text and public key or records an error, and either way goes on to
 * processResponse, which closes the socket and finishes the request. Only then does decodeRootKeys
 * have something to work on, and linkResult reads its outcome from the same device-link object.
 */
#include "signin/TovraNewDeviceContext.h"

#include "core/api/TovraApiLog.h"
#include "crypto/DeviceLinkCrypto.h"
#include "crypto/TovraCryptoUtils.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "proto/DeviceToDevice.pb.h"
#include "proto/WireCodec.h"

#include <QDebug>
#include <QWebSocket>

namespace {

const QByteArray kUserHashHeader = QByteArrayLiteral("tovra-user-hash");
const QByteArray kTransactionHeader = QByteArrayLiteral("tovra-transaction-id");

} // namespace

TovraRequestNewDeviceContext::TovraRequestNewDeviceContext(const QString &serverUrl,
    const QString &userName, qint64 transactionId, const QString &clientVersion,
    DeviceLinkCrypto *deviceLink)
    : TovraSocketRequestContext(serverUrl, RequestNewDevice, 0, clientVersion)
    , deviceLink(deviceLink)
    , userName(userName)
    // The account's name as registered (trimmed, lower case) gives the hash the server knows.
    , userHash(deviceLinkHashText(userName.trimmed().toLower()))
    , transactionId(transactionId)
{ }

void TovraRequestNewDeviceContext::prepareHandshakeHeaders()
{
    // Starts from no headers, so a value of an earlier attempt cannot remain.
    clearHandshakeHeaders();
    handshakeRequest.setRawHeader(kUserHashHeader, userHash.toLocal8Bit());
    handshakeRequest.setRawHeader(kTransactionHeader, QByteArray::number(transactionId));
}

void TovraRequestNewDeviceContext::clearHandshakeHeaders()
{
    // Qt removes a raw header that is set to a null QByteArray, so nothing empty is sent.
    handshakeRequest.setRawHeader(kUserHashHeader, QByteArray());
    handshakeRequest.setRawHeader(kTransactionHeader, QByteArray());
}

bool TovraRequestNewDeviceContext::checkHandshakeHeaders()
{
    // rawHeader() gives an empty array for a header that was not set, so this catches a missing
    // header as well as an empty value.
    if (handshakeRequest.rawHeader(kUserHashHeader).isEmpty()
        || handshakeRequest.rawHeader(kTransactionHeader).isEmpty()) {
        qCDebug(lcApi).noquote() << typeName()
                + QStringLiteral(": Network request not configured.");
        return false;
    }
    return true;
}

void TovraRequestNewDeviceContext::slotReceivedMsg(const QByteArray &data)
{
    // One payload completes the request; a message arriving after that must not overwrite it.
    if (isFinished())
        return;
    markActivity();
    DeviceToDevice message;
    if (!TovraWire::fromByteArray(data, &message)) {
        status = -1;
        errorText = tr("Protocol Buffer Parsing Error.");
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Error - ") + errorText;
    } else if (message.content_case() == DeviceToDevice::kNewDevice) {
        cipherText = QByteArray::fromStdString(message.newdevice().ciphertext());
        publicKey = QByteArray::fromStdString(message.newdevice().pubkey());
    } else {
        status = -1;
        errorText = tr("Protocol Buffer Unknown Message Type.");
        qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Error - ") + errorText;
    }
    // Errors leave by the same way as a payload; the receiver tells them apart by status.
    processResponse();
}

bool TovraRequestNewDeviceContext::processResponse()
{
    // The exchange is over: a later close of the socket reports nothing more.
    socketState = SessionClosed;
    if (webSocket())
        webSocket()->close(QWebSocketProtocol::CloseCodeNormal);
    const bool ok
        = status == TOVRA_STATUS_OK; // the receiver may delete the context once it is finished
    finish();
    return ok;
}

QPair<qint32, QString> TovraRequestNewDeviceContext::linkResult() const
{
    // Without a device-link object the code is -1.
    const qint32 code = deviceLink ? deviceLink->resultCode() : -1;
    return { code, DeviceLinkCrypto::deviceLinkResultText(code) };
}

TovraRootKeysPtr TovraRequestNewDeviceContext::decodeRootKeys()
{
    if (!deviceLink)
        return nullptr;
    return deviceLink->importRootKeys(cipherText, publicKey);
}
