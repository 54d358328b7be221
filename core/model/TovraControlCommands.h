#pragma once

// The room control commands: their numbers, message types and the names under which the
// group-control log stores them (typo included). Shared by the data model and the server API.

#include <QLatin1String>
#include <QString>

namespace TovraServerKeys {

// Room control command names (stored verbatim in the group-control log, typo included).
inline constexpr QLatin1String kCmdCreateRoom("create room");
inline constexpr QLatin1String kCmdEditRoomMembers("edit room members");
inline constexpr QLatin1String kCmdLeaveRoom("leave room");
inline constexpr QLatin1String kCmdEditRoomSettings("edit room settings");
inline constexpr QLatin1String kCmdGetContext("getcontext");
inline constexpr QLatin1String kCmdDeleteRoom("delete room");
inline constexpr QLatin1String kCmdRecallDeleteMessage("recall/delete message");
inline constexpr QLatin1String kCmdRecoveryRequest("recovery request");
inline constexpr QLatin1String kCmdRecoveryResponse("recovery response");
inline constexpr QLatin1String kCmdHistoryRequest("history request");
inline constexpr QLatin1String kCmdHistoryResponse("history response");
inline constexpr QLatin1String kCmdMessageAttributes("message attibutes");
inline constexpr QLatin1String kCmdSyncMsgsAttributesRequest("sync msgs attributes request");
inline constexpr QLatin1String kUnknownControlMessage("UNKNOWN CONTROL MESSAGE");

} // namespace TovraServerKeys

// Command number of a command text (case-sensitive); 0 for an unknown or empty text.
int controlCommandFromName(const QString &text);
// Text of command numbers 1-4 and 6-13; "UNKNOWN CONTROL MESSAGE" otherwise (5 included).
QString controlCommandName(int number);
// Text of message types 4001-4009 and 4011-4013; "UNKNOWN CONTROL MESSAGE" otherwise.
QString controlMessageTypeName(int messageType);
