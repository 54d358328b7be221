import QtQuick 2.15
import "qrc:/devices"

// A white picture with a QR code of `text` on it, `codeSize` wide, at codeX/codeY (centred by
// default); tests grab it to feed the scanners' camera or to write a key file.
Rectangle {
    id: root

    property string text: ""
    property int codeSize: 150
    property real codeX: (width - codeSize) / 2
    property real codeY: (height - codeSize) / 2

    width: 180
    height: 180
    color: "white"

    QRCode {
        x: root.codeX
        y: root.codeY
        width: root.codeSize
        height: root.codeSize
        value: root.text
        level: "M"
    }

    // Calls done(image) with the picture once it is drawn.
    function grab(done) {
        return grabToImage(function (result) { done(result.image); });
    }
}
