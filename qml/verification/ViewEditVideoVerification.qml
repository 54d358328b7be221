import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle
import "VerificationWordOverlay.js" as WordOverlay

// The drawer in which the user sets up, replays and re-records his own key verification video.
// Four pages fill its sliding panel, one shown at a time: the existing video (OwnVideoPage; first-time
// layout while the user has none), learn-more, the recorder, and the declined request. An upload's outcome
// goes back through the callbacks given to openDrawer, each opening yielding at most one call.
Rectangle {
    id: root

    property bool showWords: false
    // Decided at each opening: the user has no own video yet.
    property bool showBlankVideo: false
    property int previewCounter: 1
    // The contact the drawer was opened for; empty when opened from the user menu.
    property string userName: ""
    property bool fromVerificationRequest: false
    property var __callback: undefined
    property var __rejectCallback: undefined
    // The close animation must not run before the first opening: the panel starts in place, so
    // the first opening only fades in.
    property bool __everOpened: false

    signal gotoPreviousPage()

    readonly property string __blankClip: "qrc:///images/black.mp4"
    readonly property string __ownVideoSource: showBlankVideo ? __blankClip : securityVideoHelper.selfVideoUrl
    // The player and the recorder, null only while they load.
    readonly property Item videoPreview: existingVideoPage.videoPreviewLoader.item
    readonly property Item securityVideoPage: recorderLoader.item
    readonly property string __previewState: videoPreview ? videoPreview.videoPreviewState : ""

    width: 520
    height: parent ? parent.height : 0
    color: "transparent"

    onPreviewCounterChanged: {
        if (previewCounter === 1)
            existingVideoPage.messageText.text = "";
    }

    Timer {
        id: timer
        objectName: "delayTimer"
    }

    InputCatcher {}

    Rectangle {
        id: viewEditVideoVerification2
        objectName: "viewEditVideoVerification2"
        width: root.width
        height: root.height
        anchors.top: parent.top
        anchors.topMargin: 0
        color: TovraStyle.tovraOrange
        radius: 0
        border.color: TovraStyle.verifBorderColor
        border.width: 0
        state: "drawer_close"
        states: [
            State { name: "drawer_close" },
            State { name: "drawer_open" }
        ]

        // Entering a state starts its animation afresh; leaving it stops it where it is.
        SequentialAnimation {
            id: closeDrawerAnimation
            objectName: "closeDrawerAnimation"
            running: viewEditVideoVerification2.state === "drawer_close" && root.__everOpened
            ScriptAction {
                script: {
                    tovraWindow.rightSideOverlay.visible = false;
                    tovraWindow.leftSideOverlay.visible = false;
                }
            }
            DrawerSlide {
                target: viewEditVideoVerification2
                toX: TovraStyle.zoom(-365)
                fromOpacity: 1
                toOpacity: 0
            }
            ScriptAction { script: root.visible = false }
        }

        SequentialAnimation {
            objectName: "openDrawerAnimation"
            running: viewEditVideoVerification2.state === "drawer_open"
            ScriptAction {
                script: {
                    root.visible = true;
                    existingVideoPage.heading.forceActiveFocus();
                    tovraWindow.rightSideOverlay.visible = true;
                    tovraWindow.leftSideOverlay.visible = true;
                }
            }
            DrawerSlide {
                target: viewEditVideoVerification2
                toX: 0
                fromOpacity: 0
                toOpacity: 1
            }
        }

        // ---- the existing video: first-time layout or the user's own video ----------------------
        OwnVideoPage {
            id: existingVideoPage
            anchors.fill: parent
            color: parent.color
            visible: true
            showBlankVideo: root.showBlankVideo
            showWords: root.showWords
            userName: root.userName
            fromVerificationRequest: root.fromVerificationRequest
            videoSource: root.__ownVideoSource
            blankClip: root.__blankClip
            previewState: root.__previewState
            onCloseClicked: {
                root.closeDrawer();
                if (root.userName !== "")
                    convoActivator.activateLandingPage();
            }
            onTakeVideoClicked: root.__takeVideo()
            onNotNowClicked: root.__notNow()
            onDeclineClicked: root.__decline()
            onLearnMoreClicked: learnMorePage.visible = true
            onPlaybackChanged: root.showWords = playing
            onWordsRestarted: root.previewCounter = 1
            onWordsTick: root.__showWordsTick()
        }

        // ---- learn more -----------------------------------------------------------------------
        VerificationLearnMorePage {
            id: learnMorePage
            anchors.fill: parent
            color: parent.color
            visible: false
            textsVisible: root.showBlankVideo
            onBack: {
                existingVideoPage.visible = true;
                learnMorePage.visible = false;
            }
        }

        // ---- the recorder: records, and uploads the accepted video -----------------------------
        Rectangle {
            id: confirmAcceptPage
            objectName: "confirmAcceptPage"
            anchors.fill: parent
            color: parent.color
            border.width: 1
            border.color: TovraStyle.verifBackground
            visible: false

            // Loaded by address, as the player is.
            Loader {
                id: recorderLoader
                width: parent.width
                height: parent.height
                source: "SecurityVideo.qml"
                onLoaded: {
                    item.objectName = "securityVideoPage";
                    item.color = "transparent";
                }
            }
            Binding { target: recorderLoader.item; property: "redoStyle"; value: !root.showBlankVideo }
            Connections {
                target: recorderLoader.item
                function onSigRecordingStarted() { recordSafetyTimer.restart(); }
                function onVideoAccepted(url) {
                    // The recording stays: after the box the user continues or retakes it.
                    if (!tovraDashboardData.isServerConnected) {
                        tovraWindow.showServerConnectionError();
                        recorderLoader.item.securityVideoState = "reviewing";
                        return;
                    }
                    securityVideoHelper.replaceSelfVideo(url);
                }
            }

            // Listens whatever page shows and whether or not the drawer is open. An error found
            // before compression starts arrives inside replaceSelfVideo, that is inside the
            // recorder's videoAccepted: nothing of that handler runs after the call.
            Connections {
                target: securityVideoHelper
                function onReplaceSelfVideoComplete() {
                    console.log("video upload complete");
                    console.log("onReplaceSelfVideoComplete: calling idVerifyReset()");
                    root.idVerifyReset();
                    if (root.__callback) {
                        var done = root.__callback;
                        root.__rejectCallback = null;
                        root.__callback = null;
                        done();
                    }
                }
                function onReplaceSelfVideoError() {
                    console.log("onReplaceSelfVideoError: calling idVerifyReset()");
                    root.idVerifyReset();
                    tovraWindow.showMessageBox(qsTr("A technical error occurred.\nPlease re-record your video id."));
                    var failed = root.__rejectCallback;
                    root.__rejectCallback = null;
                    root.__callback = null;
                    if (failed)
                        failed();
                }
            }

            VerificationBackArrow {
                id: backButton2
                objectName: "backButton2"
                anchors.topMargin: 40
                anchors.leftMargin: 40
                opacity: root.isRecording2() ? 0.5 : 1.0
                onClicked: {
                    console.log("backButton2.onCLicked: calling idVerifyReset()");
                    root.idVerifyReset();
                }
            }

            // Bounds how long the window's input stays blocked by a recorder that never finishes.
            Timer {
                id: recordSafetyTimer
                objectName: "recordSafetyTimer"
                interval: 30000
                repeat: false
                running: false
                onRunningChanged: console.log("recordSafetyTimer: running=" + running)
            }
        }

        // ---- a contact's request declined ------------------------------------------------------
        Rectangle {
            id: confirmDenyPage
            objectName: "confirmDenyPage"
            anchors.fill: parent
            color: TovraStyle.tovraOrange
            visible: false

            VerificationHeading {
                id: confirmDenyLabel1
                objectName: "confirmDenyLabel1"
                anchors.topMargin: 23
                text: qsTr("Video Declined")
            }

            VerificationKeyImage {
                id: declinedImage
                objectName: "declinedImage"
                anchors.top: confirmDenyLabel1.bottom
            }

            // The contact's name is someone else's text: plain, never markup.
            VerificationText {
                id: confirmDenyLabel2
                objectName: "confirmDenyLabel2"
                anchors.top: declinedImage.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                height: 40
                text: "You have declined " + root.userName + "'s request.\nYou cannot connect until both parties are verified."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
            }

            VerificationButton {
                id: continueBtn2
                objectName: "continueBtn2"
                textBackgroundButton: false
                anchors.top: confirmDenyLabel2.bottom
                anchors.topMargin: 152
                anchors.horizontalCenter: parent.horizontalCenter
                btnLabelText: qsTr("Close")
                style: "login"
                primary: false
                onClicked: {
                    convoActivator.activateLandingPage();
                    // Hidden first: the reset of closeDrawer skips while this page shows.
                    confirmDenyPage.visible = false;
                    root.closeDrawer();
                }
            }
        }
    }

    function openDrawer(callback, rejectCallback) {
        __callback = callback;
        __rejectCallback = rejectCallback;
        showBlankVideo = !securityVideoHelper.hasSelfVideo();
        root.visible = true;
        console.log("openDrawer: calling idVerifyReset()");
        idVerifyReset();
        __everOpened = true;
        if (viewEditVideoVerification2.state !== "drawer_open")
            viewEditVideoVerification2.state = "drawer_open";
    }

    // The stored callbacks stay: an upload that ends after closing still answers them.
    function closeDrawer() {
        idVerifyReset(false);
        if (viewEditVideoVerification2.state !== "drawer_close")
            viewEditVideoVerification2.state = "drawer_close";
        resetPageVisibility();
    }

    function idVerifyReset(inFetchSelfVideo) {
        if (confirmDenyPage.visible) {
            console.log("********** idVerifyReset: confirmDeny if visible, returning");
            return;
        }
        var fetch = inFetchSelfVideo !== undefined ? inFetchSelfVideo : true;
        console.log("********** idVerifyReset: enter1 fetch=" + fetch);
        recordSafetyTimer.stop();
        existingVideoPage.videoTimer.stop();
        videoPreview.stop();
        previewCounter = 1;
        securityVideoPage.stopAll();
        securityVideoPage.contentReset();
        if (fetch) {
            console.log("********** idVerifyReset: calling fetchSelfVideo()");
            securityVideoHelper.fetchSelfVideo();
        }
        confirmAcceptPage.visible = false;
        confirmDenyPage.visible = false;
        existingVideoPage.visible = true;
    }

    function resetPageVisibility() {
        learnMorePage.visible = false;
        confirmDenyPage.visible = false;
        existingVideoPage.visible = true;
    }

    // At most 30 s after the last recording start, whatever the recorder reports.
    function isRecording2() {
        return securityVideoPage !== null && securityVideoPage.isRecording() && recordSafetyTimer.running;
    }

    function isStayOpen() {
        return userName !== "";
    }

    // Each callback runs once: a later delay does not run the earlier ones again.
    function delay(delayTime, cb) {
        timer.interval = delayTime;
        timer.repeat = false;
        var once = function () {
            timer.triggered.disconnect(once);
            cb();
        };
        timer.triggered.connect(once);
        timer.start();
    }

    function __showWordsTick() {
        var shown = WordOverlay.tick(previewCounter, securityVideoHelper.randomWords);
        if (shown.pointSizeOf > 0)
            existingVideoPage.messageText.font.pointSize = TovraStyle.fontSize(shown.pointSizeOf);
        if (previewCounter === 1)
            existingVideoPage.messageText.lineHeight = 1.4;
        existingVideoPage.messageText.text = shown.text;
        previewCounter = previewCounter + 1;
    }

    function __takeVideo() {
        console.log("'RETAKE VIDEO' ID KEY BUTTON PRESSED!!");
        videoPreview.stop();
        securityVideoHelper.updateSelfWords(0);
        securityVideoHelper.selfVideoUrl = __blankClip;
        videoPreview.play();
        videoPreview.stop();
        securityVideoPage.openCamera();
        delay(1000, function () {
            securityVideoPage.securityVideoState = "initial";
            confirmAcceptPage.visible = true;
            existingVideoPage.visible = false;
        });
    }

    function __notNow() {
        tovraWindow.showMessageBox(
            qsTr("Verifying the personal and cryptographic aspects of your contacts identity is a critical step to securing your communications. "),
            qsTr("Are you sure you want to accept the risk?"), [qsTr("Cancel"), qsTr("Accept Risk")],
            function (buttonIndex) {
                if (buttonIndex !== 1)
                    return;
                console.log("'NOT NOW' ID KEY BUTTON PRESSED FOR " + root.userName);
                securityVideoHelper.notNowUsersVideo(root.userName);
                root.gotoPreviousPage();
                root.closeDrawer();
            });
    }

    function __decline() {
        securityVideoHelper.declineUsersVideo(userName);
        existingVideoPage.visible = false;
        confirmDenyPage.visible = true;
    }
}
