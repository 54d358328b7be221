import QtQuick 2.9

// The room list: the room section of the left column over `secureRoomModel`, with the room
// browse popup. Creating a room needs the network's and the user's permission (the header shows
// no plus icon and takes no press without it).
ConvoSectionList {
    id: root

    isRoomList: true

    onCreateRequested: createRoom()

    function createRoom() {
        if (!connected())
            return;
        closeDrawer(tovraWindow.createConvo);
        tovraWindow.beginCreateRoom();
        tovraWindow.messageView.createRoom.get().openDrawer();
        convoActivator.activateLandingPage();
    }
}
