import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Contacts question of the classic self-registration pager, after a new account's first sign-in.
// Contact access is offered only on macOS with the network's contact finder allowed; elsewhere the
// page shows a "Continue" that declines. Either answer hands over to the helper, which fetches the
// network invitations; nothing is locked, so a click after a failed fetch asks again.
SelfRegistrationPage {
    readonly property bool offered: TovraStyle.os === "osx" && environmentMgr.friendFinder

    Image {
        id: networkSelectLogo2
        objectName: "networkSelectLogo2"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(90)
        anchors.horizontalCenter: parent.horizontalCenter
        source: "qrc:///images/icon_network_select_circle.png"
    }

    Text {
        id: successLbl4
        objectName: "successLbl4"
        anchors.top: networkSelectLogo2.bottom
        anchors.topMargin: 57
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Connect with Contacts"
        color: "white"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(22)
    }

    // Hidden texts keep their size, so the button and the link stay where they are.
    Text {
        id: addContactsLbl
        objectName: "addContactsLbl"
        anchors.top: successLbl4.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        visible: parent.offered
        text: "Now that you have an account, access your\ncontacts so you can connect with your team."
        color: "#cccccc"
        font.family: fonts.osLt.name
        font.weight: Font.Light
        font.pointSize: TovraStyle.fontSize(16)
    }

    BoldOutlineButton {
        id: askContinueBtn
        objectName: "askContinueBtn"
        anchors.top: addContactsLbl.bottom
        anchors.topMargin: TovraStyle.zoom(40)
        anchors.horizontalCenter: parent.horizontalCenter
        btnLabelText: parent.offered ? "Access Contacts" : "Continue"

        onClicked: {
            if (parent.offered)
                userSelfProvisioningHelper.askForContactsYes();
            else
                userSelfProvisioningHelper.askForContactsDecline();
        }
    }

    Text {
        id: successLbl5
        objectName: "successLbl5"
        anchors.top: askContinueBtn.bottom
        anchors.topMargin: 15
        anchors.horizontalCenter: parent.horizontalCenter
        visible: parent.offered
        text: ""
        color: "#999999"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
    }

    Text {
        id: addContactsLbl2
        objectName: "addContactsLbl2"
        anchors.top: successLbl5.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        width: 500
        horizontalAlignment: Text.AlignHCenter
        visible: parent.offered
        text: "Not now"
        color: "#cccccc"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(16)
        font.underline: true

        MouseArea {
            objectName: "notNowArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: userSelfProvisioningHelper.askForContactsDecline()
        }
    }

    function reset() {
    }
}
