import QtQuick 2.15
import "../style.js" as TovraStyle

// The full-window sign-in and device pages' backdrop: the branded picture and, above the card,
// the logo. Fills its parent.
Item {
    id: root

    property bool logoShown: true

    anchors.fill: parent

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
        visible: root.logoShown
    }
}
