import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle
import "VerificationWordOverlay.js" as WordOverlay

// The drawer in which the user sets up, replays and re-records his own key verification video.
// Four pages fill its sliding panel, one shown at a time: the existing video (first-time layout
// while the user has none), learn-more, the recorder, and the declined request. An upload's outcome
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
    readonly property Item videoPreview: videoPreviewLoader.item
    readonly property Item securityVideoPage: recorderLoader.item
    readonly property string __previewState: videoPreview ? videoPreview.videoPreviewState : ""

    width: 520
    height: parent ? parent.height : 0
    color: "transparent"

    onPreviewCounterChanged: {
        if (previewCounter === 1)
            messageText.text = "";
    }

    Timer {
        id: timer
        objectName: "delayTimer"
    }

    // Nothing beneath the drawer reacts to clicks, hovering or wheel turns over it.
    MouseArea {
        objectName: "inputBlocker"
        anchors.fill: parent
        hoverEnabled: true
        propagateComposedEvents: false
        onWheel: wheel.accepted = true
    }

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
            ParallelAnimation {
                ScriptAction {
                    script: {
                        tovraWindow.rightSideOverlay.visible = false;
                        tovraWindow.leftSideOverlay.visible = false;
                    }
                }
                NumberAnimation {
                    target: viewEditVideoVerification2
                    property: "x"
                    to: TovraStyle.zoom(-365)
                    duration: 300
                    easing.type: Easing.InOutCubic
                }
                NumberAnimation {
                    target: viewEditVideoVerification2
                    property: "opacity"
                    from: 1
                    to: 0
                    duration: 300
                    easing.type: Easing.InOutCubic
                }
            }
            ScriptAction { script: root.visible = false }
        }

        SequentialAnimation {
            objectName: "openDrawerAnimation"
            running: viewEditVideoVerification2.state === "drawer_open"
            ScriptAction {
                script: {
                    root.visible = true;
                    sendVideoLabel1.forceActiveFocus();
                    tovraWindow.rightSideOverlay.visible = true;
                    tovraWindow.leftSideOverlay.visible = true;
                }
            }
            ParallelAnimation {
                NumberAnimation {
                    target: viewEditVideoVerification2
                    property: "x"
                    to: 0
                    duration: 300
                    easing.type: Easing.InOutCubic
                }
                NumberAnimation {
                    target: viewEditVideoVerification2
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 300
                    easing.type: Easing.InOutCubic
                }
            }
        }

        // ---- the existing video: first-time layout or the user's own video ----------------------
        Rectangle {
            id: existingVideoPage
            objectName: "existingVideoPage"
            anchors.fill: parent
            color: parent.color
            visible: true

            Timer {
                id: videoTimer
                objectName: "videoTimer"
                interval: tovraSettings.verificationVideoTimeUnit
                repeat: true
                running: root.showWords
                onRunningChanged: root.previewCounter = 1
                onTriggered: root.__showWordsTick()
            }

            Text {
                id: sendVideoLabel1
                objectName: "sendVideoLabel1"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(20)
                anchors.horizontalCenter: parent.horizontalCenter
                height: 28
                text: qsTr("Set Up Key Verification Video")
                font.pointSize: TovraStyle.fontSize(22)
                font.family: fonts.osReg.name
                font.bold: true
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            Image {
                id: verifyLockImage
                objectName: "verifyLockImage"
                anchors.top: sendVideoLabel1.bottom
                anchors.topMargin: TovraStyle.zoom(10)
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/images/icon_verify_key.png"
                sourceSize.height: TovraStyle.verifyKeyHeight
            }

            Image {
                id: closeDrawerIcon
                objectName: "closeDrawerIcon"
                anchors.top: parent.top
                anchors.topMargin: 20
                anchors.right: parent.right
                anchors.rightMargin: 20
                source: "qrc:///images/icon_verify_close.png"

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onPressed: {
                        root.closeDrawer();
                        if (root.userName !== "")
                            convoActivator.activateLandingPage();
                    }
                }
            }

            Text {
                id: sendVideoLabel2
                objectName: "sendVideoLabel2"
                anchors.top: verifyLockImage.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - TovraStyle.zoom(40)
                text: qsTr("How?")
                font.pointSize: TovraStyle.fontSize(20)
                font.family: fonts.osReg.name
                font.bold: true
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
                visible: root.showBlankVideo
            }

            Text {
                id: sendVideoLabel3
                objectName: "sendVideoLabel3"
                anchors.top: sendVideoLabel2.bottom
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.leftMargin: 20
                width: parent.width - TovraStyle.zoom(40)
                text: qsTr("1. Record a short private Key Verification Video while reading a series of words as they appear on the screen.")
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
                visible: root.showBlankVideo
            }

            Text {
                id: sendVideoLabel4
                objectName: "sendVideoLabel4"
                anchors.top: sendVideoLabel3.bottom
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.leftMargin: 20
                width: parent.width - TovraStyle.zoom(40)
                text: qsTr("2. Watch your contacts video and ensure it's them!")
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
                visible: root.showBlankVideo
            }

            Text {
                id: sendVideoLabel5
                objectName: "sendVideoLabel5"
                anchors.top: sendVideoLabel4.bottom
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.leftMargin: 20
                width: parent.width - TovraStyle.zoom(40)
                text: qsTr("3. Click Accept if it's the right person and you're done!")
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
                visible: root.showBlankVideo
            }

            Rectangle {
                id: videoRecorderPanel
                objectName: "videoRecorderPanel"
                anchors.top: verifyLockImage.bottom
                anchors.topMargin: TovraStyle.zoom(20)
                anchors.horizontalCenter: parent.horizontalCenter
                width: 300
                height: 300
                color: "transparent"
                border.width: 1
                border.color: TovraStyle.verifVideoBorderColor
                visible: !root.showBlankVideo

                // Loaded by address: the media modules load with the drawer, not with the window.
                Loader {
                    id: videoPreviewLoader
                    anchors.fill: parent
                    source: "VideoPreview.qml"
                    // The play icon starts as the layout says; later each source change decides.
                    onLoaded: {
                        item.objectName = "videoPreview";
                        item.source = root.__ownVideoSource;
                        item.showPlayButton = !root.showBlankVideo;
                    }
                }
                Binding { target: videoPreviewLoader.item; property: "source"; value: root.__ownVideoSource }
                Connections {
                    target: videoPreviewLoader.item
                    function onSourceChanged() {
                        var preview = videoPreviewLoader.item;
                        preview.showPlayButton = String(preview.source) !== root.__blankClip;
                        console.log("********** videoRecorderPanel:source =" + preview.source + " ********");
                        console.log("********** videoRecorderPanel:canplay=" + preview.showPlayButton + " ********");
                    }
                    function onVideoPreviewStateChanged() {
                        root.showWords = videoPreviewLoader.item.videoPreviewState === "playing";
                    }
                    function onEndOfMedia() { console.log("video file complete"); }
                }

                Rectangle {
                    objectName: "videoTint"
                    anchors.fill: parent
                    z: 998
                    color: "salmon"
                    opacity: 0.3
                }

                Text {
                    id: messageText
                    objectName: "messageText"
                    anchors.top: parent.top
                    anchors.topMargin: 30
                    anchors.left: parent.left
                    anchors.right: parent.right
                    z: 999
                    text: ""
                    font.pointSize: TovraStyle.fontSize(32)
                    font.family: fonts.osBold.name
                    font.bold: true
                    color: TovraStyle.pureWhite
                    opacity: 1
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.AutoText
                    visible: root.showWords
                }
            }

            VerificationButton {
                id: playVideoButton
                objectName: "playVideoButton"
                anchors.top: root.showBlankVideo ? sendVideoLabel5.bottom : videoRecorderPanel.bottom
                anchors.topMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                width: videoRecorderPanel.width
                // Hidden in the first-time layout, it keeps its place above Take Video.
                height: takeVideoButton.height
                btnLabelText: qsTr("Play Video")
                primary: !root.showBlankVideo
                visible: !root.showBlankVideo
                enabled: root.__previewState !== "playing"
                onClicked: root.videoPreview.play()
            }

            VerificationButton {
                id: takeVideoButton
                objectName: "takeVideoButton"
                anchors.top: playVideoButton.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: videoRecorderPanel.width
                btnLabelText: root.showBlankVideo ? qsTr("Take Video") : qsTr("Retake Video")
                primary: root.showBlankVideo
                enabled: existingVideoPage.visible && root.__previewState !== "playing"
                onClicked: root.__takeVideo()
            }

            // What the opening for a contact offers besides a first video.
            Rectangle {
                id: notNowButtonArea
                objectName: "notNowButtonArea"
                anchors.top: takeVideoButton.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                height: 0
                color: "transparent"
                visible: root.showBlankVideo

                readonly property bool __notNowOffered: root.userName !== "" && !root.fromVerificationRequest

                VerificationButton {
                    id: notNowVideoButton
                    objectName: "notNowVideoButton"
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: videoRecorderPanel.width
                    height: takeVideoButton.height
                    btnLabelText: qsTr("Not Now")
                    primary: root.showBlankVideo
                    visible: notNowButtonArea.__notNowOffered
                    enabled: takeVideoButton.enabled
                    onClicked: root.__notNow()
                }

                Text {
                    id: notNowVideoButtonWarning
                    objectName: "notNowVideoButtonWarning"
                    anchors.top: notNowVideoButton.bottom
                    anchors.topMargin: 5
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("* Accept the risk of communicating unverified")
                    font.pointSize: TovraStyle.fontSize(12)
                    font.family: fonts.osReg.name
                    color: TovraStyle.verifLearnMoreTextColor
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    visible: notNowButtonArea.__notNowOffered
                }

                VerificationButton {
                    id: declineVideoButton
                    objectName: "declineVideoButton"
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: videoRecorderPanel.width
                    // Hidden, it still holds the hint's place below it.
                    height: takeVideoButton.height
                    btnLabelText: qsTr("Decline")
                    primary: false
                    visible: root.userName !== "" && root.fromVerificationRequest
                    enabled: takeVideoButton.enabled
                    onClicked: root.__decline()
                }

                Text {
                    id: sendVideoLabel6
                    objectName: "sendVideoLabel6"
                    anchors.top: notNowButtonArea.__notNowOffered ? notNowVideoButtonWarning.bottom
                                                                  : declineVideoButton.bottom
                    anchors.topMargin: 10
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("You can re-record a new Video at any time.")
                    font.pointSize: TovraStyle.fontSize(16)
                    font.family: fonts.osReg.name
                    color: TovraStyle.verifTextColor
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignTop
                    wrapMode: Text.WordWrap
                }
            }

            Text {
                id: learnMoreVideoButton
                objectName: "learnMoreVideoButton"
                property bool hoverState: false
                anchors.bottom: parent.bottom
                anchors.bottomMargin: TovraStyle.zoom(20)
                anchors.horizontalCenter: parent.horizontalCenter
                width: contentWidth
                clip: true
                text: qsTr("Learn More")
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                color: hoverState ? TovraStyle.verifLearnMoreTextHoverColor : TovraStyle.verifLearnMoreTextColor
                visible: root.showBlankVideo

                MouseArea {
                    objectName: "learnMoreArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: learnMoreVideoButton.hoverState = true
                    onExited: learnMoreVideoButton.hoverState = false
                    onClicked: {
                        console.log("'Learn More' BUTTON PRESSED!!");
                        existingVideoPage.visible = false;
                        learnMorePage.visible = true;
                    }
                }
            }
        }

        // ---- learn more -----------------------------------------------------------------------
        VerificationLearnMorePage {
            id: learnMorePage
            anchors.fill: parent
            color: parent.color
            visible: false
            backName: "backButton"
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

            Image {
                id: backButton2
                objectName: "backButton2"
                anchors.top: parent.top
                anchors.topMargin: 40
                anchors.left: parent.left
                anchors.leftMargin: 40
                source: "qrc:///images/icon_verify_back_arrow.png"
                opacity: root.isRecording2() ? 0.5 : 1.0

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        console.log("backButton2.onCLicked: calling idVerifyReset()");
                        root.idVerifyReset();
                    }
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

            Text {
                id: confirmDenyLabel1
                objectName: "confirmDenyLabel1"
                anchors.top: parent.top
                anchors.topMargin: 23
                anchors.horizontalCenter: parent.horizontalCenter
                height: 28
                text: qsTr("Video Declined")
                font.pointSize: TovraStyle.fontSize(22)
                font.family: fonts.osLt.name
                font.bold: true
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            Image {
                id: declinedImage
                objectName: "declinedImage"
                anchors.top: confirmDenyLabel1.bottom
                anchors.topMargin: TovraStyle.zoom(10)
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/images/icon_verify_key.png"
                sourceSize.height: TovraStyle.verifyKeyHeight
            }

            // The contact's name is someone else's text: plain, never markup.
            Text {
                id: confirmDenyLabel2
                objectName: "confirmDenyLabel2"
                anchors.top: declinedImage.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                height: 40
                text: "You have declined " + root.userName + "'s request.\nYou cannot connect until both parties are verified."
                textFormat: Text.PlainText
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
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
        videoTimer.stop();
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
            messageText.font.pointSize = TovraStyle.fontSize(shown.pointSizeOf);
        if (previewCounter === 1)
            messageText.lineHeight = 1.4;
        messageText.text = shown.text;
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
