import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// A round button of the call window: a tinted glyph on a circle whose colours follow its state
// (disabled, active, hovered, plain; the first that applies wins).
Rectangle {
    id: root

    property bool isActive: false
    property string iconName: ""
    property string iconColor: !enabled ? "#424242" : (isActive ? "#F4F4F4" : (isHover ? "#3B3B3B" : "#CDCDCD"))
    property bool forceHover: false
    readonly property bool isHover: (enabled && mouseArea.containsMouse) || forceHover

    signal clicked(var mouse)

    height: TovraStyle.zoom(46)
    width: height
    radius: height / 2
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    border.width: 1.5
    color: !enabled ? "#070707" : (isActive ? TovraStyle.tovraOrange : (isHover ? "#CDCDCD" : "#070707"))
    border.color: !enabled ? "#424242" : (isActive ? TovraStyle.tovraOrange : "#CDCDCD")

    StandardIcon {
        id: icon
        objectName: "icon"
        anchors.centerIn: parent
        name: root.iconName
        color: root.iconColor
    }

    // Above the glyph, so the glyph's own hover never answers; off while the button is disabled.
    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.enabled
        onClicked: root.clicked(mouse)
    }
}
