import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// The bar of a conversation-list row: the name on a bar that lights under the pointer and marks the
// open conversation, with the call icon, a verification picture, the unread counter, the syncing
// badge and the remove button at its right end. The room row and the one-to-one row fill it in.
Rectangle {
    id: bar

    property bool active: false
    property bool callActive: false
    property string callIconSource: ""
    // Empty: no verification picture at all (rooms); the one-to-one row always shows one.
    property string verifySource: ""
    property bool syncing: false
    property int unread: 0
    property string name: ""
    property color nameColor: TovraStyle.pureBlack
    property real namePointSize: TovraStyle.fontSize(13)
    readonly property bool hovered: hoverBarMouseArea.containsMouse || removeConvoXMouseArea.containsMouse
    // Lit as under the pointer: the row binds it to `hovered`, the screenshot gallery sets it.
    property bool highlighted: hovered

    signal activated()
    signal removeRequested()

    objectName: "hoverBar"
    anchors.left: parent.left
    anchors.leftMargin: TovraStyle.zoom(20)
    anchors.right: parent.right
    anchors.rightMargin: TovraStyle.zoom(16)
    anchors.verticalCenter: parent.verticalCenter
    height: TovraStyle.zoom(22)
    radius: 5
    color: bar.active ? branding.snListItemSelBgColor
                      : (bar.highlighted ? branding.snListItemOnBgColor : branding.snListItemBgColor)

    MouseArea {
        id: hoverBarMouseArea
        objectName: "hoverBarMouseArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: bar.activated()
    }

    Row {
        id: rightWidgetHolder
        objectName: "rightWidgetHolder"
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(4)
        anchors.verticalCenter: parent.verticalCenter
        height: bar.height
        spacing: 4

        Image {
            id: callIcon
            objectName: "callIcon"
            anchors.verticalCenter: parent.verticalCenter
            source: bar.callIconSource
            visible: bar.callActive
        }

        Image {
            id: verifyIcon
            objectName: "verifyIcon"
            anchors.verticalCenter: parent.verticalCenter
            source: bar.verifySource
            visible: bar.verifySource !== ""
        }

        UnreadMessageCounter {
            id: counter
            objectName: "counter"
            anchors.verticalCenter: parent.verticalCenter
            unread: bar.unread
            visible: bar.unread > 0
        }

        FramedImage {
            id: syncingBadge
            objectName: "syncingBadge"
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 0
            width: TovraStyle.zoom(60)
            height: TovraStyle.zoom(17)
            radius: TovraStyle.zoom(10)
            border.width: TovraStyle.zoom(1)
            name: branding.snSyncingBadgeImgSrc
            foregroundColor: branding.snSyncingBadgeFgColor
            backgroundColor: branding.snSyncingBadgeBgColor
            border.color: branding.snSyncingBadgeBorderColor
            visible: bar.syncing
        }

        FramedImage {
            id: removeConvoX
            objectName: "removeConvoX"
            anchors.verticalCenter: parent.verticalCenter
            width: TovraStyle.zoom(18)
            height: TovraStyle.zoom(18)
            radius: width / 2
            border.width: TovraStyle.zoom(1)
            name: branding.snDelRoomBtnImgSrc
            foregroundColor: removeConvoXMouseArea.containsMouse ? branding.snListItemDelBtnOnFgColor
                                                                 : branding.snListItemDelBtnFgColor
            backgroundColor: removeConvoXMouseArea.containsMouse ? branding.snListItemDelBtnOnBgColor
                                                                 : branding.snListItemDelBtnBgColor
            border.color: removeConvoXMouseArea.containsMouse ? "transparent" : branding.snListItemDelBtnBorderColor
            // Transparent, not hidden: it keeps its place and its presses.
            opacity: bar.highlighted ? 1 : 0

            MouseArea {
                id: removeConvoXMouseArea
                objectName: "removeConvoXMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                onPressed: bar.removeRequested()
            }
        }
    }

    Text {
        id: descriptionTxt
        objectName: "descriptionTxt"
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(5)
        anchors.right: rightWidgetHolder.left
        anchors.verticalCenter: parent.verticalCenter
        color: bar.nameColor
        font.pointSize: bar.namePointSize
        font.family: bar.active ? fonts.osBold.name : fonts.osSemiBold.name
        font.bold: bar.active
        renderType: Text.NativeRendering
        text: bar.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }
}
