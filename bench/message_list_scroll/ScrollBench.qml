import QtQuick 2.15
import QtQuick.Window 2.15
import "qrc:/messagelist"

// The message list alone, at the main window's default size of the conversation pane.
Window {
    width: 1020
    height: 675
    visible: true
    title: "message list scroll"

    property alias list: list

    Rectangle {
        anchors.fill: parent
        color: branding.chatMsgAreaBgColor
    }

    MessageList {
        id: list
        anchors.fill: parent
    }
}
