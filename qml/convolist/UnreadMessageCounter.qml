import QtQuick 2.9
import "../style.js" as TovraStyle

// The pill with a row's unread count: a circle for one digit, wider with the text, "..." from 1000.
Rectangle {
    id: root

    required property int unread

    height: TovraStyle.zoom(18)
    width: Math.max(height, indicatorVal.width + TovraStyle.zoom(8))
    radius: height / 2
    color: branding.snListItemCountBadgeBgColor

    Text {
        id: indicatorVal
        objectName: "indicatorVal"
        anchors.verticalCenter: parent.verticalCenter
        anchors.horizontalCenter: parent.horizontalCenter
        // "..." sits on the baseline: lift it to the middle of the pill.
        anchors.verticalCenterOffset: root.unread < 1000 ? 0 : -3
        anchors.horizontalCenterOffset: root.unread < 10 ? 0.5 : 0
        text: root.unread < 1000 ? String(root.unread) : "..."
        textFormat: Text.PlainText
        color: branding.snListItemCountBadgeTextColor
        font.pointSize: TovraStyle.fontSize(11)
        font.family: fonts.osSemiBold.name
        font.bold: true
    }
}
