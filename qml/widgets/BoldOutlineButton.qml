import QtQuick 2.15
import "../style.js" as TovraStyle

// StandardButton outlined, with bold text: the sign-in screens' and the classic registration
// screens' button.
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
