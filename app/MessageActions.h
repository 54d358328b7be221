/*
 * A resend starts in slotResendSelectedMessagesSlot, which posts one context per failed message,
 * and ends in slotResendDone, which disposes of it; ids that match no message in the conversation
 * are skipped by both the resend and the removal.
 */
#pragma once

#include "app/TovraMainFeature.h"
#include "core/transport/MessageComposer.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class TovraSendContext;
namespace TovraCore {
class TovraConvo;
}

// Typed messages, their resending and removal, and the expiry policy of the conversations.
class MessageActions : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    void slotMessageStart(const QString &inMsg, TovraCore::TovraConvo *currentConvo);
    void slotMessageDone(MessageSendOutcome outcome);
    void slotResendSelectedMessagesSlot(
        bool isRoomMsg, const QString &convoId, const QVariant &msgIds);
    void slotResendDone(TovraSendContext *ctx);
    void slotKillSelectedMessagesSlot(
        bool isRoomMsg, const QString &convoId, const QVariant &msgIds);
    void applyMessageTTLSettings();
};
