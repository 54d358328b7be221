import QtQuick 2.9

// The conversation list: the section of one-to-one and group conversations over `oneToOneModel`,
// with the conversation browse popup. Anyone may start a conversation.
ConvoSectionList {
    id: root

    isRoomList: false

    onCreateRequested: createConvo()

    function createConvo() {
        if (!connected())
            return;
        closeDrawer(tovraWindow.createRoom);
        closeDrawer(tovraWindow.editRoom);
        closeDrawer(tovraWindow.editConvo);
        tovraWindow.beginCreateConvo();
        tovraWindow.messageView.createConvo.get().openDrawer();
        convoActivator.activateLandingPage();
    }
}
