import QtQuick 2.15
import "../style.js" as TovraStyle

// The white card of the full-window sign-in and device pages.
Rectangle {
    width: 480
    height: 675
    clip: true
    color: TovraStyle.pureWhite
    opacity: 0.9
    radius: 4
    border.width: 1
    border.color: TovraStyle.pureWhite
}
