import QtQuick 2.15
import "../style.js" as TovraStyle

// The product's logo at the top of the classic dark registration screens.
Image {
    anchors.top: parent.top
    anchors.topMargin: TovraStyle.zoom(60)
    anchors.horizontalCenter: parent.horizontalCenter
    width: TovraStyle.zoom(450)
    height: TovraStyle.zoom(150)
    fillMode: Image.PreserveAspectFit
    source: branding.legacyLogo
}
