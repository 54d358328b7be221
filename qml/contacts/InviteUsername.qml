import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// The add-a-contact-by-username panel: starts a look-up of the typed name; a user the server
// knows becomes a contact. A not-found or not-migrated answer to this panel's own look-up shows
// the error line under the field.
InvitePanelFrame {
    id: root

    // The name this panel looked up last, lower-cased as the answers carry it; empty when no
    // answer is awaited. Other screens look names up through the same helper.
    property string __lookedUp: ""

    subtitle: qsTr("Add a user to your contacts by entering their username below")

    onCloseFinished: reset()

    InviteField {
        id: inviteEmailLE
        objectName: "inviteEmailLE"
        width: TovraStyle.zoom(340)
        placeHolderText: qsTr("Username")
        redLine: invalidUserContainer.visible
        iconImgFileName: text !== "" ? "qrc:///images/icon_check_green_checked.png" : ""

        onTextFieldChanged: {
            if (text !== "" && invalidUserContainer.visible)
                invalidUserContainer.visible = false;
        }
    }

    Text {
        id: invalidUserContainer
        objectName: "invalidUserContainer"
        anchors.top: inviteEmailLE.bottom
        anchors.topMargin: 0
        anchors.horizontalCenter: parent.horizontalCenter
        visible: false
        color: "red"
        font.family: fonts.osLt.name
        font.weight: Font.Light
        font.pointSize: TovraStyle.fontSize(16)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: qsTr("Username not recognized - please try again.")
    }

    InviteButton {
        id: inviteEmailBtn
        objectName: "inviteEmailBtn"
        anchors.top: invalidUserContainer.visible ? invalidUserContainer.bottom : inviteEmailLE.bottom
        btnFixedWidth: inviteEmailLE.width - 20
        btnLabelText: "Add"
        enabled: inviteEmailLE.text !== ""

        onClicked: {
            root.__lookedUp = inviteEmailLE.text.toLowerCase();
            usernameValidatorHelper.checkUser(inviteEmailLE.text);
            inviteEmailLE.text = "";
        }
    }

    Connections {
        target: usernameValidatorHelper
        function onUserAdded(username) { root.__answered(username, false); }
        function onUserNotFound(username) { root.__answered(username, true); }
        function onUserNotMigrated(username) { root.__answered(username, true); }
    }

    function reset() {
        invalidUserContainer.visible = false;
    }

    function __answered(username, failed) {
        if (root.__lookedUp === "" || String(username) !== root.__lookedUp)
            return;
        root.__lookedUp = "";
        if (failed)
            invalidUserContainer.visible = true;
    }
}
