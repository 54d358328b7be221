import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle

// On/off switch with a label, restyled from the toolkit switch.
Switch {
    id: root

    text: ""
    property int labelPadding: 25
    property bool lightTheme: false

    indicator: Rectangle {
        id: track
        objectName: "track"
        implicitWidth: 40
        implicitHeight: 20
        x: root.leftPadding
        y: root.height / 2 - height / 2
        radius: 13
        color: root.checked ? TovraStyle.tovraOrange : TovraStyle.darkerGray

        Rectangle {
            id: knob
            objectName: "knob"
            width: 20
            height: 20
            y: 0
            x: root.checked ? parent.width - width : 0
            radius: 13
            color: TovraStyle.pureWhite
            border.color: TovraStyle.darkerGray
        }
    }

    contentItem: Text {
        id: label
        objectName: "label"
        anchors.left: parent ? parent.left : undefined
        anchors.leftMargin: root.labelPadding
        leftPadding: root.indicator.width + root.spacing
        text: root.text
        // Labels may name other people's data (invitation switches): never interpret markup.
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        font.pointSize: TovraStyle.fontSize(14)
        font.family: root.lightTheme ? fonts.osReg.name : fonts.brownReg.name
        color: root.checked ? (root.lightTheme ? TovraStyle.pureBlack : TovraStyle.pureWhite)
                            : TovraStyle.lighterGray
        opacity: root.enabled ? 1.0 : 0.3
    }

    background: Rectangle {
        implicitWidth: 50
        implicitHeight: 40
        color: "transparent"
    }
}
