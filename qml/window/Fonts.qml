import QtQuick 2.9

// The application's fifteen font faces; each loader registers its face when the set is created.
Item {
    property alias brownReg: brownReg
    property alias brownItal: brownItal
    property alias brownBold: brownBold
    property alias brownLt: brownLt
    property alias brownLtItal: brownLtItal
    property alias osBold: osBold
    property alias osBoldItal: osBoldItal
    property alias osExBold: osExBold
    property alias osExBoldItal: osExBoldItal
    property alias osItal: osItal
    property alias osLt: osLt
    property alias osLtItal: osLtItal
    property alias osReg: osReg
    property alias osSemiBold: osSemiBold
    property alias osSemiBoldItal: osSemiBoldItal

    FontLoader { id: brownReg; source: "qrc:/fonts/BrownProTT-Regular.ttf" }
    FontLoader { id: brownItal; source: "qrc:/fonts/BrownProTT-Italic.ttf" }
    FontLoader { id: brownBold; source: "qrc:/fonts/BrownProTT-Bold.ttf" }
    FontLoader { id: brownLt; source: "qrc:/fonts/BrownProTT-Light.ttf" }
    FontLoader { id: brownLtItal; source: "qrc:/fonts/BrownProTT-LightItalic.ttf" }
    FontLoader { id: osBold; source: "qrc:/fonts/OpenSans-Bold.ttf" }
    FontLoader { id: osBoldItal; source: "qrc:/fonts/OpenSans-BoldItalic.ttf" }
    FontLoader { id: osExBold; source: "qrc:/fonts/OpenSans-ExtraBold.ttf" }
    FontLoader { id: osExBoldItal; source: "qrc:/fonts/OpenSans-ExtraBoldItalic.ttf" }
    FontLoader { id: osItal; source: "qrc:/fonts/OpenSans-Italic.ttf" }
    FontLoader { id: osLt; source: "qrc:/fonts/OpenSans-Light.ttf" }
    FontLoader { id: osLtItal; source: "qrc:/fonts/OpenSans-LightItalic.ttf" }
    FontLoader { id: osReg; source: "qrc:/fonts/OpenSans-Regular.ttf" }
    FontLoader { id: osSemiBold; source: "qrc:/fonts/OpenSans-Semibold.ttf" }
    FontLoader { id: osSemiBoldItal; source: "qrc:/fonts/OpenSans-SemiboldItalic.ttf" }
}
