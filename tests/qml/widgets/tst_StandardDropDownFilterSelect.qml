import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"

Item {
    id: stage
    width: 800
    height: 600

    Item { id: elsewhere; width: 10; height: 10; x: 700; y: 500; activeFocusOnTab: true }

    Component {
        id: selectComponent
        StandardDropDownFilterSelect {
            x: 10; y: 10; z: 100
            menuItems: [["Rooms", ""], ["Alpha Team", "r1"], ["Beta <b>crew</b>", "r2"],
                        ["Messages", ""], ["alice", "c1"], ["Bob", "c2"]]
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "StandardDropDownFilterSelect"
        when: windowShown

        function make(props) {
            var s = createTemporaryObject(selectComponent, stage, props || {});
            s.updateMenuItems();
            return s;
        }
        function field(s) { return findChild(s, "filterInput"); }
        function labels(s) {
            var out = [];
            for (var i = 0; i < s.filteredMenuItems.count; ++i)
                out.push(s.filteredMenuItems.get(i).label);
            return out.join("|");
        }
        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }
        // The column places the list box on its next polish; until then it lies over the field.
        function settle(s) {
            tryCompare(findChild(s, "listHolder"), "y", 45);
        }
        function open(s) {
            mouseClick(s, 100, 20);
            verify(s.expanded);
            settle(s);
            verify(field(s).activeFocus);
        }

        function test_closedSize() {
            var s = make();
            compare(s.width, 395);
            compare(s.height, 40);
            compare(findChild(s, "listHolder").height, 0);
            verify(field(s).readOnly);
        }

        function test_filtering_data() {
            return [
                { tag: "empty keeps all", text: "", rows: "Rooms|Alpha Team|Beta <b>crew</b>|Messages|alice|Bob", none: false },
                { tag: "case and position", text: "AL", rows: "Rooms|Alpha Team|Messages|alice", none: false },
                { tag: "middle of label", text: "ice", rows: "Messages|alice", none: false },
                { tag: "action never matches", text: "r1", rows: "", none: true },
                { tag: "heading label never needed", text: "rooms", rows: "", none: true },
                { tag: "markup is plain text", text: "<b>", rows: "Rooms|Beta <b>crew</b>", none: false },
            ];
        }
        function test_filtering(data) {
            var s = make();
            open(s);
            var changed = createTemporaryObject(spyComponent, stage, { target: s, signalName: "textFieldChanged" });
            field(s).text = data.text;
            if (data.text === "") { typeText("x"); keyClick(Qt.Key_Backspace); }
            compare(labels(s), data.rows);
            compare(s.noResults, data.none);
            verify(changed.count >= 1);
            compare(changed.signalArguments[changed.count - 1][0], data.text);
        }

        function test_noResultsTextEscapesMarkup() {
            var s = make();
            open(s);
            typeText("<i>zz");
            verify(s.noResults);
            var text = findChild(s, "noResultsText");
            verify(text.visible);
            compare(text.text, "No items match <b>&lt;i&gt;zz</b>");
            compare(findChild(s, "listHolder").height, 30);
        }

        function test_emptyFilterNeverNoResults() {
            var s = make({ menuItems: [["Rooms", ""], ["Messages", ""]] });
            open(s);
            typeText("q");
            keyClick(Qt.Key_Backspace);
            compare(s.filteredMenuItems.count, 0);
            compare(s.noResults, false);
        }

        function test_heightTable_data() {
            return [
                { tag: "6 rows", n: 6, height: 166, rect: 381, handle: false },
                { tag: "7 rows", n: 7, height: 192, rect: 381, handle: false },
                { tag: "8 rows", n: 8, height: 192, rect: 370, handle: true },
            ];
        }
        function test_heightTable(data) {
            var items = [];
            for (var i = 0; i < data.n; ++i)
                items.push(["item " + i, "a" + i]);
            var s = make({ menuItems: items });
            open(s);
            compare(s.filteredMenuItems.count, data.n);
            compare(findChild(s, "listHolder").height, data.height);
            tryCompare(s, "height", 45 + data.height);
            var list = findChild(s, "repeaterItem");
            tryVerify(function () { return list.itemAtIndex(0) !== null; });
            compare(list.itemAtIndex(0).children[0].width, data.rect);
            compare(findChild(s, "control").contentItem.visible, data.handle);
        }

        function test_chooseWithMouse() {
            var s = make();
            open(s);
            var clicked = createTemporaryObject(spyComponent, stage, { target: s, signalName: "clicked" });
            var changed = createTemporaryObject(spyComponent, stage, { target: s, signalName: "textFieldChanged" });
            typeText("b");
            compare(labels(s), "Rooms|Beta <b>crew</b>|Messages|Bob");
            var list = findChild(s, "repeaterItem");
            tryVerify(function () { return list.itemAtIndex(3) !== null && list.itemAtIndex(3).label === "Bob"; });
            compare(list.itemAtIndex(3).label, "Bob");
            mouseClick(list.itemAtIndex(3), 100, 12);
            compare(clicked.count, 1);
            compare(clicked.signalArguments[0][0], "c2");
            compare(s.selectedLabel, "Bob");
            compare(s.selectedAction, "c2");
            compare(field(s).text, "Bob");
            verify(!s.expanded);
            tryCompare(s, "height", 40);
            compare(changed.signalArguments[changed.count - 1][0], "Bob");
            // The rows stay as they were filtered.
            compare(labels(s), "Rooms|Beta <b>crew</b>|Messages|Bob");
        }

        function test_headingIgnoresMouse() {
            var s = make();
            open(s);
            var clicked = createTemporaryObject(spyComponent, stage, { target: s, signalName: "clicked" });
            var list = findChild(s, "repeaterItem");
            tryVerify(function () { return list.itemAtIndex(0) !== null; });
            mouseClick(list.itemAtIndex(0), 100, 12);   // "Rooms"
            compare(clicked.count, 0);
            verify(s.expanded);
        }

        function test_returnChoosesSecondRow() {
            var s = make();
            open(s);
            var clicked = createTemporaryObject(spyComponent, stage, { target: s, signalName: "clicked" });
            typeText("bo");
            keyClick(Qt.Key_Return);
            compare(clicked.count, 1);
            compare(clicked.signalArguments[0][0], "c2");
            compare(s.selectedLabel, "Bob");
            verify(!s.expanded);
            // Chosen while open: the rows narrowed to the labels containing the chosen one.
            compare(labels(s), "Messages|Bob");
            // Return again on the closed list chooses row 1 of the current rows again.
            keyClick(Qt.Key_Return);
            compare(clicked.count, 2);
            compare(s.selectedAction, "c2");
        }

        function test_returnWithFewRowsSetsNoResults() {
            var s = make({ menuItems: [["Only", "o1"]] });
            open(s);
            var clicked = createTemporaryObject(spyComponent, stage, { target: s, signalName: "clicked" });
            compare(s.filteredMenuItems.count, 1);
            keyClick(Qt.Key_Return);
            verify(s.noResults);
            compare(clicked.count, 0);
            verify(s.expanded);
            verify(findChild(s, "noResultsText").visible);
        }

        function test_toggleWithNoResultsClearsField() {
            var s = make();
            open(s);
            typeText("zzz");
            verify(s.noResults);
            var changed = createTemporaryObject(spyComponent, stage, { target: s, signalName: "textFieldChanged" });
            s.toggleMenu();
            verify(!s.expanded);
            compare(field(s).text, "");
            compare(changed.count, 1);
            compare(changed.signalArguments[0][0], "");
            compare(s.noResults, false);
            compare(s.filteredMenuItems.count, 0);
        }

        function test_focusLossKeepsListOpen() {
            var s = make();
            open(s);
            verify(s.highlighted);
            compare(String(findChild(s, "textHolder").border.color), "#f39200");
            elsewhere.forceActiveFocus();
            verify(s.expanded);
            verify(!s.highlighted);
            compare(String(findChild(s, "textHolder").border.color), "#999999");
        }

        function test_arrowTogglesAndClearArrowEmpties() {
            var s = make({ selectedLabel: "Bob", selectedAction: "c2" });
            compare(field(s).text, "Bob");
            var arrow = findChild(s, "dropdownArrow");
            mouseClick(arrow, 3, 3);
            verify(s.expanded);
            settle(s);
            var clear = findChild(s, "clearArrow");
            verify(clear.visible);
            mouseClick(clear, 3, 3);
            compare(field(s).text, "");
            compare(s.filteredMenuItems.count, 6);
            mouseClick(arrow, 3, 3);
            verify(!s.expanded);
        }

        function test_disabledOnlyChangesArrow() {
            var s = make();
            s.enabled = false;
            compare(String(findChild(s, "dropdownArrow").source), "qrc:/images/dropdown_tab_inactive.svg");
            open(s);
            typeText("al");
            compare(labels(s), "Rooms|Alpha Team|Messages|alice");
        }

        function test_selectedRowTintAndHover() {
            var s = make({ selectedAction: "c1", selectedLabel: "alice" });
            open(s);
            var list = findChild(s, "repeaterItem");
            tryVerify(function () { return list.itemAtIndex(4) !== null; });
            var chosen = list.itemAtIndex(4).children[0];
            compare(String(chosen.color), "#fde9cc");
            mouseMove(chosen, 20, 10);
            mouseMove(chosen, 22, 12);
            mouseMove(stage, 700, 590);
            tryCompare(chosen, "color", "#ffffff");
        }

        function test_headingsTintedWhileNothingChosen() {
            var s = make();
            open(s);
            var list = findChild(s, "repeaterItem");
            tryVerify(function () { return list.itemAtIndex(0) !== null; });
            compare(String(list.itemAtIndex(0).children[0].color), "#fde9cc");
            compare(String(list.itemAtIndex(1).children[0].color), "#ffffff");
        }

        function test_updateWhileOpenFiltersBySelection() {
            var s = make();
            open(s);
            typeText("x");
            s.selectedLabel = "alice";
            s.updateMenuItems();
            compare(field(s).text, "alice");
            compare(labels(s), "Messages|alice");
        }

        function test_defaultMenuItems() {
            var s = createTemporaryObject(selectComponent, stage);
            s.menuItems = [["", ""]];
            s.updateMenuItems();
            compare(s.filteredMenuItems.count, 1);
            compare(s.filteredMenuItems.get(0).label, "");
            open(s);
            typeText("a");
            compare(s.filteredMenuItems.count, 0);
        }

        function test_malformedItemsAreSkipped() {
            var s = make({ menuItems: [["Rooms", ""], null, ["lonely"], [undefined, "x"], ["Fine", "f"]] });
            compare(labels(s), "Rooms|Fine");
        }
    }
}
