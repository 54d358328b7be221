#pragma once

#include "core/control/TovraMsgSubscriber.h"

#include <QString>

class TovraSendContext;
class TovraUserValidateUpdate;

namespace TovraCore {

class TovraConvo;
class TovraMessage;

// Creates and deletes one-to-one conversations and clears their verification state; as the second
// subscriber it applies the control messages of one-to-one conversations (delete the conversation,
// recall or delete a message, starring). Lives on the GUI thread; onRecv runs on the commit
// worker's thread.
class TovraOneToOneMgr : public TovraMsgSubscriber
{
    Q_OBJECT
public:
    explicit TovraOneToOneMgr(QObject *parent = nullptr);
    ~TovraOneToOneMgr() override;

    bool acceptsMessage(int convoType, int msgType, bool sentBySelf) override;
    bool onRecv(TovraCore::TovraMessage *message) override;

    // Deletes the conversation here (reason 5) and marks the conversation backup as due.
    void onRecvDeleteOneToOne(const QString &vGroupID, bool byThisDevice);

signals:
    void oneToOneCreated(const QString &vGroupID);

public slots:
    // member: the contact's user name. The conversation is made once the server confirms the user.
    void createOneToOne(const QString &member, int ttl, int bor);
    void slotCreateOneToOneUserCheckComplete(TovraUserValidateUpdate *context);
    // A one-to-one conversation is deleted on this account's devices only; a group is left, or
    // deleted when it has no members left; a room is not touched.
    void deleteOneToOneStart(const QString &vGroupID);
    void deleteOneToOneStart(TovraCore::TovraConvo *convo);
    void deleteOneToOneDone(TovraSendContext *context);
    void slotClearVerifState(const QString &vGroupID);
};

} // namespace TovraCore
