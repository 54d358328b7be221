import QtQuick 2.9

// Stand-in for the settings facade: the product-variant flag.
QtObject {
    property bool isMessenger: false

    // Edition, platform and sign-in generation, writable for the tests.
    property bool nextGenUI: false
    property bool isEnterprise: false
    property bool isProduct: true
    property bool isMac: false
    property bool isAlpha: false
    property bool isAutoUpdate: false
    property string ssoNetworkId: ""
    property bool ssoEnabled: false
    property bool enableChangePW: true
    property bool isSettingsDrawerEnabled: false
    property bool isDirectorySearchEnabled: false
    property bool isPasswordConfigured: false
    property bool isVoiceMemoEnabled: true
    // What getLastLoggedInUser() answers.
    property string lastLoggedInUser: ""

    function getLastLoggedInUser() { return lastLoggedInUser; }
}
