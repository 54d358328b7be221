import QtQuick 2.9
import "../editor"

// The call window's invite drawer: the conversation editor in invite mode. Its open flag lives on
// the window (__showingAddUserDialog); the editor closes it through parent.closeDrawer().
Rectangle {
    id: inviteDrawer

    readonly property alias editor: editor

    color: "white"

    function closeDrawer() {
        audioVideoWall.__showingAddUserDialog = false;
    }

    ConvoEditor {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        title: qsTr("Invite")
        callInviteMode: true

        // Nobody chosen: the drawer stays open and nothing is sent.
        onContinueClicked: {
            var members = editor.convoMembersModel;
            if (!(members.count > 0))
                return;
            audioVideoWall.additionalUsersSelected(members.getUserHashs());
            audioVideoWall.showInviteNotificationToast(callsRect.ownTile.name, members.getUserNames());
            audioVideoWall.__showingAddUserDialog = false;
        }
    }
}
