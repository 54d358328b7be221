import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import QtGraphicalEffects 1.0
import "../style.js" as TovraStyle
import "../widgets"

// The new-conversation drawer: one person chosen starts a one-to-one conversation, more a group.
// It stays open until the native side reports the outcome (createSucceeded, createFailed); a
// second CREATE before then sends nothing.
TovraDrawer {
    id: root

    property bool createStarted: false
    // The contacts drawer is this drawer under its own title.
    property string editorTitle: qsTr("New Conversation")

    onDrawerOpened: {
        editor.init();
        editor.setFocus();
        createStarted = false;
    }
    onDrawerClosed: editor.reset()

    ConvoEditor {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        title: root.editorTitle
        isSecureRoom: false
        editMode: false

        onContinueClicked: {
            if (root.createStarted)
                return;
            root.createStarted = true;
            var members = editor.convoMembersModel;
            if (members.count === 1)
                tovraWindow.create1To1Accepted(members.getUserNames(), editor.ttl, editor.bor);
            else
                tovraWindow.createConvoAccepted(members.getUserHashs(), editor.ttl, editor.bor);
        }
    }

    function createSucceeded() {
        createStarted = false;
        root.closeDrawer();
    }

    function createFailed() {
        createStarted = false;
    }
}
