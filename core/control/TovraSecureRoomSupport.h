#pragma once

// Small steps the secure room manager's files share. Internal to core/control.

#include "core/control/TovraGroupControlCreateSecureRoom.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TovraSendContext;

namespace TovraCore {

class TovraConvo;
class TovraUser;
struct DbMsgEvent;

namespace RoomSupport {

// Control commands and their message types.
constexpr int kCmdCreateRoom = 1;
constexpr int kCmdEditMembers = 2;
constexpr int kCmdLeaveRoom = 3;
constexpr int kCmdEditSettings = 4;
constexpr int kCmdDeleteRoom = 6;
constexpr int kCmdRecallDelete = 7;
constexpr int kCmdRecoveryRequest = 8;
constexpr int kCmdRecoveryResponse = 9;
constexpr int kCmdMessageAttributes = 12;

constexpr int kTypeCreateRoom = 4001;
constexpr int kTypeEditMembers = 4002;
constexpr int kTypeLeaveRoom = 4003;
constexpr int kTypeEditSettings = 4004;
constexpr int kTypeDeleteRoom = 4005;
constexpr int kTypeRecoveryRequest = 4006;
constexpr int kTypeRecoveryResponse = 4007;

// Send-context argument ids.
constexpr int kArgVGroupId = 1;
constexpr int kArgText = 4;
constexpr int kArgAdded = 5;
constexpr int kArgRemoved = 6;
constexpr int kArgMask = 7;
constexpr int kArgMembers = 8;
constexpr int kArgMasters = 9;
constexpr int kArgTtl = 10;
constexpr int kArgTitle = 11;
constexpr int kArgDesc = 12;
constexpr int kArgRoomFunction = 16;
constexpr int kArgBor = 18;

// Setting-change bits.
constexpr int kChangeMasters = 1;
constexpr int kChangeTtl = 2;
constexpr int kChangeTitle = 4;
constexpr int kChangeDesc = 8;
constexpr int kChangeMeetingInfo = 16;
constexpr int kChangeBor = 32;

// Ids separated by ",", empty parts skipped.
QStringList splitIds(const QString &ids);
// Today as "ddd, MMM d, yyyy" in English.
QString todayText();
TovraGroupControlMember memberRecord(TovraUser *user, const QByteArray &key);
// The signed-in user's record, with the global context's signing key.
TovraGroupControlMember selfMemberRecord();
QString selfUserName();
// The key stored in the conversation's member record of the user; empty without one.
QByteArray storedMemberKey(TovraConvo *convo, TovraUser *user);
// Success, and the outgoing record exists.
bool sendSucceeded(TovraSendContext *context);
void saveAndAnnounce(TovraConvo *convo);
// Hands the event to the conversation's log; an event it does not take is deleted.
void addEvent(TovraConvo *convo, DbMsgEvent *event);

} // namespace RoomSupport
} // namespace TovraCore
