import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// The card that warns what a reset deletes, for the forgotten password and the account reset:
// CANCEL holds the keyboard focus, so Return declines; confirming needs the mouse and happens at
// most once per reset().
PageCard {
    id: root

    // An account reset rather than a password reset: its words and its button's name.
    property bool account: false

    signal cancelled()
    signal confirmed()

    PageCardTitledFrame {
        id: innerRectangle
        title: root.account ? qsTr("Reset Account") : qsTr("Forgot Password?")

        PageCardPicture {
            id: headerImage
            anchors.top: innerRectangle.heading.bottom
            source: "qrc:///images/ic-password.png"
        }

        PageCardSubject {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: headerImage.bottom
            anchors.topMargin: TovraStyle.zoom(30)
            text: root.account ? qsTr("If you reset your account:") : qsTr("If you reset your password:")
        }

        PageCardBody {
            id: popupPrimaryBody
            objectName: "popupPrimaryBody"
            width: 300
            height: root.account ? 72 : 120
            anchors.top: popupPrimarySubject.bottom
            anchors.topMargin: TovraStyle.zoom(17)
            text: root.account
                  ? qsTr("For your protection, resetting your\naccount will delete your contacts and\ncontent in rooms and convos across\nall of your devices associated with\nyour account.")
                  : qsTr("For your protection, resetting your\npassword will delete your contacts and\ncontent in rooms and convos across\nall of your devices associated with\nyour account.")
            lineHeightMode: Text.ProportionalHeight
            // 1.5 runs the account's five lines into CANCEL with the bundled face; 1.3 keeps them
            // clear. The password's taller box keeps the face's own spacing.
            lineHeight: root.account ? 1.3 : 1.0
        }

        PageCardOutlineButton {
            id: cancelButton
            objectName: "cancelButton"
            width: 175
            label.text: qsTr("CANCEL")

            Keys.onReturnPressed: root.cancelled()

            PressArea {
                objectName: "cancelMA"
                onPressed: root.cancelled()
            }
        }
    }

    PageCardButton {
        id: confirmButton
        objectName: root.account ? "resetAccountButton" : "resetPasswordButton"
        anchors.top: innerRectangle.bottom
        anchors.topMargin: TovraStyle.zoom(21)
        color: enabled ? branding.primaryColor : "#CDCDCD"
        // The password's label is top-aligned, as it always was: it sits a pixel higher.
        label.verticalAlignment: root.account ? Text.AlignVCenter : Text.AlignTop
        label.text: root.account ? (confirmButton.enabled ? qsTr("RESET ACCOUNT") : qsTr("RESETTING ACCOUNT..."))
                                 : (confirmButton.enabled ? qsTr("YES, RESET PASSWORD") : qsTr("RESETTING PASSWORD..."))

        PressArea {
            objectName: root.account ? "resetAccountArea" : "resetPasswordArea"
            onPressed: {
                // Declined, so the area holds no grab: disabled mid-press it never sees the
                // release and would stay pressed, ignoring the first press after reset().
                mouse.accepted = false;
                confirmButton.enabled = false;
                root.confirmed();
            }
        }
    }

    function reset() {
        confirmButton.enabled = true;
        setFocus();
    }

    function setFocus() {
        cancelButton.forceActiveFocus();
    }
}
