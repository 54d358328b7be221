import QtQuick 2.9
import "../style.js" as TovraStyle

// The drawers' standard header: a back arrow and the title on a white band over a divider.
Column {
    id: root

    property string title: ""
    property color dividerColor: "#E6E6E6"
    // For a drawer that hides the divider.
    property alias divider: divider
    // For a drawer that sizes or hides the arrow and the title itself.
    property alias backButton: backButton
    property alias titleItem: drawerTitle
    // Extra items on the white band, such as a button at its right.
    default property alias bandData: header.data
    // Extra items in the row after the title, and the row itself for their sizes.
    property alias rowData: headerRow.data
    property alias row: headerRow

    signal backClicked()

    width: parent ? parent.width : 0

    Rectangle {
        id: header
        objectName: "header"
        width: parent.width
        height: 70
        color: "white"

        Row {
            id: headerRow
            anchors.fill: parent
            anchors.leftMargin: 20
            spacing: 8

            Image {
                id: backButton
                objectName: "backButton"
                width: 15
                height: 15
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:///images/ic_back.svg"
                sourceSize.width: 15
                sourceSize.height: 15
                fillMode: Image.PreserveAspectFit

                MouseArea {
                    objectName: "backButtonArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.backClicked()
                }
            }

            Text {
                id: drawerTitle
                objectName: "drawerTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                // Titles can carry a room name chosen by someone else.
                textFormat: Text.PlainText
                color: TovraStyle.pureBlack
                font.pixelSize: 18
                font.family: fonts.osReg.name
            }
        }
    }

    Rectangle {
        id: divider
        objectName: "divider"
        width: parent.width
        height: 1
        color: root.dividerColor
    }
}
