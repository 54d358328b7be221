import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// The framed, bold button of the classic dark registration screens.
StandardButton {
    btnColor: "transparent"
    fillParent: false
    primary: true
    style: "login"
    btnTextColorActive: TovraStyle.headerBgColor
    btnTextColorInactive: TovraStyle.darkerGray
    boldText: true
    fontName: fonts.osSemiBold.name
}
