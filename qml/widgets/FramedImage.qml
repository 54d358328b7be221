import QtQuick 2.9
import QtQuick.Window 2.2
import "../style.js" as TovraStyle

// Tinted glyph centred on a filled rectangle that its users round and border into a badge.
Rectangle {
    id: root

    property string name: ""
    property string backgroundColor: TovraStyle.pureBlack
    property string foregroundColor: TovraStyle.pureWhite
    property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    property string resRatio: pixelRatio > 2 ? "3" : (pixelRatio > 1 ? "2" : "")
    property string resRatioParam: Number(resRatio) > 1 ? ":" + resRatio : ""

    color: backgroundColor !== "" ? backgroundColor : TovraStyle.pureWhite

    Image {
        id: glyph
        objectName: "glyph"
        anchors.centerIn: parent
        width: implicitWidth / root.pixelRatio
        height: implicitHeight / root.pixelRatio
        source: root.name !== ""
                ? "image://standardiconprovider/" + root.name + ":" + root.foregroundColor + root.resRatioParam
                : ""
    }
}
