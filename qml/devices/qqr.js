.pragma library
.import com.tovra.qr 1.0 as QrNative

// QR symbols painted on a Canvas. One encoder object serves every QRCode of the engine; the module
// matrix comes from the native encoder (byte mode, smallest version, lowest-penalty mask).

function QrPainter() {
}

QrPainter.prototype.canvas = function (options) {
    var side = options.side;
    var canvas = options.canvas;
    var ctx = canvas.getContext("2d");
    var level = options.level ? String(options.level).toUpperCase() : "L";
    var value = options.value ? String(options.value) : "";
    var background = options.background !== undefined ? options.background : "#fff";
    var foreground = options.foreground !== undefined ? options.foreground : "#000";

    ctx.clearRect(0, 0, side, side);
    var matrix = QrNative.QrEncoder.matrix(value, level);
    var n = matrix.size;
    // Past version 40 (or with an unknown level) there is no symbol: the square stays cleared.
    if (!n)
        return canvas;
    // Whole pixels per module, so every module edge is sharp.
    var cell = Math.floor(side / n);
    if (cell < 1)
        return canvas;

    ctx.fillStyle = background;
    ctx.fillRect(0, 0, cell * (n + 8), cell * (n + 8));
    ctx.fillStyle = foreground;
    var modules = matrix.modules;
    for (var j = 0; j < n; ++j) {
        var row = j * n;
        for (var i = 0; i < n; ++i) {
            if (modules.charCodeAt(row + i) === 49)
                ctx.fillRect(cell * i, cell * j, cell, cell);
        }
    }
    return canvas;
};

var encoder = new QrPainter();

function get_qr() {
    return encoder;
}
