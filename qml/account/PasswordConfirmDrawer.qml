import QtQuick 2.9
import "../style.js" as TovraStyle
import "../widgets"
import "../settings"

// A drawer of the black frame that asks for the current password once more and confirms in the
// window's message box before handing the password on; terminating the account and leaving a
// network are made of it. Only the password's length is checked here; the native side checks it.
SlideInDrawerPanel {
    id: root

    property int passwdMinLength: tovraSettings.isMessenger ? 4 : 8
    // Label lines (the second follows a line break), button label and the confirmation box.
    property string entryText: ""
    property string entryText2: ""
    property string buttonText: ""
    property string boxMessage: ""
    property string boxTitle: ""
    property var boxButtons: []
    // False: the drawer stays open after the confirmation, for the owner to close on the answer.
    property bool closesOnConfirm: true

    readonly property alias inputPassword: inputPassword
    readonly property alias confirmButton: confirmButton

    // The confirmation box's first button was pressed; the password is as typed.
    signal confirmed(string password)

    width: 700
    height: 1000
    // This drawer's frame keeps its margins unscaled.
    titleTopMargin: 30
    closeIconMargin: 20
    focusItem: drawerTitle

    Text {
        id: entryLabel
        objectName: "entryLabel"
        anchors.top: root.drawerTitle.bottom
        anchors.topMargin: 50
        anchors.horizontalCenter: parent.horizontalCenter
        width: 500
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.StyledText
        text: root.entryText + "<br>" + root.entryText2
        color: "white"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(16)
    }

    PasswordField {
        id: inputPassword
        objectName: "inputPassword"
        anchors.top: entryLabel.bottom
        anchors.topMargin: 60
        anchors.horizontalCenter: parent.horizontalCenter
        placeHolderText: qsTr("Current password")
        textColor: TovraStyle.headerBgColor

        onTextFieldChanged: iconImgFileName = text.length >= root.passwdMinLength
                            ? "qrc:///images/icon_check_green_checked.png" : ""
        onReturnKeyPressed: root.clickedConfirm()
    }

    ShowToggle {
        id: show0
        objectName: "show0"
        anchors.left: inputPassword.right
        anchors.top: inputPassword.top
        anchors.topMargin: 20
        onToggleClicked: root.onClickedShow(show0, inputPassword)
    }

    BoldOutlineButton {
        id: confirmButton
        objectName: "confirmButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: inputPassword.bottom
        anchors.topMargin: TovraStyle.zoom(35)
        btnLabelText: root.buttonText
        enabled: inputPassword.text.length >= root.passwdMinLength
        onClicked: root.clickedConfirm()
    }

    function onClickedShow(inparent, inchangepw) {
        if (inparent.text === qsTr("SHOW")) {
            inparent.text = qsTr("HIDE");
            inchangepw.editEchoMode = TextInput.Normal;
        } else {
            inparent.text = qsTr("SHOW");
            inchangepw.editEchoMode = TextInput.Password;
        }
    }

    function reset() {
        inputPassword.text = "";
        if (show0.text === qsTr("HIDE"))
            onClickedShow(show0, inputPassword);
    }

    function clickedConfirm() {
        if (!confirmButton.enabled)
            return;
        tovraWindow.showMessageBox(boxMessage, boxTitle, boxButtons, function (buttonIndex) {
            if (buttonIndex !== 0)
                return;
            // Read before closing: closing clears the field.
            root.confirmed(inputPassword.text);
            if (root.closesOnConfirm)
                root.closeDrawer();
        });
    }
}
