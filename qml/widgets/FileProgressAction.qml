import QtQuick 2.9
import "../style.js" as TovraStyle

// "Cancel" or "Retry" at the right end of a file-transfer row.
Text {
    id: action

    signal clicked()

    anchors.rightMargin: TovraStyle.zoom(15)
    anchors.bottom: parent.bottom
    anchors.bottomMargin: TovraStyle.zoom(13)
    color: "#666"
    font.pointSize: TovraStyle.fontSize(12)

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: action.clicked()
    }
}
