import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// The white card the native registration pages draw on: a 480 x 675 panel with an inner frame that
// holds a title and a picture. Children go into the inner frame; `panelContent` takes the items
// that hang below the frame, on the panel itself.
PageCard {
    id: panel

    property alias headerText: header.text
    property alias headerImageSource: headerImage.source
    property alias inner: innerRectangle
    property alias headerItem: header
    property alias headerImageItem: headerImage
    default property alias innerContent: innerRectangle.data
    property alias panelContent: panel.data

    Rectangle {
        id: innerRectangle
        objectName: "innerRectangle"
        anchors.top: parent.top
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        width: 335
        height: 560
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

        Image {
            id: headerImage
            objectName: "headerImage"
            anchors.top: header.bottom
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 160
            horizontalAlignment: Image.AlignHCenter
        }
    }
}
