import QtQuick 2.15

// Stand-in until the message list lands: the members the main window uses. Only the list is a
// stand-in (it draws nothing); below it sits the real entry bar, plain or with voice memos as the
// settings say, whose field the main window reaches through the functions here.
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
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: msgEntryLoader.top
    }

    Loader {
        id: msgEntryLoader
        objectName: "msgEntryLoader"
        width: root.width
        anchors.bottom: parent.bottom
        // Absolute: the QML tests load this file from a recording copy elsewhere.
        source: root.enableVoiceMemo ? "qrc:/composer/VoiceMemoMessageEntry.qml"
                                     : "qrc:/composer/MessageEntry.qml"
        onLoaded: item.msgInput.name = root.enableVoiceMemo ? "VM MSG ENTRY" : "ORIG MSG ENTRY"
    }

    Connections {
        target: msgEntryLoader.item
        ignoreUnknownSignals: true
        function onSnapToLast() { list.snapToLast(); }
    }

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

    function closeAtMentionPopup(vmEnabled) {
        if (msgEntry)
            msgEntry.msgInput.closeMentionPopup();
    }
}
