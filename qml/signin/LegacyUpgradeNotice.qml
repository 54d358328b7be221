import QtQuick 2.15
import "../style.js" as TovraStyle

// The database-upgrade notice of the sign-in screens: it covers the whole screen, dims it and
// keeps the form underneath out of reach. Hidden until the screen shows it.
Rectangle {
    id: root

    property string text: ""
    // Reading the font ties the width to it, so it is measured again once the face loads.
    readonly property real boxWidth: metrics.font.family, metrics.boundingRect(text).width / 2 + 100

    anchors.fill: parent
    color: "transparent"
    visible: false

    FontMetrics {
        id: metrics
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(15)
    }

    // Swallows clicks and wheel so the form underneath stays out of reach.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: wheel.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: TovraStyle.blackBackground
        opacity: 0.3
    }

    Rectangle {
        objectName: "legacyTextRect"
        anchors.centerIn: parent
        width: root.boxWidth
        height: TovraStyle.zoom(150)
        color: TovraStyle.pureBlack

        Text {
            anchors.centerIn: parent
            width: parent.width
            text: root.text
            wrapMode: Text.WordWrap
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(15)
            color: TovraStyle.pureWhite
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
