import QtQuick 2.9

// The conversation editor's answers from the native side.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function editConvoEditSucceeded() {
        var view = windowRoot.mainView();
        view.editConvo.editSucceeded();
    }

    function editConvoEditFailed() {
        var view = windowRoot.mainView();
        view.editConvo.editFailed();
    }

    function createConvoCreateSucceeded() {
        var view = windowRoot.mainView();
        if (view.createConvo.visible)
            view.createConvo.createSucceeded();
        else if (view.contactList.visible)
            view.contactList.createSucceeded();
    }

    function createConvoCreateFailed() {
        var view = windowRoot.mainView();
        if (view.createConvo.visible)
            view.createConvo.createFailed();
        else if (view.contactList.visible)
            view.contactList.createFailed();
    }
}
