import QtQuick 2.9

// The new-room drawer: the editor as a room being made; CREATE hands the room to the native side
// and closes at once (a failure comes back as a message box).
RoomEditorDrawer {
    id: root

    title: qsTr("New Room")
    editMode: false

    onContinueClicked: {
        var members = editor.convoMembersModel;
        tovraWindow.createRoomAccepted(members.getAddedUserHashs(), members.getMasterHashs(), editor.ttl,
                                       editor.roomName, editor.roomPurpose, editor.bor);
        root.closeDrawer();
    }
}
