import QtQuick 2.9
import Qt.labs.platform 1.0
import "../messagelist"

// The native menu of the file, image and screenshot bubbles: "Open", "Save as", "&Delete Message"
// and "&Recall Message". Open and save go to the window with the file's cloud name, key and name;
// delete and recall are left to the bubble, which asks for confirmation. Closes itself with its
// bubble. The file's names differ from the row's role names, which a binding here would shadow.
Menu {
    id: root

    property var fileId: ""
    property var fileKey: ""
    property var defaultName: ""
    property bool openOffered: true
    property bool deleteOffered: false
    property bool recallOffered: false

    signal deleteChosen()
    signal recallChosen()

    Component.onDestruction: close()

    MenuItem {
        objectName: "openItem"
        text: qsTr("Open")
        visible: root.openOffered
        onTriggered: tovraWindow.openFile(root.fileId, root.fileKey, root.defaultName)
    }
    MenuItem {
        objectName: "saveItem"
        text: qsTr("Save as")
        onTriggered: tovraWindow.downloadFile(root.fileId, root.fileKey, root.defaultName)
    }
    DeleteMenuItem {
        visible: root.deleteOffered
        onTriggered: root.deleteChosen()
    }
    RecallMenuItem {
        visible: root.recallOffered
        onTriggered: root.recallChosen()
    }
}
