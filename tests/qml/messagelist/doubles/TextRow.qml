import QtQuick 2.9

// A text row with known answers for the list's tests: characters 10 px wide from the left edge,
// the right 40 px are controls of its own (not selectable), and a link under every character of a
// text that contains "link". Records what the list calls and what it finds in scope.
Rectangle {
    id: row
    objectName: "textRow"

    property int updateSelectionCalls: 0
    property int ownPresses: 0
    readonly property var scopeListView: listView
    readonly property var scopeSelection: __selection
    readonly property string scopeSearchId: __searchResultMsgId
    readonly property int scopeIndex: index
    readonly property string scopeSection: parent ? parent.ListView.section : ""
    readonly property string scopeNextSection: parent ? parent.ListView.nextSection : ""

    width: listView.width
    height: 40
    color: "#DDEEFF"

    function updateSelection() { updateSelectionCalls += 1; }
    function textPositionAt(x, y) { return Math.max(0, Math.floor(x / 10)); }
    function isSelectable(x, y) { return x < width - 40; }
    function getLink(position) {
        return String(plainMessageText).indexOf("link") >= 0 ? "https://example.org/" + position
                                                              : "";
    }

    // The row's own controls take the presses the list declines.
    MouseArea {
        anchors.right: parent.right
        width: 40
        height: parent.height
        onPressed: row.ownPresses += 1
    }
}
