/*
 * Gives the history request its command and its display line; it is tied to no group, so the group
 * id is empty.
 */
#include "core/control/TovraGroupControlSyncHistoryReq.h"

namespace TovraCore {

TovraGroupControlSyncHistoryReq::TovraGroupControlSyncHistoryReq()
    : TovraControlMessage(TovraCtlMsg::kHistoryRequest, QString())
{ }

QString TovraGroupControlSyncHistoryReq::displayText(const QString &senderName) const
{
    return tr("Sync History Request message received from %1.").arg(senderName);
}

} // namespace TovraCore
