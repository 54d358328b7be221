/*
 * Converts key verification messages to and from the keyverify part of a MessageBody. The kind
 * itself is not sent: the reading constructor derives it from which fields are present and what
 * they hold. toMessageBody must therefore write, for each kind, the pattern that constructor
 * recognises, and a change to one side needs the matching change to the other. Outgoing data runs
 * through serialize and toMessageBody, incoming data through fromMessageBody.
 */
#include "core/control/TovraKeyVerificationMessage.h"

#include "core/control/TovraControlLog.h"
#include "core/control/TovraMsgSubscriberMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <string>

namespace TovraCore {

namespace {

// The size is passed along, so zero bytes inside a key do not cut it short.
std::string bytes(const QByteArray &data)
{
    return std::string(data.constData(), size_t(data.size()));
}

QByteArray bytes(const std::string &data)
{
    return QByteArray(data.data(), int(data.size()));
}

} // namespace

// Sets just the flags that the kind's wire pattern needs true; other flags and kinds keep their
// initial values.
TovraKeyVerificationMessage::TovraKeyVerificationMessage(int kind, const QString &text)
    : m_kind(kind)
{
    Q_UNUSED(text)
    switch (kind) {
    case KindRequest:
        reply = 1;
        break;
    case KindAccept:
        reply = 1;
        accept = 1;
        break;
    case KindComplete:
        accept = 1;
        break;
    default:
        break;
    }
}

TovraKeyVerificationMessage::TovraKeyVerificationMessage(const MessageBody_KeyVerify &keyVerify)
{
    // Here and below, an absent field leaves its member at the initial value.
    if (keyVerify.has_key())
        m_key = bytes(keyVerify.key());
    if (keyVerify.has_videohash())
        videoHash = QString::fromStdString(keyVerify.videohash());
    if (keyVerify.has_reply())
        reply = keyVerify.reply() ? 1 : 0;
    if (keyVerify.has_accept())
        accept = keyVerify.accept() ? 1 : 0;
    if (keyVerify.has_postponedidhash())
        postponedIDHash = QString::fromStdString(keyVerify.postponedidhash());
    if (keyVerify.has_verifiedkey())
        verifiedKey = bytes(keyVerify.verifiedkey());

    // Presence counts, not content: an empty key that was sent is still a key.
    const bool replyTrue = keyVerify.has_reply() && keyVerify.reply();
    // A request differs from an accept by having no accept field at all. A present but false
    // accept means a decline whatever reply and key hold: reply true, accept false and a key give
    // KindDecline. Reply and accept both true without a key match none of the first four tests, so
    // the result is KindUnrecognised unless both fields of KindNotNow are there.
    if (replyTrue && !keyVerify.has_accept() && keyVerify.has_key())
        m_kind = KindRequest;
    else if (replyTrue && keyVerify.has_accept() && keyVerify.accept() && keyVerify.has_key())
        m_kind = KindAccept;
    else if (keyVerify.has_reply() && !keyVerify.reply() && keyVerify.has_accept()
        && keyVerify.accept())
        m_kind = KindComplete;
    else if (keyVerify.has_accept() && !keyVerify.accept())
        m_kind = KindDecline;
    else if (keyVerify.has_postponedidhash() && keyVerify.has_verifiedkey())
        m_kind = KindNotNow;
    else
        m_kind = KindUnrecognised;
}

TovraKeyVerificationMessage::~TovraKeyVerificationMessage() = default;

void TovraKeyVerificationMessage::toMessageBody(MessageBody &body, const TovraConvo *convo) const
{
    if (TovraUser *self = TovraUser::getSelfUser())
        body.set_senderusername(self->getUserName().toStdString());
    // Only a one-to-one conversation names a target, and only its first user; a null convo or an
    // empty user list leaves targetusers out.
    if (convo
        && TovraMsgSubscriberMgr::convoTypeFromVGroupId(convo->vGroupId())
            == TovraConvo::OneToOne) {
        const QList<TovraUser *> users = convo->users();
        if (!users.isEmpty() && users.first())
            body.add_targetusers(users.first()->getUserName().toStdString());
    }
    MessageBody_KeyVerify *out = body.mutable_keyverify();
    if (!out) {
        qCWarning(lcControl,
            "KEY VERIFICATION MESSAGE: Error - Protocol Buffer construction error, could not "
            "allocate via mutable_keyverify().");
        return;
    }
    switch (m_kind) {
    // accept is not written: sent as false, it would make the receiver see a decline.
    case KindRequest:
        out->set_key(bytes(m_key));
        out->set_videohash(videoHash.toStdString());
        out->set_reply(reply == 1);
        break;
    case KindAccept:
        out->set_key(bytes(m_key));
        out->set_videohash(videoHash.toStdString());
        out->set_reply(reply == 1);
        out->set_accept(accept == 1);
        if (!verifiedKey.isEmpty())
            out->set_verifiedkey(bytes(verifiedKey));
        break;
    case KindComplete:
        // Written even when false, as the receiver accepts a completion only if reply is present
        // and false.
        out->set_reply(reply == 1);
        out->set_accept(accept == 1);
        if (!verifiedKey.isEmpty())
            out->set_verifiedkey(bytes(verifiedKey));
        break;
    case KindDecline:
        out->set_reply(reply == 1);
        // The receiver knows a decline by accept being present and false, so leaving out a false
        // value would lose the kind.
        out->set_accept(accept == 1);
        break;
    case KindNotNow:
        // Both fields are written even when empty: their presence makes the kind.
        out->set_verifiedkey(bytes(verifiedKey));
        out->set_postponedidhash(postponedIDHash.toStdString());
        break;
    // keyverify is already present at this point, so such a body is still read back, as
    // KindUnrecognised.
    default:
        break;
    }
}

TovraKeyVerificationMessage *TovraKeyVerificationMessage::fromMessageBody(const MessageBody &body)
{
    if (!body.has_keyverify()) {
        qCWarning(
            lcControl, "KEY VERIFICATION MESSAGE: Error - Protocol Buffer Unknown Message Type.");
        return nullptr;
    }
    // Nothing here keeps the pointer; deleting the object is up to the caller.
    return new TovraKeyVerificationMessage(body.keyverify());
}

QByteArray TovraKeyVerificationMessage::serialize(const TovraConvo *convo) const
{
    MessageBody body;
    toMessageBody(body, convo);
    QByteArray out;
    if (!TovraWire::toByteArray(body, &out)) {
        // The body holds keys: only the kind is logged.
        qCWarning(lcControl,
            "KEY VERIFICATION MESSAGE: Error - Failed to Serialize Message (kind %d).", m_kind);
        // Callers see the failure only as an empty array.
        return {};
    }
    return out;
}

} // namespace TovraCore
