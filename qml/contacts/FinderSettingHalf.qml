import QtQuick 2.9
import "../widgets"

// One half of the invitation list's contact finder settings row: a switch at its top left. The
// list names the switch and gives its text and margin.
Rectangle {
    id: root

    property alias option: option

    signal toggled(bool checked)

    width: parent.width / 2
    height: parent.height
    anchors.verticalCenter: parent.verticalCenter

    OptionButton {
        id: option
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.left: parent.left
        lightTheme: true
        labelPadding: 5
        checked: false
        onClicked: root.toggled(checked)
    }
}
