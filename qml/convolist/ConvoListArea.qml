import QtQuick 2.9
import QtQuick.Layouts 1.1
import "../style.js" as TovraStyle

// The left column below the user badge: the room list above the conversation list, sharing the
// height, each with a short fade at its bottom edge. The room list hides only when the network has
// rooms off and the user has none left.
Rectangle {
    id: root

    property alias roomList: roomList
    property alias convoList: convoList

    color: "transparent"
    clip: false

    MouseArea {
        anchors.fill: parent
        onPressed: root.focus = true
    }

    ColumnLayout {
        id: columnLayout1
        objectName: "columnLayout1"
        anchors.fill: parent
        spacing: 0

        SecureRoomList {
            id: roomList
            objectName: "roomList"
            Layout.leftMargin: 0
            Layout.preferredWidth: root.width
            Layout.minimumHeight: 100
            Layout.preferredHeight: columnLayout1.height / 2
            Layout.fillHeight: true
            visible: environmentMgr.roomsEnabled || secureRoomModel.count > 0
            enabled: environmentMgr.roomsEnabled || secureRoomModel.count > 0

            ListFade { objectName: "roomFade" }
        }

        OneToOneConvoList {
            id: convoList
            objectName: "oneToOneConvoList"
            Layout.leftMargin: 0
            Layout.preferredWidth: root.width
            Layout.minimumHeight: 100
            Layout.preferredHeight: columnLayout1.height / 2
            Layout.fillHeight: true

            ListFade { objectName: "convoFade" }
        }
    }
}
