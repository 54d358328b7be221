#pragma once

#include "app/TovraMainFeature.h"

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
    void slotMessageDone(TovraSendContext *ctx);
    void slotResendSelectedMessagesSlot(
        bool isRoomMsg, const QString &convoId, const QVariant &msgIds);
    void slotResendDone(TovraSendContext *ctx);
    void slotKillSelectedMessagesSlot(
        bool isRoomMsg, const QString &convoId, const QVariant &msgIds);
    void applyMessageTTLSettings();
    // Sign-out lets go of the sends still waiting.
    void releaseKeptSends();

private:
    // Send contexts of messages not yet sent; released at sign-out.
    QList<QPointer<TovraSendContext>> m_keptSends;
};
