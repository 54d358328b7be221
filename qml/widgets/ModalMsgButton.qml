import QtQuick 2.9

// The button of the modal message boxes: StandardButton with no padding band by default and a
// bigger "large" style; the hover tint, borderless style and font weight are StandardButton's.
StandardButton {
    noBtnPadding: true
    largeFontPoints: 14
    largeBoxHeight: 50
}
