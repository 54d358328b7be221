import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 800
    height: 700

    Item { id: tovraWindow; property Item contentItem: scene }

    MouseArea {
        id: outside
        x: 700; y: 600; width: 100; height: 100
        property int presses: 0
        onPressed: presses += 1
    }

    StandardComboBox {
        id: combo
        x: 100
        y: 40
    }

    SignalSpy { id: clickedSpy; target: combo; signalName: "clicked" }

    TestCase {
        name: "StandardComboBox"
        when: windowShown

        function box() { return findChild(combo, "currentItemRect"); }
        function rowOf(i) {
            var column = findChild(scene, "itemColumn");
            for (var k = 0; k < column.children.length; ++k)
                if (column.children[k].objectName === "row" + i)
                    return column.children[k];
            return null;
        }

        function init() {
            combo.expanded = false;
            combo.enabled = true;
            combo.comboItems = [["Small", 1], ["Medium", 2, true], ["Large", 3]];
            combo.loadItems();
            clickedSpy.clear();
            outside.presses = 0;
            mouseMove(scene, 5, 5);
        }

        function test_defaultBox() {
            var fresh = Qt.createQmlObject('import "qrc:/widgets"; StandardComboBox {}', scene);
            compare(findChild(fresh, "selectedItemTxt").text, "Default");
            verify(!findChild(fresh, "dropdownArrow").visible);
            compare(findChild(fresh, "currentItemRect").width, TovraStyle.zoom(40) + TovraStyle.zoom(20) - 15);
            compare(fresh.getSelectedItemValue(), null);
            fresh.destroy();
        }

        function test_loadItemsShowsFlaggedLabel() {
            compare(combo.selectedIndex, 1);
            compare(findChild(combo, "selectedItemTxt").text, "Medium");
            compare(combo.getSelectedItemValue(), 2);
            verify(findChild(combo, "dropdownArrow").visible);
            compare(box().width, TovraStyle.zoom(40) + combo.longestLine + TovraStyle.zoom(14));
        }

        function test_widthOnlyGrows() {
            combo.comboItems = [["A rather long entry label", 1], ["B", 2]];
            combo.loadItems();
            var wide = combo.longestLine;
            combo.comboItems = [["x", 1], ["y", 2]];
            combo.loadItems();
            compare(combo.longestLine, wide);
            compare(combo.selectedIndex, 1);   // no flag: the earlier choice stays
        }

        function test_clickOpensChooseCloses() {
            mouseClick(box());
            verify(combo.expanded);
            var corner = scene.mapFromItem(box(), 0, box().height);
            var list = findChild(scene, "itemsList");
            compare(list.x, corner.x);
            compare(list.y, corner.y);
            verify(findChild(combo, "cornerFill").visible);
            tryVerify(function () { return rowOf(2).y > rowOf(1).y; });   // the column has laid out
            mouseClick(rowOf(2));
            verify(!combo.expanded);
            compare(combo.selectedIndex, 2);
            compare(findChild(combo, "selectedItemTxt").text, "Large");
            compare(clickedSpy.count, 1);
            compare(clickedSpy.signalArguments[0][0], 3);
            mouseClick(box());
            mouseClick(box());
            verify(!combo.expanded);   // the box toggles cleanly
        }

        function test_pressOutsideCloses() {
            combo.expanded = true;
            mousePress(scene, 750, 650);
            mouseRelease(scene, 750, 650);
            verify(!combo.expanded);
            compare(outside.presses, 1);
        }

        function test_selectItem_data() {
            return [
                { tag: "past the end", index: 9, stored: 0, label: "Small", value: 1 },
                { tag: "equal to length", index: 3, stored: 3, label: "Medium", value: null },
                { tag: "minus one", index: -1, stored: -1, label: "Medium", value: null },
                { tag: "in range", index: 2, stored: 2, label: "Large", value: 3 },
            ];
        }
        function test_selectItem(data) {
            combo.selectItem(data.index);
            compare(combo.selectedIndex, data.stored);
            compare(findChild(combo, "selectedItemTxt").text, data.label);
            compare(combo.getSelectedItemValue(), data.value);
            verify(!combo.expanded);
        }

        function test_hiddenFlaggedEntry() {
            combo.comboItems = [["A", 1], ["Secret", 2, true, true]];
            combo.loadItems();
            compare(findChild(combo, "selectedItemTxt").text, "Secret");
            combo.expanded = true;
            verify(!rowOf(1).visible);
        }

        function test_disabled() {
            combo.enabled = false;
            verify(Qt.colorEqual(box().color, TovraStyle.middleGray));
            compare(String(findChild(combo, "dropdownArrow").source), "qrc:/images/dropdown_tab_inactive.svg");
            mouseClick(box());
            verify(!combo.expanded);
            combo.expanded = true;
            mouseClick(rowOf(0));
            compare(clickedSpy.count, 0);
            combo.expanded = false;
        }

        function test_hoverColoursAndDisabledLabel() {
            var label = findChild(combo, "selectedItemTxt");
            verify(Qt.colorEqual(label.color, TovraStyle.darkText));
            mouseMove(box(), 5, 5);
            mouseMove(box(), 6, 6);
            tryVerify(function () { return Qt.colorEqual(label.color, TovraStyle.pureBlack); });
            mouseMove(scene, 5, 5);
            tryVerify(function () { return Qt.colorEqual(label.color, TovraStyle.darkText); });
            combo.enabled = false;
            verify(Qt.colorEqual(label.color, TovraStyle.lighterGray));
        }

        function test_emptyListCannotBeClickedOpen() {
            combo.comboItems = [];
            mouseClick(box());
            verify(!combo.expanded);
            combo.expanded = true;
            tryCompare(findChild(scene, "itemsList"), "height", 1);
        }
    }
}
