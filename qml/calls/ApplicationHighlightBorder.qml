import QtQuick 2.9
import QtGraphicalEffects 1.0
import com.tovra.widgets 1.0
import "../style.js" as TovraStyle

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

        Rectangle {
            id: border
            anchors.fill: parent
            color: "transparent"
            border.width: 4
            border.color: TovraStyle.tovraOrange
        }

        GaussianBlur {
            anchors.fill: border
            source: border
            radius: 10
            samples: 16
        }
    }

    property var timer: Timer {
        interval: 100
        running: true
        repeat: true
        onTriggered: root.overlay.updatePosition()
    }
}
