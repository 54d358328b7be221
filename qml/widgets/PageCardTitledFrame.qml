import QtQuick 2.15
import "../style.js" as TovraStyle

// A PageCardFrame with the page's title at its top; the page's texts anchor to `heading`.
PageCardFrame {
    id: root

    property alias title: heading.text
    property alias heading: heading
    // White inside and clipped, as the key pages' frames are: the white gives a QR code its quiet zone.
    property bool white: false

    objectName: "innerRectangle"
    clip: white
    color: white ? TovraStyle.pureWhite : "transparent"

    // The subject's face, larger and looser, centred at the top.
    PageCardSubject {
        id: heading
        objectName: "header"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(28)
        font.pointSize: TovraStyle.fontSize(30)
        lineHeight: 1.7
    }
}
