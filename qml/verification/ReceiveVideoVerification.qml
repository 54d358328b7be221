import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle
import "VerificationWordOverlay.js" as WordOverlay

// The screen on which the user watches a contact's key-verification video, with the contact's
// words laid over it, and approves or declines it; when the contact declined the user's video it
// shows that instead and offers to send it again. Everything about the contact comes from
// securityVideoHelper; every change of `visible` picks the page afresh.
Rectangle {
    id: root

    property bool showWords: false
    property int previewCounter: 1
    property bool showBlankVideo: false

    signal gotoPreviousPage()

    readonly property string __blankClip: "qrc:///images/black.mp4"
    readonly property string __contactVideoSource: showBlankVideo ? __blankClip : securityVideoHelper.receivedVideoUrl
    // The player, null only while it loads.
    readonly property Item videoPreview: videoPreviewLoader.item

    height: parent ? parent.height : 0
    color: "white"
    // A label only: no states are declared, so it changes nothing on screen.
    state: "init"

    Component.onCompleted: state = "init"

    onPreviewCounterChanged: {
        if (previewCounter === 1)
            messageText.text = "";
    }

    onVisibleChanged: {
        if (typeof tovraWindow === "undefined" || !tovraWindow)
            return;
        confirmAcceptPage.visible = false;
        var denied = securityVideoHelper.convoState === 5;
        youWereDeniedPage.visible = denied;
        verifyVideoPage.visible = !denied;
        learnMorePage.visible = false;
        if (visible) {
            tovraWindow.rightSideOverlay.visible = true;
            tovraWindow.leftSideOverlay.visible = true;
            showBlankVideo = false;
        } else {
            tovraWindow.rightSideOverlay.visible = false;
            if (tovraWindow.leftSideOverlay)
                tovraWindow.leftSideOverlay.visible = false;
        }
    }

    InputCatcher {}

    Rectangle {
        id: contentArea
        objectName: "contentArea"
        anchors.left: parent.left
        width: 520
        height: parent.height
        color: TovraStyle.tovraOrange

        // ---- the contact's video ------------------------------------------------------------
        Rectangle {
            id: verifyVideoPage
            objectName: "verifyVideoPage"
            anchors.fill: parent
            color: parent.color

            Timer {
                id: videoPreviewTimer
                objectName: "videoPreviewTimer"
                interval: tovraSettings.verificationVideoTimeUnit
                repeat: true
                running: root.showWords
                onRunningChanged: root.previewCounter = 1
                onTriggered: root.__showWordsTick()
            }

            VerificationHeading {
                id: sendVideoLabel1
                objectName: "sendVideoLabel1"
                anchors.topMargin: 20
                text: qsTr("Verification Request")
            }

            VerificationKeyImage {
                id: verifyLockImage
                objectName: "verifyLockImage"
                anchors.top: sendVideoLabel1.bottom
            }

            VerificationBackArrow {
                id: backButton
                objectName: "backButton"
                anchors.topMargin: TovraStyle.zoom(20)
                onClicked: {
                    console.log("BACK BUTTON PRESSED!!!!!!!!!!!!!");
                    root.beginClosePopout();
                    root.gotoPreviousPage();
                }
            }

            // The contact's name is someone else's text: plain, never markup.
            VerificationText {
                id: sendVideoLabel2
                objectName: "sendVideoLabel2"
                anchors.top: verifyLockImage.bottom
                anchors.left: parent.left
                anchors.leftMargin: 40
                anchors.right: parent.right
                anchors.rightMargin: 40
                text: securityVideoHelper.receivedNameToShow
                      + " would like to communicate with you. View and authenticate the video below."
                textFormat: Text.PlainText
            }

            Rectangle {
                id: videoRecorderPanel
                objectName: "videoRecorderPanel"
                anchors.top: sendVideoLabel2.bottom
                anchors.topMargin: 15
                anchors.horizontalCenter: parent.horizontalCenter
                width: 300
                height: 300
                color: "transparent"
                border.color: TovraStyle.verifVideoBorderColor

                // Loaded by address: the media modules load with the screen, not with the window.
                Loader {
                    id: videoPreviewLoader
                    anchors.fill: parent
                    source: "VideoPreview.qml"
                    // No play icon until a source decides. The screen is made on first use, often
                    // with the contact's video already fetched: a real video loaded with it
                    // offers playback as one that arrives later does.
                    onLoaded: {
                        item.objectName = "videoPreview";
                        item.source = root.__contactVideoSource;
                        var loaded = String(item.source);
                        item.showPlayButton = loaded !== "" && loaded !== root.__blankClip;
                    }
                }
                Binding { target: videoPreviewLoader.item; property: "source"; value: root.__contactVideoSource }
                Connections {
                    target: videoPreviewLoader.item
                    function onVideoPreviewStateChanged() {
                        if (videoPreviewLoader.item.videoPreviewState === "playing") {
                            root.showWords = true;
                            root.state = "playing";
                        } else {
                            root.showWords = false;
                        }
                    }
                    function onSourceChanged() {
                        var preview = videoPreviewLoader.item;
                        preview.showPlayButton = String(preview.source) !== root.__blankClip;
                        console.log("***** videopreview:source4=" + String(preview.source) + ", url="
                                    + String(securityVideoHelper.receivedVideoUrl));
                    }
                    function onEndOfMedia() { console.log("video file complete"); }
                }

                VerificationWordsText {
                    id: messageText
                    objectName: "messageText"
                    visible: root.showWords
                }
            }

            VerificationButton {
                id: acceptVideoButton
                objectName: "acceptVideoButton"
                anchors.top: videoRecorderPanel.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: videoRecorderPanel.width
                btnLabelText: qsTr("Approve")
                primary: false
                onClicked: root.__accept()
            }

            VerificationButton {
                id: declineVideoButton
                objectName: "declineVideoButton"
                anchors.top: acceptVideoButton.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: videoRecorderPanel.width
                btnLabelText: qsTr("Decline")
                primary: false
                onClicked: root.__decline()
            }

            VerificationLearnMoreLink {
                id: learnMoreVideoButton3
                objectName: "learnMoreVideoButton3"
                clip: true
                text: qsTr("Learn More")
                onClicked: {
                    console.log("'Learn More' BUTTON PRESSED!!");
                    learnMorePage.visible = true;
                    verifyVideoPage.visible = false;
                }
            }
        }

        // ---- learn more -----------------------------------------------------------------------
        VerificationLearnMorePage {
            id: learnMorePage
            anchors.fill: parent
            color: parent.color
            visible: false
            onBack: {
                learnMorePage.visible = false;
                verifyVideoPage.visible = true;
            }
        }

        // ---- approved ---------------------------------------------------------------------------
        Rectangle {
            id: confirmAcceptPage
            objectName: "confirmAcceptPage"
            anchors.fill: parent
            color: parent.color
            visible: false

            // Never started: the approved page stays until its Close.
            Timer {
                id: hideTimer
                objectName: "hideTimer"
                interval: 5000
                repeat: false
                onTriggered: root.beginClosePopout()
            }

            // The bold title is drawn light here, unlike the other pages' titles.
            VerificationHeading {
                id: sendVideoLabel3
                objectName: "sendVideoLabel3"
                anchors.topMargin: 23
                text: qsTr("Verification Video Approved")
                font.weight: Font.Light
            }

            VerificationKeyImage {
                id: pendingImage
                objectName: "pendingImage"
                anchors.top: sendVideoLabel3.bottom
            }

            VerificationText {
                id: sendVideoLabel4
                objectName: "sendVideoLabel4"
                anchors.top: pendingImage.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                height: 40
                text: "You approved the video, and we sent yours in\nreturn. You can connect once your video is verified."
                horizontalAlignment: Text.AlignHCenter
            }

            VerificationButton {
                id: continueBtn
                objectName: "continueBtn"
                textBackgroundButton: false
                anchors.top: sendVideoLabel3.bottom
                anchors.topMargin: 152
                anchors.horizontalCenter: parent.horizontalCenter
                btnLabelText: qsTr("Close")
                style: "login"
                primary: true
                onClicked: root.beginClosePopout()
            }
        }

        // ---- the contact declined the user's video ---------------------------------------------
        Rectangle {
            id: youWereDeniedPage
            objectName: "youWereDeniedPage"
            anchors.fill: parent
            anchors.leftMargin: -8
            anchors.rightMargin: 8
            anchors.topMargin: 0
            anchors.bottomMargin: 0
            color: TovraStyle.tovraOrange
            visible: false

            VerificationHeading {
                id: sendVideoLabel7
                objectName: "sendVideoLabel7"
                anchors.topMargin: 23
                text: qsTr("Verification Video Declined")
            }

            VerificationKeyImage {
                id: declinedImage2
                objectName: "declinedImage2"
                anchors.top: sendVideoLabel7.bottom
            }

            // The contact's name is someone else's text: plain, never markup.
            VerificationText {
                id: sendVideoLabel8
                objectName: "sendVideoLabel8"
                anchors.top: declinedImage2.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                height: 40
                text: securityVideoHelper.receivedFirstName
                      + " declined your video. You cannot\nconnect until both parties are verified."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
            }

            VerificationButton {
                id: continueBtn3
                objectName: "continueBtn3"
                textBackgroundButton: false
                anchors.top: sendVideoLabel8.bottom
                anchors.topMargin: 152
                anchors.horizontalCenter: parent.horizontalCenter
                btnLabelText: qsTr("Close")
                style: "login"
                primary: true
                onClicked: root.__closeDenied()
            }

            VerificationLink {
                id: resendLbl2
                objectName: "resendLbl2"
                anchors.top: continueBtn3.bottom
                anchors.topMargin: 26
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Resend Video")
                onClicked: root.__resend()

                Timer {
                    id: resendLblTimer2
                    objectName: "resendLblTimer2"
                    interval: 5000
                    repeat: false
                    running: false
                    onTriggered: resendLbl2.text = qsTr("Resend Video")
                }
            }
        }
    }

    function beginClosePopout() {
        hideTimer.stop();
        showBlankVideo = true;
        videoPreview.stop();
        videoPreviewTimer.stop();
        previewCounter = 1;
        securityVideoHelper.closePopupWindow();
        confirmAcceptPage.visible = false;
        verifyVideoPage.visible = true;
        learnMorePage.visible = false;
        youWereDeniedPage.visible = false;
        state = "init";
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

    function __stopPlayback() {
        hideTimer.stop();
        videoPreview.stop();
        videoPreviewTimer.stop();
        previewCounter = 1;
        verifyVideoPage.visible = false;
    }

    // Without a connection the decision is not sent and the screen closes.
    function __accept() {
        __stopPlayback();
        showBlankVideo = true;
        if (tovraDashboardData.isServerConnected) {
            confirmAcceptPage.visible = true;
            securityVideoHelper.acceptUsersVideo(securityVideoHelper.receivedUserID);
        } else {
            tovraWindow.showServerConnectionError();
            gotoPreviousPage();
        }
    }

    function __decline() {
        __stopPlayback();
        if (tovraDashboardData.isServerConnected) {
            securityVideoHelper.declineUsersVideo(securityVideoHelper.receivedUserID);
            tovraWindow.clearVerifState(securityVideoHelper.vGroupID2);
        } else {
            tovraWindow.showServerConnectionError();
        }
        showBlankVideo = true;
        gotoPreviousPage();
    }

    function __closeDenied() {
        if (oneToOneModel.count === 1)
            tovraWindow.messageView.header.clearHeader();
        tovraWindow.clearVerifState(securityVideoHelper.vGroupID2);
        gotoPreviousPage();
    }

    // A click while the confirmation shows sends again but leaves the running timer alone.
    function __resend() {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        console.log("RESEND PRESSED!!!!!!!!!!!!!");
        tovraWindow.sendVideoId(securityVideoHelper.receivedUserID);
        resendLbl2.text = qsTr("Video sent...");
        if (!resendLblTimer2.running)
            resendLblTimer2.start();
    }
}
