import QtQuick 2.9
import "../style.js" as TovraStyle

// The small note under Not Now.
Text {
    anchors.topMargin: 5
    anchors.horizontalCenter: parent.horizontalCenter
    font.pointSize: TovraStyle.fontSize(12)
    font.family: fonts.osReg.name
    color: TovraStyle.verifLearnMoreTextColor
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
}
