/*
 * Translates between the texts, numbers and message types of the room control commands. All three
 * lookups walk one constant table from the top and take the first match, so one added row reaches
 * all of them. Input that matches no row gives 0 or the unknown text.
 */
#include "core/model/TovraControlCommands.h"

using namespace TovraServerKeys;

namespace {

struct CommandEntry
{
    QLatin1String text;
    int number;
    int messageType; // 0: none
};

const CommandEntry kCommands[] = {
    { kCmdCreateRoom, 1, 4001 },
    { kCmdEditRoomMembers, 2, 4002 },
    { kCmdLeaveRoom, 3, 4003 },
    { kCmdEditRoomSettings, 4, 4004 },
    { kCmdGetContext, 5, 0 },
    { kCmdDeleteRoom, 6, 4005 },
    { kCmdRecallDeleteMessage, 7, 4011 },
    { kCmdRecoveryRequest, 8, 4006 },
    { kCmdRecoveryResponse, 9, 4007 },
    { kCmdHistoryRequest, 10, 4008 },
    { kCmdHistoryResponse, 11, 4009 },
    { kCmdMessageAttributes, 12, 4012 },
    { kCmdSyncMsgsAttributesRequest, 13, 4013 },
};

} // namespace

int controlCommandFromName(const QString &text)
{
    if (text.isEmpty())
        return 0;
    for (const CommandEntry &entry : kCommands) {
        if (text == entry.text)
            return entry.number;
    }
    return 0;
}

QString controlCommandName(int number)
{
    // "getcontext" maps to 5, but 5 does not map back.
    for (const CommandEntry &entry : kCommands) {
        if (entry.number == number && entry.messageType != 0)
            return entry.text;
    }
    return kUnknownControlMessage;
}

QString controlMessageTypeName(int messageType)
{
    for (const CommandEntry &entry : kCommands) {
        // Without the zero test a messageType of 0 would match the "getcontext" row and return its
        // text.
        if (entry.messageType != 0 && entry.messageType == messageType)
            return entry.text;
    }
    return kUnknownControlMessage;
}
