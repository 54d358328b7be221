#pragma once

#include "core/model/TovraControlCommands.h"

#include <QLatin1String>
#include <QString>

// The shared vocabulary of the server protocols: one constant per key, header and command name.

namespace TovraServerKeys {

// HTTP request headers of the REST API.
inline constexpr QLatin1String kUserAgentHeader("User-Agent");
inline constexpr QLatin1String kUserAgentValue("Tovra Desktop");
inline constexpr QLatin1String kAuthorizationHeader("Authorization");
inline constexpr QLatin1String kContentTypeHeader("Content-Type");
inline constexpr QLatin1String kJsonContentType("application/json");

// Multipart form parts of a request body.
inline constexpr QLatin1String kPartJsonSecure("json_secure");
inline constexpr QLatin1String kPartJsonId("json_id");
inline constexpr QLatin1String kPartBlob("blob");
inline constexpr QLatin1String kPartResetImage("reset_image");

// Web-socket request context headers.
inline constexpr QLatin1String kHeaderPlatformVersion("tovra-platform-version");
inline constexpr QLatin1String kHeaderClientVersion("tovra-client-version");
inline constexpr QLatin1String kHeaderUserHash("tovra-user-hash");
inline constexpr QLatin1String kHeaderTransactionId("tovra-transaction-id");
inline constexpr QLatin1String kPlatformName("Win");

// Switchboard connection headers, in the order the channel sets them.
inline constexpr QLatin1String kSbHeaderUser("tovra-user");
inline constexpr QLatin1String kSbHeaderAppId("tovra-appid");
inline constexpr QLatin1String kSbHeaderAuthToken("tovra-auth-token");
inline constexpr QLatin1String kSbHeaderPlatform("tovra-platform");
inline constexpr QLatin1String kSbHeaderNetworkId("tovra-network-id");
inline constexpr QLatin1String kSbHeaderApiVersion("tovra-api-version");
inline constexpr QLatin1String kSbHeaderLastMsgId("tovra-last-msg-id");
inline constexpr QLatin1String kSbHeaderLegacyDownload("legacy-download");
inline constexpr QLatin1String kSbHeaders[] = { kSbHeaderUser,       kSbHeaderAppId,
                                                kSbHeaderAuthToken,  kSbHeaderPlatform,
                                                kSbHeaderNetworkId,  kSbHeaderApiVersion,
                                                kSbHeaderLastMsgId,  kSbHeaderLegacyDownload };

// Self-provisioning JSON keys.
inline constexpr QLatin1String kProvStep("step");
inline constexpr QLatin1String kProvProduct("product");
inline constexpr QLatin1String kProvEmail("email");
inline constexpr QLatin1String kProvUsername("username");
inline constexpr QLatin1String kProvRegToken("regtoken");
inline constexpr QLatin1String kProvInviteCode("icode");
inline constexpr QLatin1String kProvTransactionId("transaction_id");
inline constexpr QLatin1String kProvSalt("salt");
inline constexpr QLatin1String kProvCell("cell");
inline constexpr QLatin1String kProvCellAuth("cell_auth");
inline constexpr QLatin1String kProvCanChangePassword("canChangePassword");
inline constexpr QLatin1String kProvNextStep("next_step");

// Switchboard text-frame JSON keys.
inline constexpr QLatin1String kSbAction("action");
inline constexpr QLatin1String kSbResponse("response");
inline constexpr QLatin1String kSbVinfo("vinfo");
inline constexpr QLatin1String kSbSettings("settings");
inline constexpr QLatin1String kSbVgroups("vgroups");
inline constexpr QLatin1String kSbVgroupId("vgroupid");
inline constexpr QLatin1String kSbLastTimestamp("last_timestamp");
inline constexpr QLatin1String kSbMsgTimestampSecs("msg_timestamp_secs");
inline constexpr QLatin1String kSbMsgTimestampUsecs("msg_timestamp_usecs");
inline constexpr QLatin1String kSbPayload("payload");
inline constexpr int kSbActionDeviceSync = 2051;


} // namespace TovraServerKeys


// The two halves of a 64-bit microsecond count as the device-sync report carries them.
struct TovraSyncTimestamp
{
    qint64 secs;
    qint64 usecs;
};
TovraSyncTimestamp splitSyncTimestamp(qint64 microseconds);
