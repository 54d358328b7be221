import QtQuick 2.15
import "../style.js" as TovraStyle

// StandardButton outlined, with bold text: the button of the sign-in, account, device set-up and
// classic registration screens.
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
