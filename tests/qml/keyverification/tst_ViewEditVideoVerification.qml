import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "../../../qml/style.js" as TovraStyle

// The own verification video drawer over stand-ins of the recorder and the player: opening and
// closing, the upload's callbacks, the pages, the layouts, the words overlay and the recording
// guard.
Item {
    id: scene
    width: 1020
    height: 760

    VerificationWindow { id: tovraWindow }

    QmlFileRedirect { id: redirect }
    WarningWatch { id: warnings }

    SignalSpy { id: backSpy; signalName: "gotoPreviousPage" }

    TestCase {
        id: test
        name: "ViewEditVideoVerification"
        when: windowShown

        property var drawerComponent: null
        property Item drawer: null
        property var answers: []

        // The drawer is made only once its recorder and player are redirected to the stand-ins.
        function initTestCase() {
            warnings.start();
            redirect.redirect("qrc:/verification/SecurityVideo.qml", Qt.resolvedUrl("SecurityVideoStandIn.qml"));
            redirect.redirect("qrc:/verification/VideoPreview.qml", Qt.resolvedUrl("VideoPreviewStandIn.qml"));
            drawerComponent = Qt.createComponent("qrc:/verification/ViewEditVideoVerification.qml");
            compare(drawerComponent.status, Component.Ready, drawerComponent.errorString());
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
            convoActivator.landingActivations = 0;
            answers = [];
            drawer = createTemporaryObject(drawerComponent, scene, { visible: false });
            backSpy.target = drawer;
            backSpy.clear();
        }
        function cleanup() {
            tovraDashboardData.isServerConnected = true;
            tovraSettings.verificationVideoTimeUnit = 1200;
        }

        function child(name) { return findChild(drawer, name); }
        function recorder() { return child("securityVideoPage"); }
        function player() { return child("videoPreview"); }
        function panel() { return child("viewEditVideoVerification2"); }
        function page(name) { return child(name).visible; }
        function openFor(userName, fromRequest, hasVideo, withCallbacks) {
            drawer.userName = userName;
            drawer.fromVerificationRequest = fromRequest;
            securityVideoHelper.selfVideo = hasVideo;
            if (withCallbacks)
                drawer.openDrawer(function () { answers.push("done"); }, function () { answers.push("failed"); });
            else
                drawer.openDrawer();
            tryCompare(panel(), "opacity", 1);
        }
        // Take Video, and the recorder's page once its one-second delay has passed.
        function toRecorder() {
            mouseClick(child("takeVideoButton"));
            var delay = child("delayTimer");
            compare(delay.interval, 1000);
            verify(delay.running);
            verify(page("existingVideoPage"));
            delay.triggered();
            verify(page("confirmAcceptPage"));
            verify(!page("existingVideoPage"));
        }
        function visiblePages() {
            return ["existingVideoPage", "learnMorePage", "confirmAcceptPage", "confirmDenyPage"].filter(page);
        }

        // The panel starts in place: the first opening fades in only, later ones slide in from
        // zoom(-365).
        function test_firstOpeningFadesLaterOnesSlide() {
            var xs = [];
            panel().xChanged.connect(function () { xs.push(panel().x); });
            openFor("", false, true, false);
            compare(xs, []);
            verify(drawer.visible);
            verify(tovraWindow.rightSideOverlay.visible && tovraWindow.leftSideOverlay.visible);

            drawer.closeDrawer();
            tryVerify(function () { return !tovraWindow.rightSideOverlay.visible && !tovraWindow.leftSideOverlay.visible; });
            tryCompare(drawer, "visible", false);
            compare(panel().x, TovraStyle.zoom(-365));
            compare(panel().opacity, 0);

            // The next opening starts from there and moves the panel back.
            xs = [];
            openFor("", false, true, false);
            // The slide may end a frame after the fade.
            tryCompare(panel(), "x", 0);
            verify(xs.length > 1, "moved in steps, not set at once");
            compare(xs[xs.length - 1], 0);
        }

        // Closing mid-opening turns back; the root stays up until the slide-out ends. Opening
        // mid-closing turns back too, and the end of the slide-out never comes.
        function test_turningBack() {
            openFor("", false, true, false);
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);

            drawer.openDrawer();
            drawer.closeDrawer();
            verify(drawer.visible);
            tryCompare(drawer, "visible", false);
            compare(panel().x, TovraStyle.zoom(-365));

            openFor("", false, true, false);
            drawer.closeDrawer();
            drawer.openDrawer();
            tryCompare(panel(), "x", 0);
            tryCompare(panel(), "opacity", 1);
            verify(!child("closeDrawerAnimation").running);
            verify(drawer.visible);
            verify(tovraWindow.rightSideOverlay.visible && tovraWindow.leftSideOverlay.visible);
        }

        // A second opening replaces the callbacks and fetches again, without an animation.
        function test_openingTwiceResets() {
            openFor("", false, true, true);
            securityVideoHelper.calls = [];
            var second = [];
            drawer.openDrawer(function () { second.push("done"); });
            compare(panel().opacity, 1);
            compare(securityVideoHelper.calls, ["fetchSelfVideo"]);
            compare(drawer.__rejectCallback, undefined);
            securityVideoHelper.replaceSelfVideoComplete();
            compare(second, ["done"]);
            compare(answers, []);
            compare(panel().x, 0);
        }

        function test_uploadAnswers_data() {
            return [
                { tag: "complete", outcome: "complete", answers: ["done"], box: false },
                { tag: "error later", outcome: "error", answers: ["failed"], box: true },
                { tag: "error inside the call", outcome: "errorInside", answers: ["failed"], box: true }
            ];
        }
        // Each opening answers at most once, and the drawer is back on its first page, camera
        // released, whenever the answer arrives.
        function test_uploadAnswers(data) {
            openFor("", false, false, true);
            toRecorder();
            recorder().pressRecord();
            verify(drawer.isRecording2());
            recorder().securityVideoState = "reviewing";
            recorder().compressionDone = true;
            verify(!drawer.isRecording2());
            recorder().calls = [];
            securityVideoHelper.calls = [];
            securityVideoHelper.failReplaceAtOnce = data.outcome === "errorInside";

            recorder().pressApprove("file:///tmp/recorded.mp4");
            compare(securityVideoHelper.calls[0], "replaceSelfVideo|file:///tmp/recorded.mp4");
            if (data.outcome === "complete")
                securityVideoHelper.replaceSelfVideoComplete();
            else if (data.outcome === "error")
                securityVideoHelper.replaceSelfVideoError();

            compare(answers, data.answers);
            compare(drawer.__callback, null);
            compare(drawer.__rejectCallback, null);
            compare(visiblePages(), ["existingVideoPage"]);
            compare(recorder().calls, ["stopAll", "contentReset"]);
            compare(securityVideoHelper.calls, ["replaceSelfVideo|file:///tmp/recorded.mp4", "fetchSelfVideo"]);
            verify(!child("recordSafetyTimer").running);
            compare(tovraWindow.boxes.length, data.box ? 1 : 0);
            if (data.box) {
                compare(tovraWindow.boxes[0].msg, "A technical error occurred.\nPlease re-record your video id.");
                compare(tovraWindow.boxes[0].title, undefined);
                compare(tovraWindow.boxes[0].buttons, undefined);
            }

            // Nothing is left to answer a second outcome.
            securityVideoHelper.replaceSelfVideoComplete();
            securityVideoHelper.replaceSelfVideoError();
            compare(answers, data.answers);
            // And the drawer records again as before.
            securityVideoHelper.failReplaceAtOnce = false;
            toRecorder();
            compare(recorder().securityVideoState, "initial");
        }

        function test_acceptWithoutConnection() {
            openFor("", false, false, true);
            toRecorder();
            tovraDashboardData.isServerConnected = false;
            securityVideoHelper.calls = [];
            recorder().pressApprove("file:///tmp/recorded.mp4");
            compare(tovraWindow.calls, ["connectionError"]);
            compare(securityVideoHelper.calls, []);
            compare(typeof drawer.__callback, "function");
            compare(typeof drawer.__rejectCallback, "function");
            compare(visiblePages(), ["confirmAcceptPage"]);
            // Back to the review of the same recording.
            compare(recorder().securityVideoState, "reviewing");
        }

        // The answer still comes after the drawer was closed, and still resets it.
        function test_uploadEndsAfterClosing() {
            openFor("", false, false, true);
            toRecorder();
            recorder().pressApprove("file:///tmp/recorded.mp4");
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            securityVideoHelper.calls = [];
            recorder().calls = [];
            securityVideoHelper.replaceSelfVideoComplete();
            compare(answers, ["done"]);
            compare(securityVideoHelper.calls, ["fetchSelfVideo"]);
            compare(recorder().calls, ["stopAll", "contentReset"]);
        }

        // The recorder's back arrow resets with a fetch and keeps the drawer open.
        function test_recorderBackArrow() {
            openFor("", false, true, true);
            toRecorder();
            compare(recorder().redoStyle, true);
            recorder().pressRecord();
            compare(child("backButton2").opacity, 0.5);
            securityVideoHelper.calls = [];
            mouseClick(child("backButton2"));
            compare(securityVideoHelper.calls, ["fetchSelfVideo"]);
            compare(visiblePages(), ["existingVideoPage"]);
            verify(drawer.visible);
            compare(child("backButton2").opacity, 1);
            compare(answers, []);
        }

        function test_isRecording2_data() {
            return [
                { tag: "idle", state: "initial", compressed: false, armed: false, recording: false },
                { tag: "prerecord", state: "prerecord", compressed: false, armed: true, recording: true },
                { tag: "recording", state: "recording", compressed: false, armed: true, recording: true },
                { tag: "finishing", state: "finishing", compressed: false, armed: true, recording: true },
                { tag: "reviewing, compressing", state: "reviewing", compressed: false, armed: true, recording: true },
                { tag: "reviewing, compressed", state: "reviewing", compressed: true, armed: true, recording: false },
                { tag: "recording, 30 s passed", state: "recording", compressed: false, armed: false, recording: false }
            ];
        }
        function test_isRecording2(data) {
            openFor("", false, false, false);
            toRecorder();
            var safety = child("recordSafetyTimer");
            compare(safety.interval, 30000);
            verify(!safety.repeat);
            if (data.armed || data.tag.indexOf("passed") >= 0)
                recorder().pressRecord();
            if (!data.armed)
                safety.stop();   // the single shot has run out
            recorder().securityVideoState = data.state;
            recorder().compressionDone = data.compressed;
            compare(drawer.isRecording2(), data.recording);
            compare(child("backButton2").opacity, data.recording ? 0.5 : 1);
        }

        function test_isStayOpen() {
            drawer.userName = "";
            verify(!drawer.isStayOpen());
            drawer.userName = "bob";
            verify(drawer.isStayOpen());
        }

        function test_layouts_data() {
            return [
                { tag: "own video, menu", video: true, user: "", request: false },
                { tag: "own video, contact", video: true, user: "bob", request: false },
                { tag: "own video, request", video: true, user: "bob", request: true },
                { tag: "first, menu", video: false, user: "", request: false },
                { tag: "first, contact", video: false, user: "bob", request: false },
                { tag: "first, request", video: false, user: "bob", request: true }
            ];
        }
        function test_layouts(data) {
            openFor(data.user, data.request, data.video, false);
            var first = !data.video;
            compare(drawer.showBlankVideo, first);
            var firstOnly = ["sendVideoLabel2", "sendVideoLabel3", "sendVideoLabel4", "sendVideoLabel5",
                             "notNowButtonArea", "sendVideoLabel6", "learnMoreVideoButton"];
            for (var i = 0; i < firstOnly.length; ++i)
                compare(child(firstOnly[i]).visible, first, firstOnly[i]);
            compare(child("videoRecorderPanel").visible, data.video);
            compare(child("playVideoButton").visible, data.video);
            compare(child("playVideoButton").primary, data.video);
            compare(child("takeVideoButton").btnLabelText, first ? "Take Video" : "Retake Video");
            compare(child("takeVideoButton").primary, first);
            var notNow = first && data.user !== "" && !data.request;
            var decline = first && data.user !== "" && data.request;
            compare(child("notNowVideoButton").visible, notNow);
            compare(child("notNowVideoButtonWarning").visible, notNow);
            compare(child("declineVideoButton").visible, decline);
            compare(child("declineVideoButton").primary, false);

            var play = child("playVideoButton");
            var take = child("takeVideoButton");
            // Hidden or not, Play Video holds its place above Take Video.
            verify(play.height > 0);
            compare(take.y, play.y + play.height + 10);
            if (first) {
                compare(play.y, child("sendVideoLabel5").y + child("sendVideoLabel5").height + 20);
                var hint = child("sendVideoLabel6");
                var above = notNow ? child("notNowVideoButtonWarning") : child("declineVideoButton");
                compare(hint.y, above.y + above.height + 10);
                verify(child("declineVideoButton").height > 0);
            } else {
                var videoPanel = child("videoRecorderPanel");
                compare(play.y, videoPanel.y + videoPanel.height + 20);
            }
        }

        function test_learnMorePage_data() {
            return [ { tag: "first-time layout", video: false }, { tag: "own video", video: true } ];
        }
        // Explanations only in the first-time layout; the title, arrow and check marks always.
        function test_learnMorePage(data) {
            openFor("", false, data.video, false);
            child("existingVideoPage").visible = false;
            child("learnMorePage").visible = true;
            var always = ["learnMoreLabel1", "learnMoreBack", "label5Image", "label6Image"];
            for (var i = 0; i < always.length; ++i)
                verify(child(always[i]).visible, always[i]);
            var texts = ["learnMoreLabel2", "learnMoreLabel3", "learnMoreLabel4", "learnMoreLabel5", "learnMoreLabel6"];
            for (i = 0; i < texts.length; ++i)
                compare(child(texts[i]).visible, !data.video, texts[i]);
        }

        // Learn More, its back arrow, and what resets do to it.
        function test_pageTable() {
            openFor("", false, false, false);
            mouseClick(child("learnMoreVideoButton"));
            compare(visiblePages(), ["learnMorePage"]);
            mouseClick(child("learnMoreBack"));
            compare(visiblePages(), ["existingVideoPage"]);

            // A reset leaves learn-more up (under the existing page); closing hides it.
            mouseClick(child("learnMoreVideoButton"));
            drawer.idVerifyReset();
            compare(visiblePages(), ["existingVideoPage", "learnMorePage"]);
            drawer.resetPageVisibility();
            compare(visiblePages(), ["existingVideoPage"]);
        }

        // The declined page holds through resets and openings; Close hides it first, so the reset
        // of the closing takes effect.
        function test_declinedPage() {
            openFor("<b>bob</b>", true, false, true);
            securityVideoHelper.calls = [];
            mouseClick(child("declineVideoButton"));
            compare(securityVideoHelper.calls, ["declineUsersVideo|<b>bob</b>"]);
            compare(visiblePages(), ["confirmDenyPage"]);
            var text = child("confirmDenyLabel2");
            compare(text.text, "You have declined <b>bob</b>'s request.\nYou cannot connect until both parties are verified.");
            compare(text.textFormat, Text.PlainText);
            drawer.userName = "carol";
            compare(text.text, "You have declined carol's request.\nYou cannot connect until both parties are verified.");

            recorder().calls = [];
            drawer.idVerifyReset();
            drawer.openDrawer();
            compare(securityVideoHelper.calls, ["declineUsersVideo|<b>bob</b>"]);
            compare(recorder().calls, []);
            compare(visiblePages(), ["confirmDenyPage"]);

            mouseClick(child("continueBtn2"));
            compare(convoActivator.landingActivations, 1);
            compare(securityVideoHelper.calls, ["declineUsersVideo|<b>bob</b>"]);
            compare(recorder().calls, ["stopAll", "contentReset"]);
            tryCompare(drawer, "visible", false);
            drawer.openDrawer();
            compare(visiblePages(), ["existingVideoPage"]);
        }

        function test_closeFromOutsideWhileDeclined() {
            openFor("bob", true, false, false);
            mouseClick(child("declineVideoButton"));
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            drawer.openDrawer();
            compare(visiblePages(), ["existingVideoPage"]);
        }

        function test_notNow() {
            openFor("bob", false, false, true);
            securityVideoHelper.calls = [];
            mouseClick(child("notNowVideoButton"));
            var box = tovraWindow.boxes[0];
            compare(box.title, "Are you sure you want to accept the risk?");
            compare(box.buttons, ["Cancel", "Accept Risk"]);
            tovraWindow.answer(0);
            compare(securityVideoHelper.calls, []);
            compare(backSpy.count, 0);
            compare(panel().state, "drawer_open");

            mouseClick(child("notNowVideoButton"));
            tovraWindow.answer(1);
            compare(securityVideoHelper.calls, ["notNowUsersVideo|bob"]);
            compare(backSpy.count, 1);
            compare(panel().state, "drawer_close");
            tryCompare(drawer, "visible", false);
        }

        function test_closeIcon_data() {
            return [ { tag: "from the menu", user: "", landing: 0 }, { tag: "for a contact", user: "bob", landing: 1 } ];
        }
        function test_closeIcon(data) {
            openFor(data.user, false, true, false);
            mousePress(child("closeDrawerIcon"));
            mouseRelease(child("closeDrawerIcon"));
            compare(convoActivator.landingActivations, data.landing);
            tryCompare(drawer, "visible", false);
        }

        // Take Video: new words, the blank clip, the camera, then the recorder's page a second
        // later.
        function test_takeVideoSteps() {
            openFor("", false, true, false);
            player().calls = [];
            recorder().calls = [];
            securityVideoHelper.calls = [];
            securityVideoHelper.selfVideoUrl = "file:///tmp/self.mp4";
            recorder().securityVideoState = "approved";
            mouseClick(child("takeVideoButton"));
            compare(player().calls, ["stop", "play", "stop"]);
            compare(securityVideoHelper.calls, ["updateSelfWords|0"]);
            compare(securityVideoHelper.selfVideoUrl, "qrc:///images/black.mp4");
            compare(recorder().calls, ["openCamera"]);
            compare(recorder().securityVideoState, "approved");
            verify(page("existingVideoPage"));
            tryCompare(recorder(), "securityVideoState", "initial", TimeScale.scaledMs(5000));
            compare(visiblePages(), ["confirmAcceptPage"]);
        }

        function test_playButtonFollowsTheSource() {
            openFor("", false, true, false);
            securityVideoHelper.selfVideoUrl = "file:///tmp/self.mp4";
            compare(String(player().source), "file:///tmp/self.mp4");
            verify(player().showPlayButton);
            securityVideoHelper.selfVideoUrl = "qrc:///images/black.mp4";
            verify(!player().showPlayButton);
        }

        function test_playingDisablesTheButtons() {
            openFor("", false, true, false);
            mouseClick(child("playVideoButton"));
            compare(player().videoPreviewState, "playing");
            verify(!child("playVideoButton").enabled);
            verify(!child("takeVideoButton").enabled);
            player().stop();
            verify(child("playVideoButton").enabled);
            verify(child("takeVideoButton").enabled);
        }

        // Nine words in three groups, one white at a time, then nothing at the smaller size; a
        // word with markup shows as text and a missing one as nothing.
        function test_wordsOverlay() {
            securityVideoHelper.randomWords = ["alpha", "<i>bravo</i>", "charlie", "delta", "echo", "fox", "golf", "hotel"];
            openFor("", false, true, false);
            var text = child("messageText");
            var shown = [];
            text.textChanged.connect(function () { shown.push([text.text, text.font.pointSize, text.lineHeight]); });
            mouseClick(child("playVideoButton"));
            verify(text.visible);
            tryVerify(function () { return drawer.previewCounter >= 14; }, TimeScale.scaledMs(10000));
            var w = "<font color=\"white\">", g = "<font color=\"#80FFFFFF\">", e = "</font>";
            var group0 = ["alpha", "&lt;i&gt;bravo&lt;/i&gt;", "charlie"];
            var big = TovraStyle.fontSize(40);
            compare(shown, [
                [w + group0[0] + e + "<br/>" + g + group0[1] + e + "<br/>" + g + group0[2] + e, big, 1.4],
                [g + group0[0] + e + "<br/>" + w + group0[1] + e + "<br/>" + g + group0[2] + e, big, 1.4],
                [g + group0[0] + e + "<br/>" + g + group0[1] + e + "<br/>" + w + group0[2] + e, big, 1.4],
                [w + "delta" + e + "<br/>" + g + "echo" + e + "<br/>" + g + "fox" + e, big, 1.4],
                [g + "delta" + e + "<br/>" + w + "echo" + e + "<br/>" + g + "fox" + e, big, 1.4],
                [g + "delta" + e + "<br/>" + g + "echo" + e + "<br/>" + w + "fox" + e, big, 1.4],
                [w + "golf" + e + "<br/>" + g + "hotel" + e + "<br/>" + g + e, big, 1.4],
                [g + "golf" + e + "<br/>" + w + "hotel" + e + "<br/>" + g + e, big, 1.4],
                [g + "golf" + e + "<br/>" + g + "hotel" + e + "<br/>" + w + e, big, 1.4],
                ["", big, 1.4]
            ]);
            compare(text.font.pointSize, TovraStyle.fontSize(20));

            // Stopping hides and empties the overlay; the next playback starts with the first group.
            player().stop();
            verify(!text.visible);
            compare(drawer.previewCounter, 1);
            compare(text.text, "");
            shown = [];
            mouseClick(child("playVideoButton"));
            tryVerify(function () { return shown.length > 0; });
            compare(shown[0][0].indexOf(w + "alpha"), 0);
            compare(shown[0][1], big);
        }

        function test_wordsOverlayPaceAndNoWords() {
            tovraSettings.verificationVideoTimeUnit = 1200;
            openFor("", false, true, false);
            compare(child("videoTimer").interval, 1200);
            verify(!child("videoTimer").running);
            mouseClick(child("playVideoButton"));
            verify(child("videoTimer").running);
            verify(child("videoTimer").repeat);
            // The words list empty: every word shows as nothing.
            child("videoTimer").triggered();
            compare(child("messageText").text, "<font color=\"white\"></font><br/><font color=\"#80FFFFFF\"></font><br/><font color=\"#80FFFFFF\"></font>");
            player().finish();
            verify(!child("videoTimer").running);
            compare(child("messageText").text, "");
        }

        // Opened once in the own-video layout, the first upload does not change the layout.
        function test_layoutDecidedAtOpening() {
            openFor("", false, false, true);
            securityVideoHelper.selfVideo = true;
            toRecorder();
            compare(recorder().redoStyle, false);
            recorder().pressApprove("file:///tmp/recorded.mp4");
            securityVideoHelper.replaceSelfVideoComplete();
            verify(drawer.showBlankVideo);
            drawer.openDrawer();
            verify(!drawer.showBlankVideo);
            compare(recorder().redoStyle, true);
        }

        function test_wheelStaysInTheDrawer() {
            var beneath = createTemporaryQmlObject(
                "import QtQuick 2.9; MouseArea { property int wheels: 0; anchors.fill: parent; onWheel: wheels += 1 }",
                scene);
            beneath.z = -1;
            openFor("", false, true, false);
            mouseWheel(drawer, 200, 300, 0, -120);
            compare(beneath.wheels, 0);
        }
    }
}
