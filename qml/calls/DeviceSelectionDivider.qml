import QtQuick 2.9

// The line between two pickers of the device-selection row.
Rectangle {
    width: 1
    height: parent.height
    color: "#6c6c6c"
}
