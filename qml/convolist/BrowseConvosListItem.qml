import QtQuick 2.9
import "../style.js" as TovraStyle

// One row of a browse popup: the conversation's name in bold and, for a room with a purpose, the
// purpose in parentheses below it. The popup's current row is tinted; a press reports the row.
Rectangle {
    id: memberDelegate

    required property int index
    required property string vgroupID
    required property var convoName
    required property var convoPurpose

    property bool isBrowseSecureRooms: true
    // The popup's width, which the texts' width follows.
    property real popupWidth: TovraStyle.zoom(300)

    signal convoSelected(string vgroupID, int index)

    implicitWidth: TovraStyle.zoom(300)
    implicitHeight: TovraStyle.zoom(38)
    color: ListView.isCurrentItem ? branding.snSearchResItemOnBgColor : branding.snSearchResItemBgColor
    border.color: branding.snSearchResItemLineSepBgColor
    border.width: 1
    radius: TovraStyle.zoom(4)

    Column {
        id: convoInfo
        objectName: "convoInfo"
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(5)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        Text {
            id: convoDisplayName
            objectName: "convoDisplayName"
            width: TovraStyle.zoom(memberDelegate.popupWidth - 50)
            font.pointSize: TovraStyle.fontSize(12)
            font.family: fonts.osSemiBold.name
            font.bold: true
            text: memberDelegate.convoName === null || memberDelegate.convoName === undefined ? "" : memberDelegate.convoName
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }

        Text {
            id: convoDescription
            objectName: "convoDescription"
            readonly property string purpose: memberDelegate.convoPurpose === null || memberDelegate.convoPurpose === undefined
                                              ? "" : memberDelegate.convoPurpose
            width: TovraStyle.zoom(memberDelegate.popupWidth - 50)
            font.pointSize: TovraStyle.fontSize(11)
            font.family: TovraStyle.fontName()
            font.bold: false
            text: "(" + purpose + ")"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            visible: purpose.length > 0 && memberDelegate.isBrowseSecureRooms
        }
    }

    MouseArea {
        objectName: "rowMouseArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        hoverEnabled: true
        enabled: true
        // On press: a press dragged away still picks the row.
        onPressed: memberDelegate.convoSelected(memberDelegate.getVgroupID(), memberDelegate.index)
    }

    function getVgroupID() { return vgroupID; }
}
