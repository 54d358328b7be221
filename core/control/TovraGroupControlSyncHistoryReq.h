#pragma once

#include "core/control/TovraControlMessage.h"

namespace TovraCore {

// "history request" (command 10): catalogued but never sent; it has no body form.
class TovraGroupControlSyncHistoryReq : public TovraControlMessage
{
public:
    TovraGroupControlSyncHistoryReq();

    bool isValid() const override { return true; }
    QByteArray serialize() const override { return {}; }
    QString displayText(const QString &senderName) const override;
};

} // namespace TovraCore
