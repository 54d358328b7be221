import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/widgets"

Item {
    id: scene
    width: 600
    height: 500

    // What lies under the picker: it must see outside presses, and no wheel turn over the picker.
    MouseArea {
        id: beneath
        anchors.fill: parent
        property int presses: 0
        property int wheels: 0
        onPressed: presses += 1
        onWheel: wheels += 1
    }

    // The entry bar's smiley, the picker's controller.
    Rectangle {
        id: smiley
        x: 400; y: 400; width: 24; height: 24
        color: "orange"
    }

    Component {
        id: pickerComponent
        StandardEmojiPicker {
            x: 221; y: 166   // bottom 10 above the smiley, right edge on its right edge
            controller: smiley
        }
    }
    Component { id: spyComponent; SignalSpy { signalName: "emojiClicked" } }

    WarningWatch { id: warnings }

    // The table as listed for the picker, row by row of six.
    readonly property var expectedCodePoints: [
        0x1F44D, 0x1F601, 0x1F602, 0x1F603, 0x1F604, 0x1F605,
        0x1F606, 0x1F607, 0x1F609, 0x1F60A, 0x1F60B, 0x1F60C,
        0x1F60D, 0x1F618, 0x1F61A, 0x1F61C, 0x1F61D, 0x1F60E,
        0x1F60F, 0x1F636, 0x1F610, 0x1F612, 0x1F633, 0x1F61E,
        0x1F620, 0x1F621, 0x1F614, 0x1F623, 0x1F616, 0x1F62B,
        0x1F629, 0x1F624, 0x1F631, 0x1F628, 0x1F630, 0x1F622,
        0x1F625, 0x1F62A, 0x1F613, 0x1F62D, 0x1F635, 0x1F632,
        0x1F637, 0x1F378, 0x1F369, 0x1F4A4, 0x1F4A9, 0x1F608,
        0x1F47F, 0x1F479, 0x1F47A, 0x1F480, 0x1F47B, 0x1F47D
    ]

    TestCase {
        name: "StandardEmojiPicker"
        when: windowShown

        property var picker: null
        property var spy: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        // Each case gets a fresh picker, created hidden as the entry bars do, then shown.
        function init() {
            picker = createTemporaryObject(pickerComponent, scene);
            spy = createTemporaryObject(spyComponent, scene, { target: picker });
            verify(!picker.visible);
            picker.visible = true;
            beneath.presses = 0;
            beneath.wheels = 0;
            waitForRendering(picker);
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function grid() { return findChild(picker, "emojiGrid"); }

        // The glyph of table entry `index`, scrolled into view.
        function glyph(index) {
            var view = grid();
            view.positionViewAtIndex(index, GridView.Contain);
            waitForItemPolished(view);
            var cell = view.itemAtIndex(index);
            verify(cell !== null, "no cell for entry " + index);
            return findChild(cell, "emojiGlyph");
        }

        function test_table() {
            var model = findChild(picker, "emojiModel");
            compare(model.count, 54);
            var seen = {};
            for (var i = 0; i < model.count; ++i) {
                var symbol = model.get(i).symbol;
                compare(symbol.length, 2, "entry " + (i + 1) + " is not one code point above U+FFFF");
                verify(symbol.codePointAt(0) > 0xFFFF);
                compare(symbol.codePointAt(0).toString(16), expectedCodePoints[i].toString(16),
                        "entry " + (i + 1));
                verify(!seen[symbol], "entry " + (i + 1) + " repeats an earlier one");
                seen[symbol] = true;
            }
        }

        function test_sixColumnsNineRowsWithScrollBar() {
            compare(picker.width, 203);
            compare(picker.height, 220);
            var view = grid();
            compare(view.width, 196);
            compare(view.height, 207);
            compare(view.contentHeight, 270);
            verify(view.interactive);
            verify(findChild(picker, "emojiScrollBar").visible);
            var corners = [[0, 0, 0], [5, 150, 0], [6, 0, 30], [48, 0, 240], [53, 150, 240]];
            for (var i = 0; i < corners.length; ++i) {
                view.positionViewAtIndex(corners[i][0], GridView.Contain);
                var cell = view.itemAtIndex(corners[i][0]);
                compare(cell.x, corners[i][1], "column of entry " + (corners[i][0] + 1));
                compare(cell.y, corners[i][2], "row of entry " + (corners[i][0] + 1));
            }
        }

        // The grid is 13 lower than the picker; its nine rows need 270.
        function test_scrollOnlyWhenRowsOverflow_data() {
            return [
                { tag: "one pixel short", height: 282, scrolls: true },
                { tag: "exactly tall enough", height: 283, scrolls: false },
                { tag: "taller", height: 400, scrolls: false },
            ];
        }
        function test_scrollOnlyWhenRowsOverflow(data) {
            picker.height = data.height;
            compare(grid().interactive, data.scrolls);
            compare(findChild(picker, "emojiScrollBar").visible, data.scrolls);
        }

        // A press on a glyph shrinks it; the release reports it once, also after a drag too short
        // to flick, whether or not the pointer is still on the glyph.
        function test_releaseReportsOnce_data() {
            return [
                { tag: "in place", index: 0, dx: 0, dy: 0 },
                { tag: "small drag", index: 7, dx: 2, dy: 3 },
                { tag: "dragged off sideways", index: 20, dx: 16, dy: 0 },
                { tag: "last entry", index: 53, dx: 0, dy: 0 },
            ];
        }
        function test_releaseReportsOnce(data) {
            var emo = glyph(data.index);
            var cx = emo.width / 2, cy = emo.height / 2;
            mousePress(emo, cx, cy);
            compare(emo.scale, 0.75);
            if (data.dx !== 0 || data.dy !== 0) {
                mouseMove(emo, cx + data.dx / 2, cy + data.dy / 2, -1, Qt.LeftButton);
                mouseMove(emo, cx + data.dx, cy + data.dy, -1, Qt.LeftButton);
            }
            compare(spy.count, 0);
            mouseRelease(emo, cx + data.dx, cy + data.dy);
            compare(emo.scale, 1);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], String.fromCodePoint(expectedCodePoints[data.index]));
            verify(picker.visible, "a pick leaves the picker open");
        }

        function test_glyphShrinksAlone() {
            var emo = glyph(3);
            var neighbour = glyph(4);
            mousePress(emo, emo.width / 2, emo.height / 2);
            compare(emo.scale, 0.75);
            compare(neighbour.scale, 1);
            mouseRelease(emo, emo.width / 2, emo.height / 2);
        }

        function test_flickReportsNothing() {
            var view = grid();
            var emo = glyph(14);
            var start = view.contentY;
            var cx = emo.width / 2, cy = emo.height / 2;
            mousePress(emo, cx, cy);
            for (var step = 1; step <= 8; ++step)
                mouseMove(emo, cx, cy - 8 * step, 16, Qt.LeftButton);
            mouseRelease(emo, cx, cy - 64, Qt.LeftButton, Qt.NoModifier, 16);
            tryVerify(function () { return !view.moving; });
            verify(view.contentY > start, "the drag scrolled the grid");
            compare(spy.count, 0);
            compare(emo.scale, 1, "a glyph the grid took over does not stay shrunk");
        }

        // The mouse area is the glyph's text box, not the whole cell.
        function test_pressBesideGlyphReportsNothing() {
            var emo = glyph(9);
            var cell = emo.parent;
            verify(!emo.contains(emo.mapFromItem(cell, 1, 1)), "the glyph fills its cell");
            verify(!emo.contains(emo.mapFromItem(cell, cell.width - 1, cell.height - 1)));
            mouseClick(cell, 1, 1);
            mouseClick(cell, cell.width - 1, cell.height - 1);
            compare(spy.count, 0);
            compare(emo.scale, 1);
            verify(picker.visible);
        }

        function test_outsidePressHides() {
            mousePress(scene, 50, 50);
            verify(!picker.visible);
            compare(beneath.presses, 1, "the outside press still reaches its target");
            mouseRelease(scene, 50, 50);
        }

        function test_pressesThatKeepItOpen_data() {
            return [
                { tag: "on the controller", x: 410, y: 410 },
                { tag: "on the rim", x: 221, y: 166 },
                { tag: "in the margin", x: 224, y: 200 },
                { tag: "on the scroll bar strip", x: 415, y: 250 },
            ];
        }
        function test_pressesThatKeepItOpen(data) {
            mouseClick(scene, data.x, data.y);
            verify(picker.visible);
            compare(spy.count, 0);
        }

        function test_otherInputKeepsItOpen() {
            mouseMove(scene, 50, 50);
            mouseWheel(scene, 50, 50, 0, -120);
            keyClick(Qt.Key_A);
            verify(picker.visible);
        }

        // Wheel turns over the picker, its rim and its margins never reach what lies beneath.
        function test_wheelStaysInPicker_data() {
            return [
                { tag: "rim", x: 0, y: 0 },
                { tag: "margin", x: 3, y: 100 },
                { tag: "bottom margin", x: 100, y: 217 },
                { tag: "grid", x: 60, y: 100 },
            ];
        }
        function test_wheelStaysInPicker(data) {
            mouseWheel(picker, data.x, data.y, 0, -120);
            compare(beneath.wheels, 0);
        }

        function test_wheelScrollsTheGrid() {
            var view = grid();
            compare(view.contentY, 0);
            mouseWheel(picker, 60, 100, 0, -120);
            tryVerify(function () { return view.contentY > 0; });
        }

        function test_keepsScrollPositionWhileHidden() {
            var view = grid();
            view.positionViewAtEnd();
            var y = view.contentY;
            verify(y > 0);
            picker.visible = false;
            picker.visible = true;
            compare(view.contentY, y);
        }
    }
}
