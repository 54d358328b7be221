#pragma once

#include "core/control/TovraControlMessage.h"

namespace TovraCore {

// "sync msgs attributes request" (command 13): can be built and sent; a received one is not
// turned into an object.
class TovraGroupControlSyncMsgAttribsReq : public TovraControlMessage
{
public:
    TovraGroupControlSyncMsgAttribsReq();

    bool isValid() const override { return true; }
    QByteArray serialize() const override;
    QString displayText(const QString &senderName) const override;
    virtual void toMessageBody(MessageBody &body) const;
};

} // namespace TovraCore
