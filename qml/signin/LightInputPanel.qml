import QtQuick 2.15
import "../style.js" as TovraStyle

// The light input panel of the newer full-window sign-in and set-up screens: white, ruled, with a
// Back link, high on the branded backdrop. The screen gives its header text and content.
TovraInputPanel {
    anchors.top: parent.top
    anchors.topMargin: TovraStyle.zoom(130)
    anchors.horizontalCenter: parent.horizontalCenter
    color: TovraStyle.pureWhite
    opacity: 0.9
    border.color: "#CDCDCD"
    backBtnEnable: true
    backBtnTextColor: "#9A9A9A"
    headerTextColor: "#3B3B3B"
}
