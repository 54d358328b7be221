import QtQuick 2.9
import "StubCalls.js" as StubCalls

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    signal backButtonClicked()

    function reset() {
        StubCalls.record(root, "reset", []);
    }

    function showCredentialError() {
        StubCalls.record(root, "showCredentialError", []);
    }
}
