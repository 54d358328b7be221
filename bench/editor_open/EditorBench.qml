import QtQuick 2.15
import QtQuick.Window 2.15
import "qrc:/editor"

// The New Room drawer alone, at the main window's default size of the conversation pane.
Window {
    width: 1020
    height: 675
    visible: true
    title: "editor open"

    property alias drawer: drawer

    CreateRoom {
        id: drawer
        objectName: "createRoom"
    }
}
