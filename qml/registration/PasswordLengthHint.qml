import QtQuick 2.9
import "../style.js" as TovraStyle

// The hint under a new password's field of the account pages, shown while the password is shorter
// than `minimum`. The page places it just under the field.
Text {
    property Item field
    property int minimum: 8

    objectName: "minCharLabel"
    text: qsTr("Password must be %1+ characters").arg(minimum)
    font.family: fonts.osReg.name
    font.pointSize: TovraStyle.fontSize(11)
    font.bold: false
    color: TovraStyle.darkerGray
    wrapMode: Text.WordWrap
    visible: field.text.length < minimum
}
