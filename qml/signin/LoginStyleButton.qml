import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// The sign-in look of StandardButton: outlined, bold, centred under the field above it.
StandardButton {
    anchors.horizontalCenter: parent.horizontalCenter
    btnColor: "transparent"
    fillParent: false
    primary: true
    style: "login"
    btnTextColorActive: TovraStyle.headerBgColor
    btnTextColorInactive: TovraStyle.darkerGray
    boldText: true
    fontName: fonts.osSemiBold.name
}
