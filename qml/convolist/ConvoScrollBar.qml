import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle

// The conversation lists' thin dark scroll bar, shown while `list` has more than fits.
ScrollBar {
    property Flickable list: null
    property real handleRadius: TovraStyle.zoom(3)

    objectName: "control"
    anchors.right: parent.right
    anchors.rightMargin: 4
    orientation: Qt.Vertical
    active: true
    visible: list !== null && list.contentHeight > list.height

    contentItem: Rectangle {
        implicitWidth: TovraStyle.zoom(5)
        color: TovraStyle.darkerGray
        radius: handleRadius
    }
}
