import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 600
    height: 500

    MouseArea {
        id: beneath
        anchors.fill: parent
        property int presses: 0
        onPressed: presses += 1
    }

    StandardMenu {
        id: menu
        x: 50
        y: 50
    }

    SignalSpy { id: clicked; target: menu; signalName: "menuItemClicked" }

    FontMetrics {
        id: metrics
        font.pointSize: TovraStyle.fontSize(14)
        font.family: TovraStyle.fontName()
    }

    TestCase {
        name: "StandardMenu"
        when: windowShown

        function lines() {
            var list = findChild(menu, "itemsList");
            waitForItemPolished(list);
            var result = [];
            for (var i = 0; i < list.count; ++i) {
                list.currentIndex = i;
                result.push(list.currentItem);
            }
            return result;
        }

        function fill(labels, sigs) {
            menu.labels = labels;
            menu.sigs = sigs;
            menu.init();
        }

        function init() {
            clicked.clear();
            beneath.presses = 0;
        }

        function test_1_beforeTheFirstInit() {
            compare(menu.maxWidth, 10);
            compare(menu.width, 10 + TovraStyle.zoom(5));
            compare(menu.height, TovraStyle.zoom(20));
            verify(!menu.visible);
        }

        function test_sizes_data() {
            return [
                { tag: "no labels", labels: [], sigs: [], lines: 0 },
                { tag: "lengths differ: no lines", labels: ["One", "Two"], sigs: ["1"], lines: 0 },
                { tag: "label and gap", labels: ["One", ""], sigs: ["1", ""], lines: 2 },
                { tag: "markup counts toward the width", labels: ["<b>word</b>"], sigs: ["w"], lines: 1 }
            ];
        }

        function test_sizes(data) {
            fill(data.labels, data.sigs);
            var widest = 0;
            for (var i = 0; i < data.labels.length; ++i)
                widest = Math.max(widest, Math.ceil(metrics.boundingRect(data.labels[i]).width + 32));
            compare(menu.maxWidth, widest);
            compare(menu.width, widest + TovraStyle.zoom(5));
            var heights = 0;
            for (i = 0; i < data.lines; ++i)
                heights += data.labels[i] === "" ? TovraStyle.zoom(10) : TovraStyle.zoom(25);
            compare(lines().length, data.lines);
            tryCompare(menu, "height", heights + TovraStyle.zoom(20));
        }

        function test_clickOnTheSecondLine() {
            fill(["First", "Second"], ["one", "two"]);
            menu.showMenu();
            var second = lines()[1];
            mouseClick(second);
            compare(clicked.count, 1);
            compare(clicked.signalArguments[0][0], "two");
            verify(!menu.visible);
        }

        function test_gapTakesNoClick() {
            fill(["First", "", "Last"], ["one", "", "last"]);
            menu.showMenu();
            var gap = lines()[1];
            compare(gap.height, TovraStyle.zoom(10));
            mouseClick(gap);
            compare(clicked.count, 0);
            verify(menu.visible, "a click on a gap leaves the menu open");
        }

        function test_pressOutsideHides() {
            fill(["First"], ["one"]);
            menu.toggleMenu();
            verify(menu.visible);
            mouseClick(beneath, 500, 450);
            verify(!menu.visible);
            compare(clicked.count, 0);
            compare(beneath.presses, 1, "the press still reaches its target");
            menu.toggleMenu();
            menu.toggleMenu();
            verify(!menu.visible);
        }

        function test_hoveredLineTurnsOrange() {
            fill(["First"], ["one"]);
            menu.showMenu();
            var line = lines()[0];
            var label = findChild(line, "mainlabel");
            compare(String(label.color), TovraStyle.darkText.toLowerCase());
            mouseMove(line, 10, 10);
            tryVerify(function () { return String(label.color) === TovraStyle.tovraOrange.toLowerCase(); });
        }
    }
}
