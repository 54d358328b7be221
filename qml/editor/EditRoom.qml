import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import QtGraphicalEffects 1.0
import "../style.js" as TovraStyle
import "../widgets"

// The manage-room drawer: the editor over the active room; SAVE sends the notification choice and
// the room's edit, then closes at once.
TovraDrawer {
    id: root

    onDrawerOpened: {
        editor.init();
        editor.setFocus();
    }
    onDrawerClosed: editor.reset()

    ConvoEditor {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        title: qsTr("Manage Room")
        isSecureRoom: true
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
}
