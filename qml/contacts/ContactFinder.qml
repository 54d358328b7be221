import QtQuick 2.9
import "../style.js" as TovraStyle
import "../widgets"

// The contact finder opt-in screen: two answers, reported by signal; the screen stores nothing.
Rectangle {
    id: root

    signal noThanks()
    signal findContacts()

    color: "transparent"

    onNoThanks: reset()
    onFindContacts: reset()

    // This page shows no logo over its card.
    BrandedBackdrop {
        logoShown: false
    }

    PageCard {
        id: contactPermissionsPanel
        objectName: "contactPermissionsPanel"
        anchors.centerIn: parent

        PageCardTitledFrame {
            id: innerRectangle
            title: qsTr("Contact Finder")

            PageCardPicture {
                id: headerImage
                anchors.top: innerRectangle.heading.bottom
                source: "qrc:///images/ic-find-your-friends.png"
            }

            Text {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                width: 320
                height: 93
                anchors.top: headerImage.bottom
                anchors.topMargin: TovraStyle.zoom(30)
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#6C6C6C"
                linkColor: "#6C6C6C"
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(16)
                font.weight: Font.Normal
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                text: qsTr("Enable contact finder to find & connect<br>with others on Tovra. Contacts who<br>"
                           + "opted to be connected will appear in<br>your Tovra contacts.<br><br>"
                           + "Tovra never stores or shares your<br>"
                           + "address book. We respect your <a href=\"%1\">privacy</a>.")
                      .arg(branding.privacyPolicyURL)
                onLinkActivated: tovraWindow.hyperlinkClicked(link)
            }

            PageCardOutlineButton {
                id: noThanksButton
                objectName: "noThanksButton"
                width: 175
                label.text: qsTr("NO THANKS")

                PressArea {
                    id: noThanksMA
                    objectName: "noThanksMA"
                    onPressed: {
                        root.noThanks();
                        noThanksMA.enabled = false;
                    }
                }
            }
        }

        PageCardButton {
            id: findContactsButton
            objectName: "findContactsButton"
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            color: enabled ? branding.primaryColor : "#CDCDCD"
            label.text: qsTr("FIND CONTACTS")

            PressArea {
                id: findContactsMA
                objectName: "findContactsMA"
                onPressed: {
                    root.findContacts();
                    findContactsMA.enabled = false;
                }
            }
        }
    }

    function reset() {
        noThanksMA.enabled = true;
        findContactsMA.enabled = true;
    }

    function setFocus() {
        noThanksButton.forceActiveFocus();
    }
}
