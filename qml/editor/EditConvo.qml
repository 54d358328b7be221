import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import QtGraphicalEffects 1.0
import "../style.js" as TovraStyle
import "../widgets"

// The add-members drawer of a group conversation: SAVE sends the options and the member list and
// waits for the outcome (editSucceeded, editFailed); a second SAVE before then sends nothing.
TovraDrawer {
    id: root

    property bool editStarted: false

    onDrawerOpened: {
        editor.init();
        editor.setFocus();
        editStarted = false;
    }
    onDrawerClosed: editor.reset()

    ConvoEditor {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        title: qsTr("Add Members")
        isSecureRoom: false
        editMode: true

        onContinueClicked: {
            if (root.editStarted)
                return;
            root.editStarted = true;
            var members = editor.convoMembersModel;
            var configMembers = members.getAddedUserHashs() !== "";
            if (configMembers)
                console.log("EditConvo: " + editor.vgroupId + " adds [" + members.getAddedUserHashs() + "]");
            tovraWindow.changeBOR(editor.vgroupId, editor.bor);
            tovraWindow.changeTTL(editor.vgroupId, editor.ttl);
            tovraWindow.setConvoNotification(editor.vgroupId, editor.notifyMe);
            tovraWindow.editGroupConvo(editor.vgroupId, members.getUserHashs(), configMembers,
                                       members.getAddedUserHashs());
        }
    }

    function editSucceeded() {
        editStarted = false;
        root.closeDrawer();
    }

    function editFailed() {
        editStarted = false;
    }
}
