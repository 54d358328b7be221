import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"
import "VerificationWordOverlay.js" as WordOverlay

// The identity-verification video recorder: a countdown, then the camera records while nine words
// show three at a time, one highlighted per time unit; then the user reviews the video with the
// words replayed over it and approves or retakes it. Hosts size it and handle videoAccepted(url).
Rectangle {
    id: root

    property int counter: 0
    property int previewCounter: 1
    // "initial", "prerecord", "recording", "finishing", "reviewing" or "approved".
    property string securityVideoState: "initial"
    property string videoFilename: windowsCameraRecorder.videoFileName
    // Retake wording of the title and the approve button.
    property bool redoStyle: false

    // The recorder's word lines are joined with spaced breaks, the players' without: each screen keeps
    // the text it has always shown.
    readonly property string __wordBreak: " <br/> "
    readonly property string __blankVideo: "qrc:///images/black.mp4"
    // The reason the last recording failed, while the panel shows it.
    property string __failureText: ""
    readonly property var __cameraViews: ["qrc:/qml/CameraContentWindows.qml",
        "qrc:/qml/CameraContentLinux.qml", "qrc:/qml/CameraContent.qml"]

    // Declared for the hosts; the recorder never emits it.
    signal gotoPreviousPage()
    signal videoAccepted(string url)
    signal sigRecordingStarted()

    onFocusChanged: {
        if (focus) {
            securityVideoState = "initial";
            openCamera();
            return;
        }
        if (securityVideoState === "recording" || securityVideoState === "finishing")
            videoRecordTimer.stop();
        // The camera is let go a while after the page is left, not at once.
        if (securityVideoState === "initial" && TovraStyle.os === "osx")
            delay(5000, function () { contentLoader.source = ""; });
    }

    Rectangle {
        objectName: "background"
        width: root.width
        height: root.height
        color: TovraStyle.tovraOrange
    }

    Text {
        id: securityVideoLabel1
        objectName: "securityVideoLabel1"
        anchors.top: root.top
        anchors.topMargin: TovraStyle.zoom(20)
        anchors.horizontalCenter: root.horizontalCenter
        font.pointSize: TovraStyle.fontSize(22)
        font.family: fonts.osReg.name
        font.bold: true
        color: TovraStyle.verifTextColor
        text: root.redoStyle ? qsTr("Retake Verification Video") : qsTr("Identity Verification Video")
    }

    Image {
        id: tovraVantaLogo4
        objectName: "tovraVantaLogo4"
        anchors.top: securityVideoLabel1.bottom
        anchors.topMargin: TovraStyle.zoom(10)
        anchors.horizontalCenter: root.horizontalCenter
        sourceSize.height: TovraStyle.verifyKeyHeight
        source: "qrc:/images/icon_verify_key.png"
    }

    // Carries no text; its one empty line keeps the panel where it is.
    Text {
        id: securityVideoLabel2
        objectName: "securityVideoLabel2"
        anchors.top: tovraVantaLogo4.bottom
        anchors.topMargin: 5
        anchors.horizontalCenter: root.horizontalCenter
        width: root.width - 10
        font.pointSize: TovraStyle.fontSize(16)
        font.family: fonts.osLt.name
        font.weight: Font.Light
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: TovraStyle.verifTextColor
    }

    Rectangle {
        id: videoRecorderPanel
        objectName: "videoRecorderPanel"
        width: 300
        height: 300
        anchors.top: securityVideoLabel2.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: root.horizontalCenter
        color: "transparent"

        Loader {
            id: contentLoader
            objectName: "contentLoader"
        }

        Rectangle {
            objectName: "veil"
            anchors.fill: parent
            color: TovraStyle.tovraOrange
            opacity: 0.65
            z: 998
            visible: !videoPreview.visible
        }

        VideoPreview {
            id: videoPreview
            objectName: "videoPreview"
            anchors.fill: parent
            z: 997
            visible: root.securityVideoState === "reviewing" && root.videoFilename !== ""
                     && windowsCameraRecorder.compressionDone
            focus: visible
            source: visible ? windowsCameraRecorder.videoFileName : root.__blankVideo
            showPlayButton: windowsCameraRecorder.compressionDone

            onVideoPreviewStateChanged: {
                if (videoPreviewState === "playing")
                    videoPreviewTimer.start();
                else
                    videoPreviewTimer.stop();
            }
            // A stop (a click, Retake) starts over; the end of the video keeps it for review. The
            // stop that Approve's hiding of the review causes keeps "approved": the host sends
            // the video and answers.
            onStopped: {
                if (!atEnd && root.securityVideoState !== "approved")
                    root.securityVideoState = "initial";
            }
            onSourceChanged: videoPreview.stop()
        }

        Text {
            id: messageText
            objectName: "messageText"
            anchors.fill: parent
            z: 999
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            font.pointSize: TovraStyle.fontSize(20)
            font.family: fonts.brownReg.name
            color: TovraStyle.pureWhite
            opacity: 1
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.4
            text: qsTr("Center yourself in the screen.") + "<br/>" + qsTr("Read the highlighted words.")
                  + "<br/>" + qsTr("Speak clearly.") + "<br/>" + qsTr("Press Record to begin.")
        }
    }

    // The control strip: only as high as the record button, so 0 once it hides.
    Rectangle {
        id: recordButtonRectangle
        objectName: "recordButtonRectangle"
        anchors.top: videoRecorderPanel.bottom
        anchors.topMargin: 20
        anchors.left: videoRecorderPanel.left
        anchors.right: videoRecorderPanel.right
        height: recordVideoButton.height
        color: TovraStyle.pureBlack
        visible: root.securityVideoState !== "reviewing"

        VerificationButton {
            id: recordVideoButton
            objectName: "recordVideoButton"
            width: videoRecorderPanel.width
            visible: root.securityVideoState === "initial"
            // A new recording would delete the video still being compressed or sent.
            enabled: !windowsCameraRecorder.videoInUse
            btnLabelText: qsTr("Record video")
            primary: false

            onClicked: {
                console.log("RECORD BUTTON PRESSED!!!!");
                root.securityVideoState = "prerecord";
                root.sigRecordingStarted();
            }

            Rectangle {
                objectName: "recordDot"
                width: 10
                height: 10
                radius: 5
                x: 70
                anchors.verticalCenter: parent.verticalCenter
                color: "red"
            }
        }

        Rectangle {
            id: recordingActiveRectangle
            objectName: "recordingActiveRectangle"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            color: "transparent"
            visible: root.securityVideoState === "recording" || root.securityVideoState === "finishing"

            Text {
                id: recordingText
                objectName: "recordingText"
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                color: TovraStyle.verifTextColor
                text: root.securityVideoState === "recording" ? qsTr("Recording") : qsTr("Finishing up")
            }
        }
    }

    Rectangle {
        id: reviewingStateRectangle
        objectName: "reviewingStateRectangle"
        anchors.top: videoRecorderPanel.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: root.horizontalCenter
        color: "transparent"
        visible: root.securityVideoState === "reviewing"

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            spacing: 10

            VerificationButton {
                id: approveVideoButton
                objectName: "approveVideoButton"
                width: videoRecorderPanel.width
                enabled: windowsCameraRecorder.compressionDone
                btnLabelText: root.redoStyle ? qsTr("Done") : qsTr("Continue")
                primary: true

                onClicked: {
                    console.log("APPROVE VIDEO ID KEY BUTTON PRESSED!!");
                    root.securityVideoState = "approved";
                    root.videoAccepted(root.videoFilename);
                    videoPreview.stop();
                }
            }

            VerificationButton {
                id: redoVideoButton
                objectName: "redoVideoButton"
                width: videoRecorderPanel.width
                enabled: windowsCameraRecorder.compressionDone
                btnLabelText: qsTr("Retake")
                primary: false

                onClicked: {
                    securityVideoHelper.reset();
                    root.securityVideoState = "initial";
                    videoPreview.stop();
                    if (contentLoader.item)
                        contentLoader.item.startCamera();
                }
            }
        }
    }

    AnimatedImage {
        objectName: "busyIndicator"
        anchors.top: videoRecorderPanel.bottom
        anchors.topMargin: 40
        anchors.horizontalCenter: root.horizontalCenter
        source: "qrc:/images/accountspinner.gif"
        visible: root.securityVideoState === "approved"
        playing: visible
    }

    // Places for video-quality tips; no text is defined for them yet.
    Text {
        id: videoQualityTipsTitle
        objectName: "videoQualityTipsTitle"
        anchors.top: videoRecorderPanel.bottom
        anchors.topMargin: 80
        anchors.horizontalCenter: root.horizontalCenter
        width: implicitWidth
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.bold: true
        font.pointSize: TovraStyle.fontSize(14)
        font.family: fonts.osBold.name
        color: TovraStyle.verifTextColor
        visible: root.securityVideoState === "initial"
    }

    Text {
        objectName: "videoQualityTipsList"
        anchors.top: videoQualityTipsTitle.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: root.horizontalCenter
        width: root.width - 10
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.pointSize: TovraStyle.fontSize(13)
        font.family: fonts.osReg.name
        color: TovraStyle.verifTextColor
        visible: root.securityVideoState === "initial"
    }

    Timer {
        id: delayTimer
        objectName: "delayTimer"
    }

    // Counts the recording script: countdown, nine words, finishing, review.
    Timer {
        id: videoRecordTimer
        objectName: "videoRecordTimer"
        interval: tovraSettings.verificationVideoTimeUnit
        repeat: true
        running: root.securityVideoState === "prerecord" || root.securityVideoState === "recording"
                 || root.securityVideoState === "finishing"

        onRunningChanged: {
            messageText.text = "";
            root.counter = -3;
            var view = contentLoader.item;
            if (!view)
                return;
            if (running) {
                view.source.videoRecorder.outputLocation = windowsCameraRecorder.videoFileName;
                return;
            }
            view.stop();
            if (TovraStyle.os === "osx" && root.securityVideoState === "reviewing") {
                root.videoFilename = view.source.videoRecorder.actualLocation;
                videoPreview.source = root.__blankVideo;
                windowsCameraRecorder.macTranscode();
                videoPreview.source = windowsCameraRecorder.videoFileName;
            }
        }

        onTriggered: {
            var words = securityVideoHelper.randomWords;
            switch (root.counter) {
            case -3:
                messageText.font.pointSize = TovraStyle.fontSize(80);
                messageText.text = "3";
                break;
            case -2:
                messageText.text = "2";
                if (TovraStyle.os === "osx" && contentLoader.item)
                    contentLoader.item.record();
                break;
            case -1:
                messageText.text = "1";
                break;
            case 0:
                messageText.text = "";
                root.securityVideoState = "recording";
                if ((TovraStyle.os === "windows" || TovraStyle.os === "linux") && contentLoader.item)
                    contentLoader.item.record();
                break;
            case 1:
                messageText.font.pointSize = TovraStyle.fontSize(40);
                messageText.text = WordOverlay.group(words, 1, root.__wordBreak);
                break;
            case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9:
                messageText.text = WordOverlay.group(words, root.counter, root.__wordBreak);
                break;
            case 10:
                messageText.text = "";
                root.securityVideoState = "finishing";
                break;
            case 11:
                messageText.text = "";
                root.securityVideoState = "reviewing";
                break;
            default:
                messageText.font.pointSize = TovraStyle.fontSize(20);
                messageText.text = "";
                break;
            }
            root.counter += 1;
        }
    }

    // Replays the words over the review in step with the recording: its first unit has no word.
    Timer {
        id: videoPreviewTimer
        objectName: "videoPreviewTimer"
        interval: tovraSettings.verificationVideoTimeUnit
        repeat: true
        running: false

        onRunningChanged: {
            messageText.text = "";
            root.previewCounter = 1;
        }

        onTriggered: {
            var words = securityVideoHelper.randomWords;
            var step = root.previewCounter;
            if (step === 1) {
                messageText.font.pointSize = TovraStyle.fontSize(40);
                messageText.text = WordOverlay.group(words, 1, root.__wordBreak);
            } else if (step >= 2 && step <= 9) {
                messageText.text = WordOverlay.group(words, step, root.__wordBreak);
            } else if (step === 10 || step === 11) {
                messageText.text = "";
            } else {
                messageText.font.pointSize = TovraStyle.fontSize(20);
                messageText.text = "";
            }
            root.previewCounter += 1;
        }
    }

    // The recording left no video, at whatever step the recorder found out: the script stops, the
    // panel keeps the reason after the box is gone, and the user records again with the camera on
    // or leaves (the hosts see isRecording() false).
    Connections {
        target: windowsCameraRecorder
        function onRecordingFailed(message) {
            if (root.securityVideoState === "initial" || root.securityVideoState === "approved")
                return;
            root.securityVideoState = "initial";
            root.__failureText = message;
            messageText.font.pointSize = TovraStyle.fontSize(20);
            messageText.text = message;
            if (contentLoader.item)
                contentLoader.item.startCamera();
        }
    }

    Connections {
        target: userSelfProvisioningHelper
        function onTurnOnCamera() {
            if (contentLoader.item)
                contentLoader.item.startCamera();
        }
    }

    function enable() {
        root.enabled = true;
    }

    function disable() {
        root.enabled = false;
    }

    // A callback stays connected after it has run.
    function delay(delayTime, cb) {
        delayTimer.interval = delayTime;
        delayTimer.repeat = false;
        delayTimer.triggered.connect(cb);
        delayTimer.start();
    }

    function isRecording() {
        var state = securityVideoState;
        return state === "prerecord" || state === "recording" || state === "finishing"
               || (state === "reviewing" && !windowsCameraRecorder.compressionDone);
    }

    function updateSource() {
        var view = contentLoader.item;
        if (!view)
            return;
        view.parent = videoRecorderPanel;
        view.anchors.fill = videoRecorderPanel;
    }

    // The reset destroys a loaded view, so this builds a new one also for an unchanged URL.
    function openCamera() {
        console.log("OPENING CAMERA!!!!!!!!!!!!!");
        // A later visit starts clean: an old failure is not news.
        if (__failureText !== "" && messageText.text === __failureText)
            messageText.text = "";
        __failureText = "";
        contentReset();
        if (TovraStyle.os === "windows")
            contentLoader.source = __cameraViews[0];
        else if (TovraStyle.os === "linux")
            contentLoader.source = __cameraViews[1];
        else
            contentLoader.source = __cameraViews[2];
        contentLoader.active = true;
        updateSource();
    }

    function contentReset() {
        var source = contentLoader.source.toString();
        console.log("contentReset: source=" + source);
        if (__cameraViews.indexOf(source) < 0 || !contentLoader.item) {
            console.log("contentReset: camera NOT stopped");
            return;
        }
        contentLoader.item.stop();
        contentLoader.active = false;
    }

    function stopAll() {
        if (videoPreviewTimer.running)
            videoPreviewTimer.stop();
        if (videoRecordTimer.running)
            videoRecordTimer.stop();
        videoPreview.stop();
    }
}
