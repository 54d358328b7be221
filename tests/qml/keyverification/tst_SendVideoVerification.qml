import QtQuick 2.15
import QtTest 1.2
import com.tovra.interfaces 1.0
import TovraTest 1.0
import "qrc:/verification"

// The send-verification drawer: page state from the opener's convoState, the window's overlays,
// sending and resending with and without a connection, Not Now, and the pages.
Item {
    id: scene
    width: 1020
    height: 700

    VerificationWindow { id: tovraWindow }

    Component {
        id: drawerComponent
        SendVideoVerification { visible: false }
    }

    SignalSpy { id: backSpy; signalName: "gotoPreviousPage" }
    WarningWatch { id: warnings }

    TestCase {
        name: "SendVideoVerification"
        when: windowShown

        property Item drawer: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { compare(warnings.messages, []); }

        function init() {
            tovraWindow.reset();
            tovraDashboardData.isServerConnected = true;
            environmentMgr.verificationMode = EnvironmentMgr.VerificationOptional;
            securityVideoHelper.resetVerification();
            drawer = createTemporaryObject(drawerComponent, scene);
            backSpy.target = drawer;
            backSpy.clear();
        }
        function cleanup() {
            tovraDashboardData.isServerConnected = true;
            environmentMgr.verificationMode = EnvironmentMgr.VerificationOptional;
        }

        function child(name) { return findChild(drawer, name); }
        // The main window's opening sequence.
        function open(userName, state) {
            drawer.userName = userName;
            drawer.convoState = -1;
            drawer.convoState = state;
            drawer.visible = true;
            drawer.showLearnMore = false;
        }
        function clickMain() { mouseClick(child("sendVideoButton")); }

        function test_pageByConvoState_data() {
            return [
                { tag: "0 asks", state: 0, page: "send", heading: "Send Verification Request", button: "Send Video",
                  hides: false },
                { tag: "1 already sent", state: 1, page: "sent", heading: "Re-Send Verification Request",
                  button: "Close", hides: false },
                { tag: "5 declined asks again", state: 5, page: "send", heading: "Send Verification Request",
                  button: "Send Video", hides: false },
                { tag: "3 other", state: 3, page: "send", heading: "Send Verification Request", button: "Send Video",
                  hides: true },
                { tag: "4 other", state: 4, page: "send", heading: "Send Verification Request", button: "Send Video",
                  hides: true }
            ];
        }
        // The -1 first: the page is decided afresh on each opening, whatever the last state was. The
        // opening shows the drawer in any state (it is still hidden when the state arrives); a
        // state other than 0, 1 and 5 arriving while it shows hides it.
        function test_pageByConvoState(data) {
            open("carol", 1);
            mouseClick(child("backButton"));
            compare(drawer.state, "sent");
            drawer.visible = false;

            open("carol", data.state);
            compare(drawer.state, data.page);
            verify(drawer.visible);
            compare(child("sendVideoLabel1").text, data.heading);
            compare(child("sendVideoButton").btnLabelText, data.button);
            compare(child("resendLbl").visible, data.page === "sent");

            drawer.convoState = 0;
            drawer.convoState = data.state;
            compare(drawer.visible, !data.hides);
            compare(drawer.state, data.page);
        }

        function test_overlays_data() {
            return [
                { tag: "none up before", right: false, left: false, keep: false },
                { tag: "right up before", right: true, left: false, keep: true },
                { tag: "left up before", right: false, left: true, keep: true }
            ];
        }
        function test_overlays(data) {
            var closings = [
                function () { drawer.visible = false; },
                function () { drawer.convoState = 3; }
            ];
            for (var i = 0; i < closings.length; ++i) {
                tovraWindow.rightSideOverlay.visible = data.right;
                tovraWindow.leftSideOverlay.visible = data.left;
                open("carol", 0);
                compare(drawer.keepOverlays, data.keep);
                verify(tovraWindow.rightSideOverlay.visible);
                verify(tovraWindow.leftSideOverlay.visible);
                closings[i]();
                verify(!drawer.visible);
                compare(tovraWindow.rightSideOverlay.visible, data.keep, "right after closing " + i);
                compare(tovraWindow.leftSideOverlay.visible, data.keep, "left after closing " + i);
            }
        }

        // Made hidden on first use while another drawer dims the window: its overlays stay.
        function test_madeHiddenLeavesTheOverlays() {
            tovraWindow.rightSideOverlay.visible = true;
            tovraWindow.leftSideOverlay.visible = true;
            createTemporaryObject(drawerComponent, scene);
            verify(tovraWindow.rightSideOverlay.visible);
            verify(tovraWindow.leftSideOverlay.visible);
        }

        function test_sendWithoutConnection() {
            open("carol", 0);
            tovraDashboardData.isServerConnected = false;
            clickMain();
            compare(tovraWindow.calls, ["connectionError"]);
            compare(drawer.state, "send");
            compare(child("sendVideoButton").btnLabelText, "Send Video");
            verify(drawer.visible);
        }

        // Sent at once, once; "Close" then leaves and the next opening may send again.
        function test_sendThenClose() {
            open("carol", 0);
            clickMain();
            compare(tovraWindow.calls, ["sendVideoId|carol"]);
            compare(drawer.state, "sent");
            compare(child("sendVideoLabel1").text, "Re-Send Verification Request");
            compare(child("sendVideoButton").btnLabelText, "Close");
            verify(child("resendLbl").visible);
            compare(backSpy.count, 0);

            clickMain();
            compare(backSpy.count, 1);
            compare(drawer.state, "send");
            compare(tovraWindow.calls, ["sendVideoId|carol"]);
        }

        function test_resend() {
            open("carol", 1);
            var link = child("resendLbl");
            var timer = child("resendLblTimer");
            compare(timer.interval, 5000);

            tovraDashboardData.isServerConnected = false;
            mouseClick(link);
            compare(tovraWindow.calls, ["connectionError"]);
            compare(link.text, "Resend Verification ID");
            verify(!timer.running);

            tovraDashboardData.isServerConnected = true;
            mouseClick(link);
            compare(link.text, "Verification ID sent...");
            verify(timer.running);
            // A second click sends again; the text still returns when the first timer ends.
            mouseClick(link);
            compare(tovraWindow.calls, ["connectionError", "sendVideoId|carol", "sendVideoId|carol"]);
            compare(drawer.state, "sent");
            // The text returns even with the drawer hidden.
            drawer.visible = false;
            timer.triggered();
            compare(link.text, "Resend Verification ID");
        }

        function test_notNow() {
            open("carol", 0);
            // Not Now asks without a connection check.
            tovraDashboardData.isServerConnected = false;
            mouseClick(child("notNowVideoButton2"));
            compare(tovraWindow.boxes.length, 1);
            var box = tovraWindow.boxes[0];
            compare(box.title, "Are you sure you want to accept the risk?");
            compare(box.msg, "Verifying the personal and cryptographic aspects of your contacts identity is a critical step to securing your communications. ");
            compare(box.buttons, ["Cancel", "Accept Risk"]);

            tovraWindow.answer(0);
            compare(securityVideoHelper.calls, []);
            compare(backSpy.count, 0);
            verify(drawer.visible);
            compare(drawer.state, "send");

            mouseClick(child("notNowVideoButton2"));
            tovraWindow.answer(1);
            compare(securityVideoHelper.calls, ["notNowUsersVideo|carol"]);
            compare(backSpy.count, 1);
        }

        function test_noVerificationHidesTheChoices() {
            environmentMgr.verificationMode = EnvironmentMgr.VerificationNone;
            open("carol", 1);
            var hidden = ["sendVideoButton", "notNowVideoButton2", "notNowVideoButtonWarning2"];
            for (var i = 0; i < hidden.length; ++i)
                verify(!child(hidden[i]).visible, hidden[i]);
            var shown = ["backButton", "learnMoreVideoButton2", "resendLbl"];
            for (i = 0; i < shown.length; ++i)
                verify(child(shown[i]).visible, shown[i]);
            environmentMgr.verificationMode = EnvironmentMgr.VerificationRequired;
            verify(child("sendVideoButton").visible);
        }

        // Pages switch without touching the page state; the request page's back arrow leaves.
        function test_pages() {
            open("carol", 1);
            mouseClick(child("learnMoreVideoButton2"));
            verify(drawer.showLearnMore);
            verify(child("learnMorePage").visible);
            verify(!child("sendVideoVerificationPage1").visible);
            compare(child("learnMoreLabel3").text, "Your Tovra app securely communicates with each contact by using that contact’s cryptographic key. Exchanging Key Verification Videos with a contact helps you verify the identity of the person using those keys.");
            mouseClick(child("learnMoreBack"));
            verify(!drawer.showLearnMore);
            compare(drawer.state, "sent");
            compare(backSpy.count, 0);
            mouseClick(child("backButton"));
            compare(backSpy.count, 1);
        }

        function test_hoverColours() {
            open("carol", 1);
            var link = child("resendLbl");
            compare(String(link.color), "#000000");
            mouseMove(link, link.width / 2, link.height / 2);
            tryCompare(link, "hoverState", true);
            compare(String(link.color), "#ffffff");
            mouseMove(scene, 900, 10);
            tryCompare(link, "hoverState", false);
        }

        // Wheel turns over the drawer stay there.
        function test_wheelStaysInTheDrawer() {
            open("carol", 0);
            var beneath = createTemporaryQmlObject(
                "import QtQuick 2.9; MouseArea { property int wheels: 0; anchors.fill: parent; onWheel: wheels += 1 }",
                scene);
            beneath.z = -1;
            mouseWheel(drawer, 200, 300, 0, -120);
            compare(beneath.wheels, 0);
            mouseWheel(scene, 800, 300, 0, -120);
            compare(beneath.wheels, 1);
        }
    }
}
