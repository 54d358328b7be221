import QtQuick 2.9

// Stand-in until its own subsystem lands: the named drop blockers, drawing nothing.
Item {
    id: root

    property var blockerLocker: ({})
    property bool dragDropBlocked: false

    anchors.fill: parent

    function setBlocker(source) {
        blockerLocker[source] = true;
        dragDropBlocked = true;
    }

    function clearBlocker(source) {
        blockerLocker[source] = false;
        dragDropBlocked = Object.keys(blockerLocker).some(function (k) { return blockerLocker[k] === true; });
    }
}
