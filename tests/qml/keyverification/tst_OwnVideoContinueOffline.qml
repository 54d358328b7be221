import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "../../../qml/style.js" as TovraStyle

// The own-video drawer with the real recorder and players (only the camera view is a stand-in):
// Continue while the server cannot be reached shows the connection box and brings the recorder
// back to the review of the same video, Continue and Retake offered, no spinner; Continue once
// connected hands that video on.
Item {
    id: scene
    width: 1020
    height: 760

    VerificationWindow { id: tovraWindow }

    QmlFileRedirect { id: redirect }

    TestCase {
        name: "OwnVideoContinueOffline"
        when: windowShown

        property var drawerComponent: null
        property Item drawer: null
        property string savedOs: ""

        function initTestCase() {
            savedOs = TovraStyle.os;
            var standIn = Qt.resolvedUrl("../verification/CameraViewStandIn.qml");
            redirect.redirect("qrc:/qml/CameraContentWindows.qml", standIn);
            redirect.redirect("qrc:/qml/CameraContentLinux.qml", standIn);
            redirect.redirect("qrc:/qml/CameraContent.qml", standIn);
            drawerComponent = Qt.createComponent("qrc:/verification/ViewEditVideoVerification.qml");
            compare(drawerComponent.status, Component.Ready, drawerComponent.errorString());
        }

        function init() {
            TovraStyle.os = "linux";
            tovraWindow.reset();
            tovraDashboardData.isServerConnected = true;
            tovraSettings.verificationVideoTimeUnit = 5;
            securityVideoHelper.resetVerification();
            windowsCameraRecorder.clear();
            drawer = createTemporaryObject(drawerComponent, scene, { visible: false });
        }
        function cleanup() {
            TovraStyle.os = savedOs;
            tovraDashboardData.isServerConnected = true;
            tovraSettings.verificationVideoTimeUnit = 1200;
        }

        function child(name) { return findChild(drawer, name); }
        function recorder() { return child("securityVideoPage"); }
        function inRecorder(name) { return findChild(recorder(), name); }

        function clickButton(button) {
            tryVerify(function () { return !isPolishScheduled(button.parent); });
            mouseClick(button);
        }

        // The drawer open on the recorder, a video recorded and assembled, in review.
        function recordToReview() {
            drawer.openDrawer(function () {}, function () {});
            tryCompare(child("viewEditVideoVerification2"), "opacity", 1);
            mouseClick(child("takeVideoButton"));
            child("delayTimer").triggered();
            verify(child("confirmAcceptPage").visible);
            clickButton(inRecorder("recordVideoButton"));
            tryCompare(recorder(), "securityVideoState", "reviewing", TimeScale.scaledMs(10000));
            windowsCameraRecorder.videoFileName = TestMedia.oneSecondClip.toString();
            windowsCameraRecorder.compressionDone = true;
            verify(inRecorder("videoPreview").visible);
        }

        function test_continueOffline_data() {
            return [{ tag: "review not played", play: false }, { tag: "review playing", play: true }];
        }
        function test_continueOffline(data) {
            recordToReview();
            var preview = inRecorder("videoPreview");
            if (data.play) {
                mouseClick(preview);
                tryCompare(preview, "videoPreviewState", "playing", TimeScale.scaledMs(10000));
            }
            tovraDashboardData.isServerConnected = false;
            securityVideoHelper.calls = [];
            clickButton(inRecorder("approveVideoButton"));
            compare(tovraWindow.calls, ["connectionError"]);
            compare(securityVideoHelper.calls, []);
            // The player's stop (its source changed while the recorder was "approved") has come.
            if (data.play)
                tryCompare(preview, "videoPreviewState", "stopped", TimeScale.scaledMs(10000));
            compare(recorder().securityVideoState, "reviewing");
            verify(child("confirmAcceptPage").visible);
            verify(preview.visible);
            verify(!inRecorder("busyIndicator").visible);
            verify(inRecorder("approveVideoButton").visible && inRecorder("approveVideoButton").enabled);
            verify(inRecorder("redoVideoButton").visible && inRecorder("redoVideoButton").enabled);

            // Connected again, Continue hands the same video on.
            tovraDashboardData.isServerConnected = true;
            clickButton(inRecorder("approveVideoButton"));
            compare(securityVideoHelper.calls, ["replaceSelfVideo|" + TestMedia.oneSecondClip.toString()]);
        }
    }
}
