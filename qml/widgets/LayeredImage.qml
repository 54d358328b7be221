import QtQuick 2.9
import QtQuick.Window 2.2
import "../style.js" as TovraStyle

// Tinted glyph, optionally over a background glyph, in the variant for the screen's pixel ratio
// and laid out at its logical size.
Image {
    id: root

    property string name: ""
    property string color: TovraStyle.pureWhite
    property string backgroundName: ""
    property string backgroundColor: TovraStyle.pureBlack
    property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    property string resRatio: pixelRatio > 2 ? "3" : (pixelRatio > 1 ? "2" : "")
    property string resRatioParam: Number(resRatio) > 1 ? ":" + resRatio : ""

    fillMode: Image.PreserveAspectFit
    width: implicitWidth / pixelRatio
    height: implicitHeight / pixelRatio
    source: {
        if (backgroundName !== "")
            return address(backgroundName, backgroundColor) + resRatioParam;
        if (name !== "")
            return address(name, color) + resRatioParam;
        return "";
    }

    Image {
        id: overlay
        objectName: "overlay"
        anchors.centerIn: parent
        visible: root.backgroundName !== ""
        width: implicitWidth / root.pixelRatio
        height: implicitHeight / root.pixelRatio
        source: root.name !== "" ? root.address(root.name, root.color) + root.resRatioParam : ""
    }

    function address(glyph, colour) {
        return "image://standardiconprovider/" + glyph + ":" + colour;
    }
}
