import QtQuick 2.15
import QtTest 1.2
import com.tovra.qr 1.0
import TovraTest 1.0
import "qrc:/devices"

Item {
    id: scene
    width: 600
    height: 600

    // A recovery key and a device key as the screens carry them (base 32, no blanks).
    readonly property string recoveryKey: "0123456789ABCDEFGHJKMNPQRSTVWXYZ0123456789ABCDEFGHJK"
    // 215 characters: base 32 of a P-521 public key.
    readonly property string deviceKey: "M9S346Q3D25VT4F5V37E3S3E28JT97KB6CQ643DZVMXXQKFBF5KZNWJ47TAN9ZT24MNPZX45HY43KWJRP1XPA7Z3DJ8FSSZ5AWSH8VHTPRE95B9EE0ZBGJ09TQM83XSSSS6YS3C4DWA7N36096Q14DR9GPQY77ZXYYK596NGYA1DQ91K5GQAPENECFSECZP11HYGCPWPQ5E6EYCNDY0YP57"

    Component {
        id: codeComponent
        QRCode {}
    }

    // The code on a white surface with a margin, as the screens place it.
    Component {
        id: framedComponent
        Rectangle {
            property alias code: code
            width: 20 + code.width
            height: 20 + code.height
            color: "white"
            QRCode {
                id: code
                x: 10
                y: 10
                width: 145
                height: 145
                level: "M"
            }
        }
    }

    SignalSpy { id: paintSpy; signalName: "paint" }

    // Changed to make the window draw one more frame: a paint still pending would run in it.
    Rectangle { id: ticker; x: 590; width: 1; height: 1; color: "black" }

    TestCase {
        name: "QRCode"
        when: windowShown

        function text(n) {
            var s = "";
            for (var i = 0; i < n; ++i)
                s += String.fromCharCode(65 + i % 26);
            return s;
        }

        function grab(item) {
            // The result object lives only during the callback: take its picture there.
            var image = null;
            item.grabToImage(function (result) { image = result.image; });
            tryVerify(function () { return image !== null; });
            return image;
        }

        function nextFrame() {
            ticker.color = Qt.colorEqual(ticker.color, "black") ? "white" : "black";
            waitForRendering(ticker);
        }

        function pixel(image, x, y) {
            return QrReader.pixel(image, x, y);
        }

        function paintedCode(props) {
            var code = createTemporaryObject(codeComponent, scene, props);
            paintSpy.target = code;
            paintSpy.clear();
            tryVerify(function () { return paintSpy.count > 0; });
            return code;
        }

        function test_matrixSizes_data() {
            return [
                { tag: "empty text, version 1", value: "", level: "M", size: 21 },
                { tag: "one letter", value: "a", level: "L", size: 21 },
                // Byte mode: 45 base-32 characters need version 4 at M (alphanumeric would fit 3).
                { tag: "45-character key at M", value: text(45), level: "M", size: 33 },
                { tag: "recovery key at M", value: scene.recoveryKey, level: "M", size: 33 },
                { tag: "device key at M", value: scene.deviceKey, level: "M", size: 61 },
                { tag: "version 6 at M", value: text(90), level: "M", size: 41 },
                { tag: "version 10 at M", value: text(200), level: "M", size: 57 },
                { tag: "largest at L", value: text(2953), level: "L", size: 177 },
                { tag: "past version 40", value: text(2954), level: "L", size: 0 },
                { tag: "unknown level", value: "abc", level: "X", size: 0 }
            ];
        }

        function test_matrixSizes(data) {
            var m = QrEncoder.matrix(data.value, data.level);
            compare(m.size, data.size);
            compare(m.version, data.size ? (data.size - 17) / 4 : 0);
            compare(m.modules.length, data.size * data.size);
        }

        function test_levelLetters() {
            compare(QrEncoder.matrix(scene.deviceKey, "m").modules,
                    QrEncoder.matrix(scene.deviceKey, "M").modules);
            compare(QrEncoder.matrix(scene.deviceKey, "").modules,
                    QrEncoder.matrix(scene.deviceKey, "L").modules);
            verify(QrEncoder.matrix(scene.deviceKey, "H").modules
                   !== QrEncoder.matrix(scene.deviceKey, "L").modules);

            // The canvas passes its level through the same way: "m" paints what "M" paints.
            var lower = grab(paintedCode({ width: 145, height: 145, value: scene.deviceKey, level: "m" }));
            var upper = grab(paintedCode({ width: 145, height: 145, value: scene.deviceKey, level: "M" }));
            var low = grab(paintedCode({ width: 145, height: 145, value: scene.deviceKey, level: "" }));
            var ell = grab(paintedCode({ width: 145, height: 145, value: scene.deviceKey, level: "L" }));
            for (var y = 0; y < 145; y += 3) {
                for (var x = 0; x < 145; x += 3) {
                    verify(Qt.colorEqual(pixel(lower, x, y), pixel(upper, x, y)), "at " + x + "," + y);
                    verify(Qt.colorEqual(pixel(low, x, y), pixel(ell, x, y)), "at " + x + "," + y);
                }
            }
        }

        // Module size floor(side / N) from the top-left corner; the background square N + 8
        // modules wide, cut at the canvas; the rest of the square transparent.
        function test_geometry_data() {
            return [
                { tag: "version 6 in 145", value: text(90), side: 145, cell: 3, n: 41 },
                { tag: "version 10 in 145", value: text(200), side: 145, cell: 2, n: 57 },
                { tag: "version 1 in 145", value: "", side: 145, cell: 6, n: 21 }
            ];
        }

        function test_geometry(data) {
            var code = paintedCode({ width: data.side, height: data.side, value: data.value,
                                     level: "M", background: "#00ff00", foreground: "#0000ff" });
            var image = grab(code);
            var bg = Math.min(data.side, data.cell * (data.n + 8));
            // The finder pattern's dark corner module sits at (0, 0), whole cells wide.
            verify(Qt.colorEqual(pixel(image, 0, 0), "#0000ff"));
            verify(Qt.colorEqual(pixel(image, data.cell - 1, data.cell - 1), "#0000ff"));
            // Module 7 of the first row is the light separator; module 6 is still dark.
            verify(Qt.colorEqual(pixel(image, 6 * data.cell, 0), "#0000ff"));
            verify(Qt.colorEqual(pixel(image, 7 * data.cell, 0), "#00ff00"));
            // Right of the symbol, inside the background square: light.
            verify(Qt.colorEqual(pixel(image, data.n * data.cell, 0), "#00ff00"));
            verify(Qt.colorEqual(pixel(image, bg - 1, bg - 1), "#00ff00"));
            if (bg < data.side) {
                compare(pixel(image, bg, 0).a, 0);
                compare(pixel(image, data.side - 1, data.side - 1).a, 0);
            }
        }

        // 200 wide, 145 high: side 145; only the 145 square is cleared, and right of it what an
        // earlier paint left stays.
        function test_wideCanvasUsesTheSmallerSide() {
            var code = paintedCode({ width: 200, height: 145, value: "x", level: "M",
                                     background: "#ff0000", foreground: "#000000" });
            // Version 1: 6-pixel modules, the background square 174 wide.
            var before = grab(code);
            compare(QrReader.size(before).width, 200);
            verify(Qt.colorEqual(pixel(before, 173, 144), "#ff0000"));
            compare(pixel(before, 174, 10).a, 0);
            verify(Qt.colorEqual(pixel(before, 5 * 6 + 2, 2), "#000000"));

            paintSpy.clear();
            code.background = "#00ff00";
            code.value = text(200);
            tryVerify(function () { return paintSpy.count > 0; });
            // Version 10: 2-pixel modules, the background square 130 wide.
            var after = grab(code);
            verify(Qt.colorEqual(pixel(after, 0, 0), "#000000"));
            verify(Qt.colorEqual(pixel(after, 129, 129), "#00ff00"));
            compare(pixel(after, 130, 10).a, 0);
            compare(pixel(after, 144, 144).a, 0);
            verify(Qt.colorEqual(pixel(after, 145, 10), "#ff0000"));
            verify(Qt.colorEqual(pixel(after, 173, 144), "#ff0000"));
            compare(pixel(after, 180, 10).a, 0);
        }

        function test_sideBelowModulesStaysClear() {
            var code = paintedCode({ width: 20, height: 20, value: "", level: "M" });
            var image = grab(code);
            for (var y = 0; y < 20; ++y)
                for (var x = 0; x < 20; ++x)
                    compare(pixel(image, x, y).a, 0, "at " + x + "," + y);
        }

        function test_pastVersion40ClearsAnEarlierSymbol() {
            var code = paintedCode({ width: 180, height: 180, value: "abc", level: "L" });
            verify(pixel(grab(code), 0, 0).a > 0);
            paintSpy.clear();
            code.value = text(2954);
            tryVerify(function () { return paintSpy.count > 0; });
            var image = grab(code);
            compare(pixel(image, 0, 0).a, 0);
            compare(pixel(image, 100, 100).a, 0);
        }

        function test_repaintsOncePerChange() {
            var code = paintedCode({ width: 145, height: 145, value: scene.deviceKey, level: "M" });
            paintSpy.clear();
            code.value = scene.recoveryKey;
            tryCompare(paintSpy, "count", 1);
            nextFrame();
            compare(paintSpy.count, 1);
            code.value = scene.recoveryKey;
            nextFrame();
            compare(paintSpy.count, 1);
        }

        // What other devices see: each drawn code, grabbed on its white surface, reads back.
        function test_decodesBack_data() {
            return [
                { tag: "device key", value: scene.deviceKey },
                { tag: "recovery key", value: scene.recoveryKey },
                { tag: "empty text", value: "" },
                { tag: "lower case and blanks", value: " a key with blanks " },
                { tag: "version 10", value: text(200) }
            ];
        }

        function test_decodesBack(data) {
            var frame = createTemporaryObject(framedComponent, scene);
            paintSpy.target = frame.code;
            paintSpy.clear();
            frame.code.value = data.value;
            tryVerify(function () { return paintSpy.count > 0; });
            var read = QrReader.decode(grab(frame));
            verify(read.found);
            compare(read.text, data.value);
        }
    }
}
