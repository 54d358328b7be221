import QtQuick 2.15
import "../style.js" as TovraStyle

// Contacts question of the native registration pager, after a new account's first sign-in. FIND
// CONTACTS accepts only on macOS with the network's contact finder allowed and declines elsewhere.
// Each button locks itself on its press until reset(); the other stays usable.
Rectangle {
    id: root

    color: "transparent"
    width: view.width
    height: view.height

    NativeRegistrationCard {
        id: contactPermissionsPanel
        objectName: "contactPermissionsPanel"
        headerText: qsTr("Contact Finder")
        headerImageSource: "qrc:///images/ic-find-your-friends.png"

        panelContent: [
            NativeCardButton {
                id: findContactsButton
                objectName: "findContactsButton"
                anchors.top: contactPermissionsPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("FIND CONTACTS")

                // Only the press area locks, so the button keeps its colour after a press.
                onPressed: {
                    if (TovraStyle.os === "osx" && environmentMgr.friendFinder)
                        userSelfProvisioningHelper.askForContactsYes();
                    else
                        userSelfProvisioningHelper.askForContactsDecline();
                    findContactsButton.area.enabled = false;
                    // Left unpressed, or the first press after reset() would be lost.
                    mouse.accepted = false;
                }
            }
        ]

        Text {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: contactPermissionsPanel.headerImageItem.bottom
            anchors.topMargin: TovraStyle.zoom(30)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 320
            // Seven lines do not fit the design's 93: the box grows with them, so that the privacy
            // link on the last line takes clicks.
            height: Math.max(93, contentHeight)
            text: qsTr("Enable contact finder to find & connect<br>"
                       + "with others on Tovra. Contacts who<br>"
                       + "opted to be connected will appear in<br>"
                       + "your Tovra contacts.<br><br>"
                       + "Tovra never stores or shares your<br>"
                       + "address book. We respect your <a href=\"%1\">privacy</a>.")
                  .arg(branding.privacyPolicyURL)
            textFormat: Text.StyledText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: "#6C6C6C"
            linkColor: "#6C6C6C"
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(16)
            opacity: 1

            onLinkActivated: {
                console.log("Privacy link clicked.");
                tovraWindow.hyperlinkClicked(link);
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }

        NativeCardButton {
            id: noThanksButton
            objectName: "noThanksButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            outline: true
            text: qsTr("NO THANKS")

            onPressed: {
                userSelfProvisioningHelper.askForContactsDecline();
                noThanksButton.area.enabled = false;
                mouse.accepted = false;
            }
        }
    }

    function reset() {
        findContactsButton.area.enabled = true;
        noThanksButton.area.enabled = true;
    }
}
