import QtQuick 2.9
import TovraTest 1.0

// Stand-in for the settings facade: the product-variant flag. Auto-login and two-factor state
// and their answers come from the native root (support/SettingsFacadeStandIn.cpp).
SettingsFacadeStandIn {
    property bool isMessenger: false

    // Edition, platform and main-window flags, writable for the tests.
    property bool isProduct: true
    property bool isMac: false
    property bool isAlpha: false
    // Debug builds: call bubbles show a short call id.
    property bool isDebug: false
    property bool isAutoUpdate: false
    property bool enableChangePW: true
    property bool isSettingsDrawerEnabled: false
    property bool isDirectorySearchEnabled: false
    property bool isPasswordConfigured: false
    property bool isVoiceMemoEnabled: true
    // The call window's device selection row and the application entries of its screen chooser;
    // the facade reads both false, tests switch them on.
    property bool isAudioDeviceSelectionEnabled: false
    property bool isApplicationSharingEnabled: false
    // File transfer on: the drop area takes drags.
    property bool fileTransfer: true
    // The message list: flick feel and the user's auto-unlock choice.
    property bool isWindows: true
    property bool isAutoUnlockMessages: true

    // Sign-in screens: edition flags and interface generation (writable here, constant in the
    // program), the stored last user and held password, remember and re-authentication switches.
    property bool isProfessional: false
    property bool isSCIF: false
    property bool isEnterprise: false
    property bool nextGenUI: false
    property string lastLoggedInUser: ""
    property string heldPassword: ""
    property bool rememberPassword: false
    property bool isAlwaysReauthDisplayEnabled: false
    property bool ssoEnabled: false
    property string ssoNetworkId: ""
    property var rememberPasswordCalls: []

    function getLastLoggedInUser() { return lastLoggedInUser; }
    function getPassword() { return heldPassword; }
    function setRememberPassword(flag) {
        rememberPasswordCalls = rememberPasswordCalls.concat([flag]);
        rememberPassword = flag;
    }

    // The stored contact-finder and address-book choices the Contact Finder drawer shows.
    property bool isFriendFinderEnabled: false
    property bool isMacContactsEnabled: false

    // One step of the verification-video script, in ms.
    property int verificationVideoTimeUnit: 1200

    // The shortest expiry a custom duration may have, in seconds.
    readonly property int minTTL: 60

    // The message settings' switch: stores, and notifies only a change, as the facade does.
    property var autoUnlockCalls: []
    function setAutoUnlockMessages(flag) {
        autoUnlockCalls = autoUnlockCalls.concat([flag]);
        isAutoUnlockMessages = flag;
    }

    // Call window: the platform flags that choose the screen-share border, writable so that a
    // test can force each platform's sequence (isWindows is declared above).
    property bool isLinux: false
}
