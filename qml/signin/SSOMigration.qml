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

    // The card pages' pieces, set with this page's texts (the add-device page sets its own).
    PageCard {
        id: ssoMigrationPanel
        objectName: "ssoMigrationPanel"
        anchors.centerIn: parent

        PageCardTitledFrame {
            id: innerRectangle
            title: qsTr("SSO Migration")

            PageCardBody {
                id: headerBody
                objectName: "headerBody"
                width: 334
                height: 48
                anchors.top: innerRectangle.heading.bottom
                text: qsTr("Your company has migrated to a SSO\n(Single Sign-On) Network!")
            }

            PageCardSteps {
                anchors.top: innerRectangle.heading.bottom
                anchors.topMargin: TovraStyle.zoom(67)
                spacing: TovraStyle.zoom(34)
                subjectGap: TovraStyle.zoom(24)
                bodyHeight: 48
                steps: [
                    { subject: qsTr("Enter <b><i>Tovra</i></b> password:"),
                      body: qsTr("To ensure a seamless authentication, you\nwill first enter your Tovra password.") },
                    { subject: qsTr("Enter <b><i>SSO</i></b> credentials:"),
                      body: qsTr("Then, follow the prompts to enter your\nSSO credentials.") }
                ]
            }
        }

        PageCardButton {
            id: continueButton
            objectName: "continueButton"
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            label.text: qsTr("CONTINUE")

            PressArea {
                objectName: "continueArea"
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
