import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// The identity-video drawers' button: StandardButton in the verification colours, bold, semi-bold face.
StandardButton {
    style: "video"
    textBackgroundButton: true
    boldText: true
    fontName: fonts.osSemiBold.name
    btnColor: TovraStyle.verifButtonColor
    btnBorderColorEnabled: TovraStyle.verifButtonBorderColor
    btnBorderColorPrimaryEnabled: TovraStyle.verifButtonBorderColorPrimary
    btnTextColorActive: TovraStyle.headerBgColor
    btnTextColorInactive: TovraStyle.darkerGray
}
