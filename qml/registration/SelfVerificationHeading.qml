import QtQuick 2.15
import "../style.js" as TovraStyle

// The top of the classic verification pages: the orange circle, the title and the grey line saying
// where the message went. The item spans the page's width from its top to the grey line's bottom.
Item {
    id: root

    property alias circleSource: circle.source
    property alias title: titleLbl.text
    property alias caption: captionLbl.text

    anchors.top: parent.top
    anchors.left: parent.left
    anchors.right: parent.right
    height: captionLbl.y + captionLbl.height

    Image {
        id: circle
        objectName: "circle"
        anchors.top: parent.top
        anchors.topMargin: 100
        anchors.horizontalCenter: parent.horizontalCenter
    }

    Text {
        id: titleLbl
        objectName: "title"
        anchors.top: circle.bottom
        anchors.topMargin: TovraStyle.zoom(22)
        anchors.horizontalCenter: parent.horizontalCenter
        color: "white"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(22)
    }

    Text {
        id: captionLbl
        objectName: "caption"
        anchors.top: titleLbl.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        width: 475
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        color: "#cccccc"
        font.family: fonts.osLt.name
        font.weight: Font.Light
        font.pointSize: TovraStyle.fontSize(16)
    }
}
