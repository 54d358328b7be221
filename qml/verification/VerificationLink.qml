import QtQuick 2.9
import "../style.js" as TovraStyle

// A line of text that acts as a button and lights up under the mouse.
Text {
    id: link

    property bool hoverState: false
    property color restColor: TovraStyle.verifTextColor
    property color hoverColor: TovraStyle.verifVerifTextHoverColor

    signal clicked()

    font.pointSize: TovraStyle.fontSize(13)
    font.family: fonts.osReg.name
    color: hoverState ? hoverColor : restColor
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap

    MouseArea {
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: link.hoverState = true
        onExited: link.hoverState = false
        onClicked: link.clicked()
    }
}
