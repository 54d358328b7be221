import QtQuick 2.9

// The main window as the verification screens see it, declared by the tests with the id
// `tovraWindow`: the two overlays, the message boxes (answered by the tests), the root signals and
// the header, with every call in `calls`, in order.
Item {
    id: window

    property alias rightSideOverlay: rightOverlay
    property alias leftSideOverlay: leftOverlay
    property alias messageView: view
    property var calls: []
    // Each box: { msg, title, buttons, callback }.
    property var boxes: []

    signal sendVideoId(string userName)
    signal clearVerifState(string vgroupID)

    onSendVideoId: record("sendVideoId|" + userName)
    onClearVerifState: record("clearVerifState|" + vgroupID)

    function record(entry) { calls = calls.concat([entry]); }
    function showServerConnectionError() { record("connectionError"); }
    function showMessageBox(msg, title, buttons, callback) {
        record("messageBox|" + msg);
        boxes = boxes.concat([{ msg: msg, title: title, buttons: buttons, callback: callback }]);
    }
    // Presses button `index` of the latest box.
    function answer(index) {
        boxes[boxes.length - 1].callback(index);
    }
    function reset() {
        calls = [];
        boxes = [];
        rightOverlay.visible = false;
        leftOverlay.visible = false;
    }

    Rectangle { id: rightOverlay; visible: false }
    Rectangle { id: leftOverlay; visible: false }
    Item {
        id: view
        property alias header: header
        QtObject {
            id: header
            function clearHeader() { window.record("clearHeader"); }
        }
    }
}
