import QtQuick 2.15
import "qrc:/style.js" as TovraStyle

// One registration page of the gallery at full size, on the sign-in area's black, with a pager's
// `view` and `itemModel` and its own helper, network and settings stand-ins (they shadow the shared
// fakes for the page loaded here). `prepare(item, helper, find)` brings the page into the state
// shown; `os` is the platform the page is made under.
Item {
    id: frame

    property string page: ""
    property string caption: ""
    property int viewHeight: 700
    property bool professional: false
    property bool onPrem: false
    property bool friendFinder: true
    property string os: Qt.platform.os
    property var prepare: null
    property bool prepared: false
    readonly property bool statesSet: prepared

    width: 520
    height: viewHeight + 20

    signal switchToSignIn()

    QtObject {
        id: tovraSettings
        property bool isProfessional: frame.professional
        property bool nextGenUI: false
        // The recorder of the identity video page paces its script by it.
        property int verificationVideoTimeUnit: 1200
    }

    QtObject {
        id: environmentMgr
        property bool emailAsUserIdMode: true
        property string userNameRules: "^[A-Za-z0-9._-]+$"
        property bool isOnPrem: frame.onPrem
        property bool friendFinder: frame.friendFinder
    }

    QtObject {
        id: userSelfProvisioningHelper
        property string email: ""
        property string invitecode: ""
        property string cellphone: ""
        property string flagImg: ""
        property bool invalidEmailDomain: false
        property string networkName: "Acme Research"
        property string networkAdminEmail: "it-admin@acme-research.example"
        property string networkLogo: "qrc:///images/ic-select-network.png"
        signal turnOnCamera()
        function cloudBegin(email, code) { }
        function forgotPasswordBegin(email) { }
        function setInvalidEmail(flag) { invalidEmailDomain = flag; }
        function goBackOneStep() { }
        function sendPhoneVerification() { }
        function joinAvailableNetwork() { }
        function joinIndy() { }
        function beginRecording() { }
        function setVideoFilename(url) { }
        function uploadVideo() { }
        function askForContactsYes() { }
        function askForContactsDecline() { }
    }

    Item { id: view; width: 520; height: frame.viewHeight }
    QtObject { id: itemModel; property real itemOpacity: 0.6 }

    Text {
        text: frame.caption
        font.bold: true
    }

    Rectangle {
        y: 20
        width: 520
        height: frame.viewHeight
        clip: true
        color: "black"

        Loader { id: loader }
    }

    // The platform is read once, when the page is made.
    Component.onCompleted: {
        var saved = TovraStyle.os;
        TovraStyle.os = frame.os;
        loader.source = "qrc:/registration/" + frame.page + ".qml";
        TovraStyle.os = saved;
        loader.item.visible = true;
        if (frame.prepare)
            frame.prepare(loader.item, userSelfProvisioningHelper, frame.find);
        frame.prepared = true;
    }

    // The item of that objectName below the loaded page, for prepare().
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
