import QtQuick 2.9
import "../style.js" as TovraStyle
import "../widgets"

// Replaces the account password: the current one once, the new one twice. The input is checked
// while it is typed; the outcome arrives later as a message box of the window.
TovraDrawer {
    id: root

    readonly property string checkImage: "qrc:///images/icon_check_green_checked.png"

    color: "white"

    onDrawerOpened: reset()
    onDrawerClosed: reset()

    Column {
        anchors.fill: parent

        DrawerHeader {
            id: header
            title: qsTr("Change Password")
            onBackClicked: root.closeDrawer()
        }

        Item {
            id: content
            width: parent.width
            height: root.height - header.height

            Text {
                id: changePasswordEntryLbl
                objectName: "changePasswordEntryLbl"
                width: 500
                anchors.top: parent.top
                anchors.topMargin: 50
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Please enter your current password to create a new password.")
                font.pointSize: TovraStyle.fontSize(16)
                font.family: fonts.osReg.name
                color: TovraStyle.pureBlack
            }

            PasswordField {
                id: inputOldPassword
                objectName: "inputOldPassword"
                anchors.top: changePasswordEntryLbl.bottom
                anchors.topMargin: 60
                anchors.horizontalCenter: parent.horizontalCenter
                textColor: TovraStyle.pureBlack
                placeHolderText: qsTr("Current password")
                onTextFieldChanged: iconImgFileName = text.length > (tovraSettings.isMessenger ? 3 : 7)
                                    ? root.checkImage : ""
                onReturnKeyPressed: root.clickedChangePassword()
            }

            ShowToggle {
                id: show0
                objectName: "show0"
                anchors.left: inputOldPassword.right
                anchors.top: inputOldPassword.top
                anchors.topMargin: 20
                onToggleClicked: root.onClickedShow(show0, inputOldPassword)
            }

            PasswordField {
                id: inputPasswordChange
                objectName: "inputPasswordChange"
                anchors.top: inputOldPassword.bottom
                anchors.topMargin: 30
                anchors.horizontalCenter: parent.horizontalCenter
                textColor: TovraStyle.pureBlack
                placeHolderText: qsTr("New password")
                onTextFieldChanged: {
                    iconImgFileName = text.length > 7 ? root.checkImage : "";
                    inputPasswordChange2.checkMatch();
                }
                onReturnKeyPressed: root.clickedChangePassword()
            }

            ShowToggle {
                id: show1
                objectName: "show1"
                anchors.left: inputPasswordChange.right
                anchors.top: inputPasswordChange.top
                anchors.topMargin: 20
                onToggleClicked: root.onClickedShow(show1, inputPasswordChange)
            }

            Text {
                id: minCharLabel
                objectName: "minCharLabel"
                anchors.top: inputPasswordChange.bottom
                anchors.topMargin: -10
                anchors.left: inputPasswordChange.left
                anchors.leftMargin: 10
                visible: inputPasswordChange.text.length < 8
                wrapMode: Text.WordWrap
                text: qsTr("Password must be 8+ characters")
                font.pointSize: TovraStyle.fontSize(11)
                font.family: fonts.osReg.name
                font.bold: false
                color: TovraStyle.darkerGray
            }

            PasswordField {
                id: inputPasswordChange2
                objectName: "inputPasswordChange2"
                anchors.top: inputPasswordChange.bottom
                anchors.topMargin: 25
                anchors.horizontalCenter: parent.horizontalCenter
                textColor: TovraStyle.pureBlack
                placeHolderText: qsTr("Re-enter new password")
                onTextFieldChanged: checkMatch()
                onReturnKeyPressed: root.clickedChangePassword()

                function checkMatch() {
                    var t = text;
                    var n = inputPasswordChange.text;
                    iconImgFileName = t.length > 7 && t.length >= n.length && t === n ? root.checkImage : "";
                }
            }

            ShowToggle {
                id: show2
                objectName: "show2"
                anchors.left: inputPasswordChange2.right
                anchors.top: inputPasswordChange2.top
                anchors.topMargin: 20
                onToggleClicked: root.onClickedShow(show2, inputPasswordChange2)
            }

            StandardButton {
                id: changePasswordBtn
                objectName: "changePasswordBtn"
                anchors.top: inputPasswordChange2.bottom
                anchors.topMargin: TovraStyle.zoom(35)
                anchors.horizontalCenter: parent.horizontalCenter
                btnLabelText: qsTr("Change password")
                primary: true
                style: "login"
                btnColor: "transparent"
                fillParent: false
                boldText: true
                btnTextColorActive: TovraStyle.pureBlack
                btnTextColorInactive: TovraStyle.darkerGray
                fontName: fonts.osReg.name
                enabled: inputPasswordChange.text.length >= 8
                         && inputPasswordChange.text === inputPasswordChange2.text
                onClicked: root.clickedChangePassword()
            }
        }
    }

    function reset() {
        inputOldPassword.text = "";
        inputPasswordChange.text = "";
        inputPasswordChange2.text = "";
        var pairs = [[show0, inputOldPassword], [show1, inputPasswordChange], [show2, inputPasswordChange2]];
        for (var i = 0; i < pairs.length; ++i) {
            if (pairs[i][0].text === qsTr("HIDE"))
                onClickedShow(pairs[i][0], pairs[i][1]);
        }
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

    function clickedChangePassword() {
        if (!changePasswordBtn.enabled)
            return;
        if (tovraDashboardData.isServerConnected) {
            tovraWindow.sigChangePassword(inputOldPassword.text, inputPasswordChange2.text);
            closeDrawer();
        } else {
            closeDrawer();
            tovraWindow.showServerConnectionError();
        }
    }
}
