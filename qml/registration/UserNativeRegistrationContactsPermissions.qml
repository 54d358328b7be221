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
            Rectangle {
                id: findContactsButton
                objectName: "findContactsButton"
                anchors.top: contactPermissionsPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                width: 335
                height: 44
                radius: 6
                opacity: 1
                enabled: true
                // Only the press area locks, so the button keeps its colour after a press.
                color: enabled ? branding.primaryColor : "#CDCDCD"

                Text {
                    id: findContactsLbl
                    objectName: "findContactsLbl"
                    anchors.centerIn: parent
                    text: qsTr("FIND CONTACTS")
                    color: TovraStyle.pureWhite
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(14)
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.36
                }

                MouseArea {
                    id: findContactsMA
                    objectName: "findContactsMA"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    enabled: true
                    onPressed: {
                        if (TovraStyle.os === "osx" && environmentMgr.friendFinder)
                            userSelfProvisioningHelper.askForContactsYes();
                        else
                            userSelfProvisioningHelper.askForContactsDecline();
                        enabled = false;
                        // Left unpressed, or the first press after reset() would be lost.
                        mouse.accepted = false;
                    }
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

        Rectangle {
            id: noThanksButton
            objectName: "noThanksButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 175
            height: 22
            radius: 6
            opacity: 1
            color: "transparent"
            border.width: 1
            border.color: "#6C6C6C"

            Text {
                id: noThanksLbl
                objectName: "noThanksLbl"
                anchors.centerIn: parent
                text: qsTr("NO THANKS")
                color: "#6C6C6C"
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(11)
                font.weight: Font.DemiBold
                font.letterSpacing: 0.8
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            MouseArea {
                id: noThanksMA
                objectName: "noThanksMA"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                enabled: true
                onPressed: {
                    userSelfProvisioningHelper.askForContactsDecline();
                    enabled = false;
                    mouse.accepted = false;
                }
            }
        }
    }

    function reset() {
        findContactsMA.enabled = true;
        noThanksMA.enabled = true;
    }
}
