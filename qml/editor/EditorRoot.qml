import QtQuick 2.9

// The conversation editor's answers from the native side.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function editConvoEditSucceeded() {
        var view = windowRoot.mainView();
        view.editConvo.get().editSucceeded();
    }

    function editConvoEditFailed() {
        var view = windowRoot.mainView();
        view.editConvo.get().editFailed();
    }

    // The drawer that is open, of the two that create conversations; null when neither is.
    function __openCreator() {
        var view = windowRoot.mainView();
        var creators = [view.createConvo.item, view.contactList.item];
        for (var i = 0; i < creators.length; ++i) {
            if (creators[i] !== null && creators[i].visible)
                return creators[i];
        }
        return null;
    }

    function createConvoCreateSucceeded() {
        var creator = __openCreator();
        if (creator !== null)
            creator.createSucceeded();
    }

    function createConvoCreateFailed() {
        var creator = __openCreator();
        if (creator !== null)
            creator.createFailed();
    }
}
