import QtQuick 2.9

// File messages behind the window's root functions: transfer progress and the upload dialog.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function updateFileProgressBar(inUuid, inStatus, inProgress, inFileName) {
        var view = windowRoot.mainView();
        view.progress.updateFile(inUuid, inStatus, inProgress, inFileName);
    }

    function showFileShareDialog() {
        fileShareDialog.show();
    }
}
