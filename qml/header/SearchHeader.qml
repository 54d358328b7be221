import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property bool searchExpanded: false
    property bool searchExpanding: false
    property bool anyPopupVisible: false
    property alias magnifyingGlassSpacer: spacer

    // Where the real header has its magnifying glass; it toggles the search the same way.
    Item {
        id: spacer
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (!root.anyPopupVisible && !root.searchExpanding)
                    root.searchExpanded = !root.searchExpanded;
            }
        }
    }

    function clearHeader() {
    }
}
