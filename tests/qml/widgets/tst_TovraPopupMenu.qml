import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 800
    height: 700

    MouseArea {
        id: outside
        x: 700; y: 600; width: 100; height: 100
        property int presses: 0
        onPressed: presses += 1
    }

    Item {
        id: holder
        x: 100
        y: 50
        TovraPopupMenu {
            id: menu
            x: 300
            y: 20
            title: "Message expiry"
        }
    }

    SignalSpy { id: clickedSpy; target: menu; signalName: "clicked" }

    TestCase {
        name: "TovraPopupMenu"
        when: windowShown

        function popup() { return menu.popupItem; }
        function row(i) { return findChild(popup(), "row" + i); }

        function fill(items) {
            menu.comboItems = items;
            menu.loadItems();
        }

        function init() {
            menu.visible = false;
            menu.enabled = true;
            menu.showSelected = true;
            menu.callingTheme = false;
            menu.alignment = "center";
            menu.title = "Message expiry";
            fill([["Off", 0, false, false], ["1 hour", 3600, true, false], ["1 day", 86400, false, false]]);
            clickedSpy.clear();
            outside.presses = 0;
        }

        function test_loadItemsSelection_data() {
            return [
                { tag: "one flag", items: [["a", 1], ["b", 2, true]], selected: 1 },
                { tag: "later flag wins", items: [["a", 1, true], ["b", 2, true]], selected: 1 },
                { tag: "string and number do not count", items: [["a", 1, "true"], ["b", 2, 1]], selected: -1 },
                { tag: "hidden but flagged", items: [["a", 1], ["b", 2, true, true]], selected: 1 },
                { tag: "empty list", items: [], selected: -1 },
            ];
        }
        function test_loadItemsSelection(data) {
            menu.selectItem(0);
            fill(data.items);
            compare(menu.selectedIndex, data.selected);
            compare(menu.getSelectedItemValue(), data.selected < 0 ? -1 : data.items[data.selected][1]);
        }

        function test_selectItem_data() {
            return [
                { tag: "past the end selects 0", index: 5, stored: 0, value: 0 },
                { tag: "equal to length kept", index: 3, stored: 3, value: -1 },
                { tag: "negative kept", index: -4, stored: -4, value: -1 },
                { tag: "minus one clears", index: -1, stored: -1, value: -1 },
                { tag: "in range", index: 2, stored: 2, value: 86400 },
            ];
        }
        function test_selectItem(data) {
            menu.selectItem(data.index);
            compare(menu.selectedIndex, data.stored);
            compare(menu.getSelectedItemValue(), data.value);
        }

        function test_width_data() {
            return [
                { tag: "marker", showSelected: true, calling: false, allowance: 40 },
                { tag: "marker, calling", showSelected: true, calling: true, allowance: 50 },
                { tag: "no marker", showSelected: false, calling: false, allowance: 20 },
                { tag: "no marker, calling", showSelected: false, calling: true, allowance: 20 },
            ];
        }
        function test_width(data) {
            menu.showSelected = data.showSelected;
            menu.callingTheme = data.calling;
            menu.loadItems();
            compare(findChild(popup(), "itemColumn").width, TovraStyle.zoom(data.allowance) + menu.longestLine);
            compare(findChild(popup(), "outerRect").width, findChild(popup(), "itemColumn").width + 2);
            compare(popup().width, findChild(popup(), "outerRect").width);
        }

        function test_longestLineFollowsTitleAndLabels() {
            menu.title = "A title much wider than any label in the list";
            menu.loadItems();
            var titleWidth = findChild(popup(), "headerText").implicitWidth;
            compare(menu.longestLine, Math.ceil(titleWidth));
            menu.title = "T";
            fill([["a label that is a good deal wider than the title", 1]]);
            verify(menu.longestLine > Math.ceil(findChild(popup(), "headerText").implicitWidth));
            var wide = menu.longestLine;
            menu.comboItems = [["x", 1]];   // without loadItems the width stays
            compare(menu.longestLine, wide);
        }

        function test_openPlacesCaretOnRoot_data() {
            return [
                { tag: "center", alignment: "center" },
                { tag: "left", alignment: "left" },
                { tag: "right", alignment: "right" },
                { tag: "other", alignment: "bogus" },
            ];
        }
        function test_openPlacesCaretOnRoot(data) {
            menu.alignment = data.alignment;
            menu.visible = true;
            var p = popup();
            verify(p.visible);
            var rootX = 100 + 300, rootY = 50 + 20;
            var expected = { "center": rootX - p.width / 2, "left": rootX - 28,
                             "right": rootX - (p.width - 28), "bogus": rootX }[data.alignment];
            compare(p.x, expected);
            compare(p.y, rootY);
            compare(p.parent, scene.parent);   // the window's content item
        }

        function test_rowClickSelectsAndStaysOpen() {
            menu.visible = true;
            mouseClick(row(2));
            compare(menu.selectedIndex, 2);
            compare(clickedSpy.count, 1);
            compare(clickedSpy.signalArguments[0][0], 86400);
            verify(menu.visible);
            verify(findChild(row(2), "bullseye").visible);
            verify(!findChild(row(1), "bullseye").visible);
        }

        function test_hoverHighlightsRow() {
            menu.visible = true;
            tryVerify(function () { return row(1).y > row(0).y; });   // the column has laid out
            mouseMove(scene, 790, 10);
            mouseMove(scene, 791, 11);
            mouseMove(row(0), 5, 5);
            mouseMove(row(0), 6, 6);
            tryVerify(function () { return row(0).hoverState; });
            verify(Qt.colorEqual(row(0).color, branding.hdrPopupMenuItemOnBgColor));
        }

        function test_disabledRowsDoNothing() {
            menu.enabled = false;
            menu.visible = true;
            mouseClick(row(0));
            compare(clickedSpy.count, 0);
            compare(menu.selectedIndex, 1);
        }

        function test_pressOutsideClosesAndReopens() {
            menu.visible = true;
            mousePress(scene, 750, 650);
            mouseRelease(scene, 750, 650);
            verify(!popup().visible);
            verify(!menu.visible);
            compare(outside.presses, 1);   // the press still reached its target
            menu.visible = true;
            verify(popup().visible);
            mouseClick(findChild(popup(), "header"));   // a press inside keeps it open
            verify(menu.visible);
        }

        function test_rowsHeightsAndHiddenEntries() {
            fill([["a", 1, false, true], ["b", 2], ["c", 3], ["d", 4, false, true]]);
            menu.visible = true;
            verify(!row(0).visible);
            verify(findChild(row(1), "upperline").visible);   // first visible row keeps its line
            compare(row(2).height, TovraStyle.zoom(30));
            compare(row(3).height, TovraStyle.zoom(33));
            tryCompare(findChild(popup(), "itemColumnList"), "height", 2 * TovraStyle.zoom(30));
        }

        function test_longListScrolls() {
            var items = [];
            for (var i = 0; i < 30; ++i)
                items.push(["Entry " + i, i]);
            fill(items);
            menu.visible = true;
            var flick = findChild(popup(), "itemColumnFlick");
            tryCompare(flick, "height", 285);
            verify(flick.interactive);
            verify(flick.contentHeight > 285);
        }

        function test_callingThemeLook() {
            menu.callingTheme = true;
            menu.visible = true;
            verify(!findChild(popup(), "popupLip").visible);
            verify(findChild(popup(), "popupLipCalling").visible);
            verify(Qt.colorEqual(findChild(popup(), "outerRect").color, "#070707"));
            verify(!findChild(row(1), "checkmark").visible);
            verify(findChild(row(1), "callingThemeCheckmark").visible);
            verify(Qt.colorEqual(findChild(row(1), "linetxt").color, "#9a9a9a"));
            menu.showSelected = false;
            verify(!findChild(row(1), "callingThemeCheckmark").visible);
            compare(findChild(row(1), "linetxt").horizontalAlignment, Text.AlignHCenter);
        }

        function test_defaultListHasOneEmptyRow() {
            var fresh = Qt.createQmlObject('import "qrc:/widgets"; TovraPopupMenu {}', holder);
            compare(fresh.comboItems.length, 1);
            compare(fresh.longestLine, TovraStyle.zoom(20));
            fresh.visible = true;
            compare(findChild(fresh.popupItem, "row0").visible, true);
            compare(findChild(findChild(fresh.popupItem, "row0"), "linetxt").text, "");
            fresh.destroy();
        }
    }
}
