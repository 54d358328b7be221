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

    // Nothing beneath the screen reacts to clicks, hovering or wheel turns over it.
    MouseArea {
        objectName: "inputBlocker"
        anchors.fill: parent
        hoverEnabled: true
        propagateComposedEvents: false
        onWheel: wheel.accepted = true
    }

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

            Text {
                id: sendVideoLabel1
                objectName: "sendVideoLabel1"
                anchors.top: parent.top
                anchors.topMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                height: 28
                text: qsTr("Verification Request")
                font.pointSize: TovraStyle.fontSize(22)
                font.bold: true
                font.family: fonts.osLt.name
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
                id: backButton
                objectName: "backButton"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(20)
                anchors.left: parent.left
                anchors.leftMargin: 43
                source: "qrc:/images/icon_verify_back_arrow.png"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        console.log("BACK BUTTON PRESSED!!!!!!!!!!!!!");
                        root.beginClosePopout();
                        root.gotoPreviousPage();
                    }
                }
            }

            // The contact's name is someone else's text: plain, never markup.
            Text {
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
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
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

                Text {
                    id: messageText
                    objectName: "messageText"
                    anchors.top: parent.top
                    anchors.topMargin: 30
                    anchors.left: parent.left
                    anchors.right: parent.right
                    text: ""
                    font.pointSize: TovraStyle.fontSize(32)
                    font.bold: true
                    font.family: fonts.osBold.name
                    color: TovraStyle.pureWhite
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.AutoText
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

            Text {
                id: learnMoreVideoButton3
                objectName: "learnMoreVideoButton3"
                property bool hoverState: false
                anchors.bottom: parent.bottom
                anchors.bottomMargin: TovraStyle.zoom(20)
                anchors.horizontalCenter: parent.horizontalCenter
                width: contentWidth
                clip: true
                text: qsTr("Learn More")
                font.pointSize: TovraStyle.fontSize(16)
                font.bold: true
                font.family: fonts.osReg.name
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                horizontalAlignment: Text.AlignHCenter
                color: hoverState ? TovraStyle.verifLearnMoreTextHoverColor : TovraStyle.verifLearnMoreTextColor

                MouseArea {
                    objectName: "learnMoreArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: learnMoreVideoButton3.hoverState = true
                    onExited: learnMoreVideoButton3.hoverState = false
                    onClicked: {
                        console.log("'Learn More' BUTTON PRESSED!!");
                        learnMorePage.visible = true;
                        verifyVideoPage.visible = false;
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

            Text {
                id: sendVideoLabel3
                objectName: "sendVideoLabel3"
                anchors.top: parent.top
                anchors.topMargin: 23
                anchors.horizontalCenter: parent.horizontalCenter
                height: 28
                text: qsTr("Verification Video Approved")
                font.pointSize: TovraStyle.fontSize(22)
                font.family: fonts.osLt.name
                font.bold: true
                font.weight: Font.Light
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            Image {
                id: pendingImage
                objectName: "pendingImage"
                anchors.top: sendVideoLabel3.bottom
                anchors.topMargin: TovraStyle.zoom(10)
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/images/icon_verify_key.png"
                sourceSize.height: TovraStyle.verifyKeyHeight
            }

            Text {
                id: sendVideoLabel4
                objectName: "sendVideoLabel4"
                anchors.top: pendingImage.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                height: 40
                text: "You approved the video, and we sent yours in\nreturn. You can connect once your video is verified."
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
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

            Text {
                id: sendVideoLabel7
                objectName: "sendVideoLabel7"
                anchors.top: parent.top
                anchors.topMargin: 23
                anchors.horizontalCenter: parent.horizontalCenter
                height: 28
                text: qsTr("Verification Video Declined")
                font.pointSize: TovraStyle.fontSize(22)
                font.bold: true
                font.family: fonts.osLt.name
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            Image {
                id: declinedImage2
                objectName: "declinedImage2"
                anchors.top: sendVideoLabel7.bottom
                anchors.topMargin: TovraStyle.zoom(10)
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/images/icon_verify_key.png"
                sourceSize.height: TovraStyle.verifyKeyHeight
            }

            // The contact's name is someone else's text: plain, never markup.
            Text {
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
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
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

            Text {
                id: resendLbl2
                objectName: "resendLbl2"
                property bool hoverState: false
                anchors.top: continueBtn3.bottom
                anchors.topMargin: 26
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Resend Video")
                font.pointSize: TovraStyle.fontSize(13)
                font.family: fonts.osReg.name
                color: hoverState ? TovraStyle.verifVerifTextHoverColor : TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap

                MouseArea {
                    objectName: "resendArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: resendLbl2.hoverState = true
                    onExited: resendLbl2.hoverState = false
                    onClicked: root.__resend()
                }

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
