import QtQuick 2.9
import QtQuick.Window 2.3
import "../style.js" as TovraStyle

// The call controls during a whole-screen share, while the call window is hidden: a small
// frameless window on the shared screen that never takes the focus. The user drags it by the
// bar's handles and the gaps between its buttons.
Window {
    id: floatingWindow

    property int xDisplacement: 0
    property int yDisplacement: 0
    // The shared screen's position in the application's list of screens; set by the border.
    property int screenIndex: 0
    // The bar the window carries; the tests reach it here.
    property alias bar: floatingCallControlsRect

    readonly property var __screen: {
        var all = Qt.application.screens;
        return screenIndex >= 0 && screenIndex < all.length ? all[screenIndex] : all[0];
    }

    flags: Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus | Qt.WindowStaysOnTopHint
           | Qt.NoDropShadowWindowHint
    color: tovraSettings.isWindows ? "#3B3B3B" : "transparent"
    screen: __screen
    x: __screen.virtualX + (__screen.width - floatingCallControlsRect.width) / 2 + xDisplacement
    y: __screen.virtualY + TovraStyle.zoom(45) + yDisplacement
    width: floatingCallControlsRect.width
    height: floatingCallControlsRect.height
    visible: false

    MouseArea {
        id: mouseArea

        property int __mouseDownX: 0
        property int __mouseDownY: 0
        property int __initialXDisplacement: 0
        property int __initialYDisplacement: 0
        property bool __isDragging: false

        // Only a move of more than this many pixels on either axis starts a drag.
        readonly property int __dragThreshold: 4

        anchors.fill: parent
        hoverEnabled: true

        // Global coordinates throughout: the window moving under the pointer does not shift them.
        function __follow(mouse) {
            var point = mapToGlobal(mouse.x, mouse.y);
            var dx = point.x - __mouseDownX;
            var dy = point.y - __mouseDownY;
            if (pressed && (Math.abs(dx) > __dragThreshold || Math.abs(dy) > __dragThreshold))
                __isDragging = true;
            if (__isDragging) {
                floatingWindow.xDisplacement = __initialXDisplacement + dx;
                floatingWindow.yDisplacement = __initialYDisplacement + dy;
            }
        }

        onPressed: {
            var point = mapToGlobal(mouse.x, mouse.y);
            console.log("Mouse down at " + point.x + "," + point.y);
            __mouseDownX = point.x;
            __mouseDownY = point.y;
            __initialXDisplacement = floatingWindow.xDisplacement;
            __initialYDisplacement = floatingWindow.yDisplacement;
            __isDragging = false;
        }
        onPositionChanged: __follow(mouse)
        onReleased: {
            if (!__isDragging)
                return;
            __follow(mouse);
            __isDragging = false;
        }

        CallControlsRect {
            id: floatingCallControlsRect
            anchors.left: parent.left
            anchors.top: parent.top
            mini: true
        }
    }
}
