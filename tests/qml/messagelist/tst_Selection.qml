import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/messagelist"

// The cross-row selection on its own, over a list model with rows of known texts: the mouse
// protocol, whole row and select all, both copy orders with clamping, and the upkeep of its rows
// when the model inserts or removes some.
Item {
    id: scene

    MessageListTestModel { id: rows }

    Selection {
        id: selection
        listModel: rows
        textAccessor: function (i) { return String(rows.value(i, "plainMessageText") || ""); }
        headerAccessor: function (i) { return rows.value(i, "senderUserId") === undefined
                                              ? "" : "H" + i; }
    }

    SignalSpy { id: modified; target: selection; signalName: "modified" }
    WarningWatch { id: warnings }

    TestCase {
        name: "Selection"

        property var textOf
        property var headerOf

        function initTestCase() {
            warnings.start();
            textOf = selection.textAccessor;
            headerOf = selection.headerAccessor;
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            rows.clearRows();
            for (var i = 0; i < 8; ++i)
                rows.appendRow({ plainMessageText: "text " + i + " of row", senderUserId: "u" });
            selection.bottomToTop = false;
            selection.textAccessor = textOf;
            selection.headerAccessor = headerOf;
            selection.deselect();
            clipboard.setText("before");
            modified.clear();
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function fields() {
            return [selection.startItemIndex, selection.startOffset, selection.endItemIndex,
                    selection.endOffset];
        }

        function anchor() { return [selection.__anchorItemIndex, selection.__anchorOffset]; }

        function set(start, startOffset, end, endOffset) {
            selection.startItemIndex = start;
            selection.startOffset = startOffset;
            selection.endItemIndex = end;
            selection.endOffset = endOffset;
        }

        function test_drag_data() {
            return [
                { tag: "within a row, backwards", press: [4, 7], move: [4, 3],
                  fields: [4, 3, 4, 7], valid: true },
                { tag: "within a row, forwards", press: [4, 3], move: [4, 7],
                  fields: [4, 3, 4, 7], valid: true },
                { tag: "across rows, up", press: [2, 5], move: [5, 1],
                  fields: [2, 0, 5, -1], valid: true },
                { tag: "across rows, down", press: [5, 1], move: [2, 5],
                  fields: [2, 0, 5, -1], valid: true },
                { tag: "no offset as start", press: [3, 6], move: [3, -1],
                  fields: [3, 0, 3, 6], valid: true },
                { tag: "no offset as end", press: [3, -1], move: [3, 4],
                  fields: [3, 0, 3, 4], valid: true },
                { tag: "back onto the anchor", press: [4, 7], move: [4, 3], again: [4, 7],
                  fields: [-1, -1, -1, -1], valid: false },
                { tag: "onto no row", press: [4, 7], move: [4, 3], again: [-1, -1],
                  fields: [4, 3, 4, 7], valid: true },
            ];
        }

        function test_drag(data) {
            selection.mousePressed(data.press[0], data.press[1]);
            compare(selection.isSelecting, true);
            compare(selection.isValid, false);
            compare(modified.count, 1);
            selection.mouseMoved(data.move[0], data.move[1]);
            if (data.again)
                selection.mouseMoved(data.again[0], data.again[1]);
            compare(fields(), data.fields);
            compare(selection.isValid, data.valid);
            compare(anchor(), data.press, "the anchor stays where the drag began");
            compare(selection.isSelecting, true, "the drag goes on until the release");
            selection.mouseReleased(-1, -1);
            compare(selection.isSelecting, false);
            compare(fields(), data.fields, "the release keeps the selection");
        }

        function test_pressAndRelease() {
            selection.mousePressed(3, 2);
            selection.mouseReleased(3, 2);
            compare(selection.isValid, false);
            compare(modified.count, 1);
            // A move outside a drag, and the same point again, change and signal nothing.
            selection.mouseMoved(5, 0);
            compare(fields(), [3, 2, 3, 2]);
            compare(modified.count, 1);
        }

        function test_movesWithinOneCharacterSignalOnce() {
            selection.mousePressed(1, 1);
            selection.mouseMoved(1, 4);
            selection.mouseMoved(1, 4);
            selection.mouseMoved(1, 4);
            compare(modified.count, 2);
        }

        function test_pressOnNoRowClears() {
            selection.selectEntireItem(2);
            selection.mousePressed(-1, -1);
            compare(fields(), [-1, -1, -1, -1]);
            compare(selection.isSelecting, false);
        }

        function test_doubleClick_data() {
            return [ { tag: "on a row", row: 6, valid: true },
                     { tag: "on no row", row: -1, valid: false } ];
        }

        function test_doubleClick(data) {
            selection.mousePressed(data.row, 3);
            selection.mouseDoubleClicked(data.row);
            compare(fields(), [data.row, 0, data.row, -1]);
            compare(selection.isValid, data.valid);
            compare(anchor(), [data.row, 0]);
            compare(selection.isSelecting, data.row >= 0, "a double click does not end a drag");
            if (data.row < 0)
                return;
            // The drag that goes on extends from the start of that row.
            selection.mouseMoved(data.row - 2, 4);
            compare(fields(), [data.row - 2, 0, data.row, -1]);
        }

        function test_selectAll() {
            selection.selectAllItems();
            compare(fields(), [0, 0, 7, -1]);
            compare(modified.count, 1);
            rows.clearRows();
            modified.clear();
            selection.selectEntireItem(3);
            modified.clear();
            selection.selectAllItems();
            compare(fields(), [3, 0, 3, -1], "an empty model keeps the selection");
            compare(modified.count, 0);
        }

        function test_selectAllOfOneRowCopiesItWhole() {
            rows.clearRows();
            rows.appendRow({ plainMessageText: "only one", senderUserId: "u" });
            selection.selectAllItems();
            compare(fields(), [0, 0, 0, -1]);
            verify(selection.isValid);
            selection.copyToClipboard();
            compare(clipboard.text(), "only one");
        }

        function test_copy_data() {
            return [
                { tag: "rows, bottom to top", sel: [3, 0, 5, -1], bottomToTop: true,
                  text: "H5\ntext 5 of row\n\nH4\ntext 4 of row\n\nH3\ntext 3 of row" },
                { tag: "rows, top to bottom", sel: [3, 0, 5, -1], bottomToTop: false,
                  text: "H3\ntext 3 of row\n\nH4\ntext 4 of row\n\nH5\ntext 5 of row" },
                { tag: "rows take no offsets", sel: [3, 4, 4, 2], bottomToTop: false,
                  text: "H3\ntext 3 of row\n\nH4\ntext 4 of row" },
                { tag: "part of one row", sel: [2, 5, 2, 6], text: "2" },
                { tag: "to the end", sel: [2, 7], text: "of row" },
                { tag: "end past a shorter text", sel: [2, 10, 2, 400], text: "row" },
                { tag: "reversed bounds", sel: [2, 6, 2, 0], text: "text 2" },
                { tag: "negative start", sel: [2, -3, 2, 4], text: "text" },
                { tag: "empty part", sel: [2, 40, 2, 50], text: "before" },
                { tag: "nothing selected", sel: [-1, -1, -1, -1], text: "before" },
            ];
        }

        function test_copy(data) {
            selection.bottomToTop = !!data.bottomToTop;
            if (data.sel.length === 2)
                set(data.sel[0], data.sel[1], data.sel[0], -1);
            else
                set(data.sel[0], data.sel[1], data.sel[2], data.sel[3]);
            selection.copyToClipboard();
            compare(clipboard.text(), data.text);
        }

        function test_copyWithoutAccessors() {
            selection.headerAccessor = undefined;
            set(3, 0, 4, -1);
            selection.copyToClipboard();
            compare(clipboard.text(), "text 3 of row\n\ntext 4 of row", "no header lines");
            selection.textAccessor = undefined;
            set(3, 0, 3, -1);
            clipboard.setText("kept");
            selection.copyToClipboard();
            compare(clipboard.text(), "kept", "no text: the clipboard stays");
        }

        function test_rowsInserted_data() {
            return [
                { tag: "after the selection", at: 6, n: 1, fields: [2, 0, 4, -1], anchor: [4, 3] },
                { tag: "at the start row", at: 2, n: 2, fields: [4, 0, 6, -1], anchor: [6, 3] },
                { tag: "before it", at: 0, n: 1, fields: [3, 0, 5, -1], anchor: [5, 3] },
                { tag: "between start and end", at: 3, n: 1, fields: [2, 0, 5, -1],
                  anchor: [5, 3] },
            ];
        }

        function test_rowsInserted(data) {
            selection.mousePressed(4, 3);
            selection.mouseMoved(2, 1);
            modified.clear();
            for (var i = 0; i < data.n; ++i)
                rows.insertRow(data.at, { plainMessageText: "new" });
            compare(fields(), data.fields);
            compare(anchor(), data.anchor);
            compare(modified.count, data.n);
        }

        function test_rowsRemoved_data() {
            return [
                { tag: "covering the selection", first: 1, n: 5, fields: [-1, -1, -1, -1],
                  anchor: [-1, -1], signals: 1 },
                { tag: "before it", first: 0, n: 2, fields: [0, 0, 2, -1], anchor: [2, 0],
                  signals: 1 },
                { tag: "between start and end", first: 3, n: 1, fields: [2, 0, 3, -1],
                  anchor: [3, 0], signals: 1 },
                { tag: "after it", first: 6, n: 2, fields: [2, 0, 4, -1], anchor: [4, 0],
                  signals: 1 },
                { tag: "the start row", first: 1, n: 2, fields: [1, 0, 2, -1], anchor: [2, 0],
                  signals: 1 },
                // The end moves back to the last row still selected, to its end.
                { tag: "the end row", first: 4, n: 2, fields: [2, 0, 3, -1], anchor: [3, -1],
                  signals: 1 },
            ];
        }

        function test_rowsRemoved(data) {
            selection.mousePressed(4, 0);
            selection.mouseMoved(2, 3);
            compare(fields(), [2, 0, 4, -1]);
            modified.clear();
            rows.removeRowsAt(data.first, data.n);
            compare(fields(), data.fields);
            compare(anchor(), data.anchor);
            compare(modified.count, data.signals);
        }

        // The end row was the model's last: the end stays on a row that exists and is selected,
        // so a copy reads no row past the end and keeps the rows still selected.
        function test_removedLastRowKeepsTheCopyInsideTheModel() {
            var asked = [];
            selection.textAccessor = function (i) { asked.push(i); return textOf(i); };
            selection.bottomToTop = true;
            set(5, 0, 7, -1);
            rows.removeRowsAt(7, 1);
            compare(fields(), [5, 0, 6, -1]);
            selection.copyToClipboard();
            compare(asked, [5, 6]);
            compare(clipboard.text(), "H6\ntext 6 of row\n\nH5\ntext 5 of row");
        }
    }
}
