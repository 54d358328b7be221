#pragma once

// The room control commands: their numbers, message types and the names under which the
// group-control log stores them (typo included). Shared by the data model and the server API.

#include <QLatin1String>
#include <QString>

namespace TovraServerKeys {

// Room control command names (stored verbatim in the group-control log, typo included).
inline const QLatin1String kCmdCreateRoom("create room");
inline const QLatin1String kCmdEditRoomMembers("edit room members");
inline const QLatin1String kCmdLeaveRoom("leave room");
inline const QLatin1String kCmdEditRoomSettings("edit room settings");
inline const QLatin1String kCmdGetContext("getcontext");
inline const QLatin1String kCmdDeleteRoom("delete room");
inline const QLatin1String kCmdRecallDeleteMessage("recall/delete message");
inline const QLatin1String kCmdRecoveryRequest("recovery request");
inline const QLatin1String kCmdRecoveryResponse("recovery response");
inline const QLatin1String kCmdHistoryRequest("history request");
inline const QLatin1String kCmdHistoryResponse("history response");
inline const QLatin1String kCmdMessageAttributes("message attibutes");
inline const QLatin1String kCmdSyncMsgsAttributesRequest("sync msgs attributes request");
inline const QLatin1String kUnknownControlMessage("UNKNOWN CONTROL MESSAGE");

} // namespace TovraServerKeys

// Command number of a command text (case-sensitive); 0 for an unknown or empty text.
int controlCommandFromName(const QString &text);
// Text of command numbers 1-4 and 6-13; "UNKNOWN CONTROL MESSAGE" otherwise (5 included).
QString controlCommandName(int number);
// Text of message types 4001-4009 and 4011-4013; "UNKNOWN CONTROL MESSAGE" otherwise.
QString controlMessageTypeName(int messageType);
