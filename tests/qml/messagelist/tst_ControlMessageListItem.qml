import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/messagelist"
import "qrc:/style.js" as TovraStyle

// Control lines as the message list loads them: each row a Loader holding `listView`, in a
// bottom-to-top view sectioned by the day label, so that the date line follows the real
// attached section values.
Item {
    id: scene
    width: 700
    height: 600

    // What a line made outside the list reads as its list and its text.
    property var listView: view
    property string messageText: "Made outside the list"

    ListModel {
        id: rows
    }

    ListView {
        id: view
        anchors.fill: parent
        model: rows
        verticalLayoutDirection: ListView.BottomToTop
        section.property: "headerDate"
        delegate: Loader {
            objectName: "row" + index
            property var listView: ListView.view
            source: "qrc:/messagelist/ControlMessageListItem.qml"
        }
    }

    // References for how the line's text would draw as plain text and as markup.
    Text {
        id: plainReference
        visible: false
        textFormat: Text.PlainText
        font.pointSize: TovraStyle.fontSize(12)
        font.family: tovraWindow.fonts.osItal.name
        font.italic: true
    }
    Text {
        id: styledReference
        visible: false
        textFormat: Text.StyledText
        font: plainReference.font
    }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "ControlMessageListItem"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            rows.clear();
            TovraStyle.zoomLevel = 1;
            view.width = scene.width;
        }

        // Any QML warning a case caused fails it.
        function cleanup() {
            TovraStyle.zoomLevel = 1;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function item(index) {
            var loader = null;
            tryVerify(function () {
                loader = findChild(view, "row" + index);
                return loader !== null && loader.status === Loader.Ready;
            }, TimeScale.scaledMs(5000), "row " + index);
            return loader.item;
        }

        function part(row, name) {
            var found = findChild(row, name);
            verify(found, name);
            return found;
        }

        // Row 0 is the newest, drawn at the bottom; the date shows above the topmost row of each
        // day, that is where the next older row has another label, or there is none.
        function test_dateLines() {
            var days = ["Today", "Today", "Yesterday", "December 1, 2026", ""];
            for (var i = 0; i < days.length; ++i)
                rows.append({ messageText: "Event " + i, headerDate: days[i] });
            var expected = ["", "Today", "Yesterday", "December 1, 2026", ""];
            for (i = 0; i < days.length; ++i) {
                var row = item(i);
                var section = part(row, "msgSection");
                var rule = part(row, "idline");
                compare(section.text, expected[i], "row " + i);
                compare(section.visible, expected[i] !== "", "row " + i);
                compare(rule.visible, section.visible, "row " + i);
                compare(part(row, "topMargin").height, section.visible ? 50 : 5, "row " + i);
                compare(row.height, part(row, "topMargin").height + part(row, "msgColumn").height + 5);
            }
        }

        // The highest row has no older neighbour, so it opens its day.
        function test_highestRowShowsItsDate() {
            rows.append({ messageText: "Room created", headerDate: "Yesterday" });
            compare(part(item(0), "msgSection").text, "Yesterday");
        }

        // The rule runs from 30 inside the left edge to 10 before the date, on the date's middle;
        // the date stands 20 below the band's top, 5 inside its right edge.
        function test_dateLineGeometry() {
            rows.append({ messageText: "Room created", headerDate: "Today" });
            var row = item(0);
            var band = part(row, "topMargin");
            var section = part(row, "msgSection");
            var rule = part(row, "idline");
            compare(rule.x, 30);
            compare(rule.x + rule.width, section.x - 10);
            compare(rule.height, 1);
            fuzzyCompare(rule.y + rule.height / 2, section.y + section.height / 2, 0.5);
            compare(section.y, 20);
            compare(section.x + section.width, band.width - 5);
            verify(Qt.colorEqual(rule.color, branding.chatMsgListDateSepBgColor), "rule.color");
            verify(Qt.colorEqual(section.color, branding.chatMsgListDateHeaderTextColor), "section.color");
        }

        // Width and text column at zoom levels 1 and 2: zoom(20) off the list's width, zoom(4)
        // right margin, zoom(18) per line; the 75 and 100 pixel spacers and the bands stay fixed.
        function test_geometryFollowsZoom_data() {
            return [ { tag: "zoom 1", zoom: 1 }, { tag: "zoom 2", zoom: 2 } ];
        }

        function test_geometryFollowsZoom(data) {
            TovraStyle.zoomLevel = data.zoom;
            rows.append({ messageText: "Bob changed the room's name", headerDate: "" });
            var row = item(0);
            var column = part(row, "msgColumn");
            var text = part(row, "idNormalMsgtxt");
            compare(row.width, view.width - 20 * data.zoom);
            compare(column.x, 75);
            compare(column.width, row.width - 75 - 100 - 4 * data.zoom);
            compare(text.lineCount, 1);
            compare(text.height, 18 * data.zoom);
            compare(row.height, 5 + 18 * data.zoom + 5);
            compare(part(row, "bottomMargin").y, row.height - 5);
        }

        // A long line wraps in the column, each line zoom(18) high; "\n\t" keeps its layout.
        function test_wrapping_data() {
            var words = [];
            for (var i = 0; i < 60; ++i)
                words.push("participant" + i);
            return [
                { tag: "long line", text: words.join(" "), atLeast: 3 },
                { tag: "two lines, tab", text: "Alice verified Bob's key\n\tfingerprint 12:34", exact: 2 }
            ];
        }

        function test_wrapping(data) {
            rows.append({ messageText: data.text, headerDate: "" });
            var row = item(0);
            var text = part(row, "idNormalMsgtxt");
            if (data.exact)
                compare(text.lineCount, data.exact);
            else
                verify(text.lineCount >= data.atLeast, "lines: " + text.lineCount);
            verify(text.contentWidth <= part(row, "msgColumn").width);
            compare(text.height, text.lineCount * TovraStyle.zoom(18));
            compare(row.height, 5 + text.height + 5);
        }

        // Control lines are drawn as plain text, whatever markup another user put in them.
        function test_markupDrawnLiterally_data() {
            return [
                { tag: "italic tag", text: "<i>x</i>" },
                { tag: "image and entity", text: "<img src=\"http://127.0.0.1:9/x\"> <b>b</b> &amp;" }
            ];
        }

        function test_markupDrawnLiterally(data) {
            rows.append({ messageText: data.text, headerDate: "" });
            var text = part(item(0), "idNormalMsgtxt");
            compare(text.text, data.text);
            compare(text.textFormat, Text.PlainText);
            plainReference.text = data.text;
            styledReference.text = data.text;
            compare(text.contentWidth, plainReference.contentWidth);
            verify(text.contentWidth > styledReference.contentWidth,
                   "drawn as written, not as markup");
            verify(Qt.colorEqual(text.color, branding.ctrlMsgTextColor), "text.color");
            compare(text.font.italic, true);
        }

        // An empty line hides the text; the column keeps the text element's height.
        function test_emptyText() {
            rows.append({ messageText: "", headerDate: "" });
            var row = item(0);
            var text = part(row, "idNormalMsgtxt");
            verify(!text.visible);
            compare(part(row, "msgColumn").height, text.height);
            compare(row.height, 5 + text.height + 5);
        }

        // Outside a list (no parent yet, or a parent without section values) there is no date.
        function test_noParentNoDate() {
            var component = Qt.createComponent("qrc:/messagelist/ControlMessageListItem.qml");
            compare(component.status, Component.Ready);
            var orphan = component.createObject(null);
            verify(orphan);
            compare(part(orphan, "msgSection").text, "");
            compare(part(orphan, "topMargin").height, 5);
            orphan.parent = scene;
            compare(part(orphan, "msgSection").text, "");
            orphan.destroy();
        }
    }
}
