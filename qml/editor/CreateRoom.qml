import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import QtGraphicalEffects 1.0
import "../style.js" as TovraStyle
import "../widgets"

// The new-room drawer: the editor as a room being made; CREATE hands the room to the native side
// and closes at once (a failure comes back as a message box).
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
        title: qsTr("New Room")
        isSecureRoom: true
        editMode: false

        onContinueClicked: {
            var members = editor.convoMembersModel;
            tovraWindow.createRoomAccepted(members.getAddedUserHashs(), members.getMasterHashs(), editor.ttl,
                                           editor.roomName, editor.roomPurpose, editor.bor);
            root.closeDrawer();
        }
    }
}
