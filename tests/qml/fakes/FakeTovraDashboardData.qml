import QtQuick 2.9

// Stand-in for the dashboard data: the signed-in user.
QtObject {
    property string myUserId: "me"
    // The call window's own preview tile names the user by this, or by the id when it is empty.
    property string myDisplayName: "Morgan Example"

    property bool isServerConnected: true
    property bool inCall: false
    // The call the user is in now, empty when none.
    property string callID: ""
    // A call of the user's own goes on: placed, rung for or joined.
    property bool callActive: false
    property string myFirstName: ""
    property string myLastName: ""
    property string joinedNetworkName: ""
    property string version: "1.0.0"

    // Sign-in state. The program's dashboard signals `sigOnlineChanged` on every online report and
    // `ssoErrorChanged` on every error, equal texts included; the slots below do the same.
    property bool loginAnimation: false
    property bool loginCompleted: false
    property bool legacyUserMigrating: false
    property bool online: true
    property string ssoError: ""

    signal loginLegacyMigrationChanged()
    signal sigOnlineChanged()

    onLegacyUserMigratingChanged: loginLegacyMigrationChanged()

    function slotOnlineFlag(flag) {
        online = flag;
        sigOnlineChanged();
    }

    function slotSSOError(error) {
        loginAnimation = false;
        if (ssoError === error)
            ssoErrorChanged();
        else
            ssoError = error;
    }

    // The account's devices: this device's app id, and the refresh and suspend answers.
    property string appId: "app-this"
    signal deviceAdded(string appId, string deviceType, string deviceId, string lastLogin)
    signal deviceSuspended(string appId, string deviceId, bool isSuccess)
    signal deviceListFetched(bool isSuccess, string errorText)
    function getAppID() { return appId; }

    // Answers about the account's phone identities, emitted by the tests.
    signal connectionAdded(string phone, bool isConfirmed, bool isSuccess)
    signal connectionDeleted(string phone, bool isSuccess)
    signal connectionVerified(string phone, bool isSuccess)

    // The end of a network join or leave, emitted by the tests.
    signal networkJoined(string networkId, bool isSuccess)
}
