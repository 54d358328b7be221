import QtQuick 2.9
import "../style.js" as TovraStyle

// Clickable tinted glyph; white by default, brand orange under the mouse.
Image {
    id: root

    property string name: ""
    property string color: containsMouse ? TovraStyle.tovraOrange : TovraStyle.pureWhite
    property string backgroundName: ""
    property string backgroundColor: TovraStyle.pureBlack
    property alias containsMouse: mouseArea.containsMouse

    signal clicked()

    fillMode: Image.PreserveAspectFit
    source: backgroundName !== "" ? address(backgroundName, backgroundColor) : address(name, color)

    Image {
        objectName: "overlay"
        anchors.fill: parent
        visible: root.backgroundName !== ""
        source: root.address(root.name, root.color)
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }

    function address(glyph, colour) {
        return "image://standardiconprovider/" + glyph + ":" + colour;
    }
}
