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

    InputCatcher {}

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

            VerificationBackArrow {
                id: backButton
                objectName: "backButton"
                anchors.topMargin: TovraStyle.zoom(26)
                onClicked: root.gotoPreviousPage()
            }

            VerificationHeading {
                id: sendVideoLabel1
                objectName: "sendVideoLabel1"
                anchors.topMargin: 22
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

            VerificationKeyImage {
                id: verifyLockImage
                objectName: "verifyLockImage"
                anchors.top: sendVideoLabel1.bottom
            }

            VerificationText {
                id: sendVideoLabel2
                objectName: "sendVideoLabel2"
                anchors.top: verifyLockImage.bottom
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: 450
                text: qsTr("Please verify the user by sending your Key Verification Video.")
                font.bold: true
            }

            Rectangle {
                id: sendVideoCheckLabels
                objectName: "sendVideoCheckLabels"
                anchors.top: sendVideoLabel2.bottom
                anchors.left: sendVideoLabel2.left
                width: 450
                height: sendVideoLabel3.height + sendVideoLabel4.height + 40
                color: parent.color

                VerificationCheckMark {
                    id: sendVideoImage1
                    anchors.top: parent.top
                    anchors.leftMargin: 0
                }

                VerificationText {
                    id: sendVideoLabel3
                    objectName: "sendVideoLabel3"
                    anchors.top: parent.top
                    anchors.topMargin: TovraStyle.zoom(10)
                    anchors.left: sendVideoImage1.right
                    anchors.leftMargin: 10
                    width: parent.width - TovraStyle.zoom(50) - sendVideoImage1.width
                    text: qsTr("Someone you're communicating with keys have changed due to a password/account reset")
                }

                VerificationCheckMark {
                    id: sendVideoImage2
                    anchors.top: sendVideoLabel3.bottom
                    anchors.leftMargin: 0
                }

                VerificationText {
                    id: sendVideoLabel4
                    objectName: "sendVideoLabel4"
                    anchors.top: sendVideoLabel3.bottom
                    anchors.topMargin: 10
                    anchors.left: sendVideoImage2.right
                    anchors.leftMargin: 10
                    width: parent.width - TovraStyle.zoom(50) - sendVideoImage2.width
                    text: qsTr("You want to verify a user or another user wants to verify you")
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

            VerificationRiskNote {
                id: notNowVideoButtonWarning2
                objectName: "notNowVideoButtonWarning2"
                anchors.top: notNowVideoButton2.bottom
                text: qsTr("* Accept the risk of communicating unverified")
                visible: root.__verifying
            }

            VerificationLink {
                id: resendLbl
                objectName: "resendLbl"
                anchors.bottom: learnMoreVideoButton2.top
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Resend Verification ID")
                visible: root.state === "sent"
                onClicked: root.__resend()

                Timer {
                    id: resendLblTimer
                    objectName: "resendLblTimer"
                    interval: 5000
                    repeat: false
                    running: false
                    onTriggered: resendLbl.text = qsTr("Resend Verification ID")
                }
            }

            VerificationLearnMoreLink {
                id: learnMoreVideoButton2
                objectName: "learnMoreVideoButton2"
                text: qsTr("Learn More")
                onClicked: root.showLearnMore = true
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
