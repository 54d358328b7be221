import QtQuick 2.15
import "../style.js" as TovraStyle

// The two lines under the code boxes while the helper holds the typed code for wrong. The item
// spans the parent's width and ends at the second line's bottom, so that what follows can anchor
// to it; `lineColor` is red on the white card and light grey on the dark pages.
Item {
    id: root

    property color lineColor: "red"
    // Centred in their own boxes on the dark pages; the card's lines never were.
    property int lineAlignment: Text.AlignTop

    anchors.left: parent.left
    anchors.right: parent.right
    height: badSmsCodeLbl2.y + badSmsCodeLbl2.height
    visible: userSelfProvisioningHelper.invalidSmsCode

    Text {
        id: badSmsCodeLbl
        objectName: "badSmsCodeLbl"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Couldn't verify"
        verticalAlignment: root.lineAlignment
        color: root.lineColor
        font.family: fonts.osBold.name
        font.bold: true
        font.pointSize: TovraStyle.fontSize(12)
        visible: userSelfProvisioningHelper.invalidSmsCode
    }

    Text {
        id: badSmsCodeLbl2
        objectName: "badSmsCodeLbl2"
        anchors.top: badSmsCodeLbl.bottom
        anchors.topMargin: TovraStyle.zoom(2)
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Please try the code again"
        verticalAlignment: root.lineAlignment
        color: root.lineColor
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        visible: userSelfProvisioningHelper.invalidSmsCode
    }
}
