import QtQuick 2.9
import "../style.js" as TovraStyle

// One thumbnail of the share dialog: the captured picture and its caption, framed in orange while
// it is the one chosen.
Item {
    id: entry

    property bool selected: false
    property string imageSource: ""
    property alias caption: caption

    signal clicked()
    signal doubleClicked()

    width: 370
    height: 250

    Rectangle {
        objectName: "frame"
        visible: entry.selected
        color: TovraStyle.tovraOrange
        radius: 4
        anchors.centerIn: image
        width: image.sourceSize.width + 20
        height: image.sourceSize.height + 20
    }

    Image {
        id: image
        objectName: "image"
        width: 250
        height: 150
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 10
        fillMode: Image.Pad
        cache: false
        source: entry.imageSource

        MouseArea {
            objectName: "area"
            anchors.fill: parent
            onClicked: entry.clicked()
            onDoubleClicked: entry.doubleClicked()
        }
    }

    Rectangle {
        objectName: "captionBackground"
        visible: entry.selected
        color: TovraStyle.tovraOrange
        height: 22
        radius: 11
        width: caption.width + 40
        anchors.centerIn: caption
    }

    Text {
        id: caption
        objectName: "caption"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: image.bottom
        anchors.topMargin: 22
        font.family: fonts.osReg.name
        font.pixelSize: 14
        font.bold: true
    }
}
