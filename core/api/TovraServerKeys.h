#pragma once

#include "core/model/TovraControlCommands.h"

#include <QLatin1String>
#include <QString>

// The shared vocabulary of the server protocols: one constant per key, header and command name.

namespace TovraServerKeys {

// HTTP request headers of the REST API.
inline const QLatin1String kUserAgentHeader("User-Agent");
inline const QLatin1String kUserAgentValue("Tovra Desktop");
inline const QLatin1String kAuthorizationHeader("Authorization");
inline const QLatin1String kContentTypeHeader("Content-Type");
inline const QLatin1String kJsonContentType("application/json");

// Multipart form parts of a request body.
inline const QLatin1String kPartJsonSecure("json_secure");
inline const QLatin1String kPartJsonId("json_id");
inline const QLatin1String kPartBlob("blob");
inline const QLatin1String kPartResetImage("reset_image");

// Web-socket request context headers.
inline const QLatin1String kHeaderPlatformVersion("tovra-platform-version");
inline const QLatin1String kHeaderClientVersion("tovra-client-version");
inline const QLatin1String kHeaderUserHash("tovra-user-hash");
inline const QLatin1String kHeaderTransactionId("tovra-transaction-id");
inline const QLatin1String kPlatformName("Win");

// Switchboard connection headers, in the order the channel sets them.
inline const QLatin1String kSbHeaderUser("tovra-user");
inline const QLatin1String kSbHeaderAppId("tovra-appid");
inline const QLatin1String kSbHeaderAuthToken("tovra-auth-token");
inline const QLatin1String kSbHeaderPlatform("tovra-platform");
inline const QLatin1String kSbHeaderNetworkId("tovra-network-id");
inline const QLatin1String kSbHeaderApiVersion("tovra-api-version");
inline const QLatin1String kSbHeaderLastMsgId("tovra-last-msg-id");
inline const QLatin1String kSbHeaderLegacyDownload("legacy-download");
inline const QLatin1String kSbHeaders[]
    = { kSbHeaderUser, kSbHeaderAppId, kSbHeaderAuthToken, kSbHeaderPlatform, kSbHeaderNetworkId,
          kSbHeaderApiVersion, kSbHeaderLastMsgId, kSbHeaderLegacyDownload };

// Self-provisioning JSON keys.
inline const QLatin1String kProvStep("step");
inline const QLatin1String kProvProduct("product");
inline const QLatin1String kProvEmail("email");
inline const QLatin1String kProvUsername("username");
inline const QLatin1String kProvRegToken("regtoken");
inline const QLatin1String kProvInviteCode("icode");
inline const QLatin1String kProvTransactionId("transaction_id");
inline const QLatin1String kProvSalt("salt");
inline const QLatin1String kProvCell("cell");
inline const QLatin1String kProvCellAuth("cell_auth");
inline const QLatin1String kProvCanChangePassword("canChangePassword");
inline const QLatin1String kProvNextStep("next_step");

// Switchboard text-frame JSON keys.
inline const QLatin1String kSbAction("action");
inline const QLatin1String kSbResponse("response");
inline const QLatin1String kSbVinfo("vinfo");
inline const QLatin1String kSbSettings("settings");
inline const QLatin1String kSbVgroups("vgroups");
inline const QLatin1String kSbVgroupId("vgroupid");
inline const QLatin1String kSbLastTimestamp("last_timestamp");
inline const QLatin1String kSbMsgTimestampSecs("msg_timestamp_secs");
inline const QLatin1String kSbMsgTimestampUsecs("msg_timestamp_usecs");
inline const QLatin1String kSbPayload("payload");
inline constexpr int kSbActionDeviceSync = 2051;

} // namespace TovraServerKeys

// The two halves of a 64-bit microsecond count as the device-sync report carries them.
struct TovraSyncTimestamp
{
    qint64 secs;
    qint64 usecs;
};
TovraSyncTimestamp splitSyncTimestamp(qint64 microseconds);
