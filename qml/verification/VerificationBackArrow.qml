import QtQuick 2.9

// The back arrow in a verification page's top left corner.
Image {
    id: arrow

    signal clicked()

    anchors.top: parent.top
    anchors.left: parent.left
    anchors.leftMargin: 43
    source: "qrc:/images/icon_verify_back_arrow.png"

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: arrow.clicked()
    }
}
