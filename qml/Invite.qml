import QtQuick 2.9
import "StubCalls.js" as StubCalls

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    visible: false

    function openDrawer() {
        StubCalls.record(root, "openDrawer", []);
        visible = true;
    }

    function closeDrawer() {
        StubCalls.record(root, "closeDrawer", []);
        visible = false;
    }
}
