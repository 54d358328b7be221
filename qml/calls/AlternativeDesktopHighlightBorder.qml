import QtQuick 2.9
import QtQuick.Window 2.3
import "../style.js" as TovraStyle

// The frame around a shared screen on Windows: four solid orange bars along the screen's edges,
// above every window, clicks passing through; and the floating call controls on the same screen.
QtObject {
    id: root

    property bool visible: false
    property int screenIndex: 0
    property int thickness: 4

    readonly property var __screen: {
        var all = Qt.application.screens;
        return screenIndex >= 0 && screenIndex < all.length ? all[screenIndex] : all[0];
    }

    property var __leftEdge: Window {
        visible: root.visible
        color: TovraStyle.tovraOrange
        flags: Qt.WindowTransparentForInput | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
               | Qt.WindowStaysOnTopHint
        screen: root.__screen
        x: root.__screen.virtualX
        y: root.__screen.virtualY
        width: root.thickness
        height: root.__screen.height
    }

    property var __rightEdge: Window {
        visible: root.visible
        color: TovraStyle.tovraOrange
        flags: Qt.WindowTransparentForInput | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
               | Qt.WindowStaysOnTopHint
        screen: root.__screen
        x: root.__screen.virtualX + root.__screen.width - root.thickness
        y: root.__screen.virtualY
        width: root.thickness
        height: root.__screen.height
    }

    property var __topEdge: Window {
        visible: root.visible
        color: TovraStyle.tovraOrange
        flags: Qt.WindowTransparentForInput | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
               | Qt.WindowStaysOnTopHint
        screen: root.__screen
        x: root.__screen.virtualX
        y: root.__screen.virtualY
        width: root.__screen.width
        height: root.thickness
    }

    property var __bottomEdge: Window {
        visible: root.visible
        color: TovraStyle.tovraOrange
        flags: Qt.WindowTransparentForInput | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
               | Qt.WindowStaysOnTopHint
        screen: root.__screen
        x: root.__screen.virtualX
        y: root.__screen.virtualY + root.__screen.height - root.thickness
        width: root.__screen.width
        height: root.thickness
    }

    property var __floatingCallControlsWindow: FloatingCallControlsWindow {
        visible: root.visible
        screenIndex: root.screenIndex
    }
}
