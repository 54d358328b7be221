import QtQuick 2.9
import QtGraphicalEffects 1.0
import "../style.js" as TovraStyle

// The white box behind the contact popups, with its shadow. The shadow lies behind the box and
// never replaces it: the software scene graph, where layer effects draw nothing, still shows the box.
Item {
    id: root

    // The popup's screen, whose scene graph decides whether the shadow is drawn.
    property Item screen: null
    property color borderColor: "transparent"
    readonly property real borderWidth: messageBoxRect.border.width

    DropShadow {
        objectName: "messageBoxShadow"
        anchors.fill: messageBoxRect
        source: messageBoxRect
        visible: root.screen.GraphicsInfo.api !== GraphicsInfo.Software
        color: TovraStyle.pureBlack
        radius: 8
        transparentBorder: true
    }

    Rectangle {
        id: messageBoxRect
        objectName: "messageBoxRect"
        anchors.fill: parent
        color: TovraStyle.pureWhite
        opacity: 1
        radius: 0
        border.width: 1
        border.color: root.borderColor
    }
}
