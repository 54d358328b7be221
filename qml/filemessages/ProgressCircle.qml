import QtQuick 2.9

// A clockwise progress mark on a canvas: a ring or a pie from `arcBegin` to `arcEnd` (degrees,
// 0 at the top), optionally over a full circle in `colorBackground`. `arcEndAni` has neither
// `from` nor `to` of its own: run bare, it only times `animationDuration` and reports the end.
Item {
    id: root

    property int size: 200
    property real arcBegin: 0
    property real arcEnd: 270
    property real arcOffset: 0
    property bool isPie: false
    property bool showBackground: false
    property real lineWidth: 20
    property string colorCircle: "#CC3333"
    property string colorBackground: "transparent"
    property alias canvas: canvas
    property alias arcEndAni: arcEndAni
    property int animationDuration: 200

    signal animationStopped()

    width: size
    height: size

    onArcBeginChanged: canvas.requestPaint()
    onArcEndChanged: canvas.requestPaint()

    NumberAnimation {
        id: arcEndAni
        target: root
        property: "arcEnd"
        duration: root.animationDuration
        easing.type: Easing.Linear
        running: false

        onStopped: {
            root.animationStopped();
            canvas.requestPaint();
        }
    }

    Canvas {
        id: canvas
        objectName: "canvas"
        anchors.fill: parent
        rotation: -90 + parent.arcOffset

        onPaint: {
            var ctx = getContext("2d");
            var x = width / 2;
            var y = height / 2;
            var start = Math.PI * (parent.arcBegin / 180);
            var end = Math.PI * (parent.arcEnd / 180);
            ctx.reset();

            if (root.isPie) {
                if (root.showBackground) {
                    ctx.beginPath();
                    ctx.fillStyle = root.colorBackground;
                    ctx.moveTo(x, y);
                    ctx.arc(x, y, width / 2, 0, Math.PI * 2, false);
                    ctx.lineTo(x, y);
                    ctx.fill();
                }
                ctx.beginPath();
                ctx.fillStyle = root.colorCircle;
                ctx.moveTo(x, y);
                ctx.arc(x, y, width / 2, start, end, false);
                ctx.lineTo(x, y);
                ctx.fill();
            } else {
                // The stroke is centred on the path: half a line in keeps it inside the item.
                var r = width / 2 - parent.lineWidth / 2;
                if (root.showBackground) {
                    ctx.beginPath();
                    ctx.arc(x, y, r, 0, Math.PI * 2, false);
                    ctx.lineWidth = root.lineWidth;
                    ctx.strokeStyle = root.colorBackground;
                    ctx.stroke();
                }
                ctx.beginPath();
                ctx.arc(x, y, r, start, end, false);
                ctx.lineWidth = root.lineWidth;
                ctx.strokeStyle = root.colorCircle;
                ctx.stroke();
            }
        }
    }
}
