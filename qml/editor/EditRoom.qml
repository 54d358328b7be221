import QtQuick 2.9

// The manage-room drawer: the editor over the active room; SAVE sends the notification choice and
// the room's edit, then closes at once.
RoomEditorDrawer {
    id: root

    title: qsTr("Manage Room")
    editMode: true

    onContinueClicked: {
        var members = editor.convoMembersModel;
        var configMembers = members.getAddedUserHashs() !== "" || members.getRemovedUserHashs() !== "";
        if (configMembers)
            console.log("EditRoom: " + editor.vgroupId + " adds [" + members.getAddedUserHashs()
                        + "] removes [" + members.getRemovedUserHashs() + "]");
        tovraWindow.setConvoNotification(editor.vgroupId, editor.notifyMe);
        tovraWindow.editSecureRoom(editor.vgroupId, configMembers, members.getAddedUserHashs(),
                                   members.getRemovedUserHashs(), editor.ttl, editor.roomName,
                                   editor.roomPurpose, members.getMasterHashs(), editor.bor, editor.notifyMe);
        root.closeDrawer();
    }
}
