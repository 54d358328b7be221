import QtQuick 2.15
import "../signin"
import "../style.js" as TovraStyle

// The white framed panel with a Back button that the newer interface's sign-up and account pages
// draw on, below the logo. The page sets the header and handles goBack.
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
