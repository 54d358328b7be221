import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property bool isBrowseSecureRooms: true

    signal convoSelected(string vgroupID, int index)

    visible: false
}
