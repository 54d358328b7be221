// The factory of received control messages: one class per control action.

#include "core/control/TovraControlMessage.h"
#include "core/control/TovraControlMessageLog.h"
#include "core/control/TovraGroupControlChangeMembers.h"
#include "core/control/TovraGroupControlChangeRoomConfiguration.h"
#include "core/control/TovraGroupControlCreateSecureRoom.h"
#include "core/control/TovraGroupControlDeleteMessage.h"
#include "core/control/TovraGroupControlDeleteSecureRoom.h"
#include "core/control/TovraGroupControlLeaveRoom.h"
#include "core/control/TovraGroupControlMessageAttributes.h"
#include "core/control/TovraGroupControlSyncRecoveryReq.h"
#include "core/control/TovraGroupControlSyncRecoveryRsp.h"
#include "proto/MessageBody.pb.h"

namespace TovraCore {

// Chooses the class by the action set in the control content, and for an update by what the state
// holds. The new object belongs to the caller, and both failure paths log a case number and return
// null, so the result must be checked before use.
TovraControlMessage *TovraControlMessage::fromMessageBody(
    const MessageBody &body, const QString &vGroupID)
{
    // Only the shape is noted: a body's text holds names, keys and message ids.
    if (!body.has_control()) {
        qCWarning(lcControlMsg,
            "CONTROL MESSAGE: Error - Protocol Buffer Unknown Message Type. Content case = %d",
            int(body.content_case()));
        return nullptr;
    }
    const MessageBody_Control &control = body.control();
    switch (control.action_case()) {
    case MessageBody_Control::kUpdate: {
        const MessageBody_Control_State &state = control.update();
        // Tested first: a state marked as just created becomes a create message even when it also
        // lists added or deleted members.
        if (state.justcreated())
            return new TovraGroupControlCreateSecureRoom(TovraCtlMsg::kCreateRoom, state, vGroupID);
        // Without member changes an update counts as a settings change. One added and no deleted
        // member already makes it a membership change, whatever else the state carries.
        if (state.addedmembers_size() == 0 && state.deletedmembers_size() == 0)
            return new TovraGroupControlChangeRoomConfiguration(state, vGroupID);
        return new TovraGroupControlChangeMembers(state, vGroupID);
    }
    case MessageBody_Control::kLeave:
        return new TovraGroupControlLeaveRoom(control.leave(), vGroupID);
    case MessageBody_Control::kDestroy:
        return new TovraGroupControlDeleteSecureRoom(control.destroy(), vGroupID);
    case MessageBody_Control::kRecoveryRequest:
        // Recovery requests and responses are built from their own content alone; the conversation
        // id is not passed on.
        return new TovraGroupControlSyncRecoveryReq(control.recoveryrequest());
    case MessageBody_Control::kRecoveryResponse:
        return new TovraGroupControlSyncRecoveryRsp(control.recoveryresponse());
    case MessageBody_Control::kDeleteMsgRequest:
        return new TovraGroupControlDeleteMessage(control.deletemsgrequest(), vGroupID);
    case MessageBody_Control::kMessageAttributesMsg:
        return new TovraGroupControlMessageAttributes(control.messageattributesmsg(), vGroupID);
    default:
        break;
    }
    // Reached both by an action without a class here and by a control body with no action set,
    // which logs case 0.
    qCWarning(lcControlMsg,
        "CONTROL MESSAGE: Error - Protocol Buffer Unknown Control Message Type. Action case = %d",
        int(control.action_case()));
    return nullptr;
}

} // namespace TovraCore
