import QtQuick 2.9
import com.tovra.interfaces 1.0
import "../widgets"
import "../style.js" as TovraStyle

// Asks the user to verify the contact of the open one-to-one conversation by sending a
// key-verification request, or to accept the risk ("Not Now"); a second page explains what a key
// verification video is. The page state is the root's `state`, "send" or "sent"; it comes from
// `convoState` on every opening and from the main button.
Rectangle {
    id: root

    // The contact's user name: the argument of the request and of the refusal; never shown.
    property string userName: ""
    property int convoState: 0
    // Whether an overlay of the window was already up when the drawer showed: then it stays up.
    property bool keepOverlays: false
    property bool showLearnMore: false
    readonly property bool __verifying: environmentMgr.verificationMode !== EnvironmentMgr.VerificationNone
    // The window makes the drawer on first use, hidden: that first change must not take down the
    // overlays of a drawer already open.
    property bool __made: false

    signal gotoPreviousPage()

    width: 520
    height: parent ? parent.height : 0
    color: "transparent"
    state: "send"

    Component.onCompleted: __made = true

    // The opener writes -1 first, so this runs on every opening even for an unchanged state.
    onConvoStateChanged: {
        if (convoState === 1) {
            state = "sent";
        } else {
            state = "send";
            if (convoState !== 0 && convoState !== 5)
                visible = false;
        }
    }

    onVisibleChanged: {
        if (!__made)
            return;
        if (visible) {
            keepOverlays = tovraWindow.rightSideOverlay.visible || tovraWindow.leftSideOverlay.visible;
            tovraWindow.rightSideOverlay.visible = true;
            tovraWindow.leftSideOverlay.visible = true;
        } else if (!keepOverlays) {
            tovraWindow.rightSideOverlay.visible = false;
            tovraWindow.leftSideOverlay.visible = false;
        }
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
        id: sendVideoVerification2
        objectName: "sendVideoVerification2"
        anchors.top: parent.top
        width: parent.width
        height: parent.height
        color: TovraStyle.tovraOrange
        radius: 0
        border.width: 0

        Rectangle {
            id: sendVideoVerificationPage1
            objectName: "sendVideoVerificationPage1"
            anchors.fill: parent
            color: parent.color
            visible: !root.showLearnMore

            Image {
                id: backButton
                objectName: "backButton"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(26)
                anchors.left: parent.left
                anchors.leftMargin: 43
                source: "qrc:/images/icon_verify_back_arrow.png"

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.gotoPreviousPage()
                }
            }

            Text {
                id: sendVideoLabel1
                objectName: "sendVideoLabel1"
                anchors.top: parent.top
                anchors.topMargin: 22
                anchors.horizontalCenter: parent.horizontalCenter
                height: 28
                font.pointSize: TovraStyle.fontSize(22)
                font.family: fonts.osLt.name
                font.bold: true
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                state: root.state
                states: [
                    State {
                        name: "send"
                        PropertyChanges { target: sendVideoLabel1; text: qsTr("Send Verification Request") }
                    },
                    State {
                        name: "sent"
                        PropertyChanges { target: sendVideoLabel1; text: qsTr("Re-Send Verification Request") }
                    }
                ]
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

            Text {
                id: sendVideoLabel2
                objectName: "sendVideoLabel2"
                anchors.top: verifyLockImage.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: 450
                text: qsTr("Please verify the user by sending your Key Verification Video.")
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                font.bold: true
                color: TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
            }

            Rectangle {
                id: sendVideoCheckLabels
                objectName: "sendVideoCheckLabels"
                anchors.top: sendVideoLabel2.bottom
                anchors.left: sendVideoLabel2.left
                width: 450
                height: sendVideoLabel3.height + sendVideoLabel4.height + 40
                color: parent.color

                Image {
                    id: sendVideoImage1
                    anchors.top: parent.top
                    anchors.topMargin: TovraStyle.zoom(10)
                    anchors.left: parent.left
                    source: "qrc:/images/icon_verify_check_mark.png"
                    sourceSize.width: TovraStyle.verifCheckMarkSize
                    sourceSize.height: TovraStyle.verifCheckMarkSize
                }

                Text {
                    id: sendVideoLabel3
                    objectName: "sendVideoLabel3"
                    anchors.top: parent.top
                    anchors.topMargin: TovraStyle.zoom(10)
                    anchors.left: sendVideoImage1.right
                    anchors.leftMargin: 10
                    width: parent.width - TovraStyle.zoom(50) - sendVideoImage1.width
                    text: qsTr("Someone you're communicating with keys have changed due to a password/account reset")
                    font.pointSize: TovraStyle.fontSize(16)
                    font.family: fonts.osReg.name
                    color: TovraStyle.verifTextColor
                    wrapMode: Text.WordWrap
                }

                Image {
                    id: sendVideoImage2
                    anchors.top: sendVideoLabel3.bottom
                    anchors.topMargin: TovraStyle.zoom(10)
                    anchors.left: parent.left
                    source: "qrc:/images/icon_verify_check_mark.png"
                    sourceSize.width: TovraStyle.verifCheckMarkSize
                    sourceSize.height: TovraStyle.verifCheckMarkSize
                }

                Text {
                    id: sendVideoLabel4
                    objectName: "sendVideoLabel4"
                    anchors.top: sendVideoLabel3.bottom
                    anchors.topMargin: 10
                    anchors.left: sendVideoImage2.right
                    anchors.leftMargin: 10
                    width: parent.width - TovraStyle.zoom(50) - sendVideoImage2.width
                    text: qsTr("You want to verify a user or another user wants to verify you")
                    font.pointSize: TovraStyle.fontSize(16)
                    font.family: fonts.osReg.name
                    color: TovraStyle.verifTextColor
                    wrapMode: Text.WordWrap
                }
            }

            VerificationButton {
                id: sendVideoButton
                objectName: "sendVideoButton"
                anchors.top: sendVideoCheckLabels.bottom
                anchors.topMargin: TovraStyle.zoom(25)
                // Left edge and centre both anchored: the button spans twice the arrow-to-centre
                // distance, whatever the width binding says.
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.left: backButton.left
                anchors.leftMargin: 20
                width: sendVideoLabel2.width
                primary: true
                visible: root.__verifying
                state: root.state
                states: [
                    State {
                        name: "send"
                        PropertyChanges {
                            target: sendVideoButton
                            btnLabelText: qsTr("Send Video")
                            btnColor: TovraStyle.verifButtonColor
                            textBackgroundButton: true
                            btnTextColorActive: TovraStyle.headerBgColor
                        }
                    },
                    State {
                        name: "sent"
                        PropertyChanges {
                            target: sendVideoButton
                            btnLabelText: qsTr("Close")
                            btnColor: TovraStyle.verifButtonColor
                            textBackgroundButton: true
                            btnTextColorActive: "white"
                        }
                    }
                ]
                onClicked: root.__mainButton()
            }

            VerificationButton {
                id: notNowVideoButton2
                objectName: "notNowVideoButton2"
                anchors.top: sendVideoButton.bottom
                anchors.topMargin: TovraStyle.zoom(20)
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.left: backButton.left
                anchors.leftMargin: 20
                width: sendVideoButton.width
                btnLabelText: qsTr("Not Now")
                primary: true
                visible: root.__verifying
                onClicked: root.__notNow()
            }

            Text {
                id: notNowVideoButtonWarning2
                objectName: "notNowVideoButtonWarning2"
                anchors.top: notNowVideoButton2.bottom
                anchors.topMargin: 5
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("* Accept the risk of communicating unverified")
                font.pointSize: TovraStyle.fontSize(12)
                font.family: fonts.osReg.name
                color: TovraStyle.verifLearnMoreTextColor
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: root.__verifying
            }

            Text {
                id: resendLbl
                objectName: "resendLbl"
                property bool hoverState: false
                anchors.bottom: learnMoreVideoButton2.top
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Resend Verification ID")
                font.pointSize: TovraStyle.fontSize(13)
                font.family: fonts.osReg.name
                color: hoverState ? TovraStyle.verifVerifTextHoverColor : TovraStyle.verifTextColor
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: root.state === "sent"

                MouseArea {
                    objectName: "resendArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: resendLbl.hoverState = true
                    onExited: resendLbl.hoverState = false
                    onClicked: root.__resend()
                }

                Timer {
                    id: resendLblTimer
                    objectName: "resendLblTimer"
                    interval: 5000
                    repeat: false
                    running: false
                    onTriggered: resendLbl.text = qsTr("Resend Verification ID")
                }
            }

            Text {
                id: learnMoreVideoButton2
                objectName: "learnMoreVideoButton2"
                property bool hoverState: false
                anchors.bottom: parent.bottom
                anchors.bottomMargin: TovraStyle.zoom(20)
                anchors.horizontalCenter: parent.horizontalCenter
                width: contentWidth
                text: qsTr("Learn More")
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                font.bold: true
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                horizontalAlignment: Text.AlignHCenter
                color: hoverState ? TovraStyle.verifLearnMoreTextHoverColor : TovraStyle.verifLearnMoreTextColor

                MouseArea {
                    objectName: "learnMoreArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: learnMoreVideoButton2.hoverState = true
                    onExited: learnMoreVideoButton2.hoverState = false
                    onClicked: root.showLearnMore = true
                }
            }
        }

        VerificationLearnMorePage {
            id: learnMorePage
            anchors.fill: parent
            color: parent.color
            visible: root.showLearnMore
            onBack: root.showLearnMore = false
        }
    }

    // The request goes out at once; its outcome never comes back to the drawer.
    function __mainButton() {
        if (state === "sent") {
            gotoPreviousPage();
            state = "send";
            return;
        }
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        tovraWindow.sendVideoId(userName);
        state = "sent";
    }

    function __notNow() {
        tovraWindow.showMessageBox(
            qsTr("Verifying the personal and cryptographic aspects of your contacts identity is a critical step to securing your communications. "),
            qsTr("Are you sure you want to accept the risk?"), [qsTr("Cancel"), qsTr("Accept Risk")],
            function (buttonIndex) {
                if (buttonIndex === 1) {
                    securityVideoHelper.notNowUsersVideo(root.userName);
                    root.gotoPreviousPage();
                }
            });
    }

    // A click while the confirmation shows sends again but leaves the running timer alone.
    function __resend() {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        tovraWindow.sendVideoId(userName);
        resendLbl.text = qsTr("Verification ID sent...");
        if (!resendLblTimer.running)
            resendLblTimer.start();
    }
}
