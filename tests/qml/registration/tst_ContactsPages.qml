import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/registration"
import "qrc:/style.js" as TovraStyle
import "PageFakes.js" as Fakes

// The contacts permission pages of both pagers, by platform and the network's contact finder.
Item {
    id: scene
    width: 1024
    height: 768

    signal switchToSignIn()

    Item { id: view; width: 520; height: 700 }
    QtObject { id: itemModel; property real itemOpacity: 0.6 }

    Component { id: classicComponent; UserSelfRegistrationAskContactsPermission {} }
    Component { id: nativeComponent; UserNativeRegistrationContactsPermissions {} }

    SignalSpy { id: linkSpy; target: tovraWindow; signalName: "hyperlinkClicked" }

    WarningWatch { id: warnings }

    TestCase {
        name: "ContactsPages"
        when: windowShown

        property Item page: null
        readonly property string platform: Qt.platform.os

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
            linkSpy.clear();
        }
        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function cleanup() {
            TovraStyle.os = platform;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        // The platform is read once, as the program's never changes.
        function make(which, os, friendFinder) {
            TovraStyle.os = os;
            environmentMgr.friendFinder = friendFinder;
            page = createTemporaryObject(which === "classic" ? classicComponent : nativeComponent, scene);
            verify(page !== null);
            return page;
        }

        function child(name) { return findChild(page, name); }
        function answers() {
            return userSelfProvisioningHelper.calls.filter(function (c) { return c.indexOf("askForContacts") === 0; });
        }
        function press(name) {
            var item = child(name);
            mousePress(item, item.width / 2, item.height / 2);
            mouseRelease(item, item.width / 2, item.height / 2);
        }

        function platformRows() {
            return [
                { tag: "windows", os: "windows", friendFinder: true, offered: false },
                { tag: "linux", os: "linux", friendFinder: true, offered: false },
                { tag: "osx, finder allowed", os: "osx", friendFinder: true, offered: true },
                { tag: "osx, finder off", os: "osx", friendFinder: false, offered: false }
            ];
        }

        function test_classicQuestion_data() { return platformRows(); }
        function test_classicQuestion(data) {
            make("classic", data.os, data.friendFinder);
            for (var name of ["addContactsLbl", "successLbl5", "addContactsLbl2"])
                compare(child(name).visible, data.offered, name);
            var button = child("askContinueBtn");
            compare(button.btnLabelText, data.offered ? "Access Contacts" : "Continue");
            // Nothing locks: each click asks again.
            mouseClick(findChild(button, "outerborder"));
            mouseClick(findChild(button, "outerborder"));
            var answer = data.offered ? "askForContactsYes" : "askForContactsDecline";
            compare(answers(), [answer, answer]);
            userSelfProvisioningHelper.calls = [];
            mouseClick(child("addContactsLbl2"));
            compare(answers(), data.offered ? ["askForContactsDecline"] : []);
        }

        // Hidden texts keep their size: the button and the link stand where they stood.
        function test_classicLayoutHoldsWhenNotOffered() {
            make("classic", "osx", true);
            var buttonY = child("askContinueBtn").y;
            environmentMgr.friendFinder = false;
            compare(child("askContinueBtn").btnLabelText, "Continue");
            verify(!child("addContactsLbl").visible);
            compare(child("askContinueBtn").y, buttonY);
            environmentMgr.friendFinder = true;
            compare(child("askContinueBtn").btnLabelText, "Access Contacts");
            verify(child("addContactsLbl2").visible);
        }

        function test_nativeQuestion_data() { return platformRows(); }
        function test_nativeQuestion(data) {
            make("native", data.os, data.friendFinder);
            var answer = data.offered ? "askForContactsYes" : "askForContactsDecline";
            press("findContactsButton");
            press("findContactsButton");     // locked by its own press
            compare(answers(), [answer]);
            verify(Qt.colorEqual(child("findContactsButton").color, branding.primaryColor));
            press("noThanksButton");         // the other one still answers, once
            press("noThanksButton");
            compare(answers(), [answer, "askForContactsDecline"]);
            // After reset() the first press of each counts.
            page.reset();
            press("findContactsButton");
            press("noThanksButton");
            compare(answers(), [answer, "askForContactsDecline", answer, "askForContactsDecline"]);
        }

        // The explanation runs past the design's 93 pixels; its last line, with the link, still
        // takes clicks.
        function test_nativePrivacyLinkChangesNothing() {
            make("native", "linux", true);
            press("findContactsButton");
            var text = child("popupPrimarySubject");
            var at = Fakes.linkPoint(text, branding.privacyPolicyURL);
            verify(at !== null, "link drawn");
            mouseClick(text, at.x, at.y);
            compare(linkSpy.count, 1);
            compare(linkSpy.signalArguments[0][0], branding.privacyPolicyURL);
            press("findContactsButton");
            press("noThanksButton");
            compare(answers(), ["askForContactsDecline", "askForContactsDecline"]);
        }
    }
}
