import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Newer forgotten-password page of the native registration pager. CANCEL holds the keyboard focus,
// so Return declines; confirming needs the mouse and happens at most once per reset().
Rectangle {
    id: root

    signal confirm()
    signal goBack()

    color: "transparent"
    width: view.width
    height: view.height

    PageCard {
        id: resetPasswordPanel
        objectName: "resetPasswordPanel"

        PageCardFrame {
            id: innerRectangle
            objectName: "innerRectangle"

            PageCardTitle {
                id: header
                objectName: "header"
                text: qsTr("Forgot Password?")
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
                text: qsTr("If you reset your password:")
            }

            PageCardBody {
                id: popupPrimaryBody
                objectName: "popupPrimaryBody"
                width: 300
                height: 120
                anchors.top: popupPrimarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(17)
                text: qsTr("For your protection, resetting your\npassword will delete your contacts and\ncontent in rooms and convos across\nall of your devices associated with\nyour account.")
            }

            PageCardOutlineButton {
                id: cancelButton
                objectName: "cancelButton"
                width: 175
                label.text: qsTr("CANCEL")

                Keys.onReturnPressed: root.goBack()

                MouseArea {
                    id: cancelMA
                    objectName: "cancelMA"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    hoverEnabled: true
                    enabled: true
                    onPressed: root.goBack()
                }
            }
        }

        PageCardButton {
            id: resetPasswordButton
            objectName: "resetPasswordButton"
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            enabled: true
            color: enabled ? branding.primaryColor : "#CDCDCD"
            label.objectName: "resetPasswordLbl"
            // Top-aligned, as this label always was: it sits a pixel higher than the other pages'.
            label.verticalAlignment: Text.AlignTop
            label.text: resetPasswordButton.enabled ? qsTr("YES, RESET PASSWORD") : qsTr("RESETTING PASSWORD...")

            MouseArea {
                objectName: "resetPasswordArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                hoverEnabled: true
                onPressed: {
                    // Declined, so the area holds no grab: disabled mid-press it never sees the
                    // release and would stay pressed, ignoring the first press after reset().
                    mouse.accepted = false;
                    resetPasswordButton.enabled = false;
                    root.confirm();
                }
            }
        }
    }

    function reset() {
        resetPasswordButton.enabled = true;
        setFocus();
    }

    function setFocus() {
        cancelButton.forceActiveFocus();
    }
}
