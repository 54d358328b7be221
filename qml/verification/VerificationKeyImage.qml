import QtQuick 2.9
import "../style.js" as TovraStyle

// The key picture under a verification page's title.
Image {
    anchors.topMargin: TovraStyle.zoom(10)
    anchors.horizontalCenter: parent.horizontalCenter
    source: "qrc:/images/icon_verify_key.png"
    sourceSize.height: TovraStyle.verifyKeyHeight
}
