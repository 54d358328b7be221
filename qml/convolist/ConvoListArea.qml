import QtQuick 2.9

// Stand-in until its own subsystem lands: the members the main window uses, drawing nothing.
Item {
    id: root

    property alias roomList: rooms
    property alias convoList: convos

    SecureRoomList {
        id: rooms
        objectName: "roomList"
    }

    OneToOneConvoList {
        id: convos
        objectName: "oneToOneConvoList"
    }
}
