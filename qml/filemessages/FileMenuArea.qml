import QtQuick 2.9

// The press area of a file bubble's menu button and the menu it opens at once on a left press,
// on the file of its row: the row's cloud name, key and file name are read by name, as the
// bubble's other parts read them. The bubble says which entries it offers and confirms delete and
// recall itself.
MouseArea {
    id: root

    property alias openOffered: menu.openOffered
    property alias deleteOffered: menu.deleteOffered
    property alias recallOffered: menu.recallOffered
    readonly property alias menu: menu

    signal deleteChosen()
    signal recallChosen()

    objectName: "menuArea"
    anchors.fill: parent
    hoverEnabled: true
    acceptedButtons: Qt.LeftButton
    cursorShape: Qt.PointingHandCursor
    onPressed: menu.open()

    FileMessageMenu {
        id: menu
        objectName: "contextMenu"
        fileId: cloudFileName
        fileKey: filekey
        defaultName: fileName
        onDeleteChosen: root.deleteChosen()
        onRecallChosen: root.recallChosen()
    }
}
