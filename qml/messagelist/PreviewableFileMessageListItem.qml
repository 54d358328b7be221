import QtQuick 2.9
import "../style.js" as TovraStyle

// Stand-in for the image bubble until file messages land: the members the list calls, and the
// image's name on one plain line so the row is not blank.
Item {
    id: root

    property bool isScreenshot: false

    function updateIsScreenshot(flag) {
        isScreenshot = flag;
    }

    width: listView ? listView.width : 0
    height: nameLine.implicitHeight + TovraStyle.zoom(8)

    Text {
        id: nameLine
        objectName: "nameLine"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(20)
        width: parent.width - TovraStyle.zoom(40)
        elide: Text.ElideMiddle
        textFormat: Text.PlainText
        color: branding.msgBubbleTextColor
        font.pointSize: TovraStyle.fontSize(14)
        text: typeof fileName === "string" ? fileName : ""
    }
}
