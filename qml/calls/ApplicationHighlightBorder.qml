import QtQuick 2.9
import com.tovra.widgets 1.0

// The frame around a shared application window: an overlay kept just behind that window and 6
// pixels larger on every side, re-placed every 100 ms. The placement alone shows and hides it
// while the border is loaded (the call window never sets visible for an application share), so
// its visible flag is not tied to the border's.
QtObject {
    id: root

    property bool visible: false
    property int foreignWindowId: 0

    property var overlay: ForeignWindowOverlay {
        id: overlay
        foreignWindowId: root.foreignWindowId
        color: "transparent"

        HighlightFrame {
            id: border
        }

        HighlightGlow {
            source: border
        }
    }

    property var timer: Timer {
        interval: 100
        running: true
        repeat: true
        onTriggered: root.overlay.updatePosition()
    }
}
