import QtQuick 2.9
import "../style.js" as TovraStyle
import "MailLink.js" as MailLink

// One contact who can be invited, with "INVITE" at the right: in the messenger edition an
// invitation e-mail for the desktop's mail program, else an invitation through the native side.
Rectangle {
    id: root

    // A missing role value counts as empty.
    required property var displayName
    required property var email
    required property var cellphone

    readonly property string __email: MailLink.textOf(email)
    readonly property string __cellphone: MailLink.textOf(cellphone)

    width: parent ? parent.width : 0
    height: TovraStyle.zoom(40)
    color: TovraStyle.pureWhite

    Rectangle {
        width: root.width
        height: 1
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 0
        anchors.left: parent.left
        color: "#E6E6E6"
    }

    Text {
        id: displayNameTxt
        objectName: "displayNameTxt"
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        color: TovraStyle.pureBlack
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(14)
        // Names come from the address book: shown as they are, never as markup.
        textFormat: Text.PlainText
        text: MailLink.textOf(root.displayName)
    }

    Text {
        id: inviteBtn
        objectName: "inviteBtn"
        anchors.right: parent.right
        anchors.rightMargin: 40
        anchors.verticalCenter: parent.verticalCenter
        font.family: fonts.osReg.name
        font.pointSize: 9
        font.bold: true
        color: inviteMouseArea.containsMouse ? TovraStyle.tovraOrange : TovraStyle.darkerGray
        text: qsTr("INVITE")

        MouseArea {
            id: inviteMouseArea
            objectName: "inviteMouseArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            hoverEnabled: true
            onClicked: root.__invite()
        }
    }

    Text {
        id: invitedLbl
        objectName: "invitedLbl"
        anchors.right: parent.right
        anchors.rightMargin: 40
        anchors.verticalCenter: parent.verticalCenter
        visible: false
        color: TovraStyle.pureBlack
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        text: qsTr("Invite Sent")
    }

    function sendEmail() {
        var subject = "Lets connect on Tovra Lumo.";
        var body = "Hey, let’s chat on Tovra Lumo.  Download the private messenger for free at "
                + MailLink.downloadPage + ". My Tovra Lumo ID is " + MailLink.textOf(tovraDashboardData.myUserId)
                + ".\n\nThanks.";
        Qt.openUrlExternally(MailLink.link(root.__email, subject, body));
    }

    function __invite() {
        if (tovraSettings.isMessenger) {
            if (root.__email !== "")
                sendEmail();
            else
                tovraWindow.showMessageBox(qsTr("%1 does not have a valid email address.").arg(displayNameTxt.text),
                                           qsTr("Notice"));
            return;
        }
        if (root.__email !== "")
            tovraWindow.inviteByEmail(root.__email);
        else if (root.__cellphone !== "")
            tovraWindow.inviteByCell(root.__cellphone);
        else
            return;
        invitedLbl.visible = true;
        inviteBtn.visible = false;
    }
}
