import QtQuick 2.9
import "../style.js" as TovraStyle

// A numbered step of the add-this-device and SSO migration pages: a grey ring with the digit in the brand colour.
Rectangle {
    id: root

    property string digit: ""

    width: 35
    height: 35
    radius: width / 2
    color: "#F4F4F4"
    border.width: 1
    border.color: "#CDCDCD"

    Text {
        objectName: "digit"
        anchors.centerIn: parent
        text: root.digit
        color: branding.primaryColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: fonts.osReg.name
        font.weight: Font.Normal
        font.pointSize: TovraStyle.fontSize(20)
    }
}
