import QtQuick 2.9
import "widgets"
import "style.js" as TovraStyle

// The signed-in user's badge at the top of the left column: avatar, name, network, menu arrow.
Rectangle {
    id: root

    property string displayName: tovraSettings.isMessenger
                                 ? tovraDashboardData.myUserId
                                 : tovraDashboardData.myFirstName + " " + tovraDashboardData.myLastName
    property alias mybadge: mybadge
    property alias menuArrow: menuArrow
    readonly property bool __hovered: mouseArea.containsMouse || mybadge.containsMouse
                                      || menuMouseArea.containsMouse

    width: TovraStyle.zoom(275)
    height: TovraStyle.zoom(70)
    color: branding.snHeaderBgColor

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
    }

    CircleBadge {
        id: mybadge
        objectName: "mybadge"
        width: TovraStyle.zoom(50)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(14)
        anchors.verticalCenter: parent.verticalCenter
        userId: tovraDashboardData.myUserId
        editEnabled: true
    }

    Column {
        id: names
        anchors.left: mybadge.right
        anchors.leftMargin: TovraStyle.zoom(10)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Text {
            id: name
            objectName: "name"
            width: root.width - mybadge.width - 60
            text: root.displayName
            font.bold: true
            font.pointSize: TovraStyle.fontSize(14)
            font.family: fonts.osSemiBold.name
            color: branding.snHeaderUserNameTextColor
            elide: Text.ElideRight
        }

        Text {
            id: networkName
            objectName: "networkName"
            width: name.width
            visible: tovraDashboardData.joinedNetworkName !== ""
            text: {
                if (tovraSettings.isMessenger)
                    return "Tovra Lumo Network";
                return root.__hovered ? tovraDashboardData.myUserId : tovraDashboardData.joinedNetworkName;
            }
            font.pointSize: TovraStyle.fontSize(11)
            font.family: fonts.osSemiBold.name
            color: branding.snHeaderNetworkNameTextColor
            elide: Text.ElideRight
        }
    }

    LayeredImage {
        id: menuArrow
        objectName: "menuArrow"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(15)
        name: branding.snMenuArrowImgSrc
        color: branding.snHeaderMenuArrowColor

        MouseArea {
            id: menuMouseArea
            objectName: "menuMouseArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: tovraWindow.userPopup.toggleMenu()
        }
    }
}
