import QtQuick 2.9
import "widgets"
import "StubCalls.js" as StubCalls

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
TovraDrawer {
    id: root

    property bool createStarted: false

    function createSucceeded() {
        StubCalls.record(root, "createSucceeded", []);
        createStarted = false;
        closeDrawer();
    }

    function createFailed() {
        StubCalls.record(root, "createFailed", []);
        createStarted = false;
    }
}
