import QtQuick 2.9

// The drawer sliding in or out: its x and its opacity together, 300 ms.
ParallelAnimation {
    id: slide

    property Item target
    property real toX: 0
    property real fromOpacity: 0
    property real toOpacity: 1

    NumberAnimation {
        target: slide.target
        property: "x"
        to: slide.toX
        duration: 300
        easing.type: Easing.InOutCubic
    }
    NumberAnimation {
        target: slide.target
        property: "opacity"
        from: slide.fromOpacity
        to: slide.toOpacity
        duration: 300
        easing.type: Easing.InOutCubic
    }
}
