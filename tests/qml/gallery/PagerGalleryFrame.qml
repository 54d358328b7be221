import QtQuick 2.15

// One page of a company-registration pager at half size, in a window-sized registration area. The
// frame's own settings and helper stand-ins shadow the shared fakes for the pager loaded here, so
// that each frame can show its own state; `prepare(pager, helper, find)` sets it.
Item {
    id: frame

    property string pager: "UserSelfRegistration"
    property int page: 0
    property bool forgotPassword: false
    property string caption: ""
    property bool professional: false
    property bool enterprise: false
    property var prepare: null
    property bool prepared: false
    readonly property bool statesSet: loader.status === Loader.Ready && prepared

    width: 510
    height: 358

    QtObject {
        id: tovraSettings
        property bool isMessenger: false
        property bool isProfessional: frame.professional
        property bool isEnterprise: frame.enterprise
        property bool nextGenUI: frame.pager === "UserNativeRegistration"
        // The identity-video page's recorder paces its words by it.
        property int verificationVideoTimeUnit: 1200
    }

    QtObject {
        id: userSelfProvisioningHelper
        property int page: frame.page
        property string email: "morgan.lee@example-company.com"
        property string invitecode: "K7Q-22M"
        property string cellphone: "+447700900123"
        property string flagImg: "qrc:/images/flags/gb.png"
        property string verificationCodeCell: ""
        property bool verifiedEmail: false
        property bool invalidEmailDomain: false
        property bool invalidSmsCode: false
        property int regStatus: 0
        property string networkLogo: ""
        property string networkAdminEmail: "it-admin@example-company.com"
        property string networkName: "Example Company"
        signal invalidInviteCode()
        signal usernameExists()
        signal clearAll()
        signal turnOnCamera()
        function cloudBegin(email, code) {}
        function forgotPasswordBegin(email) {}
        function setInvalidEmail(flag) { invalidEmailDomain = flag; }
        function goBackOneStep() {}
        function sendPhoneVerification() {}
        function testEnteredSMSCode() {}
        function registerWithPassword(pass) {}
        function askForContactsYes() {}
        function askForContactsDecline() {}
        function joinAvailableNetwork() {}
        function joinIndy() {}
        function beginRecording() {}
        function setVideoFilename(url) {}
        function uploadVideo() {}
    }

    QtObject {
        id: tovraWindow
        function switchToRegistrationScreen() {}
        function showSplashScreen() {}
        function alert(msec) {}
        function requestActivate() {}
        function show() {}
    }

    Text {
        text: frame.caption
        font.bold: true
    }

    Rectangle {
        y: 20
        width: 510
        height: 338
        clip: true
        color: "black"

        Loader {
            id: loader
            width: 1020
            height: 675
            scale: 0.5
            transformOrigin: Item.TopLeft
            source: "qrc:/registration/" + frame.pager + ".qml"
            onLoaded: {
                var p = item;
                if (frame.forgotPassword) {
                    p.initForgotPasswordMode();
                } else {
                    p.initRegistrationMode();
                    p.switchToPage(p.__pages[frame.page]);
                }
                p.view.positionViewAtIndex(p.view.currentIndex, ListView.Beginning);
                if (frame.prepare)
                    frame.prepare(p, userSelfProvisioningHelper, frame.find);
                frame.prepared = true;
            }
        }
    }

    // The item of that objectName below `from`, for prepare().
    function find(name, from) {
        for (var i = 0; i < from.children.length; ++i) {
            var child = from.children[i];
            if (child.objectName === name)
                return child;
            var found = find(name, child);
            if (found)
                return found;
        }
        return null;
    }
}
