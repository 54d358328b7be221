import QtQuick 2.9
import "../style.js" as TovraStyle

// The "Learn More" link at the bottom of a verification page.
VerificationLink {
    anchors.bottom: parent.bottom
    anchors.bottomMargin: TovraStyle.zoom(20)
    anchors.horizontalCenter: parent.horizontalCenter
    width: contentWidth
    font.pointSize: TovraStyle.fontSize(16)
    font.bold: true
    wrapMode: Text.NoWrap
    textFormat: Text.AutoText
    restColor: TovraStyle.verifLearnMoreTextColor
    hoverColor: TovraStyle.verifLearnMoreTextHoverColor
}
