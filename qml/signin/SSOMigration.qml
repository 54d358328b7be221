import QtQuick 2.15
import "../style.js" as TovraStyle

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

    Image {
        id: backgroundImg
        objectName: "backgroundImg"
        anchors.fill: parent
        source: branding.background
        fillMode: Image.Stretch
    }

    Image {
        id: tovraLogo
        objectName: "tovraLogo"
        width: 240
        height: 40
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(50)
        anchors.horizontalCenter: parent.horizontalCenter
        source: branding.logo
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignHCenter
    }

    Rectangle {
        id: addThisDevicePanel
        objectName: "addThisDevicePanel"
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
            visible: true

            Text {
                id: header
                objectName: "header"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(28)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("SSO Migration")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(30)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.7
                color: "#3B3B3B"
                opacity: 1
            }

            Text {
                id: headerBody
                objectName: "headerBody"
                width: 334
                height: 48
                anchors.top: header.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Your company has migrated to a SSO\n(Single Sign-On) Network!")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(16)
                color: "#6C6C6C"
                opacity: 1
            }

            Rectangle {
                id: instruction1
                objectName: "instruction1"
                width: 35
                height: 35
                radius: width / 2
                anchors.top: header.bottom
                anchors.topMargin: TovraStyle.zoom(67)
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#F4F4F4"
                border.width: 1
                border.color: "#CDCDCD"

                Text {
                    anchors.centerIn: parent
                    text: "1"
                    color: branding.primaryColor
                    font.family: fonts.osReg.name
                    font.weight: Font.Normal
                    font.pointSize: TovraStyle.fontSize(20)
                }
            }

            Text {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: instruction1.bottom
                anchors.topMargin: TovraStyle.zoom(24)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Enter <b><i>Tovra</i></b> password:")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(20)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.05
                color: "#3B3B3B"
                opacity: 1
            }

            Text {
                id: popupPrimaryBody
                objectName: "popupPrimaryBody"
                width: 334
                height: 48
                anchors.top: popupPrimarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(16)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("To ensure a seamless authentication, you\nwill first enter your Tovra password.")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(16)
                color: "#6C6C6C"
                opacity: 1
            }

            Rectangle {
                id: instruction2
                objectName: "instruction2"
                width: 35
                height: 35
                radius: width / 2
                anchors.top: popupPrimaryBody.bottom
                anchors.topMargin: TovraStyle.zoom(34)
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#F4F4F4"
                border.width: 1
                border.color: "#CDCDCD"

                Text {
                    anchors.centerIn: parent
                    text: "2"
                    color: branding.primaryColor
                    font.family: fonts.osReg.name
                    font.weight: Font.Normal
                    font.pointSize: TovraStyle.fontSize(20)
                }
            }

            Text {
                id: popupSecondarySubject
                objectName: "popupSecondarySubject"
                anchors.top: instruction2.bottom
                anchors.topMargin: TovraStyle.zoom(24)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Enter <b><i>SSO</i></b> credentials:")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(20)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.05
                color: "#3B3B3B"
                opacity: 1
            }

            Text {
                id: popupSecondaryBody
                objectName: "popupSecondaryBody"
                width: 334
                height: 48
                anchors.top: popupSecondarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(16)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Then, follow the prompts to enter your\nSSO credentials.")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(16)
                color: "#6C6C6C"
                opacity: 1
            }
        }

        Rectangle {
            id: continueButton
            objectName: "continueButton"
            width: 335
            height: 44
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            color: branding.primaryColor
            radius: 6
            opacity: 1

            Text {
                id: continueLbl
                objectName: "continueLbl"
                anchors.centerIn: parent
                text: qsTr("CONTINUE")
                color: TovraStyle.pureWhite
                font.family: fonts.osReg.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(14)
                font.letterSpacing: 1
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.36
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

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
