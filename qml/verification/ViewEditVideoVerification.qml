import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property string userName: ""
    property bool fromVerificationRequest: false
    // The callbacks of the open drawer, answered when the own video's upload ends.
    property var __callback: undefined
    property var __rejectCallback: undefined

    signal gotoPreviousPage()

    width: 520
    height: parent ? parent.height : 0

    function openDrawer(callback, rejectCallback) {
        __callback = callback;
        __rejectCallback = rejectCallback;
        visible = true;
    }

    function closeDrawer() {
        visible = false;
    }

    function isStayOpen() {
        return userName !== "";
    }

    // No recorder in the stand-in: it never records.
    function isRecording2() {
        return false;
    }

    function resetPageVisibility() {
    }
}
