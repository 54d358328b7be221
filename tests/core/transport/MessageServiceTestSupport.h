#pragma once

// Messages as the switchboard hands them to the commit worker: composed on a sender's device at
// the core layer and routed by the deployment's accounts without HTTP, each becoming the stub the
// recipient's device would make, with the download it fetched as its payload.

#include "TransportTestSupport.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

namespace TransportTest {

struct CoreFree
{
    void operator()(TovraUserStorage *u) const { TovraUserStorageFree(&u); }
};

inline void releaseAll(std::initializer_list<CFTypeRef> values)
{
    for (CFTypeRef v : values)
        if (v)
            CFRelease(v);
}

// A text message from the sender's device (its session) to every device of the recipient; the
// download of the recipient's device, empty when it could not be made. deliveryOut, when given,
// gets the whole delivery (the plain downloads a mailbox queues among it).
inline QByteArray composeText(tovratest::World &world, const DeviceAccount &sender,
    const QString &senderName, const QString &recipient, const QString &recipientAppId,
    const QString &text, QString *msgId, tovratest::Delivery *deliveryOut = nullptr)
{
    TovraSessionCtx *from = world.coreSession(sender.appId);
    tovratest::TovraTestServer &server = world.deployment->accounts();
    if (!from)
        return {};
    MessageBody body;
    body.set_senderusername(senderName.toStdString());
    body.mutable_text()->set_text(text.toStdString());
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);

    int status = 0;
    CFStringRef name = qStringToCFString(recipient);
    std::unique_ptr<TovraUserStorage, CoreFree> to(
        activeSessionCreateUserWithUsername(from, name, &status));
    CFRelease(name);
    if (!to)
        return {};
    if (to->signingKey)
        CFRelease(to->signingKey);
    to->signingKey = qByteArrayToCFData(server.userSigningKey(recipient));
    to->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    QString recipientHash;
    for (const tovratest::DevicePublic &d : server.handOut(recipient)) {
        if (d.appId == recipientAppId)
            recipientHash = d.appIdHash;
        CFStringRef hash = qStringToCFString(d.appIdHash);
        CFDataRef chain = qByteArrayToCFData(d.chain), devId = qByteArrayToCFData(d.deviceId),
                  sig = qByteArrayToCFData(d.nodeSignature),
                  key = qByteArrayToCFData(d.handedOutKey);
        TovraAppStorage *app = nullptr;
        initTovraApp(
            &app, to->owner, nullptr, hash, chain, devId, sig, key, nullptr, nullptr, nullptr);
        releaseAll({ hash, chain, devId, sig, key });
        CFArrayAppendValue(to->devices, app);
    }
    const void *peer[] = { to.get() };
    CFArrayRef peers = CFArrayCreate(nullptr, peer, 1, nullptr);
    const QString vGroup
        = cfStringToQString(activeSessionGenerateVGroupID(from, peers, false, &status), true);
    CFRelease(peers);

    CFStringRef type = qStringToCFString(QStringLiteral("1000"));
    CFStringRef vg = qStringToCFString(vGroup);
    CFStringRef handle = activeSessionBeginEncode(from, type, vg, &status);
    releaseAll({ type, vg });
    if (!handle)
        return {};
    CFNumberRef ttl = cfNumberFromInt(0), bor = cfNumberFromInt(0),
                now = cfNumberFromLongLong(world.clockNow);
    CFDataRef bodyData = qByteArrayToCFData(bytes);
    activeSessionEncodeSetTTL(from, ttl, handle);
    activeSessionEncodeSetBOR(from, bor, handle);
    activeSessionEncodeSetData(from, bodyData, handle);
    const int added = activeSessionEncodeAddRecipient(from, to.get(), handle);
    TovraOutboxRecord *outbox
        = added == 1 ? activeSessionEncodeGetOutbox(from, &status, now, handle) : nullptr;
    if (outbox)
        freeTovraOutbox(outbox);
    TovraComposeReceipt *receipt
        = outbox ? activeSessionEncodeGetReceipt(from, &status, now, handle, nullptr) : nullptr;
    releaseAll({ ttl, bor, now, bodyData, handle });
    if (!receipt)
        return {};
    tovratest::Delivery delivery;
    const bool delivered = server.deliver(sender.appId, cfStringToQString(receipt->request, false),
        cfDataToQByteArray(receipt->blob, false), &delivery);
    freeTovraComposeReceipt(receipt);
    if (!delivered)
        return {};
    *msgId = delivery.msgId;
    if (deliveryOut)
        *deliveryOut = delivery;
    return delivery.downloads.value(recipientHash);
}

// The stub of a pushed message from the sender's device, its download as payload. The sender
// user is the recipient device's record of it.
inline TovraCore::TovraInbox *pushedStub(tovratest::World &world, const DeviceAccount &sender,
    TovraCore::TovraUser *senderUser, const QString &msgId, const QByteArray &download,
    qint64 seqNumber)
{
    const QString appHash = world.deployment->device(sender.appId)->appIdHash;
    auto *inbox = new TovraCore::TovraInbox(TovraCore::TovraMessage::Undownloaded, true, msgId,
        QString(), 1000, 0, qint32(world.clockNow), 0, appHash,
        senderUser ? senderUser->userIdHash() : QString(), seqNumber);
    inbox->saveEnabled = false;
    inbox->notifyEnabled = false;
    inbox->payload = download;
    return inbox;
}

} // namespace TransportTest
