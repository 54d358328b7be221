import QtQuick 2.15
import "../style.js" as TovraStyle

// The wide filled button under a PageCardFrame. The page puts its own MouseArea inside, so each
// keeps its press handling; `label` takes the page's text.
Rectangle {
    id: root

    property alias label: label

    width: 335
    height: 44
    anchors.horizontalCenter: parent.horizontalCenter
    color: branding.primaryColor
    radius: 6

    Text {
        id: label
        objectName: "label"
        anchors.centerIn: parent
        color: TovraStyle.pureWhite
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: fonts.osReg.name
        font.weight: Font.DemiBold
        font.pointSize: TovraStyle.fontSize(14)
        font.letterSpacing: 1
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.36
    }
}
