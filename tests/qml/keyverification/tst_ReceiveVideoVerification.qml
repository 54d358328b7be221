import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "../../../qml/style.js" as TovraStyle

// The incoming verification video screen over a stand-in player: the page by the conversation's
// state, the decisions with and without a connection, the denied page, resending and the words.
Item {
    id: scene
    width: 1020
    height: 760

    VerificationWindow { id: tovraWindow }

    QmlFileRedirect { id: redirect }
    WarningWatch { id: warnings }

    SignalSpy { id: backSpy; signalName: "gotoPreviousPage" }

    TestCase {
        name: "ReceiveVideoVerification"
        when: windowShown

        property var screenComponent: null
        property Item screen: null

        function initTestCase() {
            warnings.start();
            redirect.redirect("qrc:/verification/VideoPreview.qml", Qt.resolvedUrl("VideoPreviewStandIn.qml"));
            screenComponent = Qt.createComponent("qrc:/verification/ReceiveVideoVerification.qml");
            compare(screenComponent.status, Component.Ready, screenComponent.errorString());
        }
        function cleanupTestCase() {
            var unexpected = warnings.messages.filter(function (m) { return m.indexOf("QML") >= 0; });
            compare(unexpected, []);
        }

        function init() {
            tovraWindow.reset();
            tovraDashboardData.isServerConnected = true;
            tovraSettings.verificationVideoTimeUnit = 10;
            securityVideoHelper.resetVerification();
            securityVideoHelper.receivedNameToShow = "Ann";
            securityVideoHelper.receivedFirstName = "Ann";
            securityVideoHelper.receivedUserID = "ann@example.org";
            securityVideoHelper.receivedVideoUrl = "file:///tmp/ann.mp4";
            securityVideoHelper.vGroupID2 = "vg-ann";
            securityVideoHelper.convoState = 3;
            securityVideoHelper.randomWords = ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine"];
            oneToOneModel.clearConvos();
            convoActivator.landingActivations = 0;
            screen = createTemporaryObject(screenComponent, scene,
                                           { visible: false, width: 700, height: scene.height });
            backSpy.target = screen;
            backSpy.clear();
        }
        function cleanup() {
            tovraDashboardData.isServerConnected = true;
            tovraSettings.verificationVideoTimeUnit = 1200;
            oneToOneModel.clearConvos();
        }

        function child(name) { return findChild(screen, name); }
        function player() { return child("videoPreview"); }
        function visiblePages() {
            return ["verifyVideoPage", "learnMorePage", "confirmAcceptPage", "youWereDeniedPage"].filter(
                function (name) { return child(name).visible; });
        }

        function test_pageByConvoState_data() {
            return [
                { tag: "3 awaits a decision", state: 3, page: "verifyVideoPage" },
                { tag: "5 declined", state: 5, page: "youWereDeniedPage" },
                { tag: "0 anything else", state: 0, page: "verifyVideoPage" }
            ];
        }
        function test_pageByConvoState(data) {
            securityVideoHelper.convoState = data.state;
            screen.visible = true;
            compare(visiblePages(), [data.page]);
            verify(tovraWindow.rightSideOverlay.visible && tovraWindow.leftSideOverlay.visible);
            verify(!screen.showBlankVideo);
            compare(String(player().source), "file:///tmp/ann.mp4");
            compare(screen.state, "init");
            screen.visible = false;
            verify(!tovraWindow.rightSideOverlay.visible && !tovraWindow.leftSideOverlay.visible);
        }

        // Showing again picks the page afresh, whatever was open, with the contact's video back.
        function test_showingAgainAfterApproval() {
            screen.visible = true;
            mouseClick(child("acceptVideoButton"));
            compare(visiblePages(), ["confirmAcceptPage"]);
            verify(screen.showBlankVideo);
            compare(String(player().source), "qrc:///images/black.mp4");
            screen.visible = false;
            screen.visible = true;
            compare(visiblePages(), ["verifyVideoPage"]);
            compare(String(player().source), "file:///tmp/ann.mp4");
        }

        function test_accept_data() {
            return [
                { tag: "connected", connected: true, helper: ["acceptUsersVideo|ann@example.org"], window: [],
                  pages: ["confirmAcceptPage"], back: 0 },
                { tag: "not connected", connected: false, helper: [], window: ["connectionError"], pages: [], back: 1 }
            ];
        }
        function test_accept(data) {
            screen.visible = true;
            player().play();
            tovraDashboardData.isServerConnected = data.connected;
            mouseClick(child("acceptVideoButton"));
            compare(player().videoPreviewState, "stopped");
            verify(!child("videoPreviewTimer").running);
            compare(securityVideoHelper.calls, data.helper);
            compare(tovraWindow.calls, data.window);
            compare(visiblePages(), data.pages);
            compare(backSpy.count, data.back);
            verify(screen.showBlankVideo);
            // The approved page waits for its Close: its timer is never started.
            verify(!child("hideTimer").running);
            compare(child("hideTimer").interval, 5000);
        }

        function test_approvedPageClose() {
            screen.visible = true;
            player().play();
            compare(screen.state, "playing");
            mouseClick(child("acceptVideoButton"));
            securityVideoHelper.calls = [];
            compare(child("sendVideoLabel4").text, "You approved the video, and we sent yours in\nreturn. You can connect once your video is verified.");
            mouseClick(child("continueBtn"));
            compare(securityVideoHelper.calls, ["closePopupWindow"]);
            compare(visiblePages(), ["verifyVideoPage"]);
            compare(screen.state, "init");
            compare(backSpy.count, 0);
        }

        function test_decline_data() {
            return [
                { tag: "connected", connected: true, window: ["clearVerifState|vg-ann"],
                  helper: ["declineUsersVideo|ann@example.org"] },
                { tag: "not connected", connected: false, window: ["connectionError"], helper: [] }
            ];
        }
        // A decline leaves at once, connected or not; the helper hears of it before the state is
        // cleared.
        function test_decline(data) {
            screen.visible = true;
            tovraDashboardData.isServerConnected = data.connected;
            var helperAtClear = null;
            tovraWindow.clearVerifState.connect(function () { helperAtClear = securityVideoHelper.calls.slice(); });
            mouseClick(child("declineVideoButton"));
            compare(securityVideoHelper.calls, data.helper);
            compare(tovraWindow.calls, data.window);
            if (data.connected)
                compare(helperAtClear, data.helper);
            compare(backSpy.count, 1);
            verify(screen.showBlankVideo);
            verify(!child("verifyVideoPage").visible);
        }

        function test_deniedPageClose_data() {
            return [
                { tag: "no conversations", convos: 0, header: false },
                { tag: "the last one", convos: 1, header: true },
                { tag: "two", convos: 2, header: false }
            ];
        }
        function test_deniedPageClose(data) {
            for (var i = 0; i < data.convos; ++i)
                verify(oneToOneModel.addConvo("convo-" + i, "Convo " + i));
            securityVideoHelper.convoState = 5;
            screen.visible = true;
            var callsAtBack = null;
            screen.gotoPreviousPage.connect(function () { callsAtBack = tovraWindow.calls.slice(); });
            mouseClick(child("continueBtn3"));
            var expected = (data.header ? ["clearHeader"] : []).concat(["clearVerifState|vg-ann"]);
            compare(tovraWindow.calls, expected);
            compare(callsAtBack, expected);
            compare(backSpy.count, 1);
        }

        // The first name comes from someone else: markup in it shows as it was typed.
        function test_namesShownAsText() {
            securityVideoHelper.receivedNameToShow = "<b>Ann</b> & co";
            securityVideoHelper.receivedFirstName = "<i>Ann</i>";
            securityVideoHelper.convoState = 5;
            screen.visible = true;
            var request = child("sendVideoLabel2");
            compare(request.text, "<b>Ann</b> & co would like to communicate with you. View and authenticate the video below.");
            compare(request.textFormat, Text.PlainText);
            var declined = child("sendVideoLabel8");
            compare(declined.text, "<i>Ann</i> declined your video. You cannot\nconnect until both parties are verified.");
            compare(declined.textFormat, Text.PlainText);
        }

        function test_resend() {
            securityVideoHelper.convoState = 5;
            screen.visible = true;
            var link = child("resendLbl2");
            var timer = child("resendLblTimer2");
            compare(timer.interval, 5000);

            tovraDashboardData.isServerConnected = false;
            mouseClick(link);
            compare(tovraWindow.calls, ["connectionError"]);
            compare(link.text, "Resend Video");
            verify(!timer.running);

            tovraDashboardData.isServerConnected = true;
            mouseClick(link);
            compare(link.text, "Video sent...");
            mouseClick(link);
            compare(tovraWindow.calls, ["connectionError", "sendVideoId|ann@example.org", "sendVideoId|ann@example.org"]);
            verify(timer.running);
            timer.triggered();
            compare(link.text, "Resend Video");
            compare(backSpy.count, 0);
        }

        function test_learnMoreAndBack() {
            screen.visible = true;
            mouseClick(child("learnMoreVideoButton3"));
            compare(visiblePages(), ["learnMorePage"]);
            verify(child("learnMoreLabel6").visible);
            mouseClick(child("learnMoreBack"));
            compare(visiblePages(), ["verifyVideoPage"]);
        }

        function test_backArrowClosesAndLeaves() {
            screen.visible = true;
            player().play();
            mouseClick(child("backButton"));
            compare(securityVideoHelper.calls, ["closePopupWindow"]);
            compare(backSpy.count, 1);
            compare(player().videoPreviewState, "stopped");
            verify(screen.showBlankVideo);
            compare(screen.state, "init");
        }

        // The window makes the screen on its first use, once the contact's video is fetched (or
        // its fetch failed): what it is made with decides the play button.
        function test_playButtonOfAScreenMadeOnFirstUse_data() {
            return [
                { tag: "video fetched", url: "file:///tmp/ann.mp4", button: true },
                { tag: "fetch failed", url: "", button: false },
                { tag: "placeholder clip", url: "qrc:///images/black.mp4", button: false }
            ];
        }
        function test_playButtonOfAScreenMadeOnFirstUse(data) {
            securityVideoHelper.receivedVideoUrl = data.url;
            var made = createTemporaryObject(screenComponent, scene,
                                             { visible: false, width: 700, height: scene.height });
            made.visible = true;
            var preview = findChild(made, "videoPreview");
            compare(String(preview.source), data.url);
            compare(preview.showPlayButton, data.button);
        }

        function test_playButtonFollowsTheSource() {
            screen.visible = true;
            securityVideoHelper.receivedVideoUrl = "file:///tmp/other.mp4";
            verify(player().showPlayButton);
            screen.showBlankVideo = true;
            verify(!player().showPlayButton);
        }

        // Words 0 to 8 over nine ticks, one white at a time; empty from the tenth; a pause empties
        // the overlay and the next playback starts over.
        function test_wordsOverlay() {
            securityVideoHelper.randomWords = ["<b>one</b>", "two", "three", "four", "five", "six", "seven", "eight"];
            screen.visible = true;
            var text = child("messageText");
            var shown = [];
            text.textChanged.connect(function () { shown.push(text.text); });
            verify(!text.visible);
            player().play();
            verify(text.visible);
            tryVerify(function () { return screen.previewCounter >= 14; }, TimeScale.scaledMs(10000));
            var w = "<font color=\"white\">", g = "<font color=\"#80FFFFFF\">", e = "</font>";
            compare(shown.length, 10);
            compare(shown[0], w + "&lt;b&gt;one&lt;/b&gt;" + e + "<br/>" + g + "two" + e + "<br/>" + g + "three" + e);
            compare(shown[4], g + "four" + e + "<br/>" + w + "five" + e + "<br/>" + g + "six" + e);
            compare(shown[8], g + "seven" + e + "<br/>" + g + "eight" + e + "<br/>" + w + e);
            compare(shown[9], "");
            compare(text.font.pointSize, TovraStyle.fontSize(20));
            compare(text.lineHeight, 1.4);

            player().pause();
            verify(!text.visible);
            verify(!child("videoPreviewTimer").running);
            compare(screen.previewCounter, 1);
            shown = [];
            player().play();
            tryVerify(function () { return shown.length > 0; });
            compare(shown[0].indexOf(w + "&lt;b&gt;one"), 0);
            compare(text.font.pointSize, TovraStyle.fontSize(40));
        }

        function test_closePanelsFromTheHost() {
            screen.visible = true;
            mouseClick(child("learnMoreVideoButton3"));
            screen.beginClosePopout();
            compare(securityVideoHelper.calls, ["closePopupWindow"]);
            compare(visiblePages(), ["verifyVideoPage"]);
            compare(backSpy.count, 0);
        }

        function test_wheelStaysInTheScreen() {
            var beneath = createTemporaryQmlObject(
                "import QtQuick 2.9; MouseArea { property int wheels: 0; anchors.fill: parent; onWheel: wheels += 1 }",
                scene);
            beneath.z = -1;
            screen.visible = true;
            mouseWheel(screen, 650, 300, 0, -120);
            mouseClick(screen, 650, 300);
            compare(beneath.wheels, 0);
        }
    }
}
