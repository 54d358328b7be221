import QtQuick 2.9

// Stand-in for the environment manager: the server-pushed key-verification policy.
QtObject {
    // 0 required, 1 optional, 2 none (EnvironmentMgr.VerificationRequired ...).
    property int verificationMode: 1

    property bool requireTransitiveTrust: false
    // Rooms on the network, and the user's right to create them.
    property bool roomsEnabled: true
    property bool canCreateRoom: true
    property bool canAddContact: true
    property bool canLeaveNetwork: true
    property bool canChangePassword: true
    property bool isComplianceConfigValid: false
    // Whether the server deletes and recalls messages on every device.
    property bool deleteRecallMsgSupported: true
    // Whether the network lets users favour and block contacts.
    property bool blockedUserSupported: true

    // The network's blocked file types, as the server pushes them (comma-separated).
    property string filesBlackList: ""

    // As the environment manager decides: whole entries, in any case.
    function isFileTypeBlacklisted(fileType) {
        var wanted = String(fileType).trim().toLowerCase();
        if (wanted === "")
            return false;
        var entries = filesBlackList.split(",");
        for (var i = 0; i < entries.length; ++i) {
            if (entries[i].trim().toLowerCase() === wanted)
                return true;
        }
        return false;
    }

    // Network settings read by the sign-in screens, and copied for the validator.
    property bool emailAsUserIdMode: false
    property string userNameRules: "^[A-Za-z0-9._-]+$"
    property bool canResetPassword: false
    property bool isOnPrem: false

    // Message limits: the longest text in UTF-16 code units, the longest lifetime in seconds.
    readonly property int maxMessageSize: 10000
    property var maxMessageTTL: 2592000

    function getRemainingStringFromTTL(ttl) {
        if (ttl === -1)
            return "Disabled";
        if (ttl === 0)
            return "Off";
        if (ttl < 60)
            return ttl + " Seconds";
        var count, unit;
        if (ttl < 3600) {
            count = Math.floor(ttl / 60);
            unit = " Minute";
        } else if (ttl < 86400) {
            count = Math.floor(ttl / 3600);
            unit = " Hour";
        } else {
            count = Math.floor(ttl / 86400);
            unit = " Day";
        }
        return count + unit + (count > 1 ? "s" : "");
    }

    // The header's option menus and call button.
    property var availableEnvelopeTTL: [21600, 43200, 86400, 172800, 259200, 345600, 432000, 518400]
    property var availableEnvelopeBOR: [0, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 60, 120, 180, 300, 600, 1200, 1800,
                                        3600, 7200, 10800, 14400, 18000, 21600, 43200, 86400, 172800, 259200,
                                        345600, 432000, 518400]
    property var maxMessageBOR: 0
    property bool groupConvoSupported: true
    // A room's participant limit, the signed-in user included; typed searches also ask the
    // server's directory.
    readonly property int maxConvoMembers: 50
    property bool useDirectorySearch: false
    property bool canStartRoomCall: true
    property bool canStartGroupCall: true
    property bool canStart11Call: true

    // The call control bar's camera and share buttons: whether the network allows video and
    // screen sharing in calls.
    property bool canVideoCall: true
    property bool canStartScreenShare: true

    function getShortStringFromTTL(ttl) {
        if (ttl === -1)
            return "na";
        if (ttl === 0)
            return "Off";
        if (ttl < 60)
            return ttl + "S";
        if (ttl < 3600)
            return Math.floor(ttl / 60) + "M";
        if (ttl < 86400)
            return Math.floor(ttl / 3600) + "H";
        return Math.floor(ttl / 86400) + "D";
    }

    // Registration: whether the network lets the contacts question be offered.
    property bool friendFinder: true

    // Call window: the network lets the user add people to a running call (the add-to-call button).
    property bool canAddtoCall: true
}
