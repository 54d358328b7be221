import QtQuick 2.9

// A control line or call bubble for the list's tests: no text members, a mouse area of its own
// that counts the presses it gets.
Rectangle {
    id: row
    objectName: "otherRow"

    property int ownPresses: 0

    width: listView.width
    height: 30
    color: "#EEEEEE"

    MouseArea {
        anchors.fill: parent
        onPressed: row.ownPresses += 1
    }
}
