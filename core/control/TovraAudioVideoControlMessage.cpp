/*
 * Converts call messages between their protobuf form and an in-memory value, and words them for
 * the user. On receipt, fromMessageBody picks the constructor that fits the body's content; on
 * sending, toMessageBody chooses the content from m_msgType and serialize turns the result into
 * bytes. Two numberings run side by side: m_msgType is the local kind and m_callStatus the wire
 * status, with kindOfStatus and statusOfKind translating where they differ. descriptions works
 * from the kind, the sender, the conversation type and the duration, so it serves sent and
 * received messages alike.
 */
#include "core/control/TovraAudioVideoControlMessage.h"

#include "core/control/TovraControlMessageLog.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QCoreApplication>

namespace TovraCore {

namespace {

// The message class is no QObject and has no tr() of its own. The context string is part of the
// key for looking up translations: if it changes, existing translations are no longer found and
// the source text appears instead.
QString tr(const char *sourceText)
{
    return QCoreApplication::translate("TovraAudioVideoControlMessage", sourceText);
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

std::string toUtf8(const QString &text)
{
    // Held in a local so that the buffer behind constData() lives until the string has copied it.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The one member of a one-to-one conversation other than the signed-in user; null when there is
// not exactly one.
TovraUser *otherMember(const TovraConvo *convo)
{
    TovraUser *other = nullptr;
    int count = 0;
    for (TovraUser *user : convo->users()) {
        // Null entries and the signed-in user do not count. With self, A and B in the list, count
        // reaches 2 and the result is null rather than an arbitrary pick of B.
        if (!user || TovraUser::isSelfUser(user))
            continue;
        other = user;
        ++count;
    }
    return count == 1 ? other : nullptr;
}

// The kind of a summary's wire status, and the wire status a kind is sent with.
qint32 kindOfStatus(int status)
{
    // Wire status 4 (FAILED) must become kind 5, because kind 4 is the silent ring. Statuses 1 to
    // 3 pass through unchanged.
    return status == MessageBody_CallMessage_CallStatus_FAILED ? TOVRA_AV_MSG_FAILEDCALL
                                                               : qint32(status);
}

qint32 statusOfKind(qint32 msgType)
{
    // Kind 4 has no wire status, and passed through as it is it would read as FAILED.
    if (msgType == TOVRA_AV_MSG_SILENTRING)
        return 0;
    return msgType == TOVRA_AV_MSG_FAILEDCALL ? qint32(MessageBody_CallMessage_CallStatus_FAILED)
                                              : msgType;
}

} // namespace

// The key is raw bytes, so it is copied by length and not through fromUtf8, which would alter
// bytes that are not valid UTF-8. m_msgId stays empty: a start does not carry its own message id.
TovraAudioVideoControlMessage::TovraAudioVideoControlMessage(
    const MessageBody_CallMessage_CallStart &start)
    : m_msgType(TOVRA_AV_MSG_CALLSTART)
    , m_callStatus(0)
    , m_callId(fromUtf8(start.eventid()))
    , m_callKey(start.meetingkey().data(), int(start.meetingkey().size()))
    , m_callUri(fromUtf8(start.hostip()))
    , m_inviteMsgId(fromUtf8(start.invitemsgid()))
    // Clients from before versioning send none.
    , m_version(start.has_version() ? qint64(start.version()) : 1)
{
    for (const std::string &participant : start.listofparticipants())
        m_participants.append(fromUtf8(participant));
}

// Both numberings are kept: a failed call arrives as status 4 and is stored with m_msgType 5 and
// m_callStatus 4. m_version is not set from the summary and keeps the default of this client's own
// version.
TovraAudioVideoControlMessage::TovraAudioVideoControlMessage(
    const MessageBody_CallMessage_CallSummary &summary)
    : m_msgType(summary.has_status() ? kindOfStatus(summary.status()) : TOVRA_AV_MSG_COMPLETEDCALL)
    , m_callStatus(summary.has_status() ? qint32(summary.status()) : TOVRA_AV_MSG_COMPLETEDCALL)
    , m_msgId(fromUtf8(summary.msgid()))
    , m_callDuration(summary.has_callduration() ? qint64(summary.callduration()) : 0)
{ }

TovraAudioVideoControlMessage::TovraAudioVideoControlMessage(
    const MessageBody_CallMessage_SilentRing &ring)
    : m_msgType(TOVRA_AV_MSG_SILENTRING)
    , m_callStatus(0)
    , m_msgId(fromUtf8(ring.msgid()))
{ }

TovraAudioVideoControlMessage::TovraAudioVideoControlMessage(qint32 msgType, const QString &callId,
    const QByteArray &callKey, const QString &callUri, const QStringList &participants,
    const QString &inviteMsgId)
    : m_msgType(msgType)
    , m_callStatus(statusOfKind(msgType))
    , m_callId(callId)
    , m_callKey(callKey)
    , m_callUri(callUri)
    , m_participants(participants)
    , m_inviteMsgId(inviteMsgId)
{ }

// Takes the local kind, not the wire status: TOVRA_AV_MSG_FAILEDCALL (5) is stored with
// m_callStatus 4. The manager passes the duration in whole seconds, and 0 for a call that never
// connected.
TovraAudioVideoControlMessage::TovraAudioVideoControlMessage(
    qint32 msgType, const QString &msgId, qint64 callDuration)
    : m_msgType(msgType)
    , m_callStatus(statusOfKind(msgType))
    , m_msgId(msgId)
    , m_callDuration(callDuration)
{ }

TovraAudioVideoControlMessage::TovraAudioVideoControlMessage(qint32 msgType, const QString &msgId)
    : m_msgType(msgType)
    , m_callStatus(0)
    , m_msgId(msgId)
{ }

TovraAudioVideoControlMessage::~TovraAudioVideoControlMessage() = default;

TovraAudioVideoControlMessage *TovraAudioVideoControlMessage::fromMessageBody(
    const MessageBody &body)
{
    if (!body.has_callmessage())
        return nullptr;
    const MessageBody_CallMessage &call = body.callmessage();
    // The content is a oneof, so at most one of the three forms is set. A body whose call message
    // has none of them gives null, which callers must check before use.
    switch (call.content_case()) {
    case MessageBody_CallMessage::kStartInfo:
        return new TovraAudioVideoControlMessage(call.startinfo());
    case MessageBody_CallMessage::kSummary:
        return new TovraAudioVideoControlMessage(call.summary());
    case MessageBody_CallMessage::kSyncCall:
        return new TovraAudioVideoControlMessage(call.synccall());
    default:
        return nullptr;
    }
}

void TovraAudioVideoControlMessage::toMessageBody(
    MessageBody &body, const QList<TovraUser *> &targets) const
{
    TovraUser *self = TovraUser::getSelfUser();
    const QString selfName = self ? self->getUserName() : QString();
    body.set_senderusername(toUtf8(selfName));
    for (TovraUser *target : targets) {
        if (!target)
            continue;
        const QString name = target->getUserName();
        // The sender is matched by user name, not by pointer, so a second object for the signed-in
        // user is skipped too.
        if (name == selfName)
            continue;
        body.add_targetusers(toUtf8(name));
    }

    // A body filled before keeps nothing of its earlier call content.
    MessageBody_CallMessage *call = body.mutable_callmessage();
    call->Clear();
    switch (m_msgType) {
    case TOVRA_AV_MSG_CALLSTART: {
        MessageBody_CallMessage_CallStart *start = call->mutable_startinfo();
        start->set_status(MessageBody_CallMessage_CallStatus(m_callStatus));
        start->set_eventid(toUtf8(m_callId));
        // Passed with its length, because the key may contain zero bytes that would cut off a C
        // string.
        start->set_meetingkey(m_callKey.constData(), size_t(m_callKey.size()));
        start->set_hostip(toUtf8(m_callUri));
        start->set_version(quint64(m_version));
        for (const QString &participant : m_participants)
            start->add_listofparticipants(toUtf8(participant));
        // The field is written for invitations alone. The receiver takes a non-empty id as the
        // sign of a meeting invitation, so a plain start must leave it out.
        if (!m_inviteMsgId.isEmpty())
            start->set_invitemsgid(toUtf8(m_inviteMsgId));
        break;
    }
    case TOVRA_AV_MSG_SILENTRING:
        call->mutable_synccall()->set_msgid(toUtf8(m_msgId));
        break;
    // Completed, missed, declined and failed calls all travel as a summary and differ in status
    // alone. A failed call has m_msgType 5 but writes m_callStatus 4, which kindOfStatus turns
    // back into 5 at the receiver.
    default: {
        MessageBody_CallMessage_CallSummary *summary = call->mutable_summary();
        summary->set_status(MessageBody_CallMessage_CallStatus(m_callStatus));
        summary->set_msgid(toUtf8(m_msgId));
        summary->set_callduration(quint64(m_callDuration));
        break;
    }
    }
}

QByteArray TovraAudioVideoControlMessage::serialize(const QList<TovraUser *> &targets) const
{
    MessageBody body;
    toMessageBody(body, targets);
    QByteArray bytes;
    // An empty array is the failure signal to the caller, so an empty result counts as a failure
    // as well. The log names the required fields that were not set.
    if (!TovraWire::toByteArray(body, &bytes) || bytes.isEmpty()) {
        qCWarning(lcControlMsg, "AV CONTROL MESSAGE: Failed to serialize: %s",
            body.InitializationErrorString().c_str());
        return {};
    }
    return bytes;
}

// The match is exact, so newer versions are refused as well as older ones: a start without a
// version counts as 1 and fails against 2. Summaries and silent rings keep the default version and
// pass.
bool TovraAudioVideoControlMessage::isSupportedVersion() const
{
    if (m_version == TOVRA_AV_API_VERSION)
        return true;
    qCWarning(lcControlMsg,
        "AV CONTROL MESSAGE: Caller API Version %lld, mistmatches Client API Version %lld",
        static_cast<long long>(m_version), static_cast<long long>(TOVRA_AV_API_VERSION));
    return false;
}

TovraCallDescriptions TovraAudioVideoControlMessage::descriptions(
    TovraUser *sender, TovraConvo *convo) const
{
    TovraCallDescriptions texts;
    if (!sender || !convo) {
        qCWarning(lcControlMsg, "AV CONTROL MESSAGE: No sender or conversation to describe.");
        return texts;
    }
    if (m_msgType == TOVRA_AV_MSG_SILENTRING)
        return texts;

    const QString senderName = sender->getDisplayName(true);
    const bool isSelf = TovraUser::isSelfUser(sender);
    const bool isInvite = !m_inviteMsgId.isEmpty();
    // Every type other than OneToOne gets the meeting wording, rooms included.
    const bool isGroup = convo->convoType != TovraConvo::OneToOne;
    // Filled in for one-to-one conversations alone; the meeting texts name the sender instead.
    QString otherName;
    if (!isGroup) {
        if (TovraUser *other = otherMember(convo))
            otherName = other->getDisplayName(true);
    }
    const QString roomTitle
        = convo->convoType == TovraConvo::Room ? convo->getVGroupTag() : QString();

    switch (m_msgType) {
    case TOVRA_AV_MSG_CALLSTART:
        // Tested before the conversation type, so that an invitation sent within a one-to-one
        // conversation reads as a meeting and not as an incoming call.
        if (isInvite) {
            texts.statusMsg = tr("Meeting Invitation");
            texts.subStatusMsg = tr("From %1").arg(senderName);
            if (!isSelf)
                texts.notificationMsg = tr("You have a meeting invitation from %1").arg(senderName);
        } else if (isGroup) {
            texts.statusMsg = tr("Meeting Started");
            texts.subStatusMsg = tr("By %1").arg(senderName);
            if (!isSelf && !roomTitle.isEmpty())
                // One arg call: a "%1" in the title or the name stays text.
                texts.notificationMsg
                    = tr("Meeting started in %1 by %2").arg(roomTitle, senderName);
            else if (!isSelf)
                texts.notificationMsg = tr("Meeting started by %1").arg(senderName);
        } else if (isSelf) {
            // The user's own call sets no notification text, so nobody is notified of a call they
            // placed themselves.
            texts.statusMsg = tr("Outgoing Call");
            texts.subStatusMsg = tr("To %1").arg(otherName);
        } else {
            texts.statusMsg = tr("Incoming Call");
            texts.subStatusMsg = tr("From %1").arg(senderName);
            texts.notificationMsg = tr("You have an incoming call from %1").arg(senderName);
        }
        break;
    case TOVRA_AV_MSG_COMPLETEDCALL:
        // In a one-to-one call the duration tells a finished call from one given up before an
        // answer: 75 reads "Call Ended", while the 0 that endCall sends in state CALLING reads
        // "Call Cancelled".
        if (isInvite || isGroup)
            texts.statusMsg = tr("Meeting Ended");
        else if (m_callDuration != 0)
            texts.statusMsg = tr("Call Ended");
        else
            texts.statusMsg = tr("Call Cancelled");
        texts.subStatusMsg = tr("By %1").arg(senderName);
        break;
    case TOVRA_AV_MSG_MISSEDCALL:
    case TOVRA_AV_MSG_DECLINEDCALL:
        if (isInvite || isGroup) {
            qCDebug(lcControlMsg, "AV CONTROL MESSAGE: Missed or declined summary in a meeting.");
            texts.statusMsg = tr("Meeting Ended");
            texts.subStatusMsg = tr("By %1").arg(senderName);
        } else if (m_msgType == TOVRA_AV_MSG_DECLINEDCALL) {
            // Only the callee declines; the entry's sender is the caller.
            TovraUser *self = TovraUser::getSelfUser();
            texts.statusMsg = tr("Call Declined");
            texts.subStatusMsg = tr("By %1").arg(
                isSelf ? otherName : (self ? self->getDisplayName(true) : QString()));
        } else if (isSelf) {
            // One missed call reads differently at each end: the caller sees "Call Not Answered"
            // by the other member, the callee sees "Call Missed" from the caller.
            texts.statusMsg = tr("Call Not Answered");
            texts.subStatusMsg = tr("By %1").arg(otherName);
        } else {
            texts.statusMsg = tr("Call Missed");
            texts.subStatusMsg = tr("From %1").arg(senderName);
        }
        break;
    case TOVRA_AV_MSG_FAILEDCALL:
        if (isInvite || isGroup) {
            texts.statusMsg = tr("Meeting Ended");
            texts.subStatusMsg = tr("By %1").arg(senderName);
        } else {
            // The entry keeps the caller as its sender: the caller reads whom it failed at.
            texts.statusMsg = tr("There was a problem joining this call");
            texts.subStatusMsg
                = isSelf ? tr("By %1").arg(otherName) : tr("From %1").arg(senderName);
        }
        break;
    // An unknown kind leaves all three texts empty, the same result as for a silent ring.
    default:
        break;
    }
    return texts;
}

} // namespace TovraCore
