import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 800
    height: 700

    // The menu lays its list over the main window's content item.
    Item { id: tovraWindow; property Item contentItem: scene }

    MouseArea {
        id: outside
        x: 700; y: 600; width: 100; height: 100
        property int presses: 0
        onPressed: presses += 1
    }

    StandardPopupMenu {
        id: menu
        x: 100
        y: 40
        title: "Sort by"
    }

    SignalSpy { id: clickedSpy; target: menu; signalName: "clicked" }

    TestCase {
        name: "StandardPopupMenu"
        when: windowShown

        function list() { return menu.listItem; }
        function row(i) { return findChild(list(), "row" + i); }

        function fill(items) {
            menu.comboItems = items;
            menu.loadItems();
        }

        function init() {
            menu.visible = false;
            menu.enabled = true;
            menu.showSelected = true;
            menu.title = "Sort by";
            fill([["Name", "name"], ["Date", "date", true], ["Size", "size"]]);
            clickedSpy.clear();
            outside.presses = 0;
        }

        function test_openShowsListBelowTitleBar() {
            menu.visible = true;
            verify(list().visible);
            var bar = findChild(menu, "currentItemRect");
            verify(bar.visible);
            var corner = scene.mapFromItem(bar, 0, bar.height);
            compare(list().x, corner.x);
            compare(list().y, corner.y);
            compare(bar.width, TovraStyle.zoom(40) + menu.longestLine);
            tryCompare(list(), "width", bar.width);   // the column takes its width when it lays out
            verify(findChild(row(1), "checkmark").visible);
            tryCompare(findChild(row(1), "checkmark"), "status", Image.Ready);
        }

        function test_rowClickSelectsAndStaysOpen() {
            menu.visible = true;
            mouseClick(row(2));
            compare(menu.selectedIndex, 2);
            compare(clickedSpy.signalArguments[0][0], "size");
            verify(menu.visible);
        }

        function test_selection_data() {
            return [
                { tag: "past the end", index: 4, stored: 0, value: "name" },
                { tag: "equal to length", index: 3, stored: 3, value: -1 },
                { tag: "minus one", index: -1, stored: -1, value: -1 },
            ];
        }
        function test_selection(data) {
            menu.selectItem(data.index);
            compare(menu.selectedIndex, data.stored);
            compare(menu.getSelectedItemValue(), data.value);
        }

        function test_pressOutsideClosesWholeMenu() {
            menu.visible = true;
            mousePress(scene, 750, 650);
            mouseRelease(scene, 750, 650);
            verify(!menu.visible);
            compare(outside.presses, 1);
            menu.visible = true;
            mouseClick(findChild(menu, "currentItemRect"));   // the title bar keeps it open
            verify(menu.visible);
        }

        function test_emptyTitleHidesBarOnly() {
            menu.title = "";
            menu.visible = true;
            verify(!findChild(menu, "currentItemRect").visible);
            verify(list().visible);
        }

        function test_disabled() {
            menu.enabled = false;
            menu.visible = true;
            verify(Qt.colorEqual(findChild(menu, "currentItemRect").color, TovraStyle.middleGray));
            verify(Qt.colorEqual(findChild(menu, "cornerFill").color, TovraStyle.tovraOrange));
            verify(Qt.colorEqual(findChild(menu, "headerText").color, TovraStyle.lighterGray));
            mouseClick(row(0));
            compare(clickedSpy.count, 0);
        }

        function test_emptyListAndLongList() {
            fill([]);
            menu.visible = true;
            tryCompare(list(), "height", 1);
            compare(list().width, 0);
            verify(!findChild(menu, "titleMouseArea").enabled);
            var items = [];
            for (var i = 0; i < 30; ++i)
                items.push(["Entry " + i, i]);
            fill(items);
            tryCompare(list(), "height", 300);
        }

        function test_lastRowAndHiddenRows() {
            fill([["a", 1], ["b", 2], ["c", 3, false, true]]);
            menu.visible = true;
            compare(row(1).height, TovraStyle.zoom(30));
            compare(row(2).height, TovraStyle.zoom(33));
            verify(!row(2).visible);
            compare(findChild(row(1), "lowerline").radius, 0);
        }

        function test_rowHover() {
            menu.visible = true;
            tryVerify(function () { return row(1).y > row(0).y; });   // the column has laid out
            tryCompare(list(), "height", findChild(list(), "itemColumn").height + 1);
            mouseMove(scene, 790, 10);
            mouseMove(row(0), 5, 5);
            mouseMove(row(0), 6, 6);
            tryVerify(function () {
                return Qt.colorEqual(findChild(row(0), "upperline").color, TovraStyle.middleGray);
            });
            verify(Qt.colorEqual(findChild(row(0), "linetxt").color, TovraStyle.pureBlack));
        }
    }
}
