import QtQuick 2.9
import "../widgets"

// A room editor in a drawer: made ready and focused when the drawer opens, emptied when it
// closes. The new-room and manage-room drawers differ only in their title, mode and what
// continuing sends.
TovraDrawer {
    id: root

    property alias editor: editor
    property alias title: editor.title
    property alias editMode: editor.editMode

    signal continueClicked()

    onDrawerOpened: {
        editor.init();
        editor.setFocus();
    }
    onDrawerClosed: editor.reset()

    ConvoEditor {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        isSecureRoom: true

        onContinueClicked: root.continueClicked()
    }
}
