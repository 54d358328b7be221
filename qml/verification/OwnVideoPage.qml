import QtQuick 2.9
import "../style.js" as TovraStyle

// The own-video drawer's first page: the user's own video with Play and Retake, or, while he has
// none, the first-time steps with Take Video (and Not Now or Decline when opened for a contact).
// The drawer holds the state; the page shows it and tells what the user asked for.
Rectangle {
    id: page

    property bool showBlankVideo: false
    property bool showWords: false
    property string userName: ""
    property bool fromVerificationRequest: false
    property string videoSource: ""
    property string blankClip: ""
    property string previewState: ""
    property alias heading: sendVideoLabel1
    property alias messageText: messageText
    property alias videoTimer: videoTimer
    property alias videoPreviewLoader: videoPreviewLoader

    signal closeClicked()
    signal takeVideoClicked()
    signal notNowClicked()
    signal declineClicked()
    signal learnMoreClicked()
    signal playbackChanged(bool playing)
    // The words timer started or stopped, and one of its ticks.
    signal wordsRestarted()
    signal wordsTick()

    objectName: "existingVideoPage"


    Timer {
        id: videoTimer
        objectName: "videoTimer"
        interval: tovraSettings.verificationVideoTimeUnit
        repeat: true
        running: page.showWords
        onRunningChanged: page.wordsRestarted()
        onTriggered: page.wordsTick()
    }

    VerificationHeading {
        id: sendVideoLabel1
        objectName: "sendVideoLabel1"
        anchors.topMargin: TovraStyle.zoom(20)
        text: qsTr("Set Up Key Verification Video")
        font.family: fonts.osReg.name
    }

    VerificationKeyImage {
        id: verifyLockImage
        objectName: "verifyLockImage"
        anchors.top: sendVideoLabel1.bottom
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
            onPressed: page.closeClicked()
        }
    }

    VerificationSubheading {
        id: sendVideoLabel2
        objectName: "sendVideoLabel2"
        anchors.top: verifyLockImage.bottom
        text: qsTr("How?")
        visible: page.showBlankVideo
    }

    VerificationParagraph {
        id: sendVideoLabel3
        objectName: "sendVideoLabel3"
        anchors.top: sendVideoLabel2.bottom
        text: qsTr("1. Record a short private Key Verification Video while reading a series of words as they appear on the screen.")
        visible: page.showBlankVideo
    }

    VerificationParagraph {
        id: sendVideoLabel4
        objectName: "sendVideoLabel4"
        anchors.top: sendVideoLabel3.bottom
        text: qsTr("2. Watch your contacts video and ensure it's them!")
        visible: page.showBlankVideo
    }

    VerificationParagraph {
        id: sendVideoLabel5
        objectName: "sendVideoLabel5"
        anchors.top: sendVideoLabel4.bottom
        text: qsTr("3. Click Accept if it's the right person and you're done!")
        visible: page.showBlankVideo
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
        visible: !page.showBlankVideo

        // Loaded by address: the media modules load with the drawer, not with the window.
        Loader {
            id: videoPreviewLoader
            anchors.fill: parent
            source: "VideoPreview.qml"
            // The play icon starts as the layout says; later each source change decides.
            onLoaded: {
                item.objectName = "videoPreview";
                item.source = page.videoSource;
                item.showPlayButton = !page.showBlankVideo;
            }
        }
        Binding { target: videoPreviewLoader.item; property: "source"; value: page.videoSource }
        Connections {
            target: videoPreviewLoader.item
            function onSourceChanged() {
                var preview = videoPreviewLoader.item;
                preview.showPlayButton = String(preview.source) !== page.blankClip;
                console.log("********** videoRecorderPanel:source =" + preview.source + " ********");
                console.log("********** videoRecorderPanel:canplay=" + preview.showPlayButton + " ********");
            }
            function onVideoPreviewStateChanged() {
                page.playbackChanged(videoPreviewLoader.item.videoPreviewState === "playing");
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

        VerificationWordsText {
            id: messageText
            objectName: "messageText"
            z: 999
            opacity: 1
            visible: page.showWords
        }
    }

    VerificationButton {
        id: playVideoButton
        objectName: "playVideoButton"
        anchors.top: page.showBlankVideo ? sendVideoLabel5.bottom : videoRecorderPanel.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: videoRecorderPanel.width
        // Hidden in the first-time layout, it keeps its place above Take Video.
        height: takeVideoButton.height
        btnLabelText: qsTr("Play Video")
        primary: !page.showBlankVideo
        visible: !page.showBlankVideo
        enabled: page.previewState !== "playing"
        onClicked: videoPreviewLoader.item.play()
    }

    VerificationButton {
        id: takeVideoButton
        objectName: "takeVideoButton"
        anchors.top: playVideoButton.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: videoRecorderPanel.width
        btnLabelText: page.showBlankVideo ? qsTr("Take Video") : qsTr("Retake Video")
        primary: page.showBlankVideo
        enabled: page.visible && page.previewState !== "playing"
        onClicked: page.takeVideoClicked()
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
        visible: page.showBlankVideo

        readonly property bool __notNowOffered: page.userName !== "" && !page.fromVerificationRequest

        VerificationButton {
            id: notNowVideoButton
            objectName: "notNowVideoButton"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: videoRecorderPanel.width
            height: takeVideoButton.height
            btnLabelText: qsTr("Not Now")
            primary: page.showBlankVideo
            visible: notNowButtonArea.__notNowOffered
            enabled: takeVideoButton.enabled
            onClicked: page.notNowClicked()
        }

        VerificationRiskNote {
            id: notNowVideoButtonWarning
            objectName: "notNowVideoButtonWarning"
            anchors.top: notNowVideoButton.bottom
            text: qsTr("* Accept the risk of communicating unverified")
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
            visible: page.userName !== "" && page.fromVerificationRequest
            enabled: takeVideoButton.enabled
            onClicked: page.declineClicked()
        }

        VerificationText {
            id: sendVideoLabel6
            objectName: "sendVideoLabel6"
            anchors.top: notNowButtonArea.__notNowOffered ? notNowVideoButtonWarning.bottom
                                                          : declineVideoButton.bottom
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("You can re-record a new Video at any time.")
        }
    }

    VerificationLearnMoreLink {
        id: learnMoreVideoButton
        objectName: "learnMoreVideoButton"
        clip: true
        text: qsTr("Learn More")
        visible: page.showBlankVideo
        onClicked: {
            console.log("'Learn More' BUTTON PRESSED!!");
            page.visible = false;
            page.learnMoreClicked();
        }
    }
}
