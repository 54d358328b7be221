import QtQuick 2.9

// The conversation editor's answers from the native side.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function editConvoEditSucceeded() {
        messageView.editConvo.editSucceeded();
    }

    function editConvoEditFailed() {
        messageView.editConvo.editFailed();
    }

    function createConvoCreateSucceeded() {
        if (messageView.createConvo.visible)
            messageView.createConvo.createSucceeded();
        else if (messageView.contactList.visible)
            messageView.contactList.createSucceeded();
    }

    function createConvoCreateFailed() {
        if (messageView.createConvo.visible)
            messageView.createConvo.createFailed();
        else if (messageView.contactList.visible)
            messageView.contactList.createFailed();
    }
}
