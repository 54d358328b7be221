import QtQuick 2.15
import "../style.js" as TovraStyle

// The "Back" arrow and word at the top left of a card; a click on either goes back. The parts
// keep their own names (backButton, backButtonText and their areas); `arrow` is for a page that
// draws the arrow at another size.
Item {
    id: root

    property alias arrow: backButton
    property color textColor: "#9A9A9A"

    signal clicked()

    anchors.fill: parent

    Image {
        id: backButton
        objectName: "backButton"
        width: 9
        height: 15
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(15)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(14)
        source: "qrc:///images/ic_back.svg"
        sourceSize: Qt.size(15, 15)
        fillMode: Image.PreserveAspectFit

        MouseArea {
            objectName: "backButtonArea"
            anchors.fill: parent
            onClicked: root.clicked()
        }
    }

    Text {
        id: backButtonText
        objectName: "backButtonText"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(15)
        anchors.left: backButton.right
        anchors.leftMargin: TovraStyle.zoom(5)
        text: qsTr("Back")
        color: root.textColor
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)

        MouseArea {
            objectName: "backButtonTextArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.clicked()
        }
    }
}
