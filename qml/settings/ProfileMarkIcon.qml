import QtQuick 2.9
import "../style.js" as TovraStyle

// One of the profile's mark toggles (favourite, blocked): the gold or black picture, a tip on
// hover, and a press that asks the page to flip the mark. Nothing shows without a contact.
Image {
    id: root

    property bool hoverState: false
    property bool hasUser: false
    property bool marked: false
    property url markedSource
    property url unmarkedSource
    property string markedTip
    property string unmarkedTip

    signal toggled()

    width: TovraStyle.zoom(25)
    height: TovraStyle.zoom(25)
    anchors.verticalCenter: parent.verticalCenter
    source: !hasUser ? "" : (marked ? markedSource : unmarkedSource)

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: root.hoverState = true
        onExited: root.hoverState = false
        onPressed: root.toggled()
    }

    ProfileToolTip {
        id: tip
        objectName: "tip"
        visible: root.hoverState
        text: root.marked ? root.markedTip : root.unmarkedTip
    }
}
