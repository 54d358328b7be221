import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property int maxVisibleItems: 15
    property string query: ""
    property bool popupOpen: visible
    property var model: null

    signal memberSelected(string membername, int index)

    visible: false

    function open() {
        query = "";
        visible = true;
    }

    function updatePos(x, y) {
        root.x = x;
        root.y = y;
    }

    function update() {
    }

    function close() {
        visible = false;
        query = "";
    }

    function incrementList() {
    }

    function decrementList() {
    }

    // No rows in the stand-in: nothing is ever current.
    function currentListItem() {
        return undefined;
    }
}
