import QtQuick 2.9
import "StubCalls.js" as StubCalls

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property var blockerLocker: ({})
    property bool dragDropBlocked: false

    anchors.fill: parent

    function setBlocker(source) {
        StubCalls.record(root, "setBlocker", [source]);
        blockerLocker[source] = true;
        dragDropBlocked = true;
    }

    function clearBlocker(source) {
        StubCalls.record(root, "clearBlocker", [source]);
        blockerLocker[source] = false;
        dragDropBlocked = Object.keys(blockerLocker).some(function (k) { return blockerLocker[k] === true; });
    }
}
