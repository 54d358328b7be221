import QtQuick 2.15

// One sign-in screen of the gallery at half size, in a sign-in area of the window's start size, with its own settings, dashboard and network
// stand-ins (they shadow the shared fakes for the screen loaded here), so that each frame can show
// another edition or state. `prepare(item)` brings the loaded screen into the state shown.
Item {
    id: frame

    property string screen: ""
    // The resource folder the screen's file is in.
    property string folder: "signin"
    property string caption: ""
    property bool messenger: false
    property bool professional: false
    property bool enterprise: false
    property bool nextGen: false
    property string lastUser: ""
    property string password: ""
    property bool sso: false
    property bool canReset: true
    property bool emailMode: false
    property color backdrop: "transparent"
    property var prepare: null
    readonly property bool statesSet: loader.status === Loader.Ready && prepared
    property bool prepared: false

    width: 510
    height: 358

    QtObject {
        id: tovraSettings
        property bool isMessenger: frame.messenger
        property bool isProfessional: frame.professional
        property bool isEnterprise: frame.enterprise
        property bool nextGenUI: frame.nextGen
        property bool rememberPassword: true
        property bool isAutoLoginEnabled: true
        property bool isAlwaysReauthDisplayEnabled: false
        property bool ssoEnabled: frame.sso
        property string ssoNetworkId: frame.sso ? "acme" : ""
        function getLastLoggedInUser() { return frame.lastUser; }
        function getPassword() { return frame.password; }
        function setRememberPassword(flag) { rememberPassword = flag; }
    }

    QtObject {
        id: tovraDashboardData
        property bool loginAnimation: false
        property bool loginCompleted: false
        property bool legacyUserMigrating: false
        property bool online: true
        property string ssoError: ""
        signal loginLegacyMigrationChanged()
        signal sigOnlineChanged()
        onLegacyUserMigratingChanged: loginLegacyMigrationChanged()
    }

    QtObject {
        id: environmentMgr
        property bool emailAsUserIdMode: frame.emailMode
        property string userNameRules: "^[A-Za-z0-9._-]+$"
        property bool canResetPassword: frame.canReset
        property bool isOnPrem: false
    }

    // The registration pager's page view, which the forgotten-password pages size themselves by.
    Item { id: view; width: 1020; height: 675 }

    Text {
        id: label
        text: frame.caption
        font.bold: true
    }

    Rectangle {
        y: 20
        width: 510
        height: 338
        clip: true
        color: frame.backdrop

        Loader {
            id: loader
            width: 1020
            height: 675
            scale: 0.5
            transformOrigin: Item.TopLeft
            source: frame.screen !== "" ? "qrc:/" + frame.folder + "/" + frame.screen + ".qml" : ""
            onLoaded: {
                item.visible = true;
                if (frame.prepare)
                    frame.prepare(item, tovraDashboardData, frame.find);
                frame.prepared = true;
            }
        }
    }

    // The item of that objectName below the loaded screen, for prepare().
    function find(name, from) {
        var node = from === undefined ? loader.item : from;
        for (var i = 0; i < node.children.length; ++i) {
            var child = node.children[i];
            if (child.objectName === name)
                return child;
            var found = find(name, child);
            if (found)
                return found;
        }
        return null;
    }
}
