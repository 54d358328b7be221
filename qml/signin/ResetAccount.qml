import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Last step of adding this device by single sign-on without the recovery key: warns what an
// account reset deletes, goes back to the key scan or starts the reset (at most once per reset()).
Rectangle {
    id: root

    property string devAuthKey: ""

    signal confirm()
    signal goBack(string key)

    color: "transparent"

    BrandedBackdrop {}

    PageCard {
        id: resetAccountPanel
        objectName: "resetAccountPanel"
        anchors.centerIn: parent

        PageCardFrame {
            id: innerRectangle
            objectName: "innerRectangle"

            PageCardTitle {
                id: header
                objectName: "header"
                text: qsTr("Reset Account")
            }

            Image {
                id: headerImage
                objectName: "headerImage"
                width: 160
                height: 160
                anchors.top: header.bottom
                anchors.topMargin: TovraStyle.zoom(5)
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:///images/ic-password.png"
            }

            PageCardSubject {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: headerImage.bottom
                anchors.topMargin: TovraStyle.zoom(30)
                text: qsTr("If you reset your account:")
            }

            PageCardBody {
                id: popupPrimaryBody
                objectName: "popupPrimaryBody"
                width: 300
                height: 72
                anchors.top: popupPrimarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(17)
                text: qsTr("For your protection, resetting your\naccount will delete your contacts and\ncontent in rooms and convos across\nall of your devices associated with\nyour account.")
                lineHeightMode: Text.ProportionalHeight
                // 1.5 runs the five lines into CANCEL with the bundled face; 1.3 keeps them clear.
                lineHeight: 1.3
            }

            PageCardOutlineButton {
                id: cancelButton
                objectName: "cancelButton"
                width: 175
                label.text: qsTr("CANCEL")

                Keys.onReturnPressed: root.goBack(root.devAuthKey)

                MouseArea {
                    id: cancelMA
                    objectName: "cancelMA"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    enabled: true
                    onPressed: root.goBack(root.devAuthKey)
                }
            }
        }

        PageCardButton {
            id: resetAccountButton
            objectName: "resetAccountButton"
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            enabled: true
            color: enabled ? branding.primaryColor : "#CDCDCD"
            label.objectName: "resetPasswordLbl"
            label.text: resetAccountButton.enabled ? qsTr("RESET ACCOUNT") : qsTr("RESETTING ACCOUNT...")

            MouseArea {
                objectName: "resetAccountArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPressed: {
                    // Declined, so the area holds no grab: disabled mid-press it never sees the
                    // release and would stay pressed, ignoring the first press after reset().
                    mouse.accepted = false;
                    resetAccountButton.enabled = false;
                    root.confirm();
                }
            }
        }
    }

    function reset() {
        resetAccountButton.enabled = true;
        setFocus();
    }

    function setFocus() {
        cancelButton.forceActiveFocus();
    }
}
