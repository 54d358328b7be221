import QtQuick 2.9
import QtQuick.Controls 2.2
import "../widgets"
import "../style.js" as TovraStyle

// The option button of the header's tool row: an icon over a short value text, highlighted while
// hovered (when the user may change the option) or while its menu is open, and a tooltip under it.
// The expiry, burn-on-read and notification buttons fill in their menu, texts and colours.
Rectangle {
    id: root

    property bool hoverState: false
    property int popupYOffset: 10
    property int toolTipYOffset: 12
    property alias mouseEnabled: mouseArea.enabled
    property bool popupEnabled: true
    // The button's menu is open: set by the button that owns the menu.
    property bool menuOpen: false
    readonly property bool highlightEnabled: (popupEnabled && hoverState) || menuOpen

    property string iconSource: ""
    property string iconColor: ""
    property string iconOnColor: ""
    property string textColor: ""
    property string textOnColor: ""
    property string bgColor: "transparent"
    property string bgOnColor: "transparent"
    property string valueText: ""
    property alias tipText: optionTip.text
    property alias tipFollowsCalcX: optionTip.followCalcX
    property alias tipCountsLip: optionTip.countLip
    readonly property alias tip: optionTip

    // A click on the area above the tooltip strip.
    signal activated()

    width: TovraStyle.zoom(60)
    height: TovraStyle.zoom(70)
    color: highlightEnabled ? bgOnColor : bgColor

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: parent.height - TovraStyle.zoom(root.toolTipYOffset)
        hoverEnabled: enabled
        cursorShape: Qt.PointingHandCursor
        onEntered: root.hoverState = true
        onExited: root.hoverState = false
        onEnabledChanged: if (!enabled) root.hoverState = false
        onClicked: root.activated()
    }

    HeaderToolTip {
        id: optionTip
        objectName: "tip"
        button: root
        yOffset: root.toolTipYOffset
        visible: root.hoverState && !root.menuOpen
    }

    LayeredImage {
        id: icon
        objectName: "icon"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(17)
        anchors.horizontalCenter: parent.horizontalCenter
        name: root.iconSource
        color: root.highlightEnabled ? root.iconOnColor : root.iconColor
    }

    Text {
        id: value
        objectName: "value"
        anchors.top: icon.top
        anchors.topMargin: icon.height + TovraStyle.zoom(6)
        anchors.horizontalCenter: icon.horizontalCenter
        text: root.valueText
        textFormat: Text.PlainText
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        font.weight: Font.DemiBold
        color: root.highlightEnabled ? root.textOnColor : root.textColor
    }

    // The menu's anchor: the middle of the button's bottom edge, in the button's coordinates.
    function menuAnchor() {
        var corner = mapFromItem(parent, x, y);
        return Qt.point(corner.x + width / 2, corner.y + height);
    }
}
