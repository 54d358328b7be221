import QtQuick 2.15
import "../widgets"

// The sign-in look of StandardButton: outlined, bold, centred under the field above it.
BoldOutlineButton {
    anchors.horizontalCenter: parent.horizontalCenter
}
