import QtQuick 2.15
import QtQuick.Dialogs 1.3

// The attachment picker of the entry bars, made on first use. Chosen files take the road of files
// dropped on the window; while the dialog is open the window's drop area is blocked.
QtObject {
    id: root

    // The dialog once it was first opened; null before.
    property FileDialog dialog: null

    property Component dialogComponent: Component {
        FileDialog {
            property url docsUrl: shortcuts.documents

            title: qsTr("Select some files to upload")
            modality: Qt.WindowModal
            selectExisting: true
            selectMultiple: true
            selectFolder: false
            sidebarVisible: true

            onAccepted: root.acceptUrls(fileUrls)
            onRejected: tovraWindow.dragDropArea.clearBlocker("uploadfiledialog")
        }
    }

    // Opens in the documents folder every time, wherever the user went before.
    function openFor(usable) {
        if (!usable) {
            console.log("this convo isn't synced so no file uploads");
            return;
        }
        if (!dialog)
            dialog = dialogComponent.createObject(root);
        tovraWindow.dragDropArea.setBlocker("uploadfiledialog");
        dialog.folder = dialog.docsUrl;
        dialog.open();
    }

    function acceptUrls(urls) {
        tovraWindow.dragDropArea.clearBlocker("uploadfiledialog");
        tovraWindow.fileDropped(urls);
    }
}
