import QtQuick 2.9
import "StubCalls.js" as StubCalls

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property alias source: background.source
    property alias msgsList: list
    property alias msgEntry: msgEntryLoader.item
    property bool enableVoiceMemo: tovraSettings.isVoiceMemoEnabled

    Image {
        id: background
        visible: false
    }

    MessageList {
        id: list
        objectName: "msgsList"
    }

    Loader {
        id: msgEntryLoader
        width: root.width
    }

    function resetMessageEntry() {
        StubCalls.record(root, "resetMessageEntry", []);
    }

    function adjustAtMentionedPopupPosition() {
        StubCalls.record(root, "adjustAtMentionedPopupPosition", []);
    }

    function handleSelectedAtMentioned(membername) {
        StubCalls.record(root, "handleSelectedAtMentioned", [membername]);
    }

    function forceMsgInputActiveFocus() {
        StubCalls.record(root, "forceMsgInputActiveFocus", []);
    }

    function closeAtMentionPopup(vmEnabled) {
        StubCalls.record(root, "closeAtMentionPopup", [vmEnabled]);
    }
}
