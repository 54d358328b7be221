import QtQuick 2.15
import "../style.js" as TovraStyle

// The red line under the password sign-in fields after refused credentials.
Text {
    objectName: "invalidCredentialsLabel"
    anchors.top: parent.top
    anchors.horizontalCenter: parent.horizontalCenter
    text: qsTr("Incorrect credentials - please try again.")
    font.pointSize: TovraStyle.fontSize(12)
    font.family: fonts.osReg.name
    font.bold: false
    color: "red"
}
