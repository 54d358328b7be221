import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Tells a password account that its network moved to single sign-on and carries it over: with the
// password kept from the sign-in when there is one, otherwise through the newer sign-in screen.
Rectangle {
    id: root

    property string sessionPassword: ""

    signal continueMigration()
    signal continueMigrationCachedPassword(string password)

    color: "transparent"

    onContinueMigration: close()
    onContinueMigrationCachedPassword: close()

    BrandedBackdrop {}

    PageCard {
        id: addThisDevicePanel
        objectName: "addThisDevicePanel"
        anchors.centerIn: parent

        PageCardFrame {
            id: innerRectangle
            objectName: "innerRectangle"

            PageCardTitle {
                id: header
                objectName: "header"
                text: qsTr("SSO Migration")
            }

            PageCardBody {
                id: headerBody
                objectName: "headerBody"
                width: 334
                height: 48
                anchors.top: header.bottom
                text: qsTr("Your company has migrated to a SSO\n(Single Sign-On) Network!")
            }

            StepCircle {
                id: instruction1
                objectName: "instruction1"
                anchors.top: header.bottom
                anchors.topMargin: TovraStyle.zoom(67)
                anchors.horizontalCenter: parent.horizontalCenter
                digit: "1"
            }

            PageCardSubject {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: instruction1.bottom
                anchors.topMargin: TovraStyle.zoom(24)
                text: qsTr("Enter <b><i>Tovra</i></b> password:")
            }

            PageCardBody {
                id: popupPrimaryBody
                objectName: "popupPrimaryBody"
                width: 334
                height: 48
                anchors.top: popupPrimarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(16)
                text: qsTr("To ensure a seamless authentication, you\nwill first enter your Tovra password.")
            }

            StepCircle {
                id: instruction2
                objectName: "instruction2"
                anchors.top: popupPrimaryBody.bottom
                anchors.topMargin: TovraStyle.zoom(34)
                anchors.horizontalCenter: parent.horizontalCenter
                digit: "2"
            }

            PageCardSubject {
                id: popupSecondarySubject
                objectName: "popupSecondarySubject"
                anchors.top: instruction2.bottom
                anchors.topMargin: TovraStyle.zoom(24)
                text: qsTr("Enter <b><i>SSO</i></b> credentials:")
            }

            PageCardBody {
                id: popupSecondaryBody
                objectName: "popupSecondaryBody"
                width: 334
                height: 48
                anchors.top: popupSecondarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(16)
                text: qsTr("Then, follow the prompts to enter your\nSSO credentials.")
            }
        }

        PageCardButton {
            id: continueButton
            objectName: "continueButton"
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            label.objectName: "continueLbl"
            label.text: qsTr("CONTINUE")

            MouseArea {
                objectName: "continueArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                // Either signal closes the screen, which also drops the kept password.
                onPressed: {
                    if (root.sessionPassword.length >= 1)
                        root.continueMigrationCachedPassword(root.sessionPassword);
                    else
                        root.continueMigration();
                }
            }
        }
    }

    function show(password) {
        sessionPassword = password;
        visible = true;
    }

    // The password is held only until the migration is started or the screen is left.
    function close() {
        sessionPassword = "";
        visible = false;
    }
}
