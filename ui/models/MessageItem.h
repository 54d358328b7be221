#pragma once

#include "ui/models/FileDetails.h"
#include "ui/models/MessageClock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace TovraCore {
class FileInfo;
class TovraMessage;
}

// The display values of one message row: everything the message bubble shows, computed from one
// message record. Owned by the message list model; not a QObject. GUI thread.
class MessageItem
{
public:
    explicit MessageItem(
        TovraCore::TovraMessage *message, const MessageClock &clock = MessageClock());

    // Re-reads every value from the message. True when the item had a time and the new one differs
    // in whole seconds. changedRoles (optional) receives the item roles whose value changed.
    bool update(TovraCore::TovraMessage *message, QVector<int> *changedRoles = nullptr);
    // Recomputes the remaining-lifetime label; true when it changed.
    bool needsUpdatingRemainingTTL();
    void updateHeaderDate();
    // A call start younger than two hours by the application clock.
    bool isJoinable() const;
    // True once when isJoinable() differs from what the item last reported: the join time ran out.
    bool needsUpdatingJoinable();
    TovraCore::TovraMessage *message() const { return m_message; }

    // The value of a role this item holds by itself (the neighbour, conversation and branding roles
    // belong to the model); an invalid value for any other role.
    QVariant roleValue(int role) const;
    // The roles roleValue answers.
    static const QVector<int> &itemRoles();

    QString text;
    QString plainText;
    QString processedText;
    QString strippedProcessedText;
    QString senderUserName;
    QString senderUserIdHash;
    QString senderUserId;
    QDateTime time;
    int destructTime = -1;
    QString remainingTtlLabel;
    int ttlUnit = 0;
    int ttlValue = -1;
    QString headerDate;
    int msgType = -1;
    QString msgId;
    QString errorMsgs;
    bool msgInbox = false;
    bool canCopyMsg = false;
    bool canResendMsg = false;
    bool hasErrors = false;
    bool sending = false;
    bool sentMsg = false;
    bool isReadMsg = false;
    FileDetails fileDetails;
    int callMsgType = -1;
    QString callID;
    QByteArray callKey;
    QString callURI;
    QString callStartMsgId;
    quint64 callDuration = 0;
    QStringList participants;
    QString callStatusMsg;
    QString callSubStatusMsg;
    bool callIsMeeting = false;
    bool isStarred = false;
    bool processing = false;

private:
    void refresh(TovraCore::TovraMessage *m, bool *timeChanged);
    void fillFile(const TovraCore::FileInfo &file);
    void fillCall(TovraCore::TovraMessage *m);

    TovraCore::TovraMessage *m_message = nullptr;
    int m_tsSecs = 0;
    int m_tsUsecs = 0;
    bool m_joinable = false;
    MessageClock m_clock;
};
