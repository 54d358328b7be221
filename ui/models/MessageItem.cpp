/*
 * Turns one stored message into the values a message row displays, and tells the caller what
 * changed. Construction and later updates go through refresh, which copies the message's fields,
 * hands files and calls to fillFile and fillCall, and derives the remaining-time label, header
 * date and error text. roleValue reads those results, except that joinability is worked out
 * against the clock at each read. Since time alone can alter a row, the label, header date and
 * joinability can also be rechecked without a refresh.
 */
#include "ui/models/MessageItem.h"

#include "core/control/TovraAudioVideoControlMessage.h"
#include "core/control/TovraCallMessageInfo.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraUtil.h"
#include "core/store/TovraError.h"
#include "proto/MessageBody.pb.h"
#include "ui/TovraUiLog.h"
#include "ui/models/MessageModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPreviewBound = 360;
// Two hours: a call start this old can no longer be joined.
constexpr qint64 kJoinableSeconds = 7200;

// Maps the message class to the number kept as msgType, which later code tests: 2 gets line-break
// markup, 5 can be joinable, and 2, 3 and 5 can show remaining time. A class without its own case
// counts as text, 2.
int displayType(const TovraCore::TovraMessage *m)
{
    // An unsupported class is looked up again from the type. refresh does the same, and the two
    // must agree, or a row could be typed as a call without fillCall having run.
    qint32 cls = m->msgClass;
    if (cls == TovraCore::TovraMessage::ClassUnsupported)
        cls = TovraCore::TovraMessage::messageClassForType(m->type);
    switch (cls) {
    case TovraCore::TovraMessage::ClassText:
        return 2;
    case TovraCore::TovraMessage::ClassKeyVerification:
        return 4;
    case TovraCore::TovraMessage::ClassControl:
        return m->type == 4001 ? 0 : 1;
    case TovraCore::TovraMessage::ClassFile:
        return 3;
    case TovraCore::TovraMessage::ClassCall:
        return 5;
    default:
        return 2;
    }
}

} // namespace

// A null message leaves the members at their initial values, because update then returns before
// touching anything.
MessageItem::MessageItem(TovraCore::TovraMessage *message, const MessageClock &clock)
    : m_message(message)
    , m_clock(clock)
{
    update(message);
}

// Lists the roles update compares, built once on first use. It walks the enum numerically, so a
// role placed after StrippedProcessedMsgRole would not be compared.
const QVector<int> &MessageItem::itemRoles()
{
    static const QVector<int> roles = [] {
        QVector<int> r;
        for (int role = MessageModel::MsgRole; role <= MessageModel::StrippedProcessedMsgRole;
             ++role) {
            // roleValue has no case for these, so comparing them would only match two invalid
            // values.
            switch (role) {
            case MessageModel::CanShowBadgeRole:
            case MessageModel::CanShowDayRole:
            case MessageModel::IsSecureRoomRole:
            case MessageModel::ConvoIdRole:
            case MessageModel::CreateRoomNameRole:
            case MessageModel::CreateRoomPurposeRole:
            case MessageModel::CreateRoomCreatorRole:
                break;
            default:
                r.append(role);
            }
        }
        return r;
    }();
    return roles;
}

QVariant MessageItem::roleValue(int role) const
{
    switch (role) {
    // One field serves both roles because fillFile overwrites text with the file's name.
    case MessageModel::MsgRole:
    case MessageModel::FileFileNameRole:
        return text;
    case MessageModel::PlainMsgRole:
        return plainText;
    case MessageModel::SortedTimeStampRole:
        return time;
    case MessageModel::TimeStampRole:
        return sending || canResendMsg ? QString() : time.toString(QStringLiteral("h:mm AP"));
    case MessageModel::TsSecs:
        return m_tsSecs;
    case MessageModel::TsUsecs:
        return m_tsUsecs;
    case MessageModel::RemainingTtlRole:
        // The translation is looked up in the MessageModel context, so the string has to stay
        // under that name.
        return sending ? QCoreApplication::translate("MessageModel", "SENDING...")
                       : remainingTtlLabel;
    case MessageModel::IsReadRole:
        return isReadMsg;
    case MessageModel::MsgIdRole:
        return msgId;
    case MessageModel::MsgInboxRole:
        return msgInbox;
    case MessageModel::CanCopyMsgRole:
        return canCopyMsg;
    case MessageModel::SentMsgRole:
        return sentMsg;
    case MessageModel::CanResendMsgRole:
        return canResendMsg;
    case MessageModel::HeaderDateRole:
        return headerDate;
    case MessageModel::StatusImageRole:
        // The model adds the branding's choice; this tells only whether one is shown.
        return !(sending || canResendMsg);
    case MessageModel::ErrorMsgsRole:
        return errorMsgs;
    case MessageModel::CanShowErrorMsgsRole:
        // Errors on a message that is not in the failed-send state stay hidden.
        return hasErrors && canResendMsg ? 1 : 0;
    case MessageModel::MsgTypeRole:
        return msgType;
    case MessageModel::SenderServerIdRole:
        return senderUserId;
    case MessageModel::SenderUserIdRole:
        return senderUserName;
    case MessageModel::SenderUserIdHashRole:
        return senderUserIdHash;
    case MessageModel::IsStarredRole:
        return isStarred;
    case MessageModel::ProcessingRole:
        return processing;
    case MessageModel::FileBasicTypeRole:
        return fileDetails.basicType;
    case MessageModel::FileBasicExtensionRole:
        return fileDetails.basicExtension;
    case MessageModel::FileThumbImgRole:
        return fileDetails.thumbImg;
    case MessageModel::FilePreviewImgRole:
        return fileDetails.previewImg;
    case MessageModel::FilePreviewImgHeightRole:
        return fileDetails.previewImgHeight;
    case MessageModel::FilePreviewImgWidthRole:
        return fileDetails.previewImgWidth;
    case MessageModel::FileAudioDurationRole:
        return quint64(fileDetails.audioDuration);
    case MessageModel::FileCloudFileNameRole:
        return fileDetails.cloudFileName;
    case MessageModel::FileHrFileSizeRole:
        return fileDetails.hrFileSize;
    case MessageModel::FileHrFileTypeRole:
        return fileDetails.hrFileType;
    case MessageModel::FileHrMimeRole:
        return fileDetails.hrMime;
    case MessageModel::FileKeyRole:
        return fileDetails.filekey;
    case MessageModel::FilePreviewKeyRole:
        return fileDetails.filepreviewkey;
    case MessageModel::FileIsScreenshotRole:
        return fileDetails.isScreenshot;
    case MessageModel::CallMsgTypeRole:
        return callMsgType;
    case MessageModel::CallIDRole:
        return callID;
    case MessageModel::CallKeyRole:
        return callKey;
    case MessageModel::CallURIRole:
        return callURI;
    case MessageModel::CallParticipantsRole:
        return participants;
    case MessageModel::CallStartMsgIdRole:
        return callStartMsgId;
    case MessageModel::CallDurationRole:
        return callDuration;
    case MessageModel::CallStatusMsgRole:
        return callStatusMsg;
    case MessageModel::CallSubStatusMsgRole:
        return callSubStatusMsg;
    case MessageModel::CallIsMeetingRole:
        return callIsMeeting;
    case MessageModel::CallIsJoinableRole:
        return isJoinable();
    case MessageModel::ProcessedMsgRole:
        return processedText;
    case MessageModel::StrippedProcessedMsgRole:
        return strippedProcessedText;
    default:
        return {};
    }
}

// Rereads the message and returns whether its timestamp moved to another second; with no earlier
// valid time the answer is false. If changedRoles is given, its content is replaced by the roles
// whose value differs. A null message returns false and leaves both the item and that list as they
// were.
bool MessageItem::update(TovraCore::TovraMessage *message, QVector<int> *changedRoles)
{
    if (!message)
        return false;
    // The snapshot must come before refresh, which overwrites the fields in place. Position i here
    // belongs to position i of itemRoles.
    QVector<QVariant> before;
    if (changedRoles) {
        before.reserve(itemRoles().size());
        for (int role : itemRoles())
            before.append(roleValue(role));
    }
    bool timeChanged = false;
    refresh(message, &timeChanged);
    m_joinable = isJoinable();
    if (changedRoles) {
        changedRoles->clear();
        const QVector<int> &roles = itemRoles();
        for (int i = 0; i < roles.size(); ++i) {
            if (roleValue(roles.at(i)) != before.at(i))
                changedRoles->append(roles.at(i));
        }
    }
    return timeChanged;
}

void MessageItem::refresh(TovraCore::TovraMessage *m, bool *timeChanged)
{
    m_message = m;
    const QString body = m->bodyText;

    static const QRegularExpression trailingSpace(QStringLiteral("\\s+$"));
    text = body;
    text.remove(trailingSpace);
    // Made before text can become a file name or gain break tags, so it keeps the body's own line
    // breaks.
    plainText = TovraUtil::decodeHtmlEntities(text);
    msgId = m->getMsgID();
    if (body.isEmpty())
        qCDebug(lcUi) << "The stored message is empty.";
    else if (text.isEmpty())
        qCDebug(lcUi) << "The stored message was all whitespaces.";

    TovraCore::TovraUser *sender = m->getSenderUser();

    // The item is reused, so the flags are cleared first; otherwise a message going from Unsent to
    // Sent would end up both sending and sent.
    sending = sentMsg = canCopyMsg = canResendMsg = false;
    // Judged on the body alone: fillFile runs later, so a file name does not make a message
    // copyable.
    canCopyMsg = !text.isEmpty();

    qint32 cls = m->msgClass;
    if (cls == TovraCore::TovraMessage::ClassUnsupported)
        cls = TovraCore::TovraMessage::messageClassForType(m->type);
    if (cls == TovraCore::TovraMessage::ClassFile && !m->files.isEmpty())
        fillFile(m->files.first());
    if (cls == TovraCore::TovraMessage::ClassCall)
        fillCall(m);

    msgInbox = m->isInbox();
    // The send flags concern outgoing messages; a received one keeps all three false.
    if (!msgInbox) {
        switch (m->state) {
        case TovraCore::TovraMessage::Unsent:
            sending = true;
            break;
        case TovraCore::TovraMessage::SendError:
            canResendMsg = true;
            break;
        case TovraCore::TovraMessage::Downloaded:
        case TovraCore::TovraMessage::Sent:
        case TovraCore::TovraMessage::Converted:
            sentMsg = true;
            break;
        default:
            break;
        }
    }

    // A sender missing from the user list shows no sender texts.
    senderUserName = sender ? sender->getUserName() : QString();
    senderUserIdHash = sender ? sender->userIdHash() : QString();
    senderUserId = sender ? sender->userId() : QString();

    // Microseconds are cut to QDateTime's milliseconds: 123456 becomes 123.
    const QDateTime newTime
        = QDateTime::fromSecsSinceEpoch(m->timestamp).addMSecs(qint64(m->usec / 1000));
    if (time.isValid() && time.toSecsSinceEpoch() != newTime.toSecsSinceEpoch())
        *timeChanged = true;
    time = newTime;
    // Kept as read, so that a refresh can tell what changed.
    m_tsSecs = int(m->timestamp);
    m_tsUsecs = int(m->usec);

    destructTime = m->destructTime;
    isReadMsg = m->isRead;
    isStarred = m->isMsgStarred;
    processing = m->processing;
    msgType = displayType(m);
    // The label reads destructTime and msgType, and the header date reads time, so both calls must
    // follow those assignments.
    needsUpdatingRemainingTTL();
    updateHeaderDate();

    // Only text rows get break tags, and msgType has to be known first.
    if (msgType == 2)
        text.replace(QLatin1Char('\n'), QLatin1String("<br/>"));

    const QList<TovraCore::TovraError *> &errors = m->errorIds();
    hasErrors = !errors.isEmpty();
    errorMsgs.clear();
    // Repeated texts are listed once, in first-seen order: A, B, A gives A and B, each followed by
    // a newline.
    QSet<QString> seen;
    for (TovraCore::TovraError *error : errors) {
        const QString errorText = error->errorText();
        if (seen.contains(errorText))
            continue;
        seen.insert(errorText);
        errorMsgs += errorText + QLatin1Char('\n');
    }
}

// Puts the file's name into text and fits the preview size into a 360 by 360 box. The references
// alias fileDetails, so assigning to them changes what roleValue returns.
void MessageItem::fillFile(const TovraCore::FileInfo &file)
{
    text = file.name;
    fileDetails.fill(file, kPreviewBound, kPreviewBound);
    int &height = fileDetails.previewImgHeight;
    int &width = fileDetails.previewImgWidth;
    // Without both dimensions there is no ratio to scale by, so the full square is used.
    if (height <= 0 || width <= 0) {
        height = width = kPreviewBound;
    } else if (height > kPreviewBound || width > kPreviewBound) {
        // The smaller factor makes both sides fit: 1920 wide by 1080 high gives min(0.1875,
        // 0.333), hence 360 by 202 after truncation. Pictures already inside the box are not
        // enlarged.
        const float scale
            = std::min(float(kPreviewBound) / float(width), float(kPreviewBound) / float(height));
        height = int(float(height) * scale);
        width = int(float(width) * scale);
    }
}

// Reads the call details from the message body. When there is no body, it cannot be parsed or it
// holds no call, the method returns with the cleared values, and callMsgType -1 keeps isJoinable
// false.
void MessageItem::fillCall(TovraCore::TovraMessage *m)
{
    // A summary written over its call start reuses the item: nothing of the live call may stay,
    // or its bubble would still offer to join it.
    callMsgType = -1;
    callID.clear();
    callKey.clear();
    callURI.clear();
    participants.clear();
    callStartMsgId.clear();
    callDuration = 0;
    callStatusMsg.clear();
    callSubStatusMsg.clear();
    callIsMeeting = false;
    // Owns a body parsed here. The plain pointer only borrows, from the message or from this, so
    // this must outlive its use.
    std::unique_ptr<MessageBody> parsed;
    const MessageBody *body = m->messageBody();
    if (!body && !m->bodyData.isEmpty()) {
        parsed = std::make_unique<MessageBody>();
        if (!parsed->ParseFromArray(m->bodyData.constData(), m->bodyData.size()))
            return;
        body = parsed.get();
    }
    if (!body)
        return;
    std::unique_ptr<TovraCore::TovraAudioVideoControlMessage> call(
        TovraCore::TovraAudioVideoControlMessage::fromMessageBody(*body));
    if (!call)
        return;
    const TovraCore::TovraCallMessageInfo info(*call);
    callMsgType = info.subType();
    // An invite id marks a meeting even in a one-to-one conversation; without one, any other kind
    // of conversation does.
    callIsMeeting = !info.inviteMsgId().isEmpty()
        || (m->convo && m->convo->convoType != TovraCore::TovraConvo::OneToOne);
    const TovraCore::TovraCallDescriptions texts = call->descriptions(m->getSenderUser(), m->convo);
    callStatusMsg = texts.statusMsg;
    callSubStatusMsg = texts.subStatusMsg;
    // Subtype 0 is a call start and carries what joining needs; the others keep the start's id and
    // the duration.
    if (callMsgType == 0) {
        callID = info.callId();
        callKey = info.callKey();
        callURI = info.callUri();
        participants = info.participants();
        // A start that names no start message stands for itself, so its own id is used.
        callStartMsgId = info.callStartMsgId().isEmpty() ? m->getMsgID() : info.callStartMsgId();
    } else {
        callStartMsgId = info.callStartMsgId();
        callDuration = quint64(info.duration());
    }
}

// Recomputes the label for the time left until destructTime and returns whether it changed, so a
// caller need redraw only on true. Unit and value together identify a label, with units running
// from 8 for seconds down to 1 for over a year; minutes take three units because their colour
// differs. Clearing a label reports true once, then false.
bool MessageItem::needsUpdatingRemainingTTL()
{
    const qint64 now = m_clock.now();
    const qint64 r = qint64(destructTime) - now;
    if ((msgType != 2 && msgType != 3 && msgType != 5) || r <= 0) {
        if (remainingTtlLabel.isEmpty())
            return false;
        remainingTtlLabel.clear();
        // No label uses unit 0, so whatever is shown next counts as a change, even if it equals
        // the last one.
        ttlUnit = 0;
        ttlValue = -1;
        return true;
    }
    const qint64 minutes = r / 60;
    const qint64 days = r / 86400;
    int unit = 0;
    qint64 value = 0;
    QString format;
    // The branches go from shortest to longest, each relying on the earlier ones having failed.
    // Division truncates: 119 seconds reads 1m, 599 reads 9m, 3600 reads 1h and 86399 reads 23h.
    if (minutes < 1) {
        unit = 8;
        value = r;
        format = QStringLiteral("<font color='red'>%1s</font>");
    } else if (minutes == 1) {
        unit = 7;
        value = 1;
        format = QStringLiteral("<font color='red'>%1m</font>");
    } else if (minutes <= 9) {
        unit = 6;
        value = minutes;
        format = QStringLiteral("<font color='orange'>%1m</font>");
    } else if (minutes <= 59) {
        unit = 5;
        value = minutes;
        format = QStringLiteral("%1m");
    } else if (r < 86400) {
        unit = 4;
        value = r / 3600;
        format = QStringLiteral("%1h");
    } else if (days <= 31) {
        unit = 3;
        value = days;
        format = QStringLiteral("%1D");
    } else if (days <= 365) {
        unit = 2;
        // Months are blocks of 31 days: 32 days reads 1M and 365 days reads 11M, so 12M cannot
        // occur.
        value = days / 31;
        format = QStringLiteral("%1M");
    } else {
        unit = 1;
        value = 1;
        format = QStringLiteral("1Y+");
        // A span of 366 days that contains 29 February is just one calendar year, such as 10
        // January of a leap year to 10 January of the next, so it stays at 11M. The test finds
        // that day from either end: today before March of a leap year, or the end after February
        // of one.
        if (days == 366) {
            const QDate today = m_clock.today();
            const QDate end = QDateTime::fromSecsSinceEpoch(destructTime).date();
            if ((QDate::isLeapYear(today.year()) && today.month() <= 2)
                || (QDate::isLeapYear(end.year()) && end.month() >= 3)) {
                unit = 2;
                value = 11;
                format = QStringLiteral("%1M");
            }
        }
    }
    if (unit == ttlUnit && value == ttlValue)
        return false;
    ttlUnit = unit;
    ttlValue = int(value);
    // The 1Y+ text has no placeholder, and QString::arg warns when there is none to replace.
    remainingTtlLabel = unit == 1 ? format : format.arg(value);
    return true;
}

// The wording is relative to the clock's current date, so it goes stale at midnight and must then
// be redone even if the message is unchanged.
void MessageItem::updateHeaderDate()
{
    const QDate day = time.date();
    const QDate today = m_clock.today();
    if (day == today)
        headerDate = QObject::tr("Today");
    else if (day == today.addDays(-1))
        headerDate = QObject::tr("Yesterday");
    else
        headerDate = day.toString(QStringLiteral("MMMM d, yyyy"));
}

// A call start stamped 10000 can be joined while the clock reads up to 17199, and no longer at
// 17200. The answer can therefore turn false without any change to the message.
bool MessageItem::isJoinable() const
{
    return time.toSecsSinceEpoch() > m_clock.now() - kJoinableSeconds && msgType == 5
        && callMsgType == 0;
}

// Stores the new answer as it reports it, so a caller that ignores a true result will not get it
// again for the same change.
bool MessageItem::needsUpdatingJoinable()
{
    const bool joinable = isJoinable();
    if (joinable == m_joinable)
        return false;
    m_joinable = joinable;
    return true;
}
