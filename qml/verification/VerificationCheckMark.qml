import QtQuick 2.9
import "../style.js" as TovraStyle

// The check mark before a reason on the learn-more page.
Image {
    anchors.topMargin: TovraStyle.zoom(10)
    anchors.left: parent.left
    anchors.leftMargin: 20
    source: "qrc:/images/icon_verify_check_mark.png"
    sourceSize.width: TovraStyle.verifCheckMarkSize
    sourceSize.height: TovraStyle.verifCheckMarkSize
}
