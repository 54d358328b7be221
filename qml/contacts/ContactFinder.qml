import QtQuick 2.9
import "../style.js" as TovraStyle

// The contact finder opt-in screen: two answers, reported by signal; the screen stores nothing.
Rectangle {
    id: root

    signal noThanks()
    signal findContacts()

    color: "transparent"

    onNoThanks: reset()
    onFindContacts: reset()

    Image {
        id: backgroundImg
        objectName: "backgroundImg"
        anchors.fill: parent
        fillMode: Image.Stretch
        source: branding.background
    }

    Rectangle {
        id: contactPermissionsPanel
        objectName: "contactPermissionsPanel"
        width: 480
        height: 675
        anchors.centerIn: parent
        clip: true
        color: TovraStyle.pureWhite
        opacity: 0.9
        radius: 4
        border.width: 1
        border.color: TovraStyle.pureWhite

        Rectangle {
            id: innerRectangle
            objectName: "innerRectangle"
            width: 335
            height: 560
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            color: "transparent"
            border.width: 1
            border.color: "#CDCDCD"

            Text {
                id: header
                objectName: "header"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(28)
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#3B3B3B"
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(30)
                font.weight: Font.Normal
                lineHeight: 1.7
                lineHeightMode: Text.ProportionalHeight
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                text: qsTr("Contact Finder")
            }

            Image {
                id: headerImage
                objectName: "headerImage"
                width: 160
                height: 160
                anchors.top: header.bottom
                anchors.topMargin: TovraStyle.zoom(5)
                anchors.horizontalCenter: parent.horizontalCenter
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

            Rectangle {
                id: noThanksButton
                objectName: "noThanksButton"
                width: 175
                height: 22
                anchors.bottom: parent.bottom
                anchors.bottomMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                color: "transparent"
                radius: 6
                border.width: 1
                border.color: "#6C6C6C"

                Text {
                    id: noThanksLbl
                    anchors.centerIn: parent
                    color: "#6C6C6C"
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(11)
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.8
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("NO THANKS")
                }

                MouseArea {
                    id: noThanksMA
                    objectName: "noThanksMA"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    hoverEnabled: true
                    onPressed: {
                        root.noThanks();
                        noThanksMA.enabled = false;
                    }
                }
            }
        }

        Rectangle {
            id: findContactsButton
            objectName: "findContactsButton"
            width: 335
            height: 44
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            radius: 6
            color: enabled ? branding.primaryColor : "#CDCDCD"

            Text {
                id: findContactsLbl
                anchors.centerIn: parent
                color: TovraStyle.pureWhite
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(14)
                font.weight: Font.DemiBold
                font.letterSpacing: 1
                lineHeight: 1.36
                lineHeightMode: Text.ProportionalHeight
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("FIND CONTACTS")
            }

            MouseArea {
                id: findContactsMA
                objectName: "findContactsMA"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                hoverEnabled: true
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
