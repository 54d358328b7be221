import QtQuick 2.15
import "../style.js" as TovraStyle

// The product's logo above the newer interface's registration panels.
Image {
    anchors.top: parent.top
    anchors.topMargin: TovraStyle.zoom(50)
    anchors.horizontalCenter: parent.horizontalCenter
    width: 240
    height: 40
    source: branding.logo
    fillMode: Image.PreserveAspectFit
    horizontalAlignment: Image.AlignHCenter
}
