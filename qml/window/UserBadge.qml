import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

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
            color: root.readableOnHeader(branding.snHeaderUserNameTextColor)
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
            color: root.readableOnHeader(branding.snHeaderNetworkNameTextColor)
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
        color: root.readableOnHeader(branding.snHeaderMenuArrowColor)

        MouseArea {
            id: menuMouseArea
            objectName: "menuMouseArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: tovraWindow.messageView.userPopup.get().toggleMenu() // made on the first click
        }
    }

    // The catalogue's colour for text on the header, unless it hardly stands out from the header
    // (the dark palettes put a light grey on a lighter one): then dark text or white, whichever
    // stands out more. 3:1 is the least contrast for large text.
    function readableOnHeader(textColor) {
        function luminance(c) {
            function channel(v) {
                return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
            }
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
        }
        // A text that names no colour (the dark accents "dark blue", "light blue") stands out from
        // nothing.
        function contrast(a, b) {
            var ca = Qt.lighter(a, 1.0);
            var cb = Qt.lighter(b, 1.0);
            if (!ca || !cb)
                return 1;
            var la = luminance(ca);
            var lb = luminance(cb);
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
        }
        var background = root.color;
        if (contrast(textColor, background) >= 3)
            return textColor;
        return contrast(TovraStyle.darkText, background) >= contrast(TovraStyle.pureWhite, background)
                ? TovraStyle.darkText : TovraStyle.pureWhite;
    }
}
