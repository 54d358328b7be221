import QtQuick 2.9
import "StubCalls.js" as StubCalls

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    function showImage(name, key, size, url, cloudFileName) {
        StubCalls.record(root, "showImage", [name, key, size, url, cloudFileName]);
    }

    function show() {
        StubCalls.record(root, "show", []);
        visible = true;
    }

    function close() {
        StubCalls.record(root, "close", []);
        visible = false;
    }
}
