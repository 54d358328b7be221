import QtQuick 2.9
import com.tovra.widgets 1.0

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

        HighlightFrame {
            id: border
        }

        HighlightGlow {
            source: border
        }
    }

    property var __floatingCallControlsWindow: FloatingCallControlsWindow {
        visible: root.visible
        screenIndex: root.screenIndex
    }
}
