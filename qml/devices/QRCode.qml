import QtQuick 2.9
import "qqr.js" as QRCodeBackend

// A text drawn as a QR code symbol from the top-left corner, whole pixels per module; the quiet
// zone above and to the left comes from the surface the item stands on.
Canvas {
    id: canvas

    property color background: "white"
    property color foreground: "black"
    property string level: "L"
    property string value: ""

    onPaint: {
        var qr = QRCodeBackend.get_qr();
        qr.canvas({
            background: canvas.background,
            canvas: canvas,
            foreground: canvas.foreground,
            level: canvas.level,
            side: Math.min(canvas.width, canvas.height),
            value: canvas.value
        });
    }

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onBackgroundChanged: requestPaint()
    onForegroundChanged: requestPaint()
    onLevelChanged: requestPaint()
    onValueChanged: requestPaint()
}
