import QtQuick 2.9
import TovraTest 1.0
import com.tovra.models 1.0
import "qrc:/editor"

// The conversation editor as a new room, a new group and a call invitation, and the blocked users
// and room participants drawers, over the people fixture (members are chosen in the editors'
// own models; the store gains one room for the participants drawer).
Column {
    id: section
    spacing: 12
    width: 2000

    property bool statesSet: false

    Text { text: "ConvoEditor: new room (named, two people, one moderator); new group; call invitation"; font.bold: true }

    Row {
        spacing: 20

        Item {
            width: 760
            height: 640
            function closeDrawer() { }
            ConvoEditor { id: roomEditor; anchors.fill: parent; title: "New Room"; isSecureRoom: true }
        }

        Item {
            width: 620
            height: 640
            function closeDrawer() { }
            ConvoEditor { id: groupEditor; anchors.fill: parent; title: "New Conversation" }
        }

        Item {
            width: 520
            height: 640
            function closeDrawer() { }
            ConvoEditor { id: inviteEditor; anchors.fill: parent; title: "Add People"; callInviteMode: true }
        }
    }

    Text { text: "BlockedUsers (frank marked to be unblocked); ViewRoomParticipants"; font.bold: true }

    Row {
        spacing: 20

        Item {
            width: 520
            height: 420
            BlockedUsers { id: blocked }
        }

        Item {
            width: 520
            height: 420
            ViewRoomParticipants { id: participants }
        }
    }

    ConvoMembersEditHelperModel { id: roomMembers }

    function show(drawer) {
        drawer.visible = true;
        drawer.x = 0;
        drawer.opacity = 1;
    }

    function choose(editor, names) {
        for (var i = 0; i < names.length; ++i)
            editor.convoMembersModel.addMember(names[i], People.hashOf(names[i]), false);
        editor.dirty = true;
    }

    Component.onCompleted: {
        tovraDashboardData.myUserId = People.myUserId;
        var editors = [roomEditor, groupEditor, inviteEditor];
        for (var i = 0; i < editors.length; ++i) {
            editors[i].userDirectoryModel.sourceModel = People.directoryModel;
            editors[i].init();
        }
        roomEditor.roomName = "Release crew";
        roomEditor.roomPurpose = "Ship it on Friday";
        choose(roomEditor, ["anna", "dmitri"]);
        roomEditor.convoMembersModel.toggleMasterOfRoom(People.hashOf("anna"));
        choose(groupEditor, ["bruno", "carla", "jonas"]);
        choose(inviteEditor, ["elif"]);

        blocked.model.sourceModel.sourceModel = People.directoryModel;
        show(blocked);
        blocked.model.toggleBlockedUser(People.hashOf("frank"));
        blocked.dirty = true;

        roomMembers.setConvo(EditorConvos.make(true, "gallery-", "Release crew", ["anna", "dmitri", "jonas"], ["anna"]));
        participants.model.sourceModel = roomMembers;
        show(participants);
        statesSet = true;
    }
}
