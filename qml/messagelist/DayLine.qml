import QtQuick 2.9

// The thin line that leads to a day's date; the row places it across and up or down.
Rectangle {
    height: 1
    anchors.left: parent.left
    anchors.leftMargin: 30
    anchors.rightMargin: 10
    color: branding.chatMsgListDateSepBgColor
}
