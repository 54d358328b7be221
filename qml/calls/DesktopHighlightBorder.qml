import QtQuick 2.9
import QtGraphicalEffects 1.0
import com.tovra.widgets 1.0
import "../style.js" as TovraStyle

// The frame around a shared screen where neither the Windows bars nor nothing at all (Linux) is
// used: one click-through overlay over the whole screen, drawing a soft orange line at its edges,
// and the floating call controls on the same screen.
QtObject {
    id: root

    property bool visible: false
    property int screenIndex: 0

    property var overlay: ScreenOverlay {
        id: overlay
        visible: root.visible
        screenIndex: root.screenIndex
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

    property var __floatingCallControlsWindow: FloatingCallControlsWindow {
        visible: root.visible
        screenIndex: root.screenIndex
    }
}
