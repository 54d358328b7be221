import QtQuick 2.9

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
    }

    function adjustAtMentionedPopupPosition() {
    }

    function handleSelectedAtMentioned(membername) {
    }

    function forceMsgInputActiveFocus() {
    }

    function closeAtMentionPopup(vmEnabled) {
    }
}
