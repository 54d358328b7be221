import QtQuick 2.9

// The "Are you sure?" box before a message is deleted (isRecall false) or recalled (true), for
// every bubble. The conversation and message ids are taken when the box opens: a row can show
// another message, or be gone, by the time the user answers, and the answer must act on the
// message the user asked about. The controller maps an id the server has replaced since.
QtObject {
    function ask(vgroupId, msgId, isRecall) {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        var title = qsTr("Are you sure?");
        var msg = isRecall ? qsTr("This will recall this message/file from all participants' devices.")
                           : qsTr("This message/file will delete from all your devices.");
        var buttons = [qsTr("Yes"), qsTr("Cancel")];
        // Held here, not looked up in the answer: the asking bubble may be destroyed by then.
        var window = tovraWindow;
        window.showMessageBox(msg, title, buttons, function (buttonIndex) {
            if (buttonIndex !== 0)
                return;
            console.log((isRecall ? "recall of " : "delete of ") + msgId);
            window.messageDeleteMessage(vgroupId, msgId, isRecall);
        });
    }
}
