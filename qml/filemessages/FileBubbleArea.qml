import QtQuick 2.9

// The area of a file bubble's own items, within the bubble's padding; dead while the bubble's lock
// covers it. `bubble` is the FileBubbleFrame it sits in.
Rectangle {
    property Item bubble: null

    objectName: "bubblePreviewArea"
    anchors.fill: parent
    anchors.margins: bubble ? bubble.msgContentPadding : 0
    color: "transparent"
    enabled: !(bubble && bubble.bubbleLock.visible)
}
