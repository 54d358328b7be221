import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// The outlined action button under an invite panel's entry field.
StandardButton {
    anchors.topMargin: TovraStyle.zoom(25)
    anchors.horizontalCenter: parent.horizontalCenter
    fillParent: false
    btnColor: "transparent"
    primary: true
    style: "login"
    boldText: true
    fontName: fonts.osSemiBold.name
    btnTextColorActive: TovraStyle.headerBgColor
    btnTextColorInactive: TovraStyle.darkerGray
}
