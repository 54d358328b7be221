import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property alias msgListView: listView

    // Only the end-of-list flag of the real list view is read from outside.
    Item {
        id: listView
        property bool atYEnd: true
    }

    function snapToLast() {
    }

    function goto_msgId(msgId) {
    }

    function clearSearchResult() {
    }
}
