import QtQuick 2.9

// Stand-in until the file transfers' subsystem lands: the members the main window uses, drawing
// nothing; one 36-pixel row per transfer it was told about.
Item {
    id: root

    property var __transfers: []

    width: 750
    height: 36 * __transfers.length

    function updateFile(fileId, status, progress, fileName) {
        if (__transfers.indexOf(fileId) < 0)
            __transfers = __transfers.concat([fileId]);
    }
}
