import QtQuick 2.9
import "../composer"
import "../window"

// The conversation pane's body: the background, the open conversation's messages, and below them
// the entry bar the settings choose. Forwards the main window's calls to the entry bar's field and
// scrolls the list with the page and arrow keys that reach it.
Rectangle {
    id: root

    property alias msgsList: msgsList
    property alias msgEntry: msgEntryLoader.item
    property bool enableVoiceMemo: tovraSettings.isVoiceMemoEnabled
    property alias source: msgAreaBg.source

    color: branding.chatMsgAreaBgColor

    function resetMessageEntry() {
        if (msgEntry)
            msgEntry.reset();
    }

    function adjustAtMentionedPopupPosition() {
        if (msgEntry)
            msgEntry.msgInput.adjustPopupPosition();
    }

    function handleSelectedAtMentioned(membername) {
        if (msgEntry)
            msgEntry.msgInput.handleSelected(membername);
    }

    function forceMsgInputActiveFocus() {
        if (msgEntry)
            msgEntry.msgInput.forceActiveFocus();
    }

    // Both bars share one mention popup, so the argument changes nothing.
    function closeAtMentionPopup(vmEnabled) {
        if (msgEntry)
            msgEntry.msgInput.closeMentionPopup();
    }

    Keys.onPressed: {
        var entryFocused = msgEntry !== null && msgEntry.activeFocus;
        if (event.key === Qt.Key_PageUp) {
            msgsList.up(0.05);
        } else if (event.key === Qt.Key_PageDown) {
            msgsList.down(0.05);
        } else if (event.key === Qt.Key_Up && !entryFocused) {
            msgsList.up(0.01);
        } else if (event.key === Qt.Key_Down && !entryFocused) {
            msgsList.down(0.01);
        } else {
            event.accepted = false;
            return;
        }
        event.accepted = true;
    }

    Image {
        id: msgAreaBg
        objectName: "msgAreaBg"
        anchors.fill: parent
        source: ""
        visible: source != ""
    }

    MouseArea {
        objectName: "msgAreaMouseArea"
        anchors.fill: parent
        onPressed: root.focus = true
    }

    MessageList {
        id: msgsList
        objectName: "msgsList"
        width: root.width
        anchors.horizontalCenter: root.horizontalCenter
        anchors.top: root.top
        anchors.bottom: msgEntryLoader.top
    }

    Component {
        id: msgEntryComponent

        MessageEntry {
            Component.onCompleted: msgInput.name = "ORIG MSG ENTRY"
            onSnapToLast: msgsList.snapToLast()
        }
    }

    Component {
        id: vmMsgEntryComponent

        VoiceMemoMessageEntry {
            Component.onCompleted: msgInput.name = "VM MSG ENTRY"
            onSnapToLast: msgsList.snapToLast()
        }
    }

    Loader {
        id: msgEntryLoader
        objectName: "msgEntryLoader"
        width: root.width
        anchors.left: root.left
        anchors.bottom: root.bottom
        height: item ? item.height : 0
        sourceComponent: root.enableVoiceMemo ? vmMsgEntryComponent : msgEntryComponent
    }

    DividerHeader {
        id: dividerHeader
        objectName: "dividerHeader"
    }
}
